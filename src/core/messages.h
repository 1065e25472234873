// The short corrective messages of the dialogue, in the system's style (capitals). Each is
// written followed by a line end, and the prompt that caused it is shown again.
#pragma once

#include <string_view>

namespace psgtune::messages {

inline constexpr std::string_view kSpecifyOctave = "SPECIFY OCTAVE";
inline constexpr std::string_view kNotANumber = "NOT A NUMBER";
inline constexpr std::string_view kLineTooLong = "LINE TOO LONG";
inline constexpr std::string_view kNoSuchMeasure = "MEASURES ARE 0 TO 200";
inline constexpr std::string_view kVoiceCountRange = "VOICES ARE 1 TO 3";
inline constexpr std::string_view kShortestNoteAboveZero = "SHORTEST NOTE MUST BE S, E, Q, H OR W";
inline constexpr std::string_view kNoteOutOfRange = "NOTE OUT OF RANGE";
// For a lower-case note letter whose note lies outside the tone tables (c3), in place of the above.
inline constexpr std::string_view kNoteLettersAreCapitals = "NOTE LETTERS ARE CAPITALS A TO G";
inline constexpr std::string_view kEmptyFileName = "NO FILE NAME";
// The save and load commands' one-line reports, each followed by a blank, the file name, ": " and
// why ("CANNOT SAVE tune.tun: No such file or directory"); the menu follows, nothing is asked
// again.
inline constexpr std::string_view kCannotSave = "CANNOT SAVE";
inline constexpr std::string_view kCannotLoad = "CANNOT LOAD";
inline constexpr std::string_view kNotATuneFile = "NOT A TUNE FILE";
inline constexpr std::string_view kTempoAtMost100 = "TEMPO IS AT MOST 100";
inline constexpr std::string_view kAtMost256PerMeasure = "AT MOST 256 PER MEASURE";
inline constexpr std::string_view kPitchMissing = "PITCH MISSING";
inline constexpr std::string_view kNoTuneToEnter = "CREATE OR LOAD A TUNE FIRST";
inline constexpr std::string_view kAtLeastOnePerMeasure = "AT LEAST 1 PER MEASURE";
inline constexpr std::string_view kWholeMeasureCount = "A WHOLE NUMBER OF MEASURES";
inline constexpr std::string_view kCopyTooLarge = "NO ROOM FOR THIS COPY";
inline constexpr std::string_view kNoRoomForNotes = "NO ROOM FOR MORE NOTES";
// Memory ran out (a memory limit): the line or the command is dropped, the tune kept as it was.
inline constexpr std::string_view kOutOfMemory = "NOT ENOUGH MEMORY";

}  // namespace psgtune::messages
