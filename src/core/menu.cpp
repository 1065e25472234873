#include "core/menu.h"

#include <new>

#include "core/dialogue.h"
#include "core/messages.h"
#include "core/numbers.h"

namespace psgtune {
namespace {

constexpr std::string_view kMenuHeading = "OPTIONS:";
constexpr std::string_view kChoicePrompt = "MAKE YOUR CHOICE: ";
constexpr float kEndChoice = -1;  // exactly: -1.2 rounds to -1 but names no command

void ShowMenu(Session& session, std::span<const MenuChoice> choices) {
  WriteLine(session, kMenuHeading);
  for (const auto& choice : choices) WriteLine(session, choice.line);
}

// Runs the command of `choice`. Memory that runs out where a command does not expect it ends the
// command, not the program: the tune is kept for a save or the rescue.
void RunCommand(Session& session, const MenuChoice& choice) {
  try {
    choice.run(session);
  } catch (const std::bad_alloc&) {
    WriteLine(session, messages::kOutOfMemory);
  }
}

}  // namespace

void RunMenu(Session& session, std::span<const MenuChoice> choices, const BeforeMenu& before_menu) {
  try {
    for (;;) {
      if (before_menu) before_menu(session);
      ShowMenu(session, choices);
      const float answer = AskNumber(session, kChoicePrompt);
      if (answer == kEndChoice) return;
      const int number = RoundToWhole(answer);
      for (const auto& choice : choices) {
        if (choice.number == number) RunCommand(session, choice);
      }
    }
  } catch (const InputClosed&) {
    // The end of input ends the program as the choice -1 does.
  }
}

}  // namespace psgtune
