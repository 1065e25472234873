// A TestRig with a tune shape set, and helpers to write slot codes, for the note entry tests.
#pragma once

#include <initializer_list>
#include <string>

#include "support/fakes.h"

namespace psgtune::test_support {

// Slot codes the entry tests write measures with: the hold and rest codes, and notes of octave 3
// (note index 39 is its C).
inline constexpr int kHold = kHoldCode;
inline constexpr int kRest = kRestCode;
inline constexpr int kC3 = kNoteCodeBase + 39;
inline constexpr int kD3 = kNoteCodeBase + 41;
inline constexpr int kE3 = kNoteCodeBase + 43;
inline constexpr int kG3 = kNoteCodeBase + 46;

// Slot codes as a measure string or voice line.
inline std::string Codes(std::initializer_list<int> codes) {
  std::string out;
  for (const int code : codes) out.push_back(static_cast<char>(code));
  return out;
}

// How many times `part` stands in `text`, not overlapping.
inline int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// A session whose tune has the given shortest note (sixteenths), slots per measure and voices.
struct EntryRig : TestRig {
  EntryRig(float shortest_note, float slots_per_measure, float voices = 1) {
    state.tune.shortest_note = shortest_note;
    state.tune.slots_per_measure = slots_per_measure;
    state.tune.voice_count = voices;
    state.current_voice = 1;
  }

  // How many times `text` was written to the console.
  int CountOf(const std::string& text) const { return test_support::CountOf(console.output, text); }
};

}  // namespace psgtune::test_support
