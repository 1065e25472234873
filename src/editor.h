// The tune editor: start-up and the menu of its six commands, above the folders that hold them.
#pragma once

namespace psgtune {

struct Session;

// Start-up (BuildToneTables; nothing reaches the sound port), then the menu of the six commands
// until the choice -1 or the end of input.
void RunEditor(Session& session);

}  // namespace psgtune
