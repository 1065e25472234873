// The OS wing (platform/README.md says what each wing may ask of the system):
//   posix_file_access  tune files: whole-file reads, atomic replacement (temp file, fsync, rename),
//                      new files that never replace one (the rescue file); the staged files of a
//                      render, and its folders; whole writes to a descriptor
//   output_check       the checks of the outputs named on the command line before a run
//   file_space         space set aside ahead of a recording's length
//   signals            SIGINT, SIGHUP, SIGTERM and SIGCONT, and waiting for input with poll()
//
// FileAccess on the real file system (POSIX calls).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_access.h"

namespace psgtune {

// Writes all of `bytes` to `fd`, going on after an interrupted or partial write (and waiting
// on a descriptor that would block), so that a signal never loses output. When the descriptor
// fails (a full disk, a closed pipe, a terminal that has gone away) gives up and returns the
// errno; 0 when everything was written.
int WriteAll(int fd, std::string_view bytes);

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

// A new file for `target`, written under a temporary name beside it (`.psgtune-PID-N.tmp`) and put
// in its place by commit() only when complete; removed when dropped uncommitted. So the target
// never holds a partial file, and an earlier file there stays as it was until the commit.
class StagedFile {
 public:
  // Creates the empty temporary file, with the usual mode of a new file (0666 less the umask).
  // Refused as a save is (a missing folder, no permission, a folder or a write-protected file
  // under that name), and for anything under that name that is not a regular file (a device).
  static Result<std::unique_ptr<StagedFile>> Create(const std::string& target);

  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Where the content goes until the commit.
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }

  // Renames the temporary file to the target. Once only; afterwards nothing is removed.
  Status commit();

 private:
  StagedFile(std::string target, std::string path)
      : target_(std::move(target)), path_(std::move(path)) {}

  std::string target_;
  std::string path_;
  bool committed_ = false;
};

// Makes the folder `path` (its parent must exist), with the usual mode of a new folder. True
// when it was made, false when a folder of that name is there already.
Result<bool> MakeFolder(const std::string& path);

// Removes the folder `path` when it is empty.
void RemoveEmptyFolder(const std::string& path);

}  // namespace psgtune
