// A Console that passes the system's output, prompts included, through a TerminalTranslator on
// its way to another Console (the terminal's cursor addressing and sharp mark).
#pragma once

#include <memory>

#include "platform/console.h"
#include "platform/terminal/terminal_translator.h"

namespace psgtune {

class TranslatingConsole final : public Console {
 public:
  TranslatingConsole(std::unique_ptr<Console> terminal, TerminalTranslator translator)
      : terminal_(std::move(terminal)), translator_(std::move(translator)) {}

  void write(std::string_view bytes) override;
  // Whatever the translator still holds is shown first, as written: the answer is read now.
  std::optional<std::string> read_line(std::string_view prompt) override;

 private:
  std::unique_ptr<Console> terminal_;
  TerminalTranslator translator_;
};

}  // namespace psgtune
