// How many voices the sound output plays of a tune, and the channel bytes of one voice.
#pragma once

#include <algorithm>

#include "core/numbers.h"
#include "core/tune.h"

namespace psgtune {

// Voices 1 to 3 are the tone channels 0 to 2; a fourth voice (a voice count of 4 in a loaded
// file) reaches channel 3, the noise channel, by the same byte formulas.
inline constexpr int kHighestVoice = kVoiceTableSize - 1;

// The tune's voice count, rounded, limited to 0..4: the volume tables end at voice 4, so the
// voices above it of a larger count are not played.
inline int VoicesPlayed(const Tune& tune) {
  return std::clamp(RoundToWhole(tune.voice_count), 0, kHighestVoice);
}

}  // namespace psgtune
