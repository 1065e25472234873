// The measure player: plays one measure string slot by slot on the sound port.
#pragma once

#include <string_view>

namespace psgtune {

struct Session;

// Plays the first voice count x slots per measure codes of `measure`, writing command bytes and
// counted waits to the sound port and updating the VoiceSilent flags. Never silences at the end.
void PlayMeasure(Session& session, std::string_view measure);

}  // namespace psgtune
