#include "platform/setup/chip_choice.h"

namespace psgtune {

ChipRendererOptions ChipModelOf(const ChipChoice& choice) {
  ChipRendererOptions model;
  model.clock_hz = choice.clock_hz;
  model.chip = choice.variant == ChipVariant::kSega ? kSegaNoise : kTiNoise;
  return model;
}

VgmChip VgmChipOf(const ChipChoice& choice) {
  const Sn76489Options noise = ChipModelOf(choice).chip;
  // VGM's feedback pattern names the tapped bits as the model does: 0x0003 on the TI part,
  // 0x0009 on the Sega one.
  VgmChip chip;
  chip.clock_hz = static_cast<std::uint32_t>(choice.clock_hz);
  chip.noise_feedback = static_cast<std::uint16_t>(noise.white_noise_taps);
  chip.shift_register_width = static_cast<std::uint8_t>(noise.shift_register_width);
  // The tag's system: the machine when one is named, else the Sega PSG's machine (its video
  // chip's), or the discrete part's name.
  if (!choice.machine.empty()) {
    chip.system = choice.machine;
  } else if (choice.variant == ChipVariant::kSega) {
    chip.system = "Sega Master System";
  }
  return chip;
}

}  // namespace psgtune
