#include "sound/tone_tables.h"

#include "core/state.h"

namespace psgtune {

// Not built yet: only the PlaybackDelay of start-up.
void BuildToneTables(State& state) { state.PlaybackDelay = 200; }
void SilenceAllVoices(Session&) {}

}  // namespace psgtune
