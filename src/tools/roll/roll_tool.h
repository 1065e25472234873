// psgtune roll FILE.tun [OPTION]...: the tune as a piano roll, an SVG file (-o) or drawn on
// standard output (in colour on a terminal, a plain-text grid otherwise).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace psgtune {

// Runs the roll tool on its arguments (those after "roll"); returns the exit status: 0, 1 for a
// tune file that does not load or an SVG file that cannot be written, 2 for a bad command line,
// 128 + N when signal N stopped it before the SVG file was written.
int RunRoll(const std::vector<std::string>& arguments);

bool RollTakesValue(std::string_view option);

std::string RollHelp();

}  // namespace psgtune
