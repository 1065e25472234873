// The measure player: plays one measure string slot by slot on the sound port.
#pragma once

#include <cstdint>
#include <string_view>

namespace psgtune {

struct Session;
struct State;

// Plays the first voice count x slots per measure codes of `measure`, writing command bytes and
// counted waits to the sound port and updating the VoiceSilent flags. Never silences at the end.
// A slot beyond the end of `measure`, and a code that names no note of the tone tables, plays
// as a rest. Returns after the slot in which a stop was requested (Ctrl-C).
void PlayMeasure(Session& session, std::string_view measure);

// Plays one measure for the create and edit commands: forgets an earlier stop request, plays the
// measure, then silences all voices.
void AuditionMeasure(Session& session, std::string_view measure);

// Sets note `note_index` (0 to 72) on voice `voice` (1 to 4) as a note slot's voice pass does:
// the voice's volume-off code, the tone latch byte and the tone data byte; clears its VoiceSilent
// flag, so that the next volume-on pass turns it on.
void StartNote(Session& session, int voice, int note_index);

// The delay units a slot lasts when every voice played starts a note or holds (three port
// writes, or the hold's wait of as long, and the volume-on byte), with the wait at its end: the
// nominal length of a slot at the state's PlaybackDelay.
std::int64_t NominalSlotDelayUnits(const State& state);

}  // namespace psgtune
