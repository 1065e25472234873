// FileAccess on the real file system.
#pragma once

#include "platform/file_access.h"

namespace psgtune {

class PosixFileAccess final : public FileAccess {
 public:
  FileStatus write_atomically(const std::string& name, std::string_view bytes) override;
  FileStatus read_all(const std::string& name, std::string& bytes) override;
};

}  // namespace psgtune
