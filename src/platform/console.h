// The Console: the text terminal the system talks to, one prompted answer line at a time.
// Abstract so that the dialogue can run against the real terminal and against scripted fakes in
// tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace psgtune {

class Console {
 public:
  virtual ~Console() = default;

  // Writes the system's bytes as they are (bytes above 127, ESC sequences and LF line ends
  // included).
  virtual void write(std::string_view bytes) = 0;

  // Shows `prompt` (exactly once, the answer typed on the same line) and reads one answer line,
  // without its line end. Returns nullopt when the input has ended or the program must stop.
  virtual std::optional<std::string> read_line(std::string_view prompt) = 0;
};

// A console that shows nothing and has no answers: for commands run only for what they leave in
// the state.
class NullConsole final : public Console {
 public:
  void write(std::string_view) override {}
  std::optional<std::string> read_line(std::string_view) override { return std::nullopt; }
};

}  // namespace psgtune
