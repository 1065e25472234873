#include "platform/os/posix_file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

namespace psgtune {
namespace {

constexpr mode_t kNewFileMode = 0666;    // before the umask, as open() does
constexpr mode_t kNewFolderMode = 0777;  // before the umask, as mkdir(1) does
constexpr mode_t kAnyWriteBit = 0222;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kMostLinksFollowed = 40;  // as the kernel's own limit (ELOOP)
// Temporary files are named ".psgtune-PID-N.tmp": short whatever the target's name (a 255-byte
// name still saves), hidden, and holding the process id so that a later save can tell the
// leftovers of a killed process from those of a save in progress.
constexpr std::string_view kTemporaryPrefix = ".psgtune-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr int kTemporaryNamesTried = 1000;

Status Failure(int error) { return Status::Error(std::strerror(error)); }

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Fills the file open as `fd`: the content, the usual mode of a new file, on disk.
int FillNewFile(int fd, FilePieces pieces) {
  if (fchmod(fd, kNewFileMode & ~CurrentUmask()) != 0) return errno;
  for (const std::string_view piece : pieces) {
    if (int error = WriteAll(fd, piece); error != 0) return error;
  }
  if (fsync(fd) != 0) return errno;
  return 0;
}

// Makes the rename itself durable. The new file is already in place, so a folder that cannot
// be synced (some file systems refuse) is no reason to report the save as failed.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The process id in a temporary file's name, or 0 when `name` is not one of ours.
pid_t TemporaryOwner(std::string_view name) {
  if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return 0;
  name.remove_prefix(kTemporaryPrefix.size());
  if (name.size() <= kTemporarySuffix.size() ||
      name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix) {
    return 0;
  }
  name.remove_suffix(kTemporarySuffix.size());
  const auto dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return 0;
  long long pid = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == dash) continue;
    if (name[i] < '0' || name[i] > '9') return 0;
    if (i < dash) pid = pid * 10 + (name[i] - '0');
    if (pid > 1'000'000'000) return 0;
  }
  return static_cast<pid_t>(pid);
}

// Removes the temporary files in `folder` that a save of a process no longer running left
// behind (it was killed while it wrote). A process that runs, ours or another's, keeps its own.
void RemoveStaleTemporaries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const pid_t owner = TemporaryOwner(entry->d_name);
    if (owner <= 0 || owner == getpid()) continue;
    if (kill(owner, 0) == 0 || errno != ESRCH) continue;  // it runs (EPERM: another user's)
    struct stat info {};
    if (fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      unlinkat(dir_fd, entry->d_name, 0);
    }
  }
  closedir(dir);
}

// A symbolic link's target, relative targets taken from the link's folder.
Result<std::string> LinkTarget(const std::string& link) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = readlink(link.c_str(), target.data(), target.size());
  if (length < 0) return Failure(errno);
  if (static_cast<std::size_t>(length) >= target.size()) return Failure(ENAMETOOLONG);
  target.resize(static_cast<std::size_t>(length));
  if (target.front() == '/') return target;
  return InFolder(FolderOf(link), target);
}

// The file a save of `name` replaces: `name` itself, or when it is a symbolic link the file the
// chain of links ends at (also one that does not exist yet), so that the links stay links.
Result<std::string> ResolveLinks(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < kMostLinksFollowed; ++hop) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;  // a new file; a missing folder shows when it is created
      return Failure(errno);
    }
    if (!S_ISLNK(info.st_mode)) return path;
    Result<std::string> target = LinkTarget(path);
    if (!target.ok()) return target.status();
    path = std::move(target).value();
  }
  return Failure(ELOOP);
}

// Why the file `name` must not be replaced, if it exists: a folder, anything but a regular file
// (a device, a pipe: renaming over it would put a file in the node's place), a file the caller
// may not write, and one with no write permission bit at all. The superuser passes every
// permission check, but a file made read-only (chmod a-w) asks not to be overwritten.
Status CheckReplaceable(const std::string& name) {
  struct stat info {};
  if (stat(name.c_str(), &info) != 0) return errno == ENOENT ? Status() : Failure(errno);
  if (S_ISDIR(info.st_mode)) return Failure(EISDIR);
  if (!S_ISREG(info.st_mode)) return Status::Error("NOT A REGULAR FILE");
  if ((info.st_mode & kAnyWriteBit) == 0) {
    return Status::Error(std::string(std::strerror(EACCES)) + " (the file is write-protected)");
  }
  if (faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
    return Failure(EACCES);
  }
  return Status();
}

// "File larger than 16 MiB", or the byte count when `largest` is no whole number of MiB.
Status TooLarge(std::size_t largest) {
  constexpr std::size_t kMiB = 1024 * 1024;
  const std::string limit = largest % kMiB == 0 ? std::to_string(largest / kMiB) + " MiB"
                                                : std::to_string(largest) + " bytes";
  return Status::Error("File larger than " + limit);
}

// Reads the open file `fd` to its end, refusing more than `largest` bytes.
Result<std::string> ReadOpen(int fd, std::size_t largest) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return Failure(errno);
  if (S_ISDIR(info.st_mode)) return Failure(EISDIR);
  if (!S_ISREG(info.st_mode)) return Status::Error("Not a regular file");
  if (static_cast<std::size_t>(info.st_size) > largest) return TooLarge(largest);
  std::string content;
  // One allocation of the file's size: growing the string as it is read would copy it on the
  // way and hold up to twice its size.
  content.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure(errno);
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
    if (content.size() > largest) return TooLarge(largest);  // it grew while being read
  }
  return content;
}

