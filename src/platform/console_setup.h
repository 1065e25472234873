// Chooses the Console for the run from the command line options.
#pragma once

#include <memory>

#include "platform/console.h"
#include "platform/options.h"

namespace psgtune {

std::unique_ptr<Console> MakeConsole(const Options& options);

// Whether standard input is a terminal (the answers are typed, not piped).
bool InputIsTerminal();

}  // namespace psgtune
