/*
 * Puts the run's dialogue on standard input and output, whatever the options.
 */
#include "platform/console_setup.h"

#include <cstdio>

#include "platform/stdio_console.h"

namespace psgtune {

std::unique_ptr<Console> MakeConsole(const Options&) {
  return std::make_unique<StdioConsole>(stdin, stdout);
}

}  // namespace psgtune
