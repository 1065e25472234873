// The play command (menu choice 2): plays the whole tune at a chosen tempo, the running measure
// number at the start of the fourth screen line.
#pragma once

namespace psgtune {

struct Session;

void PlayTune(Session& session);

}  // namespace psgtune
