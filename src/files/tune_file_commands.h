// The save and load commands (menu choices 4 and 5): the tune to and from a tune file.
#pragma once

namespace psgtune {

struct Session;

void SaveTune(Session& session);
void LoadTune(Session& session);

}  // namespace psgtune
