// What --clock and --chip choose (ChipChoice, options.h) as the wings take it: the chip model's
// options and the VGM header's chip fields. For the platform's assembly of the chip outputs.
#pragma once

#include "formats/vgm_file.h"
#include "platform/chip/chip_renderer.h"
#include "platform/setup/options.h"

namespace psgtune {

// The chip model heard and recorded to WAV: the clock, and the noise generator of the variant.
ChipRendererOptions ChipModelOf(const ChipChoice& choice);

// The VGM header's clock, noise feedback pattern and shift register width for the same chip, and
// the system its tag names.
VgmChip VgmChipOf(const ChipChoice& choice);

}  // namespace psgtune
