#include "listing/tune_listing.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/console.h"

namespace psgtune {
namespace {

constexpr std::size_t kEntryWidth = 5;  // characters a slot takes in a voice row

struct SemitoneName {
  char letter;
  bool sharp;
};

// The name of each semitone above A; a flat is always named as the sharp below it.
constexpr SemitoneName kSemitoneNames[kSemitonesPerOctave] = {
    {'A', false}, {'A', true},  {'B', false}, {'C', false}, {'C', true},  {'D', false},
    {'D', true},  {'E', false}, {'F', false}, {'F', true},  {'G', false}, {'G', true},
};

char OctaveDigit(const State& state) {
  return static_cast<char>('0' + state.octave_digit_last_shown);
}

// The five characters of one slot. A note sets the octave digit last shown; a hold or a rest
// shows it. A slot missing from a short measure string shows "-"; a code that names no note
// (only from a loaded file) shows "?" and its value. Neither changes the octave digit.
std::string ListingEntry(State& state, std::optional<std::uint8_t> code) {
  if (!code) return "-    ";
  if (*code == kHoldCode) return std::string("T ") + OctaveDigit(state) + "  ";
  if (*code == kRestCode) return std::string("R ") + OctaveDigit(state) + "  ";
  const int note_index = *code - kNoteCodeBase;
  if (note_index < 0 || note_index > kHighestNoteIndex) {
    std::string entry = "?" + std::to_string(*code);
    entry.resize(kEntryWidth, ' ');
    return entry;
  }
  state.octave_digit_last_shown = note_index / kSemitonesPerOctave;
  return NoteName(note_index) + "  ";
}

void ListMeasure(Session& session, const std::string& measure) {
  State& state = session.state;
  const int slots = RoundToWhole(state.tune.slots_per_measure);
  const int voices = RoundToWhole(state.tune.voice_count);
  for (int v = 1; v <= voices; ++v) {
    std::string row;
    for (int j = 1; j <= slots; ++j) row += ListingEntry(state, SlotCodeAt(measure, slots, v, j));
    WriteLine(session, row);
  }
  WriteLine(session, "");
}

void WriteHeaderLine(Session& session, std::string_view label, float value) {
  session.console.write(label);
  WriteLine(session, NumberForm(value));
}

}  // namespace

void ListTune(Session& session) { ListTuneMeasures(session, 1, session.state.tune.measure_count); }

void ListTuneMeasures(Session& session, float first, float last) {
  const Tune& tune = session.state.tune;
  WriteHeaderLine(session, "Shortest note : ", tune.shortest_note);
  WriteHeaderLine(session, "Notes per measure : ", tune.slots_per_measure);
  WriteHeaderLine(session, "No. of measures : ", tune.measure_count);
  WriteHeaderLine(session, "No. of voices : ", tune.voice_count);
  WriteLine(session, "");
  ListMeasures(session, first, last);
}

std::string NoteName(int note_index) {
  const SemitoneName& name = kSemitoneNames[note_index % kSemitonesPerOctave];
  const char octave = static_cast<char>('0' + note_index / kSemitonesPerOctave);
  return std::string{name.letter, name.sharp ? kSharpMark : ' ', octave};
}

void ListMeasures(Session& session, float first, float last) {
  State& state = session.state;
  for (state.current_measure = first; state.current_measure <= last; ++state.current_measure) {
    const int number = RoundToWhole(state.current_measure);
    if (number < 0 || number > kHighestMeasure) {
      // Outside the store: nothing more to list; the count ends where it would have ended.
      state.current_measure = first + std::floor(last - first) + 1;
      return;
    }
    ListMeasure(session, state.tune.measures[static_cast<std::size_t>(number)]);
  }
}

}  // namespace psgtune
