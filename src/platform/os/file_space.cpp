#include "platform/os/file_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>

namespace psgtune {

bool IsRegularFile(std::FILE* file) {
  struct stat info {};
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReserveFileSpace(std::FILE* file, std::int64_t from, std::int64_t length) {
#if defined(__linux__)
  // A tmpfs keeps its files in memory: setting space aside there only clears pages ahead that
  // the samples then fill, a second pass over every byte (a 271 MiB render to /dev/shm took
  // 0.255 s with it, 0.215 s without), and it finds no room later that it has not now.
  struct statfs system {};
  if (fstatfs(fileno(file), &system) == 0 && system.f_type == TMPFS_MAGIC) return false;
  return fallocate(fileno(file), FALLOC_FL_KEEP_SIZE, from, length) == 0;
#else
  (void)file;
  (void)from;
  (void)length;
  return false;
#endif
}

int ReleaseFileSpace(std::FILE* file) {
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || ftruncate(fileno(file), info.st_size) != 0) return errno;
  return 0;
}

}  // namespace psgtune
