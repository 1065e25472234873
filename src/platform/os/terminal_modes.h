// The modes of the terminal the answers are typed at, between answers. While no answer is
// awaited (a measure plays, a listing is written) the terminal does not echo what is typed, so
// that text typed ahead appears once, at the prompt that reads it, instead of at once and again
// there; it is kept all the same and read as the next answers. The terminal's own line editing
// (canonical mode) and its signal keys stay as they were, so Ctrl-C still stops a playing.
#pragma once

#include <termios.h>

#include <string>

namespace psgtune {

class TerminalModes {
 public:
  // For the terminal `fd`; when it is none (a pipe, a file) every call does nothing.
  explicit TerminalModes(int fd);
  // Gives the terminal back the modes it had.
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  bool on_terminal() const { return on_terminal_; }

  // The modes the terminal had when the run began (its line editing and its echo): an answer is
  // being typed.
  void answer_awaited();
  // The same without echo.
  void no_answer_awaited();

  // What has been typed ahead and not yet read, taken without waiting: whole lines as the
  // terminal's line editing made them, and the line being typed so far. Call while no answer is
  // awaited (the terminal has not echoed any of it).
  std::string take_typed_ahead();

 private:
  void set(const termios& modes);

  int fd_;
  bool on_terminal_ = false;
  termios original_{};
};

}  // namespace psgtune
