// Access to named files: the tune files of the save and load commands.
// Abstract so that the commands can run against the real file system and against fakes in tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace psgtune {

// The outcome of a file operation: empty on success, otherwise why it failed
// ("No such file or directory").
struct FileStatus {
  std::string error;
  bool ok() const { return error.empty(); }
};

// The largest file read_all takes: far above any tune file (200 measures of a few kilobytes),
// small enough that a wrong name (a disk image, a device) cannot fill the memory.
inline constexpr std::size_t kLargestFileRead = 16 * 1024 * 1024;

class FileAccess {
 public:
  virtual ~FileAccess() = default;

  // Replaces the file `name` by `bytes` as one step: either the whole new content is there
  // afterwards or the earlier file is left exactly as it was.
  virtual FileStatus write_atomically(const std::string& name, std::string_view bytes) = 0;

  // Reads the whole file `name` into `bytes`; a file larger than kLargestFileRead is refused.
  virtual FileStatus read_all(const std::string& name, std::string& bytes) = 0;
};

}  // namespace psgtune
