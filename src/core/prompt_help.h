// Help for a new user at the prompts: what to answer, shown for "?" or "HELP" at a prompt that
// reads a number, and the note syntax, shown for an empty answer, "?" or "HELP" at "PITCH,
// DURATION: ". Help is given only where the answer would otherwise be refused, or entered as a
// note nobody means; at "SHORTEST NOTE:", "OK? " and "FILE NAME? " every answer is taken, so
// "?" there is an answer like any other.
#pragma once

#include <optional>
#include <string_view>

namespace psgtune {

// True for an answer field that asks for help: "?" or "HELP" in any case.
bool AsksForHelp(std::string_view answer);

// The help lines for a number prompt (the prompt as shown), a line end between two lines and
// none after the last; nullopt for a prompt that has none.
std::optional<std::string_view> NumberPromptHelp(std::string_view prompt);

// The note syntax in eight lines, a line end between two lines and none after the last.
extern const std::string_view kNoteSyntaxHelp;

}  // namespace psgtune
