// The console dialogue: prompts, answer lines split into fields, number fields, and the short
// messages that ask again. Every command reads its answers through these.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace psgtune {

struct Session;

// Thrown when the input has ended (or the program must stop) while an answer is awaited;
// the menu then ends the program as if -1 had been chosen.
struct InputClosed {};

// The tempo question, of the play command and of the create command alike.
inline constexpr std::string_view kTempoPrompt = "TEMPO (1 = FAST, 10 = SLOW): ";

// The `lowest` of AskNumberWithin that lets every number up to `highest` through.
inline constexpr float kNoLowerLimit = std::numeric_limits<float>::lowest();

// The longest answer line taken; a longer one is refused whole and the prompt shown again.
inline constexpr std::size_t kLongestAnswerLine = 4096;

// Splits an answer line at commas into `count` fields, blanks (spaces and tabs) around each
// removed. A missing field is empty; fields beyond `count` are ignored.
std::vector<std::string> SplitFields(std::string_view line, std::size_t count);

// Writes `text` and a line end.
void WriteLine(Session& session, std::string_view text);

// Shows the prompt and reads one answer line. Throws InputClosed at the end of input.
std::string AskLine(Session& session, std::string_view prompt);

// Reads `count` text fields.
std::vector<std::string> AskFields(Session& session, std::string_view prompt, std::size_t count);

// Reads one text field.
std::string AskText(Session& session, std::string_view prompt);

// Reads one number field; a field that is not a number gets "NOT A NUMBER" and the prompt again,
// but "?" or "HELP" gets the prompt's help (core/prompt_help.h) where it has one.
float AskNumber(Session& session, std::string_view prompt);

// Reads one number from `lowest` to `highest`; a number outside gets `message` and the prompt
// again. With `lowest` kNoLowerLimit only `highest` bounds the answer.
float AskNumberWithin(Session& session, std::string_view prompt, float lowest, float highest,
                      std::string_view message);

}  // namespace psgtune
