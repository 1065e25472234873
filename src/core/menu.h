// Start-up and the main menu: the program's only endless loop, offering the six commands.
#pragma once

namespace psgtune {

struct Session;

// Start-up (BuildToneTables; nothing reaches the sound port), then the menu until the choice -1
// or the end of input.
void RunEditor(Session& session);

// The menu loop alone: shows the seven menu lines, reads a choice and runs its command, until
// the choice is exactly -1 or the input ends.
void RunMenu(Session& session);

}  // namespace psgtune
