// psgtune tones [--csv]: the pitch truth of the tone tables, a row per note index 0 to 72: the
// names, the MIDI key, the ideal and the table's frequency, the divisor and the bytes written,
// the frequency the chip then plays and its error in cents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace psgtune {

// Runs the tones tool on its arguments (those after "tones"): ok, or kUsage for a bad command
// line.
Status RunTones(const std::vector<std::string>& arguments);

bool TonesTakesValue(std::string_view option);

std::string TonesHelp();

}  // namespace psgtune
