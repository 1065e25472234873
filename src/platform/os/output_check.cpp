#include "platform/os/output_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/file_access.h"

namespace psgtune {
namespace {

constexpr mode_t kAnyWriteBit = 0222;

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What tells files apart: the device and inode of one that exists, otherwise the name in its
// folder's real path (so "x.wav" and "./x.wav" are one file before either exists).
std::string Identity(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  const std::unique_ptr<char, decltype(&std::free)> folder(
      realpath(FolderOf(path).c_str(), nullptr), &std::free);
  if (!folder) return "name " + path;
  return "name " + std::string(folder.get()) + "/" + NameOf(path);
}

Status CannotWrite(const std::string& path, const std::string& why) {
  return Status::Error("cannot write " + path + ": " + why);
}

Status CheckWritable(const std::string& path) {
  if (path.empty()) return Status::Error("an output needs a file name");
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return CannotWrite(path, std::strerror(EISDIR));
    // The superuser passes every permission check; a file made read-only (chmod a-w) still asks
    // not to be overwritten.
    if (S_ISREG(info.st_mode) && (info.st_mode & kAnyWriteBit) == 0) {
      return CannotWrite(path,
                         std::string(std::strerror(EACCES)) + " (the file is write-protected)");
    }
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      return CannotWrite(path, std::strerror(errno));
    }
    return Status();
  }
  if (errno != ENOENT) return CannotWrite(path, std::strerror(errno));
  const std::string folder = FolderOf(path);
  struct stat folder_info {};
  if (stat(folder.c_str(), &folder_info) != 0) return CannotWrite(path, std::strerror(errno));
  if (!S_ISDIR(folder_info.st_mode)) return CannotWrite(path, std::strerror(ENOTDIR));
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return CannotWrite(path, std::strerror(errno));
  }
  return Status();
}

}  // namespace

Status CheckOutputsDistinct(std::span<const std::string> paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    for (std::size_t j = i + 1; j < paths.size(); ++j) {
      if (paths[i] == paths[j]) return Status::Error(paths[i] + " is named as two outputs");
      if (Identity(paths[i]) == Identity(paths[j])) {
        return Status::Error(paths[i] + " and " + paths[j] + " are the same file");
      }
    }
  }
  return Status();
}

Status CheckOutputsWritable(std::span<const std::string> paths) {
  for (const std::string& path : paths) {
    if (Status writable = CheckWritable(path); !writable.ok()) return writable;
  }
  return Status();
}

}  // namespace psgtune
