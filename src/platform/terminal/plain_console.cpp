#include "platform/terminal/plain_console.h"

#include <unistd.h>

#include <cerrno>

#include "platform/os/signals.h"
#include "platform/terminal/console_io.h"

namespace psgtune {
namespace {

constexpr std::size_t kReadChunk = 4096;
// The most bytes of one line kept: far more than any answer the dialogue takes (it refuses a
// longer one whole), so a line without end (a file of zeros on standard input) costs no more
// memory than this and no rescanning.
constexpr std::size_t kLongestLineKept = 64 * 1024;

std::string TakeLine(std::string& pending, std::size_t length, std::size_t skip) {
  std::string line = pending.substr(0, length);
  pending.erase(0, length + skip);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

PlainConsole::PlainConsole(int in_fd, int out_fd)
    : in_fd_(in_fd), out_fd_(out_fd), in_terminal_(isatty(in_fd)), out_terminal_(isatty(out_fd)) {}

void PlainConsole::write(std::string_view bytes) { WriteOutput(out_fd_, bytes, out_terminal_); }

std::optional<std::string> PlainConsole::read_line(std::string_view prompt) {
  if (RunMustEnd()) return std::nullopt;
  write(prompt);
  return next_line(prompt);
}

std::optional<std::string> PlainConsole::next_line(std::string_view prompt) {
  unsigned interrupts = InterruptCount();
  for (;;) {
    if (const auto end = pending_.find('\n', scanned_); end != std::string::npos) {
      scanned_ = 0;
      return TakeLine(pending_, end, 1);
    }
    scanned_ = pending_.size();
    if (scanned_ > kLongestLineKept) {
      // Too long to be taken anyway: keep one byte more than the limit, so that the line still
      // reads as too long, and drop the rest up to its line end.
      pending_.resize(kLongestLineKept + 1);
      scanned_ = pending_.size();
    }
    if (input_ended_) {
      scanned_ = 0;
      if (pending_.empty()) return std::nullopt;
      return TakeLine(pending_, pending_.size(), 0);  // a last line without its line end
    }
    switch (WaitForInput(in_fd_, interrupts)) {
      case InputWait::kEnding:
        return std::nullopt;
      case InputWait::kInterrupted:
        interrupts = InterruptCount();
        write("\n");
        write(prompt);
        break;
      case InputWait::kReady:
        input_ended_ = !read_more();
        break;
    }
  }
}

bool PlainConsole::read_more() {
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t count = read(in_fd_, chunk, sizeof chunk);
    if (count > 0) {
      pending_.append(chunk, static_cast<std::size_t>(count));
      return true;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;  // poll again
    if (in_terminal_) NoteIfHungUp(in_fd_, count < 0 ? errno : 0);
    return false;
  }
}

}  // namespace psgtune
