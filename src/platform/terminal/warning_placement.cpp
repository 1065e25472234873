#include "platform/terminal/warning_placement.h"

namespace psgtune {
namespace {

// The play command's terminal sequences: ESC Y (cursor addressing) places the measure number,
// ESC y 5 (cursor on) ends the play screen.
constexpr std::string_view kCursorAddressing = "\x1bY";
constexpr std::string_view kCursorOn = "\x1by5";

}  // namespace

WarningPlacement::WarningPlacement(WarningSink report) : report_(std::move(report)) {}

WarningPlacement::~WarningPlacement() {
  in_play_screen_ = false;
  at_line_start_ = true;
  release();
}

WarningSink WarningPlacement::sink() {
  return [this](std::string_view warning) { post(warning); };
}

void WarningPlacement::post(std::string_view warning) {
  held_.emplace_back(warning);
  if (writable_now()) release();
}

void WarningPlacement::written(std::string_view bytes) {
  if (bytes.empty()) return;
  // The last of the two in this piece decides: a piece may end one play screen and start another.
  const auto addressing = bytes.rfind(kCursorAddressing);
  const auto cursor_on = bytes.rfind(kCursorOn);
  if (addressing != std::string_view::npos &&
      (cursor_on == std::string_view::npos || addressing > cursor_on)) {
    in_play_screen_ = true;
  } else if (cursor_on != std::string_view::npos) {
    in_play_screen_ = false;
  }
  at_line_start_ = bytes.back() == '\n';
  if (writable_now()) release();
}

void WarningPlacement::answer_read() {
  at_line_start_ = true;
  if (writable_now()) release();
}

void WarningPlacement::prompt_due() {
  // A prompt is shown only once the play screen has ended. Behind text on its line, the warning
  // waits for the answer's line end.
  in_play_screen_ = false;
  if (writable_now()) release();
}

void WarningPlacement::release() {
  std::vector<std::string> due;
  due.swap(held_);
  if (!report_) return;
  for (const auto& warning : due) report_(warning);
}

void WarningPlacingConsole::write(std::string_view bytes) {
  console_->write(bytes);
  placement_.written(bytes);
}

std::optional<std::string> WarningPlacingConsole::read_line(std::string_view prompt) {
  placement_.prompt_due();
  auto line = console_->read_line(prompt);
  placement_.answer_read();
  return line;
}

}  // namespace psgtune
