#include "platform/chip_output_setup.h"

namespace psgtune {

// The chip model is not built yet: no sound.
std::unique_ptr<SoundPort> MakeChipOutput(const Options&, std::string&) { return nullptr; }

}  // namespace psgtune
