#include "entry/edit_command.h"

#include "core/state.h"

namespace psgtune {

// Not built yet: returns to the menu at once.
void EditTune(Session&) {}

}  // namespace psgtune
