// FileAccess on the real file system (POSIX calls).
#pragma once

#include "platform/file_access.h"

namespace psgtune {

class PosixFileAccess final : public FileAccess {
 public:
  // Writes a temporary file beside `name`, syncs it and renames it over `name`; on any failure
  // the temporary file is removed and the earlier file left as it was. The new file gets the
  // usual mode of a new file (0666 less the umask). A write-protected file is not replaced.
  Status write_atomically(const std::string& name, std::string_view bytes) override;

  // Reads a regular file whole; refuses folders, devices and files above `largest` bytes.
  Result<std::string> read_all(const std::string& name, std::size_t largest) override;
};

}  // namespace psgtune
