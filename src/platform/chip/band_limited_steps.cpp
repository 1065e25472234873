#include "platform/chip/band_limited_steps.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace psgtune {
namespace {

constexpr double kOutputRateHz = 48'000.0;
// Room for the steps of kMaxStepsBetweenReads chip steps and two kernels as they are added.
constexpr std::size_t kBufferSamples = 4'096;
static_assert(BandLimitedSteps::kMaxStepsBetweenReads * BandLimitedSteps::kSamplesPerCycle /
                      BandLimitedSteps::kStepsPerCycle + 2 * BandLimitedSteps::kAddedTaps + 2 * BandLimitedSteps::kLane <=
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

// The band-limited step, the impulse integrated from its start: entry i is the rise from
// -kHalfWidth to i / `grid` - kHalfWidth samples, for i = 0 to 2 x kHalfWidth x `grid`, by
// two-point Gauss-Legendre over each 1 / `grid` of a sample, scaled so that the step ends at 1.
std::vector<double> StepTable(int grid, double cutoff, double beta) {
  const int cells = 2 * BandLimitedSteps::kHalfWidth * grid;
  const double width = 1.0 / grid;
  const double node = width / (2.0 * std::sqrt(3.0));
  std::vector<double> step(static_cast<std::size_t>(cells) + 1, 0.0);
  for (int i = 0; i < cells; ++i) {
    const double middle = (i + 0.5) * width - BandLimitedSteps::kHalfWidth;
    step[i + 1] = step[i] + 0.5 * width * (Impulse(middle - node, cutoff, beta) + Impulse(middle + node, cutoff, beta));
  }
  for (double& value : step) value /= step.back();
  return step;
}

}  // namespace

BandLimitedSteps::BandLimitedSteps(BandLimitedStepsOptions options)
    : kernels_(kPhases), buffer_(kBufferSamples, 0.0f) {
  const double cutoff = options.cutoff_hz / kOutputRateHz;
  const double beta = KaiserBeta(options.stop_band_db);
  const std::vector<double> step = StepTable(kPhases, cutoff, beta);
  // Phase m: the step lies m / 125 of a sample after the sample before it. Tap j lands on the
  // sample j + 1 - kHalfWidth after that one and is the rise of the step over the sample
  // interval that ends there, so that the running sum of the taps is the band-limited step
  // itself, sampled, and each phase adds up to `scale` exactly.
  const auto rise_to = [&](int j, int m) {
    const int index = (j + 1) * kPhases - m;  // (j + 1 - m / 125 samples) from the step's start
    return index <= 0 ? 0.0 : index >= static_cast<int>(step.size()) ? 1.0 : step[static_cast<std::size_t>(index)];
  };
  for (int m = 0; m < kPhases; ++m) {
    kernels_[m].fill(0.0f);
    for (int j = 0; j < kTaps; ++j) {
      kernels_[m][kRowLead + j] = static_cast<float>((rise_to(j, m) - rise_to(j - 1, m)) * options.scale);
    }
  }
  leak_ = static_cast<float>(std::exp(-2.0 * std::numbers::pi * options.dc_block_hz / kOutputRateHz));
  reset();
}

void BandLimitedSteps::reset() {
  std::fill(buffer_.begin(), buffer_.end(), 0.0f);
  // The first samples of the buffer lie before time 0, so that the pre-ringing of a step at
  // time 0 still adds to the level.
  first_ = -kHalfWidth;
  origin_ = first_ & -std::int64_t{kLane};
  used_ = 0;
  level_ = 0.0f;
}

namespace {

using Float4 = float __attribute__((vector_size(16)));
constexpr int kLane = BandLimitedSteps::kLane;

Float4 Load(const float* from) {
  Float4 v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

void Store(float* to, Float4 v) { std::memcpy(to, &v, sizeof v); }

}  // namespace

void BandLimitedSteps::read_until(std::int64_t step, std::vector<std::int16_t>& out) {
  emit(step * kSamplesPerCycle / kStepsPerCycle + 1 - kHalfWidth, out);
}

void BandLimitedSteps::read_to_sample(std::int64_t end, std::vector<std::int16_t>& out) { emit(end, out); }

namespace {

// The running sum of four impulses with the leak: {d0, r d0 + d1, r^2 d0 + r d1 + d2, ...}, in
// two shifted additions instead of a chain of three.
Float4 LeakySum(Float4 d, float r, float r2) {
  const Float4 zero{};
  d += r * __builtin_shufflevector(zero, d, 0, 4, 5, 6);
  d += r2 * __builtin_shufflevector(zero, d, 0, 1, 4, 5);
  return d;
}

// Eight levels as 16-bit samples: clamped to full scale, to the nearest whole number (halves
// upward, as the sum of a positive number truncates).
inline __attribute__((always_inline)) void StoreSamples(std::int16_t* to, Float4 a, Float4 b) {
#if defined(__SSE2__)
  const __m128 low = _mm_set1_ps(-32768.0f);
  const __m128 high = _mm_set1_ps(32767.0f);
  const __m128 offset = _mm_set1_ps(32768.5f);
  const __m128i back = _mm_set1_epi32(32768);
  const __m128i whole_a = _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_max_ps(a, low), high), offset)), back);
  const __m128i whole_b = _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_max_ps(b, low), high), offset)), back);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packs_epi32(whole_a, whole_b));
