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

// Delay units at the end of every slot per unit of tempo.
constexpr float kDelayPerTempo = 50;
// The slowest tempo taken: 5000 delay units a slot, so that one answer cannot make the editor
// play for hours.
constexpr float kSlowestTempo = 100;

void AskTempo(Session& session) {
  session.state.tune.tempo =
      AskNumberWithin(session, kTempoPrompt, kNoLowerLimit, kSlowestTempo, messages::kTempoAtMost100);
  session.state.PlaybackDelay = kDelayPerTempo * session.state.tune.tempo;
}

}  // namespace

void PlayTune(Session& session) {
  State& state = session.state;
  AskTempo(session);
  session.stop.clear();
  const float measure_count = state.tune.measure_count;
  for (state.current_measure = 1;
       state.current_measure <= measure_count && state.current_measure <= kHighestMeasure;
       ++state.current_measure) {
    session.console.write(kMeasureNumberPlace);
    session.console.write(NumberForm(state.current_measure));
    session.console.write("\n");
    PlayMeasure(session, CurrentMeasureString(state));
    // A stop (Ctrl-C) plays no further measures; the command ends as after the last one.
    if (session.stop.requested()) break;
  }
  WriteLine(session, kCursorOn);
  SilenceAllVoices(session);
}

}  // namespace psgtune
