#include "platform/terminal/translating_console.h"

namespace psgtune {

void TranslatingConsole::write(std::string_view bytes) {
  const std::string translated = translator_.translate(bytes);
  if (!translated.empty()) terminal_->write(translated);
}

std::optional<std::string> TranslatingConsole::read_line(std::string_view prompt) {
  // The prompt continues the output before it, so a sequence split between the two is still
  // recognised; what is left unfinished at its end is shown as written, since the answer is read
  // now.
  std::string translated = translator_.translate(prompt);
  translated += translator_.release();
  return terminal_->read_line(translated);
}

}  // namespace psgtune
