// The create command (menu choice 1): asks for the tune parameters, then takes the user through
// the measures one at a time, auditioning each and asking "OK? ".
#pragma once

namespace psgtune {

struct Session;

void CreateTune(Session& session);

}  // namespace psgtune
