// The chip model run into band-limited steps: the inner loop that ChipRenderer and the stretches
// of StretchRenderer share, so that both add every step alike.
#pragma once

#include <cstdint>

#include "platform/chip/band_limited_steps.h"
#include "platform/chip/simd_path.h"
#include "platform/chip/sn76489.h"

namespace psgtune {

// Runs `chip` for `count` steps into `steps` on the SIMD path `path` (resolved, not kBest), in
// parts of steps.max_steps_between_reads(), each followed by a read up to the chip's time into
// `out`. Running n steps is running the parts one after another.
void RunChipIntoSteps(SimdPath path, Sn76489& chip, BandLimitedSteps& steps, std::int64_t count,
                      SampleBuffer& out);

// The level changes of a write (one at a time, between runs) as steps, with the plain adds.
class WriteSteps final : public LevelSink {
 public:
  explicit WriteSteps(BandLimitedSteps& steps) : steps_(steps) {}
  void level_changed(std::int64_t step, int, float delta) override {
    if (steps_.exact()) {
      steps_.add_step<true, 1>(step, delta);
    } else {
      steps_.add_step<false, 1>(step, delta);
    }
  }

 private:
  BandLimitedSteps& steps_;
};

}  // namespace psgtune
