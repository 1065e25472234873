#include "entry/edit_command.h"

#include <string>
#include <utility>

#include "core/dialogue.h"
#include "core/messages.h"
#include "core/state.h"
#include "entry/measure_entry.h"
#include "entry/voice_line_entry.h"
#include "listing/tune_listing.h"
#include "sound/measure_player.h"

namespace psgtune {
namespace {

// Shows and plays a measure that holds music, then clears it for entry; returns what it held.
std::string ShowAndClear(Session& session, float measure_number) {
  State& state = session.state;
  ListMeasures(session, measure_number, measure_number);
  state.current_measure = measure_number;  // the listing counted it on
  AuditionMeasure(session, CurrentMeasureString(state));
  return std::exchange(CurrentMeasureString(state), std::string());
}

// Enters the current measure again. Backing out gives the measure back the bytes it `held`
// before it was shown: a quit that dropped the soprano line and left it empty (Q, QUIT, notes
// then Q, or a 2Q that filled it), and the end of input (or a signal that ends the run) before
// the entry was done, so that a rescue holds the measure as it was, not half entered.
void EnterAgain(Session& session, std::string held) {
  std::string& measure = CurrentMeasureString(session.state);
  bool soprano_quit = false;
  try {
    soprano_quit = EnterMeasure(session);
  } catch (const InputClosed&) {
    measure = std::move(held);
    throw;
  }
  if (soprano_quit) measure = std::move(held);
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
    std::string held;
    if (!CurrentMeasureString(state).empty()) held = ShowAndClear(session, state.current_measure);
    EnterAgain(session, std::move(held));
    AuditionMeasure(session, CurrentMeasureString(state));
  }
}

}  // namespace psgtune
