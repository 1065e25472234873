#include "platform/chip/chip_renderer.h"

#include <algorithm>

#include "platform/chip/band_limited_steps.h"
#include "platform/chip/sn76489.h"

namespace psgtune {
namespace {

// A channel at attenuation 0 swings 2 x kChannelPeak from low to high. The output of one channel
// can reach further than kChannelPeak: a tone up to 1.4 times (the overshoot of a band-limited
// edge, and the sag of the DC-blocking high-pass on the lowest notes), periodic noise up to 2.25
// times (its pulses rise far above its mean). Four channels at attenuation 0 so stay below full
// scale even with every edge at the same instant.
constexpr float kChannelPeak = 5'000.0f;
constexpr float kToneReach = 1.4f;
constexpr float kNoiseReach = 2.25f;
static_assert((3 * kToneReach + kNoiseReach) * kChannelPeak < 32'767.0f);

static_assert(BandLimitedSteps::kHalfWidth == kHeldBackSamples);

}  // namespace

struct ChipRenderer::Impl final : LevelSink {
  Sn76489 chip;
  BandLimitedSteps steps{BandLimitedStepsOptions{.scale = kChannelPeak}};

  void level_changed(std::int64_t step, int, float delta) override { steps.add_step(step, delta); }
};

ChipRenderer::ChipRenderer() : impl_(std::make_unique<Impl>()) {}
ChipRenderer::~ChipRenderer() = default;

void ChipRenderer::reset() {
  impl_->chip.reset();
  impl_->steps.reset();
}

void ChipRenderer::write(std::uint8_t byte) { impl_->chip.write(byte, *impl_); }

void ChipRenderer::run(std::int64_t steps, std::vector<std::int16_t>& out) {
  while (steps > 0) {
    const std::int64_t part = std::min(steps, BandLimitedSteps::kMaxStepsBetweenReads);
    impl_->chip.run(part, *impl_);
    impl_->steps.read_until(impl_->chip.now(), out);
    steps -= part;
  }
}

// The output covers every sample whose time lies before the end of the run.
void ChipRenderer::finish(std::vector<std::int16_t>& out) {
  const std::int64_t end = (impl_->chip.now() * kOutputRate + kChipStepRate - 1) / kChipStepRate;
  impl_->steps.read_to_sample(end, out);
}

}  // namespace psgtune
