// Chooses what the sound port's bytes drive for the run: the chip model heard on the sound card,
// recorded to WAV and VGM, as the command line options ask.
#pragma once

#include <memory>
#include <string>

#include "platform/options.h"
#include "platform/sound_port.h"

namespace psgtune {

// Returns nullptr when the options ask for no sound at all. Sets `error` and returns nullptr
// when an output file cannot be created.
std::unique_ptr<SoundPort> MakeChipOutput(const Options& options, std::string& error);

}  // namespace psgtune
