#include "core/menu.h"

#include <array>
#include <string_view>

#include "core/dialogue.h"
#include "core/numbers.h"
#include "core/state.h"
#include "entry/create_command.h"
#include "entry/edit_command.h"
#include "files/tune_file_commands.h"
#include "listing/tune_listing.h"
#include "platform/console.h"
#include "sound/play_command.h"
#include "sound/tone_tables.h"

namespace psgtune {
namespace {

struct MenuChoice {
  int number;
  std::string_view line;
  void (*run)(Session&);
};

constexpr std::array<MenuChoice, 6> kMenuChoices{{
    {1, " <1> CREATE NEW TUNE", CreateTune},
    {2, " <2> PLAY TUNE", PlayTune},
    {3, " <3> EDIT TUNE", EditTune},
    {4, " <4> SAVE TUNE TO FILE", SaveTune},
    {5, " <5> LOAD TUNE FROM FILE", LoadTune},
    {6, " <6> PRINT A TUNE", ListTune},
}};

void ShowMenu(Session& session) {
  WriteLine(session, "OPTIONS:");
  for (const auto& choice : kMenuChoices) WriteLine(session, choice.line);
}

}  // namespace

void RunMenu(Session& session) {
  try {
    for (;;) {
      ShowMenu(session);
      const float answer = AskNumber(session, "MAKE YOUR CHOICE: ");
      if (answer == -1.0f) return;
      // Any other choice is rounded; one that names no command shows the menu again.
      const int number = RoundToWhole(answer);
      for (const auto& choice : kMenuChoices) {
        if (choice.number == number) choice.run(session);
      }
    }
  } catch (const InputClosed&) {
    // The end of input ends the program as the choice -1 does.
  }
}

void RunEditor(Session& session) {
  BuildToneTables(session.state);
  RunMenu(session);
}

}  // namespace psgtune
