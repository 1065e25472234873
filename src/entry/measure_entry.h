// Measure entry: takes the current measure from the user voice by voice (soprano, then alto and
// bass as the voice count asks) and appends each voice line to the measure's string.
#pragma once

#include <string>

namespace psgtune {

struct Session;
struct State;

// Enters the current measure: writes "MEASURE" and its number, then asks for the soprano line
// and, unless a quit or copy command ended it, for the alto and bass lines as far as the voice
// count asks, appending each to the measure's string (which the caller has cleared). An alto or
// bass line quit before it was full is appended with a rest in its remaining slots. On return
// the pitch field holds the last pitch field typed. Writes why instead, and asks nothing, when
// the tune's parameters do not allow entry. Returns true when a quit dropped the soprano line (a
// pitch field beginning with Q, also a 2Q that filled it): the measure's string is then as the
// caller left it.
bool EnterMeasure(Session& session);

}  // namespace psgtune
