#include "entry/duration_parser.h"

#include <array>

namespace psgtune {
namespace {

struct DurationLetter {
  char letter;
  float sixteenths;
};

constexpr std::array<DurationLetter, 5> kDurationLetters{{
    {'S', 1},   // sixteenth
    {'E', 2},   // eighth
    {'Q', 4},   // quarter
    {'H', 8},   // half
    {'W', 16},  // whole
}};

constexpr float kDotFactor = 1.5f;  // a dotted note lasts half as long again

}  // namespace

void ParseDuration(std::string_view field, float& last_duration) {
  if (field.empty()) return;
  for (const auto& entry : kDurationLetters) {
    if (field.front() == entry.letter) last_duration = entry.sixteenths;
  }
  if (field.back() == '.') last_duration *= kDotFactor;
}

}  // namespace psgtune
