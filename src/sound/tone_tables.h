// The tone tables and volume codes that turn a note index into SN76489 command bytes, and
// SilenceAllVoices. Built once at start-up; the measure player only looks bytes up.
#pragma once

namespace psgtune {

struct Session;
struct State;

// The generator's tone input clock (2 MHz) divided by 32: a channel sounds at this over its
// period, so the divisor of a note is this over its frequency.
inline constexpr float kDivisorNumerator = 2'000'000.0f / 32.0f;  // 62500
// The tone period register holds 10 bits; a longer period is the lowest pitch the chip makes.
inline constexpr int kLongestPeriod = 1023;

// Fills the tone tables and volume codes and sets the PlaybackDelay to 200 delay units.
// Writes nothing to the sound port.
void BuildToneTables(State& state);

// Writes VolumeOffCode of voices 1 to the voice count, in that order.
void SilenceAllVoices(Session& session);

}  // namespace psgtune
