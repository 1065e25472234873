// Tunes and measure strings built in one expression for the tests: a note's slot code, the rest
// and hold codes as bytes of a measure string, a tune from its five parameters and measures.
#pragma once

#include <string>
#include <vector>

#include "core/tune.h"

namespace psgtune::test_support {

// The slot code of note index `note_index`, as a byte of a measure string.
constexpr char Note(int note_index) { return static_cast<char>(kNoteCodeBase + note_index); }
inline constexpr char kHold = static_cast<char>(kHoldCode);
inline constexpr char kRest = static_cast<char>(kRestCode);

// The five parameters in file order, and measures from measure 1 on.
inline Tune MakeTune(float shortest_note, float slots_per_measure, float measure_count,
                     float voice_count, float tempo, const std::vector<std::string>& measures) {
  Tune tune;
  tune.shortest_note = shortest_note;
  tune.slots_per_measure = slots_per_measure;
  tune.measure_count = measure_count;
  tune.voice_count = voice_count;
  tune.tempo = tempo;
  for (std::size_t i = 0; i < measures.size(); ++i) tune.measures[i + 1] = measures[i];
  return tune;
}

}  // namespace psgtune::test_support
