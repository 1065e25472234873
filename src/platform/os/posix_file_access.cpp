#include "platform/os/posix_file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace psgtune {
namespace {

constexpr std::string_view kTemporarySuffix = ".tmp-XXXXXX";  // mkstemp fills in the Xs
constexpr mode_t kNewFileMode = 0666;                         // before the umask, as open() does
constexpr mode_t kNewFolderMode = 0777;                       // before the umask, as mkdir(1) does
constexpr std::size_t kReadChunk = 64 * 1024;

Status Failure(int error) { return Status::Error(std::strerror(error)); }

// The folder that holds `name` ("." for a bare name), where the temporary file must live so
// that rename() replaces the file in one step.
std::string FolderOf(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Writes all of `bytes`, going on after short writes and interruptions.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Fills the temporary file open as `fd`: the content, the usual mode of a new file, on disk.
int FillTemporary(int fd, std::string_view bytes) {
  if (fchmod(fd, kNewFileMode & ~CurrentUmask()) != 0) return errno;
  if (int error = WriteAll(fd, bytes); error != 0) return error;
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

// Creates the temporary file beside `name` that will replace it, open as the result, its name in
// `temporary`. A folder of that name is never replaced; nor is a write-protected file, as opening
// it for writing would not be allowed.
Result<int> CreateTemporaryFor(const std::string& name, std::string& temporary) {
  struct stat info {};
  if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Failure(EISDIR);
  if (access(name.c_str(), W_OK) != 0 && errno == EACCES) return Failure(EACCES);
  temporary = name + std::string(kTemporarySuffix);
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return Failure(errno);
  return fd;
}

}  // namespace

// A temporary file beside the target takes the whole content and reaches the disk first; only
// then does rename() put it in the target's place, so a failure at any step (missing folder, no
// permission, disk full, a folder of that name) leaves the earlier file exactly as it was.
Status PosixFileAccess::write_atomically(const std::string& name, std::string_view bytes) {
  std::string temporary;
  const Result<int> created = CreateTemporaryFor(name, temporary);
  if (!created.ok()) return created.status();
  const int fd = *created;
  int error = FillTemporary(fd, bytes);
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), name.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return Failure(error);
  }
  SyncFolder(FolderOf(name));
  return Status();
}

Result<std::string> PosixFileAccess::read_all(const std::string& name, std::size_t largest) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Failure(errno);
  Result<std::string> content = ReadOpen(fd, largest);
  close(fd);
  return content;
}

Result<std::unique_ptr<StagedFile>> StagedFile::Create(const std::string& target) {
  struct stat info {};
  if (stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    return Status::Error("Not a regular file");
  }
  std::string temporary;
  const Result<int> created = CreateTemporaryFor(target, temporary);
  if (!created.ok()) return created.status();
  int error = fchmod(*created, kNewFileMode & ~CurrentUmask()) != 0 ? errno : 0;
  if (close(*created) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return Failure(error);
  }
  return std::unique_ptr<StagedFile>(new StagedFile(target, std::move(temporary)));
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
