// The tune editor: start-up and the menu of its six commands, above the folders that hold them.
#pragma once

#include "core/menu.h"
#include "platform/sound_port.h"

namespace psgtune {

struct Session;

// Start-up (BuildToneTables for a chip clocked at `chip_clock` Hz; nothing reaches the sound
// port), then the menu of the six commands until the choice -1 or the end of input;
// `before_menu` runs each time before the menu is shown.
void RunEditor(Session& session, long chip_clock = kSystemChipClock,
               const BeforeMenu& before_menu = {});

}  // namespace psgtune
