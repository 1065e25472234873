// The play command (menu choice 2): plays the whole tune at a chosen tempo, the running measure
// number at the start of the fourth screen line.
#pragma once

#include <functional>

namespace psgtune {

struct Session;
struct State;

// The slowest tempo the play command takes: 5000 delay units a slot, so that one answer cannot
// make the editor play for hours.
inline constexpr float kSlowestTempo = 100;

// Delay units at the end of every slot per unit of tempo: the PlaybackDelay is 50 x tempo.
inline constexpr float kDelayPerTempo = 50;

void PlayTune(Session& session);

// Takes `tempo` as the play command takes its answer: stored as the tune's tempo, the
// PlaybackDelay kDelayPerTempo x tempo.
void SetTempo(State& state, float tempo);

// What is done as each measure starts to play (the play command shows its number; a render can
// mark where a loop begins); the current measure number is that measure's.
using MeasureStartShown = std::function<void(Session& session)>;

// The play command's playing: measures `first` to `last` (at most 200) one after another with
// PlayMeasure, nothing written between two of them, `shown` (when given) before each. Counts
// them with the current measure number. Forgets an earlier stop request first; a stop (Ctrl-C)
// plays no further measures. Does not silence the voices at the end.
void PlayMeasures(Session& session, float first, float last, MeasureStartShown shown);

}  // namespace psgtune
