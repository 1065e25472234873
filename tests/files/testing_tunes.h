// A tune built in one expression for the tune file tests.
#pragma once

#include <string>
#include <vector>

#include "core/tune.h"

namespace psgtune::test_support {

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
