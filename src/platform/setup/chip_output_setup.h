// Chooses what the sound port's bytes drive for the run: the chip model heard on the sound card,
// recorded to WAV and VGM, as the command line options ask.
#pragma once

#include <memory>

#include "platform/setup/options.h"
#include "platform/sound_port.h"
#include "platform/status.h"

namespace psgtune {

// The chip output the options ask for: a null pointer when they ask for no sound at all, a
// failure when an output file cannot be created. A sound device that cannot be opened when the
// first sound is made is reported to `warnings`, and the run goes on at the same pace without it;
// a WAV or VGM recording stopped by a failed write is reported to `recording_stopped`.
Result<std::unique_ptr<SoundPort>> MakeChipOutput(const Options& options, WarningSink warnings,
                                                  WarningSink recording_stopped = {});

}  // namespace psgtune
