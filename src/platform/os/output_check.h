// The checks of the files a run will write (the outputs named on its command line), made before
// any of them is created or truncated: a run that cannot start leaves every file as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/os/file_rules.h"
#include "platform/status.h"

namespace psgtune {

// An output named on the command line, and what it takes beside a regular file.
struct NamedOutput {
  std::string name;
  OutputStreams streams = OutputStreams::kNone;
};

// Ok when no file is named twice among `paths`, neither by the same name nor through another
// path to it (a link, a hard link, "./"); otherwise which names meet, in one line. Two outputs in
// one file would write over each other, and one of them would be lost.
Status CheckOutputsDistinct(std::span<const std::string> paths);

// Ok when none of `outputs` is one of the files `inputs` the run reads (the same device and
// inode, through any link, hard links included); otherwise which, in one line ("song.tun is the
// tune file read (link.tun)", `input_kind` saying what the inputs are). Writing it would destroy
// what the run reads.
Status CheckOutputsAreNotInputs(std::span<const std::string> outputs,
                                std::span<const std::string> inputs,
                                std::string_view input_kind = "the tune file");

// Ok when each of `outputs` can be written by the rules of every written file (links followed;
// a folder, a write-protected file, what the real open refuses, and what is not a regular file
// beyond the streams it takes, refused). Otherwise the first that cannot, and why ("cannot write
// nodir/x.wav: No such file or directory").
Status CheckOutputsWritable(std::span<const NamedOutput> outputs);

// A file a run will write, and its length in bytes.
struct PlannedFile {
  std::string name;
  std::uint64_t bytes = 0;
};

// Ok when the files of `files` fit the room on their file systems, all that land on one file
// system counted together (the earlier files of their names still there, as they stay until
// the files are put in place); otherwise, in one line, the file system's first file, what they
// need and what is free.
Status CheckRoom(std::span<const PlannedFile> files);

}  // namespace psgtune
