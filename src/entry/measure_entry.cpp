#include "entry/measure_entry.h"

#include <array>
#include <new>
#include <string_view>

#include "core/dialogue.h"
#include "core/messages.h"
#include "core/numbers.h"
#include "core/state.h"
#include "entry/voice_line_entry.h"

namespace psgtune {
namespace {

struct VoiceName {
  int voice;
  std::string_view heading;
};

constexpr std::array<VoiceName, 3> kVoiceNames{{
    {1, "SOPRANO LINE"},
    {2, "ALTO LINE"},
    {3, "BASS LINE"},
}};

VoiceLine EnterVoice(Session& session, const VoiceName& name) {
  WriteLine(session, name.heading);
  session.state.current_voice = name.voice;
  return EnterVoiceLine(session);
}

// Appends a voice line to the current measure. A measure that cannot grow (memory has run out:
// only one grown by copies of long loaded lines is large enough to need much) keeps what it
// held, and the line is refused.
void AppendVoiceLine(Session& session, const std::string& line) {
  try {
    CurrentMeasureString(session.state) += line;
  } catch (const std::bad_alloc&) {
    WriteLine(session, messages::kOutOfMemory);
  }
}

// Enters the alto or bass line and appends it, whatever ended it. A line quit before it was full
// gets a rest in its remaining slots, as long as a line its notes fill: the next voice then
// starts at its own place in the measure instead of in the slots this one left empty.
void AppendLowerVoice(Session& session, const VoiceName& name) {
  VoiceLine line = EnterVoice(session, name);
  if (line.end == LineEnd::kQuit) FillWithRest(session.state, line.codes);
  AppendVoiceLine(session, line.codes);
}

}  // namespace

bool EnterMeasure(Session& session) {
  State& state = session.state;
  if (const auto refusal = EntryRefusal(state.tune)) {
    WriteLine(session, *refusal);
    return false;
  }
  WriteLine(session, "MEASURE" + NumberForm(state.current_measure));
  const VoiceLine soprano = EnterVoice(session, kVoiceNames[0]);
  // A quit or copy command in the soprano line drops it: the measure stays as it is (empty, or
  // the copy). So does a pitch field Q that filled the line (2Q).
  const char first = state.pitch_field.empty() ? '\0' : state.pitch_field.front();
  if (first == kQuitCommand) return true;
  if (first == kCopyCommand) return false;
  AppendVoiceLine(session, soprano.codes);
  // Only exactly 1 or 2 voices stop early; any other voice count gets all three lines.
  if (state.tune.voice_count == 1) return false;
  AppendLowerVoice(session, kVoiceNames[1]);
  if (state.tune.voice_count == 2) return false;
  AppendLowerVoice(session, kVoiceNames[2]);
  return false;
}

}  // namespace psgtune