#else
  for (int i = 0; i < kLane; ++i) {
    to[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(std::clamp(a[i], -32768.0f, 32767.0f) + 32768.5f) - 32768);
    to[kLane + i] = static_cast<std::int16_t>(static_cast<std::int32_t>(std::clamp(b[i], -32768.0f, 32767.0f) + 32768.5f) - 32768);
  }
#endif
}

std::int16_t SampleOf(float level) {
  return static_cast<std::int16_t>(static_cast<std::int32_t>(std::clamp(level, -32768.0f, 32767.0f) + 32768.5f) - 32768);
}

// The leak and its powers, for sixteen samples at a time.
struct Leak {
  explicit Leak(float leak)
      : r(leak), r2(r * r), r4(r2 * r2), r8(r4 * r4), r12(r8 * r4), r16(r8 * r8), powers{r, r2, r2 * r, r4} {}
  float r, r2, r4, r8, r12, r16;
  Float4 powers;
};

// Turns the impulses of `count` samples into output levels (level = leak x level + impulse) and
// writes them as 16-bit samples to `out`, leaving zeros behind. Sixteen samples at a time: four
// vectors are summed on their own, then the level carried in is added with its powers of the
// leak, so that only one multiply-add per sixteen samples waits for the one before.
float IntegrateToSamples(float* b, std::size_t count, float level, const Leak& k, std::int16_t* out) {
  const Float4 zero{};
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const Float4 s0 = LeakySum(Load(b + i), k.r, k.r2);
    const Float4 s1 = LeakySum(Load(b + i + 4), k.r, k.r2);
    const Float4 s2 = LeakySum(Load(b + i + 8), k.r, k.r2);
    const Float4 s3 = LeakySum(Load(b + i + 12), k.r, k.r2);
    // The levels carried into each vector, each from the level carried into the block.
    const float c1 = s0[3];
    const float c2 = k.r4 * c1 + s1[3];
    const float c3 = k.r4 * c2 + s2[3];
    const float c4 = k.r4 * c3 + s3[3];
    StoreSamples(out + i, s0 + k.powers * level, s1 + k.powers * (k.r4 * level + c1));
    StoreSamples(out + i + 8, s2 + k.powers * (k.r8 * level + c2), s3 + k.powers * (k.r12 * level + c3));
    for (int j = 0; j < 16; j += kLane) Store(b + i + j, zero);
    level = k.r16 * level + c4;
  }
  for (; i < count; ++i) {
    level = k.r * level + b[i];
    b[i] = 0.0f;
    out[i] = SampleOf(level);
  }
  return level;
}

// The same for samples that only settle the level.
float Integrate(float* b, std::size_t count, float level, float leak) {
  for (std::size_t i = 0; i < count; ++i) {
    level = leak * level + b[i];
    b[i] = 0.0f;
  }
  return level;
}

}  // namespace

void BandLimitedSteps::emit(std::int64_t end, std::vector<std::int16_t>& out) {
  if (end <= first_) return;
  float* b = buffer_.data() + (first_ - origin_);
  auto count = static_cast<std::size_t>(end - first_);
  assert(end - origin_ <= static_cast<std::int64_t>(buffer_.size()));
  // Samples before time 0 only settle the level.
  const auto skipped = std::min(count, static_cast<std::size_t>(std::max<std::int64_t>(0, -first_)));
  float level = Integrate(b, skipped, level_, leak_);
  b += skipped;
  count -= skipped;
  const std::size_t start = out.size();
  out.resize(start + count);
  level = IntegrateToSamples(b, count, level, Leak(leak_), out.data() + start);
  // A long silence would otherwise decay into subnormal numbers.
  level_ = std::abs(level) < 1e-20f ? 0.0f : level;
  // Move the impulses still held back, from the multiple of four at or before `end`, to the
  // front, and zero what they leave behind; what was emitted is zero already.
  const std::int64_t origin = end & -std::int64_t{kLane};
  const auto moved = static_cast<std::size_t>(origin - origin_);
  const std::size_t kept = used_ > moved ? used_ - moved : 0;
  std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(moved), kept, buffer_.begin());
  std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(std::max(kept, moved)),
            buffer_.begin() + static_cast<std::ptrdiff_t>(std::max(std::max(kept, moved), used_)), 0.0f);
  used_ = kept;
  origin_ = origin;
  first_ = end;
}

}  // namespace psgtune