// Gives the file `existing` the new name `name` as well, unless a file has that name: the errno,
// or 0.
int LinkNew(const std::string& existing, const std::string& name) {
  return link(existing.c_str(), name.c_str()) == 0 ? 0 : errno;
}

// Creates the new file `name` (none of that name may exist) with `pieces`: the errno, or 0. A
// file that could not be written whole is removed again.
int CreateNew(const std::string& name, FilePieces pieces) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int error = FillNewFile(fd, pieces);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) unlink(name.c_str());
  return error;
}

// A new temporary file in `folder` holding `pieces`, on disk, named ".psgtune-PID-N.tmp" with the
// next N of `made`; its name. The leftovers of ended processes in the folder are removed first.
Result<std::string> CreateTemporary(const std::string& folder, FilePieces pieces, unsigned& made) {
  RemoveStaleTemporaries(folder);
  for (int attempt = 0; attempt < kTemporaryNamesTried; ++attempt) {
    const std::string name =
        InFolder(folder, std::string(kTemporaryPrefix) + std::to_string(getpid()) + "-" +
                             std::to_string(++made) + std::string(kTemporarySuffix));
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;  // left by an earlier process of our number
    if (fd < 0) return Failure(errno);
    int error = FillNewFile(fd, pieces);
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      unlink(name.c_str());
      return Failure(error);
    }
    return name;
  }
  return Failure(EEXIST);
}

}  // namespace

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd watched{fd, POLLOUT, 0};
      poll(&watched, 1, -1);
    } else {
      return written < 0 ? errno : EIO;  // a write of nothing at all: the device is gone
    }
  }
  return 0;
}

Result<std::string> PosixFileAccess::write_temporary(const std::string& folder, FilePieces pieces) {
  return CreateTemporary(folder, pieces, temporaries_made_);
}

// A temporary file beside the target takes the whole content and reaches the disk first; only
// then does rename() put it in the target's place, so a failure at any step (missing folder, no
// permission, disk full, a folder of that name) leaves the earlier file exactly as it was.
Status PosixFileAccess::write_atomically(const std::string& name, FilePieces pieces) {
  if (Status replaceable = CheckReplaceable(name); !replaceable.ok()) return replaceable;
  const Result<std::string> target = ResolveLinks(name);
  if (!target.ok()) return target.status();
  const std::string folder = FolderOf(*target);
  const Result<std::string> temporary = write_temporary(folder, pieces);
  if (!temporary.ok()) return temporary.status();
  if (std::rename(temporary->c_str(), target->c_str()) != 0) {
    const int error = errno;
    unlink(temporary->c_str());
    return Failure(error);
  }
  SyncFolder(folder);
  return Status();
}

// The complete temporary file is linked to each name in turn: link() fails when the name is
// taken, so two processes can never take one name, and the name never shows a partial file.
// Where the file system has no hard links, the name is created exclusively and written instead.
Result<std::string> PosixFileAccess::write_new(const NameSequence& names, FilePieces pieces) {
  const std::string folder = FolderOf(names(0));
  const Result<std::string> temporary = write_temporary(folder, pieces);
  if (!temporary.ok()) return temporary.status();
  Result<std::string> written = Failure(EEXIST);  // when every name is taken
  bool can_link = true;
  for (int attempt = 0;; ++attempt) {
    const std::string name = names(attempt);
    if (name.empty()) break;
    const int error = can_link ? LinkNew(*temporary, name) : CreateNew(name, pieces);
    if (error == EEXIST) continue;
    if (can_link && (error == EPERM || error == EOPNOTSUPP || error == EMLINK)) {
      can_link = false;  // no hard links on this file system: try the same name again
      --attempt;
      continue;
    }
    written = error == 0 ? Result<std::string>(name) : Failure(error);
    break;
  }
  unlink(temporary->c_str());
  if (written.ok()) SyncFolder(folder);
  return written;
}

Result<std::string> PosixFileAccess::read_all(const std::string& name, std::size_t largest) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failure(errno);
  Result<std::string> content = Status::Error(std::string(kNotEnoughMemory));
  try {
    content = ReadOpen(fd, largest);
  } catch (const std::bad_alloc&) {
    // A memory limit: the read fails like any other, and the caller's tune stays as it was.
  }
  close(fd);
  return content;
}

Result<std::unique_ptr<StagedFile>> StagedFile::Create(const std::string& target) {
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return Status::Error("Not a regular file");
  }
  // As a save, a folder and a file the caller may not write are not replaced.
  if (stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Failure(EISDIR);
  if (access(target.c_str(), W_OK) != 0 && errno == EACCES) return Failure(EACCES);
  unsigned tried = 0;  // the first free name from N = 1
  Result<std::string> temporary = CreateTemporary(FolderOf(target), {}, tried);
  if (!temporary.ok()) return temporary.status();
  return std::unique_ptr<StagedFile>(new StagedFile(target, std::move(temporary).value()));
}

StagedFile::~StagedFile() {
  if (!committed_) unlink(path_.c_str());
}

Status StagedFile::commit() {
  if (std::rename(path_.c_str(), target_.c_str()) != 0) return Failure(errno);
  committed_ = true;
  return Status();
}

Result<bool> MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), kNewFolderMode) == 0) return true;
  const int error = errno;
  struct stat info {};
  if (error == EEXIST && stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return false;
    return Failure(ENOTDIR);
  }
  return Failure(error);
}

void RemoveEmptyFolder(const std::string& path) { rmdir(path.c_str()); }

}  // namespace psgtune
