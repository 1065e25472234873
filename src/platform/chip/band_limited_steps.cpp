#include "platform/chip/band_limited_steps.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace psgtune {
namespace {

constexpr double kOutputRateHz = BandLimitedSteps::kSampleRate;
// Room for the steps of max_steps_between_reads() chip steps, the samples held back before
// them (up to kWidestLanes - 1 more, as the buffer starts at a multiple of it) and a kernel.
constexpr std::size_t kBufferSamples = 4'096;
constexpr std::int64_t kSamplesBetweenReads =
    kBufferSamples - 2 * BandLimitedSteps::kRowStride - 2 * BandLimitedSteps::kWidestLanes;
// Chip step s lies s x 48,000 x 16 / clock samples after time 0: on a multiple of 1 / 125 of a
// sample at every step where 125 x 48,000 x 16 = 96,000,000 is a multiple of the clock.
constexpr std::int64_t kExactCycle = BandLimitedSteps::kExactPhases * BandLimitedSteps::kSampleRate *
                                     BandLimitedSteps::kClockPerStep;

// The modified Bessel function I0, by its power series (to the last bit of a double).
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 100 && term > sum * 1e-17; ++k) {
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

// The low-pass impulse response at `t` samples from its centre, up to a constant factor: a sinc
// with its first zeros at +-1 / (2 `cutoff`) samples under a Kaiser window of parameter `beta`.
double Impulse(double t, double cutoff, double beta) {
  constexpr double kHalf = BandLimitedSteps::kHalfWidth;
  if (std::abs(t) >= kHalf) return 0.0;
  const double x = 2.0 * cutoff * t;
  const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  const double r = t / kHalf;
  return sinc * BesselI0(beta * std::sqrt(1.0 - r * r));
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

// `phases` kernel rows for steps m / `grid` of a sample after the sample before them, m = 0 to
// phases - 1. Tap j lands on the sample j + 1 - kHalfWidth after that one and is the rise of the
// step over the sample interval that ends there, so that the running sum of the taps is the
// band-limited step itself, sampled, and each row adds up to `scale`.
std::vector<float> KernelRows(int grid, int phases, const BandLimitedStepsOptions& options) {
  const std::vector<double> step =
      StepTable(grid, options.cutoff_hz / kOutputRateHz, KaiserBeta(options.stop_band_db));
  const auto rise_to = [&](int j, int m) {
    const int index = (j + 1) * grid - m;  // (j + 1 - m / grid samples) from the step's start
    if (index <= 0) return 0.0;
    return index >= static_cast<int>(step.size()) ? 1.0 : step[static_cast<std::size_t>(index)];
  };
  std::vector<float> rows(static_cast<std::size_t>(phases) * BandLimitedSteps::kRowStride, 0.0f);
  for (int m = 0; m < phases; ++m) {
    float* row = rows.data() + static_cast<std::ptrdiff_t>(m) * BandLimitedSteps::kRowStride;
    for (int j = 0; j < BandLimitedSteps::kTaps; ++j) {
      row[BandLimitedSteps::kRowLead + j] = static_cast<float>((rise_to(j, m) - rise_to(j - 1, m)) * options.scale);
    }
  }
  return rows;
}

}  // namespace

BandLimitedSteps::BandLimitedSteps(BandLimitedStepsOptions options)
    : clock_hz_(options.clock_hz), buffer_(kBufferSamples, 0.0f) {
  assert(clock_hz_ > 0);
  if (kExactCycle % clock_hz_ == 0) {
    exact_numerator_ = kExactCycle / clock_hz_;
    rows_ = KernelRows(kExactPhases, kExactPhases, options);
  } else {
    fine_phases_per_remainder_ = static_cast<double>(kFinePhases) / static_cast<double>(clock_hz_);
    rows_ = KernelRows(kFinePhases, kFinePhases + 1, options);
  }
  max_steps_between_reads_ = kSamplesBetweenReads * clock_hz_ / (kSampleRate * kClockPerStep);
  leak_ = static_cast<float>(std::exp(-2.0 * std::numbers::pi * options.dc_block_hz / kOutputRateHz));
  reset();
}

void BandLimitedSteps::reset() {
  std::fill(buffer_.begin(), buffer_.end(), 0.0f);
  // The first samples of the buffer lie before time 0, so that the pre-ringing of a step at
  // time 0 still adds to the level.
  first_ = -kHalfWidth;
  origin_ = first_ & -std::int64_t{kWidestLanes};
  used_ = 0;
  level_ = 0.0f;
}

void BandLimitedSteps::read_until(std::int64_t step, std::vector<std::int16_t>& out, SimdPath path) {
  emit(sample_at(step) + 1 - kHalfWidth, out, path);
}

void BandLimitedSteps::read_to_sample(std::int64_t end, std::vector<std::int16_t>& out, SimdPath path) {
  emit(end, out, path);
}

namespace {

template <int kLanes>
using Floats = typename FloatLanes<kLanes>::Type;
// Whole numbers and samples in vectors of as many lanes.
template <int kLanes>
struct IntLanes;
template <>
struct IntLanes<4> {
  using Ints = std::int32_t __attribute__((vector_size(16)));
  using Shorts = std::int16_t __attribute__((vector_size(8)));
};
template <>
struct IntLanes<8> {
  using Ints = std::int32_t __attribute__((vector_size(32)));
  using Shorts = std::int16_t __attribute__((vector_size(16)));
};
template <int kLanes>
using Ints = typename IntLanes<kLanes>::Ints;
template <int kLanes>
using Shorts = typename IntLanes<kLanes>::Shorts;

template <typename Vector>
Vector Load(const float* from) {
  Vector v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <typename Vector>
void Store(float* to, Vector v) {
  std::memcpy(to, &v, sizeof v);
}

// The leak and its powers, for sixteen samples at a time.
struct Leak {
  explicit Leak(float leak) : r(leak), r2(r * r), r3(r2 * r), r4(r2 * r2), r8(r4 * r4), r12(r8 * r4), r16(r8 * r8) {}
  float r, r2, r3, r4, r8, r12, r16;
};

// A level as a 16-bit sample: clamped to full scale, to the nearest whole number (halves upward,
// as the sum of a positive number truncates).
std::int16_t SampleOf(float level) {
  return static_cast<std::int16_t>(static_cast<std::int32_t>(std::clamp(level, -32768.0f, 32767.0f) + 32768.5f) - 32768);
}

// The same for sixteen levels in vectors of `kLanes`. On x86 with the processor's own clamps,
// conversion and saturating packs; elsewhere (never run: only x86 takes these paths, but they are
// built everywhere) with the compilers' vector extensions. Both give what SampleOf() gives.
#if defined(__x86_64__) || defined(__i386__)
inline __attribute__((always_inline)) void StoreSamples(std::int16_t* to, const Floats<4> (&levels)[4]) {
  const __m128 low = _mm_set1_ps(-32768.0f);
  const __m128 high = _mm_set1_ps(32767.0f);
  const __m128 offset = _mm_set1_ps(32768.5f);
  const __m128i back = _mm_set1_epi32(32768);
  __m128i whole[4];
  for (int i = 0; i < 4; ++i) {
    whole[i] = _mm_sub_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_max_ps(levels[i], low), high), offset)), back);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_packs_epi32(whole[0], whole[1]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_packs_epi32(whole[2], whole[3]));
}

