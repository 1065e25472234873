// psgtune info FILE.tun [--json]: what a tune file holds, in words or as one JSON object; exit
// status 1 with the load command's message for anything that is not a tune file, so that it
// doubles as a validator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace psgtune {

// Runs the info tool on its arguments (those after "info"): ok for a tune file, a failure for a
// file that does not load, kUsage for a bad command line.
Status RunInfo(const std::vector<std::string>& arguments);

bool InfoTakesValue(std::string_view option);

std::string InfoHelp();

}  // namespace psgtune
