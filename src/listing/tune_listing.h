// The tune listing: the tune as note names on the Console, five characters a slot.
#pragma once

#include <string>

namespace psgtune {

struct Session;

// The sharp mark: one byte, written unchanged; the Console decides how it looks.
inline constexpr char kSharpMark = static_cast<char>(156);

// The four header lines, an empty line, then measures 1 to the measure count (menu choice 6).
void ListTune(Session& session);

// The listing of ListTune for measures first to last only: the same header and empty line, then
// the voice rows of those measures.
void ListTuneMeasures(Session& session, float first, float last);

// The name the listing gives note index `note_index` (0 to 72): its letter, the sharp mark or a
// blank, its octave digit ("C\x9c3", "A 0").
std::string NoteName(int note_index);

// The voice rows of measures first to last, each measure followed by an empty line. Counts the
// measures with the current measure number, which afterwards is the first count above `last`.
// A count that rounds to a number outside the store (0 to 200) ends the listing there.
void ListMeasures(Session& session, float first, float last);

}  // namespace psgtune
