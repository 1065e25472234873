#include "sound/measure_player.h"

#include "core/state.h"

namespace psgtune {

// Not built yet.
void PlayMeasure(Session&, std::string_view) {}

}  // namespace psgtune
