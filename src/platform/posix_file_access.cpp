#include "platform/posix_file_access.h"

namespace psgtune {

// Not built yet.
FileStatus PosixFileAccess::write_atomically(const std::string&, std::string_view) {
  return {"not supported yet"};
}
FileStatus PosixFileAccess::read_all(const std::string&, std::string&) { return {"not supported yet"}; }

}  // namespace psgtune
