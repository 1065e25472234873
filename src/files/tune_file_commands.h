// The save and load commands (menu choices 4 and 5): the tune to and from a tune file.
#pragma once

#include <string>

#include "platform/status.h"

namespace psgtune {

struct Session;

void SaveTune(Session& session);
void LoadTune(Session& session);

// Loads the tune file `name` as the load command does once the name is given: the whole file is
// read and checked before anything of the tune changes. On failure the tune is as it was and the
// result is the command's one-line message ("CANNOT LOAD song.tun: No such file or directory",
// "NOT A TUNE FILE song.tun: LINE 4: FILE ENDS BEFORE MEASURE 3 OF 3").
Status LoadTuneFile(Session& session, const std::string& name);

}  // namespace psgtune
