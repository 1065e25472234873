// Voice line entry: reads "PITCH, DURATION: " lines for the current voice and turns them into
// the slot codes of one voice line, until the line is full or a quit or copy command ends it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace psgtune {

struct Session;
struct State;
struct Tune;

// The pitch fields that are commands, not notes: one beginning with Q ends the voice line and
// measure entry, one beginning with M copies a measure into the current one.
inline constexpr char kQuitCommand = 'Q';
inline constexpr char kCopyCommand = 'M';

// Why notes cannot be entered for `tune`, or nullopt when they can: the shortest note must be
// above 0 (every length is divided by it) and slots per measure at most kLargestSlotsPerMeasure.
std::optional<std::string_view> EntryRefusal(const Tune& tune);

// How a voice line ended: its last note filled it (also a repeated Q such as 2Q), a pitch field
// beginning with Q quit it, or a copy command replaced the measure.
enum class LineEnd { kFull, kQuit, kCopy };

struct VoiceLine {
  std::string codes;
  LineEnd end = LineEnd::kFull;
};

// Builds one voice line for the current voice and returns it. Leaves the last pitch field
// (without its repeat prefix), duration field and last duration in the state; the copy command
// replaces the current measure's string and ends the line. Returns an empty line at once,
// asking nothing, when EntryRefusal gives a reason. The current measure must be 0 to 200.
VoiceLine EnterVoiceLine(Session& session);

// Fills the slots a quit left empty in `line` with one rest code and hold codes, as a rest of
// the remaining length would: the line is then full. A line already full stays as it is, and so
// does one whose rest would leave the tune too large to save (a measure grown by copies of long
// loaded lines); the last duration is not touched.
void FillWithRest(const State& state, std::string& line);

}  // namespace psgtune
