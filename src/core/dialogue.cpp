/*
 * Turns console lines into answers through layered calls: a number question takes one text field,
 * which is split from a line that AskLine has read. Each loop asks again only for its own kind of
 * bad answer, while the end of input leaves them all at once as an exception.
 */
#include "core/dialogue.h"

#include "core/messages.h"
#include "core/numbers.h"
#include "core/prompt_help.h"
#include "core/state.h"
#include "platform/console.h"

namespace psgtune {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t");
  // Must return here: substr throws when it starts at npos.
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view line, std::size_t count) {
  std::vector<std::string> fields;
  fields.reserve(count);
  while (fields.size() < count) {
    const auto comma = line.find(',');
    fields.emplace_back(TrimBlanks(line.substr(0, comma)));
    // After the last comma the rest is empty, so the loop pads with empty fields: "A, B" with
    // count 3 gives "A", "B" and "".
    line = comma == std::string_view::npos ? std::string_view{} : line.substr(comma + 1);
  }
  return fields;
}

void WriteLine(Session& session, std::string_view text) {
  session.console.write(text);
  session.console.write("\n");
}

std::string AskLine(Session& session, std::string_view prompt) {
  for (;;) {
    auto line = session.console.read_line(prompt);
    if (!line) throw InputClosed{};
    if (line->size() <= kLongestAnswerLine) return std::move(*line);
    WriteLine(session, messages::kLineTooLong);
  }
}

std::vector<std::string> AskFields(Session& session, std::string_view prompt, std::size_t count) {
  return SplitFields(AskLine(session, prompt), count);
}

std::string AskText(Session& session, std::string_view prompt) {
  // A count of 1 yields one field even from an empty line, so front() has an element.
  return std::move(AskFields(session, prompt, 1).front());
}

float AskNumber(Session& session, std::string_view prompt) {
  for (;;) {
    float value = 0;
    const std::string answer = AskText(session, prompt);
    if (ParseNumber(answer, value)) return value;
    // A request for help on a prompt that has none falls through to the ordinary message.
    const auto help = AsksForHelp(answer) ? NumberPromptHelp(prompt) : std::nullopt;
    WriteLine(session, help ? *help : messages::kNotANumber);
  }
}

float AskNumberWithin(Session& session, std::string_view prompt, float lowest, float highest,
                      std::string_view message) {
  for (;;) {
    const float value = AskNumber(session, prompt);
    // Both limits are themselves accepted.
    if (value >= lowest && value <= highest) return value;
    WriteLine(session, message);
  }
}

}  // namespace psgtune