// Compiled for AVX2 (and inlined into the AVX2 path's loop, which is flattened).
__attribute__((target("avx2"))) inline void StoreSamples(std::int16_t* to, const Floats<8> (&levels)[2]) {
  const __m256 low = _mm256_set1_ps(-32768.0f);
  const __m256 high = _mm256_set1_ps(32767.0f);
  const __m256 offset = _mm256_set1_ps(32768.5f);
  const __m256i back = _mm256_set1_epi32(32768);
  __m256i whole[2];
  for (int i = 0; i < 2; ++i) {
    whole[i] = _mm256_sub_epi32(
        _mm256_cvttps_epi32(_mm256_add_ps(_mm256_min_ps(_mm256_max_ps(levels[i], low), high), offset)), back);
  }
  // The pack interleaves the two vectors' halves; the permute puts the samples back in order.
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(whole[0], whole[1]), 0xD8);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), packed);
}
#else
template <int kLanes, std::size_t kVectors>
inline __attribute__((always_inline)) void StoreSamples(std::int16_t* to, const Floats<kLanes> (&levels)[kVectors]) {
  using Vector = Floats<kLanes>;
  const Vector low = Vector{} - 32768.0f;
  const Vector high = Vector{} + 32767.0f;
  for (std::size_t i = 0; i < kVectors; ++i) {
    Vector clamped = levels[i] < low ? low : levels[i];
    clamped = clamped > high ? high : clamped;
    const Ints<kLanes> whole = __builtin_convertvector(clamped + 32768.5f, Ints<kLanes>) - 32768;
    const Shorts<kLanes> samples = __builtin_convertvector(whole, Shorts<kLanes>);
    std::memcpy(to + i * kLanes, &samples, sizeof samples);
  }
}
#endif

