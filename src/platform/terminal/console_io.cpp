#include "platform/terminal/console_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/signals.h"

namespace psgtune {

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

void WriteOutput(int fd, std::string_view bytes, bool terminal) {
  if (const int error = WriteAll(fd, bytes); error != 0) NoteOutputFailure(error, terminal);
}

}  // namespace psgtune
