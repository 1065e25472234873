#include "entry/pitch_parser.h"

#include <algorithm>
#include <cstddef>

#include "core/numbers.h"
#include "core/state.h"
#include "core/tune.h"

namespace psgtune {
namespace {

// A note without octave digit is raised by octaves until it lies no more than this many
// semitones below the reference.
constexpr int kMostBelowReference = 6;

int CodeOf(char c) { return static_cast<unsigned char>(c); }

// The semitone step of the note letter above the A that begins its octave: A 0, B 2, C 3,
// D 5, E 7, F 8, G 10. Doubling the distance from A and taking one off above B and one more
// above E gives these; every other character goes through the same arithmetic.
int LetterStep(char letter) {
  int step = (CodeOf(letter) - CodeOf('A')) * 2;
  if (step > 2) --step;
  if (step > 7) --step;
  return step;
}

int SignStep(char sign) {
  if (sign == '#') return 1;
  if (sign == '\\') return -1;
  return 0;
}

bool IsOctaveDigit(char c) { return c >= '0' && c < '6'; }

}  // namespace

std::optional<int> NoteValueOf(std::string_view pitch, float reference) {
  if (pitch.empty()) return std::nullopt;
  int value = LetterStep(pitch.front());
  if (pitch.size() > 1) {
    // Only the second character can be a sign, only the last an octave digit.
    value += SignStep(pitch[1]);
    if (IsOctaveDigit(pitch.back())) {
      return value + kSemitonesPerOctave * (CodeOf(pitch.back()) - CodeOf('0'));
    }
  }
  // Automatic octave placement: never lowered, raised until at most 6 below the reference.
  // The letter arithmetic keeps the value above -200 and a reference is a note value of 0 to
  // 72, so this ends within a few dozen octaves.
  const int r = std::clamp(RoundToWhole(reference), 0, kHighestNoteIndex);
  while (r - value > kMostBelowReference) value += kSemitonesPerOctave;
  return value;
}

std::optional<std::uint8_t> ParsePitch(State& state, std::string_view pitch) {
  const auto voice = static_cast<std::size_t>(state.current_voice);
  float& reference = state.ReferenceNote.at(voice);
  const auto value = NoteValueOf(pitch, reference);
  if (!value || *value < 0 || *value > kHighestNoteIndex) return std::nullopt;
  reference = static_cast<float>(*value);
  return static_cast<std::uint8_t>(kNoteCodeBase + *value);
}

}  // namespace psgtune
