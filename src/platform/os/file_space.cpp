#include "platform/os/file_space.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace psgtune {

bool IsRegularFile(std::FILE* file) {
  struct stat info {};
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReserveFileSpace(std::FILE* file, std::int64_t from, std::int64_t length) {
#if defined(__linux__)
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
