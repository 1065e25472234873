#include "platform/setup/console_setup.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/signals.h"
#include "platform/terminal/console_io.h"
#include "platform/terminal/line_editor_console.h"
#include "platform/terminal/plain_console.h"
#include "platform/terminal/translating_console.h"

namespace psgtune {
namespace {

// The translation for the terminal of this run: the sharp mark of the locale's character set.
TerminalTranslator TranslatorForTerminal() {
  const std::string character_set = LocaleCharacterSet();
  const char* term = std::getenv("TERM");
  return TerminalTranslator(SharpMarkFor(character_set, term ? term : ""));
}

// Standard output through the C library, with no answers.
class StandardOutputConsole final : public Console {
 public:
  void write(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  }
  std::optional<std::string> read_line(std::string_view) override { return std::nullopt; }
};

}  // namespace

// With --raw-terminal the system's bytes go out unchanged and answers are read as plain lines,
// even from a terminal (whose own line discipline then does the editing). Otherwise the output
// is translated for today's terminals, and answers typed at a terminal are edited with libedit.
std::unique_ptr<Console> MakeConsole(const Options& options) {
  InstallSignalHandlers();
  if (options.raw_terminal) return std::make_unique<PlainConsole>(kStandardInput, kStandardOutput);

  TerminalTranslator translator = TranslatorForTerminal();
  std::unique_ptr<Console> terminal;
  if (IsTerminal(kStandardInput) && IsTerminal(kStandardOutput)) {
    terminal = std::make_unique<LineEditorConsole>();
  } else {
    terminal = std::make_unique<PlainConsole>(kStandardInput, kStandardOutput);
  }
  return std::make_unique<TranslatingConsole>(std::move(terminal), std::move(translator));
}

std::unique_ptr<Console> MakeOutputConsole() {
  return std::make_unique<TranslatingConsole>(std::make_unique<StandardOutputConsole>(),
                                              TranslatorForTerminal());
}

bool InputIsTerminal() { return IsTerminal(kStandardInput); }

}  // namespace psgtune
