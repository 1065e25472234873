#include "platform/os/terminal_modes.h"

#include <unistd.h>

#include <cerrno>

namespace psgtune {
namespace {

constexpr std::size_t kReadChunk = 4096;

}  // namespace

TerminalModes::TerminalModes(int fd) : fd_(fd) {
  on_terminal_ = isatty(fd) != 0 && tcgetattr(fd, &original_) == 0;
}

TerminalModes::~TerminalModes() { answer_awaited(); }

// TCSANOW: a change of modes must never drop what has been typed (TCSAFLUSH would).
void TerminalModes::set(const termios& modes) {
  if (on_terminal_) (void)tcsetattr(fd_, TCSANOW, &modes);
}

void TerminalModes::answer_awaited() { set(original_); }

void TerminalModes::no_answer_awaited() {
  termios quiet = original_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  set(quiet);
}

std::string TerminalModes::take_typed_ahead() {
  std::string typed;
  if (!on_terminal_) return typed;
  // Out of canonical mode the line being typed can be read too; no byte waits.
  termios polling = original_;
  polling.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON);
  polling.c_cc[VMIN] = 0;
  polling.c_cc[VTIME] = 0;
  set(polling);
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t count = read(fd_, chunk, sizeof chunk);
    if (count > 0) {
      typed.append(chunk, static_cast<std::size_t>(count));
    } else if (!(count < 0 && errno == EINTR)) {
      break;
    }
  }
  no_answer_awaited();
  return typed;
}

}  // namespace psgtune
