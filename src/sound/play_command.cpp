#include "sound/play_command.h"

#include <string_view>

#include "core/dialogue.h"
#include "core/messages.h"
#include "core/numbers.h"
#include "core/state.h"
#include "platform/console.h"
#include "platform/playback_stop.h"
#include "sound/measure_player.h"
#include "sound/tone_tables.h"

namespace psgtune {
namespace {

// ESC Y, then row 3 + 32 ('#') and column 0 + 32 (' '): the start of the fourth screen line,
// where the running measure number stands.
constexpr std::string_view kMeasureNumberPlace = "\x1bY# ";
// ESC y 5: resets terminal mode 5 (cursor hidden), so the cursor shows again.
constexpr std::string_view kCursorOn = "\x1by5";

void AskTempo(Session& session) {
  SetTempo(session.state, AskNumberWithin(session, kTempoPrompt, kNoLowerLimit, kSlowestTempo,
                                          messages::kTempoAtMost100));
}

// The running measure number at the start of the fourth screen line.
void ShowMeasureNumber(Session& session) {
  session.console.write(kMeasureNumberPlace);
  session.console.write(NumberForm(session.state.current_measure));
  session.console.write("\n");
}

}  // namespace

void PlayTune(Session& session) {
  AskTempo(session);
  PlayMeasures(session, 1, session.state.tune.measure_count, ShowMeasureNumber);
  WriteLine(session, kCursorOn);
  SilenceAllVoices(session);
}

void SetTempo(State& state, float tempo) {
  state.tune.tempo = tempo;
  state.PlaybackDelay = kDelayPerTempo * tempo;
}

void PlayMeasures(Session& session, float first, float last, MeasureStartShown shown) {
  State& state = session.state;
  session.stop.clear();
  for (state.current_measure = first;
       state.current_measure <= last && state.current_measure <= kHighestMeasure;
       ++state.current_measure) {
    if (shown) shown(session);
    PlayMeasure(session, CurrentMeasureString(state));
    // A stop (Ctrl-C) plays no further measures; the command ends as after the last one.
    if (session.stop.requested()) break;
  }
}

}  // namespace psgtune
