// Access to named files: the tune files of the save and load commands.
// Abstract so that the commands can run against the real file system and against fakes in tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace psgtune {

class FileAccess {
 public:
  virtual ~FileAccess() = default;

  // Replaces the file `name` by `bytes` as one step: either the whole new content is there
  // afterwards or the earlier file is left exactly as it was.
  virtual Status write_atomically(const std::string& name, std::string_view bytes) = 0;

  // The whole content of the file `name`; a file larger than `largest` bytes is refused, so that
  // a wrong name (a disk image, a device) cannot fill the memory.
  virtual Result<std::string> read_all(const std::string& name, std::size_t largest) = 0;
};

}  // namespace psgtune
