// The tone tables and volume codes that turn a note index into SN76489 command bytes, and
// SilenceAllVoices. Built once at start-up; the measure player only looks bytes up.
#pragma once

namespace psgtune {

struct Session;
struct State;

// Fills the tone tables and volume codes and sets the PlaybackDelay to 200 delay units.
// Writes nothing to the sound port.
void BuildToneTables(State& state);

// Writes VolumeOffCode of voices 1 to the voice count, in that order.
void SilenceAllVoices(Session& session);

}  // namespace psgtune
