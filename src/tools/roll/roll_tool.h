// psgtune roll FILE.tun [OPTION]...: the tune as a piano roll, an SVG file (-o) or drawn on
// standard output (in colour on a terminal, a plain-text grid otherwise).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace psgtune {

// Runs the roll tool on its arguments (those after "roll"): ok, a failure for a tune file that
// does not load or an SVG file that cannot be written, kUsage for a bad command line, a stop
// when a signal came before the SVG file was written.
Status RunRoll(const std::vector<std::string>& arguments);

bool RollTakesValue(std::string_view option);

std::string RollHelp();

}  // namespace psgtune