// Sixteen samples in four groups of four. In each group the impulses are summed with the leak on
// their own, {d0, r d0 + d1, r^2 d0 + r d1 + d2, ...}, in two shifted additions; then the level
// carried into the group is added with its powers of the leak. The levels carried into the
// groups come each from the level carried into the block, so that only one multiply-add per
// sixteen samples waits for the one before. Every path computes each sample by these same
// operations in the same order, so all give the same samples to the bit.

// One float at a time.
inline __attribute__((always_inline)) float IntegrateBlock(float* b, float level, const Leak& k, std::int16_t* out,
                                                           std::integral_constant<int, 1>) {
  float s[16];
  for (int g = 0; g < 16; g += 4) {
    const float* d = b + g;
    const float t[4] = {d[0] + k.r * 0.0f, d[1] + k.r * d[0], d[2] + k.r * d[1], d[3] + k.r * d[2]};
    s[g] = t[0] + k.r2 * 0.0f;
    s[g + 1] = t[1] + k.r2 * 0.0f;
    s[g + 2] = t[2] + k.r2 * t[0];
    s[g + 3] = t[3] + k.r2 * t[1];
  }
  const float c1 = s[3];
  const float c2 = k.r4 * c1 + s[7];
  const float c3 = k.r4 * c2 + s[11];
  const float c4 = k.r4 * c3 + s[15];
  const float carried[4] = {level, k.r4 * level + c1, k.r8 * level + c2, k.r12 * level + c3};
  const float powers[4] = {k.r, k.r2, k.r3, k.r4};
  for (int i = 0; i < 16; ++i) out[i] = SampleOf(s[i] + powers[i % 4] * carried[i / 4]);
  std::fill_n(b, 16, 0.0f);
  return k.r16 * level + c4;
}

// Four floats at a time: a group a vector.
inline __attribute__((always_inline)) float IntegrateBlock(float* b, float level, const Leak& k, std::int16_t* out,
                                                           std::integral_constant<int, 4>) {
  using Vector = Floats<4>;
  const Vector zero{};
  Vector s[4];
  for (int g = 0; g < 4; ++g) {
    Vector d = Load<Vector>(b + 4 * g);
    d += k.r * __builtin_shufflevector(zero, d, 0, 4, 5, 6);
    d += k.r2 * __builtin_shufflevector(zero, d, 0, 1, 4, 5);
    s[g] = d;
  }
  const float c1 = s[0][3];
  const float c2 = k.r4 * c1 + s[1][3];
  const float c3 = k.r4 * c2 + s[2][3];
  const float c4 = k.r4 * c3 + s[3][3];
  const Vector powers = {k.r, k.r2, k.r3, k.r4};
  const Vector levels[4] = {s[0] + powers * level, s[1] + powers * (k.r4 * level + c1),
                            s[2] + powers * (k.r8 * level + c2), s[3] + powers * (k.r12 * level + c3)};
  StoreSamples(out, levels);
  for (int g = 0; g < 4; ++g) Store(b + 4 * g, zero);
  return k.r16 * level + c4;
}

