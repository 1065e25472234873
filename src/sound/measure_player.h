// The measure player: plays one measure string slot by slot on the sound port.
#pragma once

#include <string_view>

namespace psgtune {

struct Session;

// Plays the first voice count x slots per measure codes of `measure`, writing command bytes and
// counted waits to the sound port and updating the VoiceSilent flags. Never silences at the end.
// A slot beyond the end of `measure`, and a code that names no note of the tone tables, plays
// as a rest. Returns after the slot in which a stop was requested (Ctrl-C).
void PlayMeasure(Session& session, std::string_view measure);

// Plays one measure for the create and edit commands: forgets an earlier stop request, plays the
// measure, then silences all voices.
void AuditionMeasure(Session& session, std::string_view measure);

}  // namespace psgtune
