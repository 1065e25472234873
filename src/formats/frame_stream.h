// The chip writes of a run as the sound driver of a real machine plays them: once per video
// frame (50 or 60 Hz), every write of a frame at the frame's start. Frame n starts at VGM sample
// round(n * 44,100 / rate); a write belongs to the frame in which its VGM sample falls (the
// frame arithmetic of formats/vgm_file.h, which a VGM file synced to frames keeps too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/chip_write.h"

namespace psgtune {

// The frame rates of the machines that carry the chip: 50 Hz PAL, 60 Hz NTSC.
inline constexpr int kPalFrameRate = 50;
inline constexpr int kNtscFrameRate = 60;

// A run as frames: the bytes each frame writes, in order, and where a loop begins.
struct FrameStream {
  std::vector<std::vector<std::uint8_t>> frames;  // frames[n]: written at the start of frame n
  std::optional<std::size_t> loop_frame;          // the first frame of the loop, if any
};

// Groups `writes` (in time order) into the frames of `rate` that cover the run up to
// `end_sample` (its length in VGM samples, rounded up to whole frames), so that a run's silence
// at its end keeps its frames. `loop_sample`, when given, makes
// its frame the loop's first.
FrameStream GroupIntoFrames(std::span<const ChipWrite> writes, int rate, std::int64_t end_sample,
                            std::optional<std::int64_t> loop_sample = std::nullopt);

}  // namespace psgtune
