// The duration parser: turns a duration field (a note length letter S, E, Q, H or W, optionally
// followed by a dot) into the last duration, in sixteenths.
#pragma once

#include <string_view>

namespace psgtune {

// Sets `last_duration` from the first character of `field` (S 1, E 2, Q 4, H 8, W 16 sixteenths;
// any other character, or an empty field, leaves it as it is), then multiplies it by 1.5 once
// when the last character is a dot.
void ParseDuration(std::string_view field, float& last_duration);

}  // namespace psgtune
