#include "platform/os/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace psgtune {
namespace {

static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free atomics");
static_assert(std::atomic<unsigned>::is_always_lock_free, "signal handlers need lock-free atomics");
static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers need lock-free atomics");

// What the handlers note, for the process as a whole (signals are process-wide).
std::atomic<unsigned> interrupt_count{0};
std::atomic<int> ending_signal{0};
std::atomic<bool> stop_requested{false};
std::atomic<unsigned> continue_count{0};
std::atomic<int> output_error{0};
// The wake-up pipe: a handler writes a byte to wake_write; WaitForInput polls wake_read.
int wake_read = -1;
int wake_write = -1;

void Wake() {
  const char byte = 1;
  // A full pipe already holds a wake-up; nothing more is needed.
  [[maybe_unused]] const auto written = write(wake_write, &byte, 1);
}

void NoteContinue(int) {
  const int saved_errno = errno;
  continue_count.fetch_add(1);
  Wake();
  errno = saved_errno;
}

// Notes the first of the signals that end the run; later ones change nothing.
void NoteEnding(int signo) {
  int none = 0;
  ending_signal.compare_exchange_strong(none, signo);
}

void NoteSignal(int signo) {
  const int saved_errno = errno;
  if (signo == SIGINT) {
    interrupt_count.fetch_add(1);
  } else {
    NoteEnding(signo);
  }
  stop_requested.store(true);
  Wake();
  errno = saved_errno;
}

void DrainWakePipe() {
  char bytes[64];
  while (read(wake_read, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

void InstallSignalHandlers() {
  if (wake_read >= 0) return;
  // A closed pipe on standard output and a file size limit are failures of a write to report,
  // with the tune still in memory, not reasons to die.
  std::signal(SIGPIPE, SIG_IGN);
  TakeFileSizeLimitAsError();
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;  // then no signal is handled: defaults stay
  wake_read = fds[0];
  wake_write = fds[1];
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  for (const int signo : {SIGINT, SIGHUP, SIGTERM}) sigaddset(&action.sa_mask, signo);
  action.sa_flags = SA_RESTART;
  for (const int signo : {SIGINT, SIGHUP, SIGTERM}) {
    // A signal ignored from the start stays ignored, as the caller asked (nohup, a background
    // job of a shell without job control).
    struct sigaction before {};
    if (sigaction(signo, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signo, &action, nullptr);
  }
  struct sigaction on_continue = action;
  on_continue.sa_handler = NoteContinue;
  sigaction(SIGCONT, &on_continue, nullptr);
}

unsigned InterruptCount() { return interrupt_count.load(); }

int EndingSignal() { return ending_signal.load(); }

int StopSignal() {
  if (const int signo = EndingSignal(); signo != 0) return signo;
  return InterruptCount() != 0 ? SIGINT : 0;
}

void TakeFileSizeLimitAsError() { std::signal(SIGXFSZ, SIG_IGN); }

void NoteTerminalHangUp() {
  NoteEnding(SIGHUP);
  stop_requested.store(true);
}

void NoteIfHungUp(int fd, int read_error) {
  pollfd watched{fd, POLLIN, 0};
  const bool hung_up = poll(&watched, 1, 0) > 0 && (watched.revents & POLLHUP) != 0;
  if (read_error == EIO || hung_up) NoteTerminalHangUp();
}

void NoteOutputFailure(int error, bool terminal) {
  if (terminal && error == EIO) {
    NoteTerminalHangUp();
    return;
  }
  int none = 0;
  output_error.compare_exchange_strong(none, error);
  stop_requested.store(true);
}

int OutputError() { return output_error.load(); }

bool RunMustEnd() { return EndingSignal() != 0 || OutputError() != 0; }

InputWait WaitForInput(int fd, unsigned interrupts_before, void (*on_continued)()) {
  unsigned continues_seen = continue_count.load();
  for (;;) {
    if (RunMustEnd()) return InputWait::kEnding;
    if (InterruptCount() != interrupts_before) return InputWait::kInterrupted;
    pollfd watched[2] = {{fd, POLLIN, 0}, {wake_read, POLLIN, 0}};
    const nfds_t count = wake_read >= 0 ? 2 : 1;
    const int ready = poll(watched, count, -1);
    if (ready < 0 && errno != EINTR) return InputWait::kReady;  // let the read report the error
    if (count == 2 && (watched[1].revents & POLLIN) != 0) DrainWakePipe();
    if (const unsigned continues = continue_count.load(); continues != continues_seen) {
      continues_seen = continues;
      if (on_continued) on_continued();
    }
    // The signals are looked at first: an answer typed before a Ctrl-C is dropped with it.
    if (RunMustEnd()) return InputWait::kEnding;
    if (InterruptCount() != interrupts_before) return InputWait::kInterrupted;
    if (ready > 0 && watched[0].revents != 0) return InputWait::kReady;
  }
}

bool SignalStop::requested() const { return stop_requested.load() || RunMustEnd(); }

void SignalStop::clear() { stop_requested.store(false); }

}  // namespace psgtune
