#include "formats/frame_stream.h"

#include <algorithm>
#include <cassert>

#include "formats/vgm_file.h"

namespace psgtune {

FrameStream GroupIntoFrames(std::span<const ChipWrite> writes, int rate, std::int64_t end_sample,
                            std::optional<std::int64_t> loop_sample) {
  assert(rate > 0);
  FrameStream stream;
  // The frames that cover the run up to its end; the last write's frame at least.
  std::int64_t count = end_sample > 0 ? VgmFrameOf(end_sample - 1, rate) + 1 : 0;
  if (!writes.empty()) count = std::max(count, VgmFrameOf(writes.back().sample, rate) + 1);
  stream.frames.resize(static_cast<std::size_t>(count));
  for (const ChipWrite& write : writes) {
    stream.frames[static_cast<std::size_t>(VgmFrameOf(write.sample, rate))].push_back(write.byte);
  }
  if (loop_sample) {
    stream.loop_frame = static_cast<std::size_t>(VgmFrameOf(*loop_sample, rate));
  }
  return stream;
}

}  // namespace psgtune
