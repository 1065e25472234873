// The chip's writes of a run as the files for other programs and machines take them: each byte at
// its VGM sample (44,100 Hz), as the VGM file records it and the frame streams group it into
// video frames.
#pragma once

#include <cstdint>

namespace psgtune {

// A byte written to the chip is a latch byte, bit 7 set (1cctdddd: cc the channel, t set for
// its attenuation), or a data byte (0xdddddd) for the register latched before it.
inline constexpr std::uint8_t kChipLatchBit = 0x80;
inline constexpr bool IsChipLatch(std::uint8_t byte) { return (byte & kChipLatchBit) != 0; }

// One byte written to the chip at a VGM sample of the run.
struct ChipWrite {
  std::int64_t sample;
  std::uint8_t byte;
  bool operator==(const ChipWrite&) const = default;
};

}  // namespace psgtune
