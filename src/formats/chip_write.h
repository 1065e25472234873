// The chip's writes of a run as the files for other programs and machines take them: each byte at
// its VGM sample (44,100 Hz), as the VGM file records it, the frame streams group it into video
// frames and the render keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace psgtune {

// One byte written to the chip at a VGM sample of the run.
struct ChipWrite {
  std::int64_t sample;
  std::uint8_t byte;
  bool operator==(const ChipWrite&) const = default;
};

// A run's chip writes in time order, where its loop begins and where it ends.
struct ChipWriteRecord {
  std::vector<ChipWrite> writes;
  std::optional<std::int64_t> loop_sample;  // where the loop begins, if one was marked
  std::int64_t end_sample = 0;              // the end of the run
};

}  // namespace psgtune
