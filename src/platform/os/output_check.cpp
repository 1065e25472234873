#include "platform/os/output_check.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <map>

#include "formats/number_text.h"

namespace psgtune {
namespace {

// The folder a file lands in: the one its links end at, or where that is still to be made (a
// render's folder of stems) the nearest one that is there.
std::string LandingFolder(const std::string& name) {
  const Result<std::string> resolved = ResolveLinks(name);
  std::string folder = FolderOf(resolved.ok() ? *resolved : name);
  struct stat info {};
  for (int up = 0; up < 8 && stat(folder.c_str(), &info) != 0 && errno == ENOENT; ++up) {
    folder = folder == "." ? folder : FolderOf(folder);
  }
  return folder;
}

}  // namespace

Status CheckOutputsDistinct(std::span<const std::string> paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    for (std::size_t j = i + 1; j < paths.size(); ++j) {
      if (paths[i] == paths[j]) return Status::Error(paths[i] + " is named as two outputs");
      if (FileIdentity(paths[i]) == FileIdentity(paths[j])) {
        return Status::Error(paths[i] + " and " + paths[j] + " are the same file");
      }
    }
  }
  return Status();
}

Status CheckOutputsAreNotInputs(std::span<const std::string> outputs,
                                std::span<const std::string> inputs, std::string_view input_kind) {
  for (const std::string& output : outputs) {
    for (const std::string& input : inputs) {
      if (!input.empty() && SameFile(output, input)) {
        return Status::Error(output + " is " + std::string(input_kind) + " read (" + input +
                             "): an output cannot replace it");
      }
    }
  }
  return Status();
}

Status CheckOutputsWritable(std::span<const NamedOutput> outputs) {
  for (const NamedOutput& output : outputs) {
    if (Status writable = CheckOutputTarget(output.name, output.streams); !writable.ok()) {
      return Status::Error("cannot write " + output.name + ": " + writable.why());
    }
  }
  return Status();
}

// Each file counts in whole blocks of its file system. What is no regular file, and a folder
// that cannot be asked, are left to the writes themselves, which refuse them as they would.
Status CheckRoom(std::span<const PlannedFile> files) {
  struct Room {
    std::string first;  // the first file on the file system
    int files = 0;
    std::uint64_t needed = 0;
    std::uint64_t free = 0;
  };
  std::map<dev_t, Room> rooms;
  for (const PlannedFile& file : files) {
    struct stat info {};
    if (stat(file.name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) continue;
    const std::string folder = LandingFolder(file.name);
    struct statvfs space {};
    if (stat(folder.c_str(), &info) != 0 || statvfs(folder.c_str(), &space) != 0) continue;
    const std::uint64_t block = space.f_frsize > 0 ? space.f_frsize : 512;
    auto [room, added] = rooms.try_emplace(info.st_dev);
    if (added) {
      room->second.first = file.name;
      room->second.free = static_cast<std::uint64_t>(space.f_bavail) * block;
    }
    room->second.needed += (file.bytes + block - 1) / block * block;
    ++room->second.files;
  }
  for (const auto& [device, room] : rooms) {
    if (room.needed > room.free) {
      const std::string others =
          room.files == 1   ? ""
          : room.files == 2 ? " and the other output beside it"
                            : " and the " + std::to_string(room.files - 1) + " outputs beside it";
      return Status::Error("not enough room for " + room.first + others + ": " +
                           GroupedDigits(room.needed) + " bytes are needed, " +
                           GroupedDigits(room.free) + " are free");
    }
  }
  return Status();
}

}  // namespace psgtune
