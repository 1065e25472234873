#include "platform/band_limited_steps.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>

namespace psgtune {
namespace {

constexpr double kOutputRateHz = 48'000.0;
// Room for the steps of kMaxStepsBetweenReads chip steps and two kernels.
constexpr std::size_t kBufferSamples = 4'096;
static_assert(BandLimitedSteps::kMaxStepsBetweenReads * BandLimitedSteps::kSamplesPerCycle /
                      BandLimitedSteps::kStepsPerCycle + 2 * BandLimitedSteps::kTaps + 2 <=
              static_cast<std::int64_t>(kBufferSamples));

// The modified Bessel function I0, by its power series.
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

// Kaiser's formula for the window parameter that reaches `stop_band_db`.
double KaiserBeta(double stop_band_db) {
  if (stop_band_db > 50.0) return 0.1102 * (stop_band_db - 8.7);
  return 0.5842 * std::pow(stop_band_db - 21.0, 0.4) + 0.07886 * (stop_band_db - 21.0);
}

// The low-pass impulse response at `t` samples from its centre.
double Impulse(double t, double cutoff, double beta) {
  constexpr double kHalf = BandLimitedSteps::kHalfWidth;
  if (std::abs(t) >= kHalf) return 0.0;
  const double x = 2.0 * cutoff * t;
  const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  const double r = t / kHalf;
  return sinc * BesselI0(beta * std::sqrt(1.0 - r * r)) / BesselI0(beta);
}

}  // namespace

BandLimitedSteps::BandLimitedSteps(BandLimitedStepsOptions options)
    : kernels_(kPhases), buffer_(kBufferSamples, 0.0f) {
  const double cutoff = options.cutoff_hz / kOutputRateHz;
  const double beta = KaiserBeta(options.stop_band_db);
  // Phase m: the step lies m / 125 of a sample after the sample before it; tap j lands on the
  // sample j + 1 - kHalfWidth after that one. Each phase sums to `scale`, so a step of 1 settles
  // at exactly `scale`.
  for (int m = 0; m < kPhases; ++m) {
    std::array<double, kTaps> taps{};
    double sum = 0.0;
    for (int j = 0; j < kTaps; ++j) {
      taps[j] = Impulse(j + 1 - kHalfWidth - static_cast<double>(m) / kPhases, cutoff, beta);
      sum += taps[j];
    }
    for (int j = 0; j < kTaps; ++j) kernels_[m][j] = static_cast<float>(taps[j] * options.scale / sum);
  }
  leak_ = static_cast<float>(std::exp(-2.0 * std::numbers::pi * options.dc_block_hz / kOutputRateHz));
  reset();
}

void BandLimitedSteps::reset() {
  std::fill(buffer_.begin(), buffer_.end(), 0.0f);
  // The first samples of the buffer lie before time 0, so that the pre-ringing of a step at
  // time 0 still adds to the level.
  first_ = -kHalfWidth;
  used_ = 0;
  level_ = 0.0f;
}

void BandLimitedSteps::add_step(std::int64_t step, float delta) {
  const std::int64_t position = step * kSamplesPerCycle;
  const std::int64_t sample = position / kStepsPerCycle;
  const auto& kernel = kernels_[static_cast<std::size_t>(position % kStepsPerCycle)];
  const std::int64_t offset = sample + 1 - kHalfWidth - first_;
  assert(offset >= 0 && offset + kTaps <= static_cast<std::int64_t>(buffer_.size()));
  float* __restrict target = buffer_.data() + offset;
  const float* __restrict taps = kernel.data();
  for (int j = 0; j < kTaps; ++j) target[j] += delta * taps[j];
  used_ = std::max(used_, static_cast<std::size_t>(offset + kTaps));
}

void BandLimitedSteps::read_until(std::int64_t step, std::vector<std::int16_t>& out) {
  emit(step * kSamplesPerCycle / kStepsPerCycle + 1 - kHalfWidth, out);
}

void BandLimitedSteps::read_to_sample(std::int64_t end, std::vector<std::int16_t>& out) { emit(end, out); }

namespace {

// Four floats in one vector register (GCC and Clang vector extensions).
using Float4 = float __attribute__((vector_size(16)));

Float4 Load(const float* from) {
  Float4 v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

void Store(float* to, Float4 v) { std::memcpy(to, &v, sizeof v); }

// The running sum of four impulses with the leak: {d0, r d0 + d1, r^2 d0 + r d1 + d2, ...}, in
// two shifted additions instead of a chain of three.
Float4 LeakySum(Float4 d, float r, float r2) {
  const Float4 zero{};
  d += r * __builtin_shufflevector(zero, d, 0, 4, 5, 6);
  d += r2 * __builtin_shufflevector(zero, d, 0, 1, 4, 5);
  return d;
}

}  // namespace

// Turns the impulses of `count` samples into output levels, in place: level = leak x level +
// impulse. Sixteen samples at a time: four vectors are summed on their own, then the level
// carried in is added with its powers of the leak, so that only one multiply-add per sixteen
// samples waits for the one before.
void BandLimitedSteps::integrate(std::size_t count) {
  const float r = leak_;
  const float r2 = r * r;
  const float r4 = r2 * r2;
  const float r8 = r4 * r4;
  const float r12 = r8 * r4;
  const float r16 = r8 * r8;
  const Float4 powers{r, r2, r2 * r, r4};
  float* b = buffer_.data();
  float level = level_;
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const Float4 s0 = LeakySum(Load(b + i), r, r2);
    const Float4 s1 = LeakySum(Load(b + i + 4), r, r2);
    const Float4 s2 = LeakySum(Load(b + i + 8), r, r2);
    const Float4 s3 = LeakySum(Load(b + i + 12), r, r2);
    // The levels carried into each vector, each from the level carried into the block.
    const float c1 = s0[3];
    const float c2 = r4 * c1 + s1[3];
    const float c3 = r4 * c2 + s2[3];
    const float c4 = r4 * c3 + s3[3];
    Store(b + i, s0 + powers * level);
    Store(b + i + 4, s1 + powers * (r4 * level + c1));
    Store(b + i + 8, s2 + powers * (r8 * level + c2));
    Store(b + i + 12, s3 + powers * (r12 * level + c3));
    level = r16 * level + c4;
  }
  for (; i < count; ++i) b[i] = level = r * level + b[i];
  // A long silence would otherwise decay into subnormal numbers.
  level_ = std::abs(level) < 1e-20f ? 0.0f : level;
}

void BandLimitedSteps::emit(std::int64_t end, std::vector<std::int16_t>& out) {
  if (end <= first_) return;
  const auto count = static_cast<std::size_t>(end - first_);
  assert(count <= buffer_.size());
  integrate(count);
  // Samples before time 0 only settle the level.
  const auto skipped = std::min(count, static_cast<std::size_t>(std::max<std::int64_t>(0, -first_)));
  const std::size_t start = out.size();
  out.resize(start + count - skipped);
  const float* __restrict level = buffer_.data() + skipped;
  std::int16_t* __restrict sample = out.data() + start;
  for (std::size_t i = 0; i < count - skipped; ++i) {
    // To the nearest whole number (halves upward), as the sum of a positive number truncates.
    const float v = std::clamp(level[i], -32768.0f, 32767.0f) + 32768.5f;
    sample[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(v) - 32768);
  }
  // Move the impulses still held back to the front; zero the rest.
  const std::size_t kept = used_ > count ? used_ - count : 0;
  std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(count), kept, buffer_.begin());
  std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(kept),
            buffer_.begin() + static_cast<std::ptrdiff_t>(std::max(count, used_)), 0.0f);
  used_ = kept;
  first_ = end;
}

}  // namespace psgtune
