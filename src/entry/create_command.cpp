#include "entry/create_command.h"

#include <cmath>
#include <string>

#include "core/dialogue.h"
#include "core/messages.h"
#include "core/state.h"
#include "entry/duration_parser.h"
#include "entry/measure_entry.h"
#include "entry/voice_line_entry.h"
#include "sound/measure_player.h"

namespace psgtune {
namespace {

constexpr float kFewestSlotsPerMeasure = 1;
constexpr float kFewestVoices = 1;
constexpr float kMostVoices = 3;

// "SHORTEST NOTE:" goes through the duration parser like any duration field, so an answer with
// an unrecognised letter keeps the last duration; one that is not above 0 is asked again.
float AskShortestNote(Session& session) {
  State& state = session.state;
  for (;;) {
    state.duration_field = AskText(session, "SHORTEST NOTE:");
    ParseDuration(state.duration_field, state.last_duration);
    if (state.last_duration > 0 && std::isfinite(state.last_duration)) return state.last_duration;
    WriteLine(session, messages::kShortestNoteAboveZero);
  }
}

// 1 to 256: the tune file holds no count below 0, and a measure needs at least one slot.
float AskSlotsPerMeasure(Session& session) {
  for (;;) {
    const float slots = AskNumberWithin(session, "HOW MANY OF THESE PER MEASURE? ", kNoLowerLimit,
                                        kLargestSlotsPerMeasure, messages::kAtMost256PerMeasure);
    if (slots >= kFewestSlotsPerMeasure) return slots;
    WriteLine(session, messages::kAtLeastOnePerMeasure);
  }
}

// A whole number from 0 to 200: the tune file holds whole measure counts only.
float AskMeasureCount(Session& session) {
  for (;;) {
    const float count =
        AskNumberWithin(session, "MEASURES: ", 0, kHighestMeasure, messages::kNoSuchMeasure);
    if (count == std::floor(count)) return count;
    WriteLine(session, messages::kWholeMeasureCount);
  }
}

void AskTuneParameters(Session& session) {
  Tune& tune = session.state.tune;
  tune.shortest_note = AskShortestNote(session);
  tune.slots_per_measure = AskSlotsPerMeasure(session);
  tune.measure_count = AskMeasureCount(session);
  tune.voice_count = AskNumberWithin(session, "HOW MANY VOICES? ", kFewestVoices, kMostVoices,
                                     messages::kVoiceCountRange);
  // Stored only: the audition plays at the PlaybackDelay the last play command set.
  tune.tempo = AskNumber(session, kTempoPrompt);
}

// Enters the current measure until it is accepted. Returns false when a pitch field of exactly
// Q ended measure entry: the command ends there, the measure keeping what was entered.
bool EnterUntilAccepted(Session& session) {
  State& state = session.state;
  for (;;) {
    CurrentMeasureString(state).clear();
    EnterMeasure(session);
    if (state.pitch_field.size() == 1 && state.pitch_field.front() == kQuitCommand) return false;
    AuditionMeasure(session, CurrentMeasureString(state));
    // "OK? " with the question mark the dialogue adds; only an answer starting with N refuses.
    const std::string answer = AskText(session, "OK? ? ");
    if (answer.empty() || answer.front() != 'N') return true;
  }
}

}  // namespace

void CreateTune(Session& session) {
  State& state = session.state;
  AskTuneParameters(session);
  const float first =
      AskNumberWithin(session, "FIRST MEASURE? ", 0, kHighestMeasure, messages::kNoSuchMeasure);
  // The last measure is taken once, when the loop starts.
  const float last = state.tune.measure_count;
  for (state.current_measure = first; state.current_measure <= last; state.current_measure += 1) {
    if (!EnterUntilAccepted(session)) return;
  }
}

}  // namespace psgtune
