#include "listing/tune_listing.h"

#include "core/state.h"

namespace psgtune {

// Not built yet.
void ListTune(Session&) {}
void ListMeasures(Session& session, float first, float) { session.state.current_measure = first; }

}  // namespace psgtune
