#include "platform/setup/output_terminal.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace psgtune {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

OutputTerminal StandardOutputTerminal() {
  OutputTerminal facts;
  facts.terminal = isatty(STDOUT_FILENO) != 0;
  winsize size{};
  if (facts.terminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    facts.columns = size.ws_col;
  }
  std::setlocale(LC_CTYPE, "");
  facts.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  facts.no_color = Set("NO_COLOR");
  const char* colorterm = std::getenv("COLORTERM");
  const std::string_view colours = colorterm == nullptr ? "" : colorterm;
  facts.true_colour = colours == "truecolor" || colours == "24bit";
  return facts;
}

}  // namespace psgtune
