#include "core/tune.h"

#include "core/numbers.h"

namespace psgtune {

std::optional<std::uint8_t> SlotCodeAt(std::string_view measure, int slots_per_measure, int voice,
                                       int slot) {
  // Positions count from 1: (v - 1) * slots per measure + j.
  const long long position =
      static_cast<long long>(voice - 1) * slots_per_measure + static_cast<long long>(slot);
  if (position < 1 || position > static_cast<long long>(measure.size())) return std::nullopt;
  return static_cast<std::uint8_t>(measure[static_cast<std::size_t>(position - 1)]);
}

SlotAction ActionOf(std::optional<std::uint8_t> code) {
  if (code == kHoldCode) return {SlotAction::kHold};
  const int note_index = code.value_or(kRestCode) - kNoteCodeBase;
  if (code == kRestCode || note_index < 0 || note_index > kHighestNoteIndex) {
    return {SlotAction::kRest};
  }
  return {SlotAction::kNote, note_index};
}

HeldIntoMeasure HeldInto(const Tune& tune, int voice, int measure) {
  const int slots = RoundToWhole(tune.slots_per_measure);
  const auto string_of = [&](int m) -> const std::string& {
    return tune.measures[static_cast<std::size_t>(m)];
  };
  HeldIntoMeasure held;
  if (ActionOf(SlotCodeAt(string_of(measure), slots, voice, 1)).kind != SlotAction::kHold) {
    return held;
  }
  for (int m = 1; m < measure; ++m) {
    for (int j = 1; j <= slots; ++j) {
      const SlotAction action = ActionOf(SlotCodeAt(string_of(m), slots, voice, j));
      if (action.kind == SlotAction::kNote) held = {HeldIntoMeasure::kSounding, action.note_index};
      if (action.kind == SlotAction::kRest) held = {HeldIntoMeasure::kResting};
    }
  }
  return held;
}

std::vector<VoiceNote> NotesOfVoice(const Tune& tune, int voice, int first, int last) {
  std::vector<VoiceNote> notes;
  std::optional<VoiceNote> open;
  if (const HeldIntoMeasure held = HeldInto(tune, voice, first);
      held.kind == HeldIntoMeasure::kSounding) {
    open = VoiceNote{held.note_index, 0, 0};
  }
  const int slots = RoundToWhole(tune.slots_per_measure);
  int slot = 0;
  for (int m = first; m <= last; ++m) {
    const std::string& measure = tune.measures[static_cast<std::size_t>(m)];
    for (int j = 1; j <= slots; ++j, ++slot) {
      const SlotAction action = ActionOf(SlotCodeAt(measure, slots, voice, j));
      if (action.kind != SlotAction::kHold) {
        if (open) notes.push_back(*open);
        open.reset();
        if (action.kind == SlotAction::kNote) open = VoiceNote{action.note_index, slot, 0};
      }
      if (open) ++open->slots;
    }
  }
  if (open && open->slots > 0) notes.push_back(*open);
  return notes;
}

std::size_t LargestFileOf(const MeasureStore& store) {
  std::size_t size = kLongestParameterLine;
  for (const std::string& measure : store) size += measure.size() + 1;
  return size;
}

}  // namespace psgtune
