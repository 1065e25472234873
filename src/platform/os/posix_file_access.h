// The OS wing: everything psgtune asks of the operating system beyond standard C++ stands in
// this folder, so that moving to another system means rewriting these files and nothing else:
//   posix_file_access  tune files: whole-file reads, atomic replacement (temp file, fsync, rename)
//   signals            SIGINT, SIGHUP, SIGTERM and SIGCONT, and waiting for input with poll()
// The terminal (termios, libedit) and the sound card (SDL) have wings of their own.
//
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
