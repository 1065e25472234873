// Where the platform's warnings are written on the terminal: a warning ("no sound device ...")
// comes when the sound port first sounds, which may be in the middle of the play screen, whose
// measure number is written with cursor addressing and whose end erases the screen below it. A
// warning is therefore written only where it stays readable: outside the play screen, at the
// start of a line. One that comes at another time is held until the play screen has ended (the
// line end after its ESC y 5) or the next prompt is due, whichever comes first (behind text on the
// prompt's line, until the answer has been read).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/status.h"

namespace psgtune {

class WarningPlacement {
 public:
  // `report` writes one warning (a line on standard error).
  explicit WarningPlacement(WarningSink report);
  // What is still held is written: no warning is lost at the end of a run.
  ~WarningPlacement();
  WarningPlacement(const WarningPlacement&) = delete;
  WarningPlacement& operator=(const WarningPlacement&) = delete;

  // A sink that posts to this placement; it must not be used after the placement has gone.
  WarningSink sink();

  // Writes `warning` now when the output allows it, else holds it.
  void post(std::string_view warning);

  // What the console saw: the system's bytes written (before any translation), an answer read
  // (the terminal then stands at the start of a line), a prompt about to be shown.
  void written(std::string_view bytes);
  void answer_read();
  void prompt_due();

 private:
  bool writable_now() const { return !in_play_screen_ && at_line_start_; }
  void release();

  WarningSink report_;
  std::vector<std::string> held_;
  bool in_play_screen_ = false;
  bool at_line_start_ = true;
};

// A Console that tells a WarningPlacement what it writes and reads, so that the warnings are
// written between the system's lines, never within them or within the play screen.
class WarningPlacingConsole final : public Console {
 public:
  // `placement` must outlive the console.
  WarningPlacingConsole(std::unique_ptr<Console> console, WarningPlacement& placement)
      : console_(std::move(console)), placement_(placement) {}

  void write(std::string_view bytes) override;
  std::optional<std::string> read_line(std::string_view prompt) override;

 private:
  std::unique_ptr<Console> console_;
  WarningPlacement& placement_;
};

}  // namespace psgtune
