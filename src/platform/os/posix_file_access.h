// The OS wing: everything psgtune asks of the operating system beyond standard C++ stands in
// this folder, so that moving to another system means rewriting these files and nothing else:
//   posix_file_access  tune files: whole-file reads, atomic replacement (temp file, fsync, rename),
//                      new files that never replace one (the rescue file)
//   output_check       the checks of the outputs named on the command line before a run
//   signals            SIGINT, SIGHUP, SIGTERM and SIGCONT, and waiting for input with poll()
// The terminal (termios, libedit) and the sound card (SDL) have wings of their own.
//
// FileAccess on the real file system (POSIX calls).
#pragma once

#include "platform/file_access.h"

namespace psgtune {

// Temporary files are named ".psgtune-PID-N.tmp" (PID the process id) in the folder of the file
// they become; every write first removes those of processes that no longer run (a save killed
// part way).
class PosixFileAccess final : public FileAccess {
 public:
  using FileAccess::write_atomically;
  using FileAccess::write_new;

  // Writes a temporary file beside the target, syncs it and renames it over the target; on any
  // failure the temporary file is removed and the earlier file left as it was. The target is
  // `name`, or the file a symbolic link `name` points to. The new file gets the usual mode of a
  // new file (0666 less the umask). Refuses what is not a regular file ("NOT A REGULAR FILE") and
  // a write-protected file, also for the superuser.
  Status write_atomically(const std::string& name, FilePieces pieces) override;

  // Writes a temporary file in the names' folder, then links it to the first free name.
  Result<std::string> write_new(const NameSequence& names, FilePieces pieces) override;

  // Reads a regular file whole; refuses folders, devices and files above `largest` bytes, and
  // says kNotEnoughMemory when memory runs out.
  Result<std::string> read_all(const std::string& name, std::size_t largest) override;

 private:
  // A new temporary file in `folder` holding `pieces`, on disk; its name.
  Result<std::string> write_temporary(const std::string& folder, FilePieces pieces);

  unsigned temporaries_made_ = 0;  // the N of the next temporary name
};

}  // namespace psgtune
