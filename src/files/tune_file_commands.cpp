#include "files/tune_file_commands.h"

#include "core/state.h"

namespace psgtune {

// Not built yet: return to the menu at once.
void SaveTune(Session&) {}
void LoadTune(Session&) {}

}  // namespace psgtune
