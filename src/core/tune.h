// The tune held in memory: five tune parameters and the MeasureStore of 201 measure strings,
// each a byte string of SlotCodes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace psgtune {

// SlotCode: one byte per slot of one voice.
inline constexpr int kNoteCodeBase = 48;   // a note starts: 48 + note index (0 to 72 gives 48 to 120)
inline constexpr int kHighestNoteIndex = 72;  // the A above octave 5, 3,520 Hz
inline constexpr int kSemitonesPerOctave = 12;  // note index / 12 is the octave, counted from A
inline constexpr std::uint8_t kRestCode = 254;  // the voice falls silent
inline constexpr std::uint8_t kHoldCode = 255;  // the voice goes on as in the previous slot

// Measures 0 to 200 exist; 1 to the measure count form the tune.
inline constexpr int kHighestMeasure = 200;
inline constexpr int kVoiceTableSize = 5;  // per-voice tables are numbered 0 to 4; voices are 1 to 4
// A voice line holds at most this many slots: more cannot be typed or listed on one screen.
// Entry and the tune file both keep to it.
inline constexpr int kLargestSlotsPerMeasure = 256;
// The largest tune file read or written: far above any tune typed (200 measures of a few
// kilobytes), small enough that a wrong name (a disk image, a device) cannot fill the memory.
// All measure strings together stay within it, so every tune held can be saved.
inline constexpr std::size_t kLargestTuneFile = 16 * 1024 * 1024;

using MeasureStore = std::array<std::string, kHighestMeasure + 1>;

struct Tune {
  // The order is also the order of the tune file's parameter line.
  float shortest_note = 0;      // length of one slot, in sixteenths
  float slots_per_measure = 0;  // per voice
  float measure_count = 0;
  float voice_count = 0;
  float tempo = 0;  // 1 = fast to 10 = slow
  MeasureStore measures;

  bool operator==(const Tune&) const = default;
};

// The slot code of voice v (from 1) in slot j (from 1) of a measure string, or nullopt when the
// string is too short to hold that slot.
std::optional<std::uint8_t> SlotCodeAt(std::string_view measure, int slots_per_measure, int voice,
                                       int slot);

// What a voice does in one slot, as the measure player plays it: starts a note, holds, or rests.
struct SlotAction {
  enum Kind { kNote, kHold, kRest };
  Kind kind = kRest;
  int note_index = 0;  // of a note: 0 to 72
  bool operator==(const SlotAction&) const = default;
};

// The action of a slot code. A slot missing from a short measure string (nullopt), and a code
// that names no note of the tone tables (0 to 47, 121 to 253, only from a loaded file), rest.
SlotAction ActionOf(std::optional<std::uint8_t> code);

// How a voice stands when a measure starts, the tune having played from measure 1 up to it.
struct VoiceAtMeasure {
  enum Kind { kNotPlayed, kSounding, kResting };  // no note or rest yet; its last note; a rest
  Kind kind = kNotPlayed;
  int note_index = 0;  // of the note still sounding
};

// How voice `voice` (1 to 4) stands as measure `measure` starts, after measures 1 to
// `measure` - 1 of `tune` played one after another: what a hold at the start of `measure`
// continues.
VoiceAtMeasure VoiceAt(const Tune& tune, int voice, int measure);

}  // namespace psgtune
