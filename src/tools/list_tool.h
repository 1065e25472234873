// psgtune list FILE.tun [--measures A-B]: the listing that menu choice 6 prints, to standard
// output, so that it can be piped, compared and printed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace psgtune {

// Runs the list tool on its arguments (those after "list"); returns the exit status: 0, 1 for a
// tune file that does not load, 2 for a bad command line.
int RunList(const std::vector<std::string>& arguments);

bool ListTakesValue(std::string_view option);

std::string ListHelp();

}  // namespace psgtune
