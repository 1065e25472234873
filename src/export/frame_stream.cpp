#include "export/frame_stream.h"

#include <algorithm>
#include <cassert>

namespace psgtune {
namespace {

constexpr std::int64_t kVgmRate = 44'100;  // VGM samples per second

}  // namespace

std::int64_t FrameStartSample(std::int64_t frame, int rate) {
  // round(frame * 44100 / rate), in whole numbers: halves round up.
  return (2 * frame * kVgmRate + rate) / (2 * static_cast<std::int64_t>(rate));
}

std::int64_t FrameOfSample(std::int64_t sample, int rate) {
  // A first guess from the rate, then the last start not after the sample.
  std::int64_t frame = sample * rate / kVgmRate;
  while (frame > 0 && FrameStartSample(frame, rate) > sample) --frame;
  while (FrameStartSample(frame + 1, rate) <= sample) ++frame;
  return frame;
}

FrameStream GroupIntoFrames(std::span<const TimedWrite> writes, int rate, std::int64_t end_sample,
                            std::optional<std::int64_t> loop_sample) {
  assert(rate > 0);
  FrameStream stream;
  // The frames that cover the run up to its end; the last write's frame at least.
  std::int64_t count = end_sample > 0 ? FrameOfSample(end_sample - 1, rate) + 1 : 0;
  if (!writes.empty()) count = std::max(count, FrameOfSample(writes.back().sample, rate) + 1);
  stream.frames.resize(static_cast<std::size_t>(count));
  for (const TimedWrite& write : writes) {
    stream.frames[static_cast<std::size_t>(FrameOfSample(write.sample, rate))].push_back(
        write.byte);
  }
  if (loop_sample) {
    stream.loop_frame = static_cast<std::size_t>(FrameOfSample(*loop_sample, rate));
  }
  return stream;
}

}  // namespace psgtune
