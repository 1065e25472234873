// The tune listing: the tune as note names on the Console, five characters a slot.
#pragma once

namespace psgtune {

struct Session;

// The four header lines, an empty line, then measures 1 to the measure count (menu choice 6).
void ListTune(Session& session);

// The voice rows of measures first to last, each measure followed by an empty line. Counts the
// measures with the current measure number, which afterwards is the first count above `last`.
// A count that rounds to a number outside the store (0 to 200) ends the listing there.
void ListMeasures(Session& session, float first, float last);

}  // namespace psgtune
