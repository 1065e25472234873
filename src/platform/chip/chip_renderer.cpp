#include "platform/chip/chip_renderer.h"

#include <algorithm>
#include <cassert>

#include "platform/chip/band_limited_steps.h"
#include "platform/chip/chip_run.h"
#include "platform/chip/stretch_renderer.h"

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

static_assert(BandLimitedSteps::kHeldBack == kHeldBackSamples);
static_assert(BandLimitedSteps::kSampleRate == kOutputRate &&
              BandLimitedSteps::kClockPerStep == kClockPerChipStep);

// The chip model's output changes go straight to the band-limited steps, placed exactly or
// interpolated, with vectors of kLanes floats: the chip model's counters run with this type, so
// that each change is added inline.
template <bool kExact, int kLanes>
struct StepSink {
  BandLimitedSteps& steps;
  void level_changed(std::int64_t step, int, float delta) {
    steps.add_step<kExact, kLanes>(step, delta);
  }
};

template <bool kExact, int kLanes>
inline __attribute__((always_inline)) void RunChip(Sn76489& chip, BandLimitedSteps& steps,
                                                   std::int64_t count, SampleBuffer& out,
                                                   SimdPath path) {
  StepSink<kExact, kLanes> sink{steps};
  while (count > 0) {
    const std::int64_t part = std::min(count, steps.max_steps_between_reads());
    chip.run(part, sink);
    steps.read_until(chip.now(), out, path);
    count -= part;
  }
}

// One function per path, each with the chip model's counters and the kernel adds inlined into
// it, so that the AVX2 one is compiled for AVX2 throughout.
template <bool kExact>
__attribute__((flatten)) void RunScalar(Sn76489& chip, BandLimitedSteps& steps, std::int64_t count,
                                        SampleBuffer& out) {
  RunChip<kExact, 1>(chip, steps, count, out, SimdPath::kScalar);
}

template <bool kExact>
__attribute__((flatten)) void RunSse2(Sn76489& chip, BandLimitedSteps& steps, std::int64_t count,
                                      SampleBuffer& out) {
  RunChip<kExact, 4>(chip, steps, count, out, SimdPath::kSse2);
}

template <bool kExact>
PSGTUNE_AVX2_FUNCTION void RunAvx2(Sn76489& chip, BandLimitedSteps& steps, std::int64_t count,
                                   SampleBuffer& out) {
  RunChip<kExact, 8>(chip, steps, count, out, SimdPath::kAvx2);
}

template <bool kExact>
void Run(SimdPath path, Sn76489& chip, BandLimitedSteps& steps, std::int64_t count,
         SampleBuffer& out) {
  switch (path) {
    case SimdPath::kAvx2:
      return RunAvx2<kExact>(chip, steps, count, out);
    case SimdPath::kSse2:
      return RunSse2<kExact>(chip, steps, count, out);
    case SimdPath::kScalar:
    case SimdPath::kBest:
      return RunScalar<kExact>(chip, steps, count, out);
  }
}

}  // namespace

void RunChipIntoSteps(SimdPath path, Sn76489& chip, BandLimitedSteps& steps, std::int64_t count,
                      SampleBuffer& out) {
  if (steps.exact()) {
    Run<true>(path, chip, steps, count, out);
  } else {
    Run<false>(path, chip, steps, count, out);
  }
}

struct ChipRenderer::Impl {
  explicit Impl(const ChipRendererOptions& options)
      : chip(options.chip),
        steps(BandLimitedStepsOptions{.clock_hz = options.clock_hz, .scale = kChannelPeak}),
        path(ResolveSimdPath(options.simd)) {
    if (options.threads > 0) {
      stretches = std::make_unique<StretchRenderer>(chip, steps, path, options.threads);
    }
  }

  Sn76489 chip;
  BandLimitedSteps steps;
  SimdPath path;
  SampleBuffer made;  // the samples of the last render() or finish()
  // Writes happen one at a time, between runs: the plain adds serve them.
  WriteSteps write_steps{steps};
  std::unique_ptr<StretchRenderer> stretches;  // null when rendering on the caller's thread
};

ChipRenderer::ChipRenderer(ChipRendererOptions options) : impl_(std::make_unique<Impl>(options)) {
  assert(options.clock_hz >= kLowestChipClockHz && options.clock_hz <= kHighestChipClockHz);
}

ChipRenderer::~ChipRenderer() = default;

void ChipRenderer::reset() {
  if (impl_->stretches) return impl_->stretches->reset();
  impl_->chip.reset();
  impl_->steps.reset();
}

void ChipRenderer::write(std::uint8_t byte) {
  if (impl_->stretches) return impl_->stretches->write(byte);
  impl_->chip.write(byte, impl_->write_steps);
}

std::span<const std::int16_t> ChipRenderer::render(std::int64_t steps) {
  if (impl_->stretches) return impl_->stretches->render(steps);
  impl_->made.clear();
  RunChipIntoSteps(impl_->path, impl_->chip, impl_->steps, steps, impl_->made);
  return impl_->made.samples();
}

// The output covers every sample whose time lies before the end of the run.
std::span<const std::int16_t> ChipRenderer::finish() {
  if (impl_->stretches) return impl_->stretches->finish();
  impl_->made.clear();
  impl_->steps.read_to_sample(impl_->steps.end_of_run(impl_->chip.now()), impl_->made, impl_->path);
  return impl_->made.samples();
}

std::span<const std::int16_t> ChipRenderer::more() {
  if (impl_->stretches) return impl_->stretches->more();
  return {};
}

void ChipRenderer::run(std::int64_t steps, std::vector<std::int16_t>& out) {
  const auto made = render(steps);
  out.insert(out.end(), made.begin(), made.end());
}

void ChipRenderer::finish(std::vector<std::int16_t>& out) {
  for (auto made = finish(); !made.empty(); made = more())
    out.insert(out.end(), made.begin(), made.end());
}

SimdPath ChipRenderer::simd_path() const { return impl_->path; }

const Sn76489& ChipRenderer::chip() const {
  return impl_->stretches ? impl_->stretches->chip() : impl_->chip;
}

}  // namespace psgtune
