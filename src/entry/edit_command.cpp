#include "entry/edit_command.h"

#include "core/dialogue.h"
#include "core/messages.h"
#include "core/state.h"
#include "entry/measure_entry.h"
#include "entry/voice_line_entry.h"
#include "listing/tune_listing.h"
#include "sound/measure_player.h"

namespace psgtune {
namespace {

// Shows and plays a measure that holds music, then clears it for entry.
void ShowAndClear(Session& session, float measure_number) {
  State& state = session.state;
  ListMeasures(session, measure_number, measure_number);
  state.current_measure = measure_number;  // the listing counted it on
  AuditionMeasure(session, CurrentMeasureString(state));
  CurrentMeasureString(state).clear();
}

}  // namespace

void EditTune(Session& session) {
  State& state = session.state;
  for (;;) {
    state.current_measure = AskNumberWithin(session, "WHICH MEASURE? ", kNoLowerLimit,
                                            kHighestMeasure, messages::kNoSuchMeasure);
    if (state.current_measure < 0) return;
    // Without a shortest note (before any tune was created or loaded) no note can be entered:
    // say so before the measure is listed, played or cleared.
    if (const auto refusal = EntryRefusal(state.tune)) {
      WriteLine(session, *refusal);
      return;
    }
    if (!CurrentMeasureString(state).empty()) ShowAndClear(session, state.current_measure);
    EnterMeasure(session);
    AuditionMeasure(session, CurrentMeasureString(state));
  }
}

}  // namespace psgtune