// Eight floats at a time: two groups a vector.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2")))
#endif
inline float IntegrateBlock(float* b, float level, const Leak& k, std::int16_t* out, std::integral_constant<int, 8>) {
  using Vector = Floats<8>;
  const Vector zero{};
  Vector s[2];
  for (int h = 0; h < 2; ++h) {
    Vector d = Load<Vector>(b + 8 * h);
    d += k.r * __builtin_shufflevector(zero, d, 0, 8, 9, 10, 0, 12, 13, 14);
    d += k.r2 * __builtin_shufflevector(zero, d, 0, 1, 8, 9, 0, 1, 12, 13);
    s[h] = d;
  }
  const float c1 = s[0][3];
  const float c2 = k.r4 * c1 + s[0][7];
  const float c3 = k.r4 * c2 + s[1][3];
  const float c4 = k.r4 * c3 + s[1][7];
  const Vector powers = {k.r, k.r2, k.r3, k.r4, k.r, k.r2, k.r3, k.r4};
  const float x1 = k.r4 * level + c1;
  const float x2 = k.r8 * level + c2;
  const float x3 = k.r12 * level + c3;
  const Vector levels[2] = {s[0] + powers * Vector{level, level, level, level, x1, x1, x1, x1},
                            s[1] + powers * Vector{x2, x2, x2, x2, x3, x3, x3, x3}};
  StoreSamples(out, levels);
  Store(b, zero);
  Store(b + 8, zero);
  return k.r16 * level + c4;
}

// Turns the impulses of `count` samples into output levels (level = leak x level + impulse) and
// writes them as 16-bit samples to `out`, leaving zeros behind.
template <int kLanes>
inline __attribute__((always_inline)) float IntegrateToSamples(float* b, std::size_t count, float level, float leak,
                                                               std::int16_t* out) {
  const Leak k(leak);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    level = IntegrateBlock(b + i, level, k, out + i, std::integral_constant<int, kLanes>{});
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

float IntegrateScalar(float* b, std::size_t count, float level, float leak, std::int16_t* out) {
  return IntegrateToSamples<1>(b, count, level, leak, out);
}

float IntegrateSse2(float* b, std::size_t count, float level, float leak, std::int16_t* out) {
  return IntegrateToSamples<4>(b, count, level, leak, out);
}

PSGTUNE_AVX2_FUNCTION float IntegrateAvx2(float* b, std::size_t count, float level, float leak, std::int16_t* out) {
  return IntegrateToSamples<8>(b, count, level, leak, out);
}

}  // namespace

void BandLimitedSteps::emit(std::int64_t end, std::vector<std::int16_t>& out, SimdPath path) {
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
  std::int16_t* to = out.data() + start;
  switch (path) {
    case SimdPath::kAvx2:
      level = IntegrateAvx2(b, count, level, leak_, to);
      break;
    case SimdPath::kSse2:
      level = IntegrateSse2(b, count, level, leak_, to);
      break;
    case SimdPath::kScalar:
    case SimdPath::kBest:
      level = IntegrateScalar(b, count, level, leak_, to);
      break;
  }
  // A long silence would otherwise decay into subnormal numbers.
  level_ = std::abs(level) < 1e-20f ? 0.0f : level;
  // Move the impulses still held back, from the multiple of kWidestLanes at or before `end`, to
  // the front, and zero what they leave behind; what was emitted is zero already.
  const std::int64_t origin = end & -std::int64_t{kWidestLanes};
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
