// The signals the editor answers. Their handlers only note what arrived (async-signal-safe
// atomics and a wake-up pipe); the main thread acts on it:
//   SIGINT (Ctrl-C)   stops a playing at the end of the current slot, or drops the answer being
//                     typed and shows the prompt again;
//   SIGHUP, SIGTERM   end the run: the prompt that is waiting returns as if the input had ended,
//                     a playing stops, and main rescues a tune with unsaved changes;
//   SIGCONT           (after Ctrl-Z, then fg) lets a waiting prompt show itself again.
#pragma once

#include "platform/playback_stop.h"

namespace psgtune {

// Installs the handlers for the whole process (once; later calls do nothing); a signal that was
// ignored when the program started (nohup) stays ignored. The handlers are
// installed with SA_RESTART, so that no other system call of the program (file, audio) fails with
// EINTR; the consoles wait for input in poll(), which a signal always wakes.
void InstallSignalHandlers();

// How many SIGINTs have arrived since the handlers were installed.
unsigned InterruptCount();

// SIGHUP or SIGTERM once one of them has arrived, otherwise 0.
int EndingSignal();

// The signal that stopped a playing: SIGHUP or SIGTERM once one has arrived, otherwise SIGINT
// once one has, otherwise 0.
int StopSignal();

// Lets a write beyond the file size limit (ulimit -f) fail with EFBIG, as any other failed write,
// instead of ending the process with SIGXFSZ: for a run that must remove the files it began.
void TakeFileSizeLimitAsError();

// What ended a wait for input.
enum class InputWait {
  kReady,        // the descriptor can be read (data, end of input or an error)
  kInterrupted,  // a SIGINT arrived after `interrupts_before` was taken
  kEnding,       // SIGHUP or SIGTERM arrived
};

// Waits until `fd` can be read or a signal that concerns the prompt arrives. `interrupts_before`
// is InterruptCount() taken when the prompt was shown. `on_continued`, when given, runs each time
// the program is continued (SIGCONT) after a stop (Ctrl-Z, then fg) during the wait.
InputWait WaitForInput(int fd, unsigned interrupts_before, void (*on_continued)() = nullptr);

// The PlaybackStop raised by SIGINT (and by SIGHUP or SIGTERM, which also end a playing).
class SignalStop final : public PlaybackStop {
 public:
  bool requested() const override;
  void clear() override;
};

}  // namespace psgtune
