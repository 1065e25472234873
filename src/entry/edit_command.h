// The edit command (menu choice 3): shows, plays and re-enters single measures until a negative
// measure number is given.
#pragma once

namespace psgtune {

struct Session;

void EditTune(Session& session);

}  // namespace psgtune
