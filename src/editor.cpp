#include "editor.h"

#include <array>

#include "core/menu.h"
#include "core/state.h"
#include "entry/create_command.h"
#include "entry/edit_command.h"
#include "files/tune_file_commands.h"
#include "listing/tune_listing.h"
#include "sound/play_command.h"
#include "sound/tone_tables.h"

namespace psgtune {
namespace {

constexpr std::array<MenuChoice, 6> kMenuChoices{{
    {1, " <1> CREATE NEW TUNE", CreateTune},
    {2, " <2> PLAY TUNE", PlayTune},
    {3, " <3> EDIT TUNE", EditTune},
    {4, " <4> SAVE TUNE TO FILE", SaveTune},
    {5, " <5> LOAD TUNE FROM FILE", LoadTune},
    {6, " <6> PRINT A TUNE", ListTune},
}};

}  // namespace

void RunEditor(Session& session, long chip_clock, const BeforeMenu& before_menu) {
  BuildToneTables(session.state, chip_clock);
  RunMenu(session, kMenuChoices, before_menu);
}

}  // namespace psgtune
