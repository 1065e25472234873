#include "sound/tone_tables.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/state.h"
#include "platform/sound_port.h"
#include "sound/voices.h"

namespace psgtune {
namespace {

constexpr float kStartupPlaybackDelay = 200;  // delay units, the same as a tempo of 4

// The tone latch byte of voice v is 32 x v + 96 + DivisorLow: 1 cc 0 llll with cc = v - 1.
constexpr int kLatchStep = 32;
constexpr int kLatchBase = 96;

// Attenuation 15 (off) on channels 0 to 3: 1 cc 1 1111.
constexpr std::array<int, kVoiceTableSize> kVolumeOffCodes{0, 159, 191, 223, 255};
// From off (attenuation 15) down by 9 to attenuation 6, 12 dB below full.
constexpr int kVolumeOnStep = 9;

void BuildFrequencies(ToneTables& tables) {
  tables.NoteFrequency[0] = kLowestNoteFrequency;
  // The semitone ratio, 2^(1/12) with 1/12 in single precision; the table is built by repeated
  // multiplication with it.
  const float semitone_ratio = std::pow(2.0f, 1.0f / 12.0f);
  for (int n = 0; n + 1 < kNoteCount; ++n) {
    tables.NoteFrequency[static_cast<std::size_t>(n + 1)] =
        tables.NoteFrequency[static_cast<std::size_t>(n)] * semitone_ratio;
  }
}

void BuildDivisors(ToneTables& tables, long chip_clock) {
  tables.chip_clock = chip_clock;
  for (std::size_t n = 0; n < kNoteCount; ++n) {
    // A note whose period needs more than 10 bits (0 and 1 at 2 MHz) gets the longest instead
    // of a data byte whose seventh bit the chip would drop (a pitch far too high).
    const int divisor =
        std::min(WantedDivisor(tables.NoteFrequency[n], chip_clock), kLongestPeriod);
    tables.DivisorHigh[n] = divisor / kPeriodLowSpan;
    tables.DivisorLow[n] = divisor % kPeriodLowSpan;
  }
}

}  // namespace

void BuildToneTables(State& state, long chip_clock) {
  ToneTables& tables = state.tables;
  BuildFrequencies(tables);
  BuildDivisors(tables, chip_clock);
  for (int v = 1; v <= kHighestVoice; ++v) {
    const auto index = static_cast<std::size_t>(v);
    tables.VolumeOffCode[index] = kVolumeOffCodes[index];
    tables.VolumeOnCode[index] = kVolumeOffCodes[index] - kVolumeOnStep;
  }
  state.PlaybackDelay = kStartupPlaybackDelay;
}

int ToneLatchByte(const ToneTables& tables, int voice, int note_index) {
  return kLatchStep * voice + kLatchBase + tables.DivisorLow[static_cast<std::size_t>(note_index)];
}

int WantedDivisor(float frequency, long chip_clock) {
  return RoundToWhole(static_cast<float>(chip_clock) / kClockPerDivisorStep / frequency);
}

std::vector<int> NotesBelowTheChipsRange(long chip_clock) {
  ToneTables tables;
  BuildFrequencies(tables);
  std::vector<int> notes;
  for (int n = 0; n < kNoteCount; ++n) {
    if (WantedDivisor(tables.NoteFrequency[static_cast<std::size_t>(n)], chip_clock) >
        kLongestPeriod) {
      notes.push_back(n);
    }
  }
  return notes;
}

void SilenceAllVoices(Session& session) {
  const int voices = VoicesPlayed(session.state.tune);
  for (int v = 1; v <= voices; ++v) {
    session.port.write(
        static_cast<std::uint8_t>(session.state.tables.VolumeOffCode[static_cast<std::size_t>(v)]));
  }
}

}  // namespace psgtune
