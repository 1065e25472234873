// When the slots of a render really play, as the measure player plays them: a slot where a voice
// rests is shorter than one where every voice holds or starts a note, so the played time drifts
// from the nominal slot length. The MIDI file's played timing follows it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/tune.h"

namespace psgtune {

struct Session;
struct State;

// One slot as it played, in delay units. A voice's entry is -1 where the slot wrote no such byte
// for it.
struct PlayedSlot {
  std::int64_t start = 0;      // from the start of the playing
  std::int64_t wait_from = 0;  // into the slot: where its end-of-slot wait begins
  std::array<std::int64_t, kVoiceTableSize> on{};   // into the slot: the voice's volume-on write
  std::array<std::int64_t, kVoiceTableSize> off{};  // into the slot: its volume-off write
};

struct PlayedTiming {
  std::vector<PlayedSlot> slots;  // of measures first to last, slot by slot
  std::int64_t end = 0;           // where the playing ends and the voices are silenced
};

// A voice that holds a note, or a rest, into measure `first` in the whole tune does so here too:
// the note is set before the first slot (three port bytes), the rest's VoiceSilent flag as the
// measures before left it.
void TakeOverHeldVoices(Session& session, int first);

// The timing of measures `first` to `last` of `state`'s tune as a render plays them, from a state
// as the render's is before its playing (tone tables built, PlaybackDelay set, the VoiceSilent
// flags clear): every slot is played with PlayMeasure on a port that only keeps the time.
PlayedTiming PlayedTimingOf(const State& state, int first, int last);

}  // namespace psgtune
