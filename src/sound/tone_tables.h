// The tone tables and volume codes that turn a note index into SN76489 command bytes, and
// SilenceAllVoices. Built once at start-up; the measure player only looks bytes up.
#pragma once

#include <array>

#include "core/tune.h"

namespace psgtune {

struct Session;
struct State;

inline constexpr int kNoteCount = kHighestNoteIndex + 1;

struct ToneTables {
  std::array<float, kNoteCount> NoteFrequency{};  // Hz: 55 at note index 0, a semitone per entry
  std::array<int, kNoteCount> DivisorHigh{};      // tone period / 16 (upper 6 bits)
  std::array<int, kNoteCount> DivisorLow{};       // tone period % 16 (lower 4 bits)
  std::array<int, kVoiceTableSize> VolumeOffCode{};  // voices 1 to 4: attenuation 15 (off)
  std::array<int, kVoiceTableSize> VolumeOnCode{};   // voices 1 to 4: attenuation 6 (12 dB down)
};

// Fills the tone tables and volume codes and sets the PlaybackDelay to 200 delay units.
// Writes nothing to the sound port.
void BuildToneTables(State& state);

// Writes VolumeOffCode of voices 1 to the voice count, in that order.
void SilenceAllVoices(Session& session);

}  // namespace psgtune
