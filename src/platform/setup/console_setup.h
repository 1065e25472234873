// Chooses the Console for the run from the command line options, and the output-only Console of
// the command-line tools.
#pragma once

#include <memory>

#include "platform/console.h"
#include "platform/setup/options.h"

namespace psgtune {

std::unique_ptr<Console> MakeConsole(const Options& options);

// Standard output as a Console for the tools (list, info, tones): the system's bytes through the
// terminal's translation, so the sharp mark is "♯" in a UTF-8 locale and "#" otherwise, as the
// editor shows it; it has no answers to read. Written through the C library's stdout, so a
// failed write shows in std::ferror(stdout).
std::unique_ptr<Console> MakeOutputConsole();

// Whether standard input is a terminal (the answers are typed, not piped).
bool InputIsTerminal();

}  // namespace psgtune
