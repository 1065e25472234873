// The tune editor: start-up and the menu of its six commands, above the folders that hold them.
#pragma once

#include "platform/sound_port.h"

namespace psgtune {

struct Session;

// Start-up (BuildToneTables for a chip clocked at `chip_clock` Hz; nothing reaches the sound
// port), then the menu of the six commands until the choice -1 or the end of input.
void RunEditor(Session& session, long chip_clock = kSystemChipClock);

}  // namespace psgtune
