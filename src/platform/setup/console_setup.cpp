#include "platform/setup/console_setup.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/os/signals.h"
#include "platform/terminal/line_editor_console.h"
#include "platform/terminal/plain_console.h"
#include "platform/terminal/translating_console.h"

namespace psgtune {
namespace {

// The translation for the terminal of this run: the sharp mark of the locale's character set.
TerminalTranslator TranslatorForTerminal() {
  std::setlocale(LC_CTYPE, "");
  const char* term = std::getenv("TERM");
  return TerminalTranslator(SharpMarkFor(nl_langinfo(CODESET), term ? term : ""));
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
  if (options.raw_terminal) return std::make_unique<PlainConsole>(STDIN_FILENO, STDOUT_FILENO);

  TerminalTranslator translator = TranslatorForTerminal();
  std::unique_ptr<Console> terminal;
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    terminal = std::make_unique<LineEditorConsole>();
  } else {
    terminal = std::make_unique<PlainConsole>(STDIN_FILENO, STDOUT_FILENO);
  }
  return std::make_unique<TranslatingConsole>(std::move(terminal), std::move(translator));
}

std::unique_ptr<Console> MakeOutputConsole() {
  return std::make_unique<TranslatingConsole>(std::make_unique<StandardOutputConsole>(),
                                              TranslatorForTerminal());
}

bool InputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

}  // namespace psgtune
