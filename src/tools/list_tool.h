// psgtune list FILE.tun [--measures A-B]: the listing that menu choice 6 prints, to standard
// output, so that it can be piped, compared and printed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace psgtune {

// Runs the list tool on its arguments (those after "list"): ok, a failure for a tune file that
// does not load, kUsage for a bad command line.
Status RunList(const std::vector<std::string>& arguments);

bool ListTakesValue(std::string_view option);

std::string ListHelp();

}  // namespace psgtune
