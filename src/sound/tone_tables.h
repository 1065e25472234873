// The tone tables and volume codes that turn a note index into SN76489 command bytes, and
// SilenceAllVoices. Built once at start-up; the measure player only looks bytes up.
#pragma once

#include <vector>

#include "platform/sound_port.h"

namespace psgtune {

struct Session;
struct State;
struct ToneTables;

// A tone channel sounds at the generator's input clock / 32 / its period, so the divisor of a
// note is clock / 32 over its frequency: 62500 / frequency at the system's 2 MHz.
inline constexpr float kClockPerDivisorStep = 32;
// The tone period register holds 10 bits; a longer period is the lowest pitch the chip makes.
inline constexpr int kLongestPeriod = 1023;
// The tone latch byte carries a period's low 4 bits (DivisorLow), the data byte the high 6
// (DivisorHigh).
inline constexpr int kPeriodLowSpan = 16;
// Note index 0 is the A of 55 Hz; each note index is a semitone above the one before.
inline constexpr float kLowestNoteFrequency = 55.0f;

// Fills the tone tables and volume codes and sets the PlaybackDelay to 200 delay units.
// Writes nothing to the sound port. The divisors are those of a generator clocked at
// `chip_clock` Hz: WantedDivisor(), at most kLongestPeriod.
void BuildToneTables(State& state, long chip_clock = kSystemChipClock);

// The divisor a note of `frequency` Hz needs at `chip_clock` Hz, before it is limited to the
// 10-bit period: clock / 32 / frequency in single precision (clock / 32 is exact for every
// clock below 2^24 Hz), rounded to the nearest whole number.
int WantedDivisor(float frequency, long chip_clock);

// The note indexes whose wanted divisor at `chip_clock` exceeds kLongestPeriod, so that they
// play at the chip's lowest pitch instead: 0 and 1 at 2 MHz, 0 to 11 at 3.58 MHz, none below
// about 1.8 MHz. Always the lowest notes, in order.
std::vector<int> NotesBelowTheChipsRange(long chip_clock);

// The tone latch byte that sets voice `voice` (1 to 4) to note `note_index`: 1 cc 0 llll, cc the
// channel (voice - 1), llll its DivisorLow. The tone data byte is its DivisorHigh.
int ToneLatchByte(const ToneTables& tables, int voice, int note_index);

// Writes VolumeOffCode of voices 1 to the voice count, in that order.
void SilenceAllVoices(Session& session);

}  // namespace psgtune
