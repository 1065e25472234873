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
// them and a kernel.
constexpr std::size_t kBufferSamples = 4'096;
constexpr std::int64_t kSamplesBetweenReads =
    kBufferSamples - 2 * BandLimitedSteps::kAddedSamples - 2 * BandLimitedSteps::kHeldBack;
constexpr int kBlock = BandLimitedSteps::kBlock;
// Chip step s lies s x 48,000 x 16 / clock samples after time 0: on a multiple of 1 / 125 of a
// sample at every step where 125 x 48,000 x 16 = 96,000,000 is a multiple of the clock.
constexpr std::int64_t kExactCycle = BandLimitedSteps::kExactPhases *
                                     BandLimitedSteps::kSampleRate *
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
    step[i + 1] =
        step[i] +
        0.5 * width * (Impulse(middle - node, cutoff, beta) + Impulse(middle + node, cutoff, beta));
  }
  for (double& value : step) value /= step.back();
  return step;
}

// `phases` kernel rows for steps m / `grid` of a sample after the sample before them, m = 0 to
// phases - 1. Entry i of a row is the band-limited step at sample i - kRowLead - (kHalfWidth - 1)
// from that one, decaying from the step's time on by `leak` a sample, times `scale`: zero before
// the step's rise, its rise, and its decay from 1 after.
std::vector<float> KernelRows(int grid, int phases, double leak,
                              const BandLimitedStepsOptions& options) {
  const std::vector<double> step =
      StepTable(grid, options.cutoff_hz / kOutputRateHz, KaiserBeta(options.stop_band_db));
  constexpr int kFirst = BandLimitedSteps::kRowLead + BandLimitedSteps::kHalfWidth - 1;
  std::vector<float> rows(static_cast<std::size_t>(phases) * BandLimitedSteps::kRowStride, 0.0f);
  for (int m = 0; m < phases; ++m) {
    float* row = rows.data() + static_cast<std::ptrdiff_t>(m) * BandLimitedSteps::kRowStride;
    for (int i = 0; i < BandLimitedSteps::kRowStride; ++i) {
      // (i - kFirst - m / grid) samples from the step, kHalfWidth more from its rise's start.
      const int index = (i - kFirst + BandLimitedSteps::kHalfWidth) * grid - m;
      if (index <= 0) continue;
      const double rise =
          index >= static_cast<int>(step.size()) ? 1.0 : step[static_cast<std::size_t>(index)];
      const double decay =
          std::pow(leak, static_cast<double>(i - kFirst) - static_cast<double>(m) / grid);
      row[i] = static_cast<float>(rise * decay * options.scale);
    }
  }
  return rows;
}

}  // namespace

BandLimitedSteps::BandLimitedSteps(BandLimitedStepsOptions options)
    : clock_hz_(options.clock_hz),
      buffer_(kBufferSamples, 0.0f),
      levels_(kBufferSamples / kBlock + 1, 0.0f) {
  assert(clock_hz_ > 0);
  const double leak = std::exp(-2.0 * std::numbers::pi * options.dc_block_hz / kOutputRateHz);
  leak_ = static_cast<float>(leak);
  if (kExactCycle % clock_hz_ == 0) {
    exact_numerator_ = kExactCycle / clock_hz_;
    rows_ = std::make_shared<const std::vector<float>>(
        KernelRows(kExactPhases, kExactPhases, leak, options));
  } else {
    fine_phases_per_remainder_ = static_cast<double>(kFinePhases) / static_cast<double>(clock_hz_);
    rows_ = std::make_shared<const std::vector<float>>(
        KernelRows(kFinePhases, kFinePhases + 1, leak, options));
  }
  row_data_ = rows_->data();
  max_steps_between_reads_ = kSamplesBetweenReads * clock_hz_ / (kSampleRate * kClockPerStep);
  reset();
}

void BandLimitedSteps::reset() {
  deferring_ = false;
  zeroed_from_ = zeroed_to_ = 0;
  buffer_.resize(kBufferSamples);
  levels_.resize(kBufferSamples / kBlock + 1);
  std::fill(buffer_.begin(), buffer_.end(), 0.0f);
  std::fill(levels_.begin(), levels_.end(), 0.0f);
  origin_ = kFirstOrigin;
  used_ = 0;
  level_ = 0.0f;
}

void BandLimitedSteps::read_until(std::int64_t step, SampleBuffer& out, SimdPath path) {
  read_to_sample(read_end(step), out, path);
}

void BandLimitedSteps::read_to_sample(std::int64_t end, SampleBuffer& out, SimdPath path) {
  if (deferring_) {
    read_ends_.push_back(end);
  } else {
    emit(end, out, path);
  }
}

void BandLimitedSteps::defer_reads(std::int64_t origin, std::size_t samples) {
  assert(origin % kBlock == 0);
  // The steps of the last stretch may have left values anywhere up to used_, but for the samples
  // written, which are zero again.
  const std::size_t size = std::max(samples + kAddedSamples + kBlock, kBufferSamples);
  const std::size_t end = std::min(buffer_.size(), used_ + kBlock);
  std::fill_n(buffer_.begin(), std::min(zeroed_from_, end), 0.0f);
  if (zeroed_to_ < end) std::fill(buffer_.begin() + zeroed_to_, buffer_.begin() + end, 0.0f);
  zeroed_from_ = zeroed_to_ = 0;
  std::fill_n(levels_.begin(), std::min(levels_.size(), used_ / kBlock + 2), 0.0f);
  buffer_.resize(size, 0.0f);
  levels_.resize(size / kBlock + 1, 0.0f);
  origin_ = origin;
  used_ = 0;
  deferring_ = true;
  read_ends_.clear();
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

// Always inline: an eight-float vector passed by value between functions built for different
// instruction sets would not be passed the same way.
template <typename Vector>
inline __attribute__((always_inline)) Vector Load(const float* from) {
  Vector v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <typename Vector>
inline __attribute__((always_inline)) void Store(float* to, Vector v) {
  std::memcpy(to, &v, sizeof v);
}

// The level's decay over a block: its powers from 0 to 7, and over one and two blocks.
struct Decay {
  explicit Decay(float r)
      : powers{1.0f,
               r,
               r * r,
               r * r * r,
               (r * r) * (r * r),
               (r * r) * (r * r) * r,
               (r * r) * (r * r) * (r * r),
               (r * r) * (r * r) * (r * r * r)},
        block(((r * r) * (r * r)) * ((r * r) * (r * r))),
        two_blocks(block * block) {}
  float powers[8];
  float block;
  float two_blocks;
};

// A level as a 16-bit sample: clamped to full scale, to the nearest whole number (halves upward,
// as the sum of a positive number truncates).
std::int16_t SampleOf(float level) {
  return static_cast<std::int16_t>(
      static_cast<std::int32_t>(std::clamp(level, -32768.0f, 32767.0f) + 32768.5f) - 32768);
}

// The same for the levels in `kVectors` vectors of `kLanes`. On x86 with the processor's own
// clamps, conversion and saturating packs; elsewhere (never run: only x86 takes these paths, but
// they are built everywhere) with the compilers' vector extensions. Both give what SampleOf()
// gives.
#if defined(__x86_64__) || defined(__i386__)
template <std::size_t kVectors>
inline __attribute__((always_inline)) void StoreSamples(std::int16_t* to,
                                                        const Floats<4> (&levels)[kVectors]) {
  const __m128 low = _mm_set1_ps(-32768.0f);
  const __m128 high = _mm_set1_ps(32767.0f);
  const __m128 offset = _mm_set1_ps(32768.5f);
  const __m128i back = _mm_set1_epi32(32768);
  __m128i whole[kVectors];
  for (std::size_t i = 0; i < kVectors; ++i) {
    whole[i] = _mm_sub_epi32(
        _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_max_ps(levels[i], low), high), offset)), back);
  }
  for (std::size_t i = 0; i < kVectors; i += 2) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i),
                     _mm_packs_epi32(whole[i], whole[i + 1]));
  }
}

// Compiled for AVX2 (and inlined into the AVX2 path's loop, which is flattened).
template <std::size_t kVectors>
__attribute__((target("avx2"))) inline void StoreSamples(std::int16_t* to,
                                                         const Floats<8> (&levels)[kVectors]) {
  const __m256 low = _mm256_set1_ps(-32768.0f);
  const __m256 high = _mm256_set1_ps(32767.0f);
  const __m256 offset = _mm256_set1_ps(32768.5f);
  const __m256i back = _mm256_set1_epi32(32768);
  __m256i whole[kVectors];
  for (std::size_t i = 0; i < kVectors; ++i) {
    whole[i] = _mm256_sub_epi32(_mm256_cvttps_epi32(_mm256_add_ps(
                                    _mm256_min_ps(_mm256_max_ps(levels[i], low), high), offset)),
                                back);
  }
  if constexpr (kVectors == 2) {
    // The pack interleaves the two vectors' halves; the permute puts the samples back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(whole[0], whole[1]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), packed);
  } else {
    static_assert(kVectors == 1);
    const __m128i packed =
        _mm_packs_epi32(_mm256_castsi256_si128(whole[0]), _mm256_extracti128_si256(whole[0], 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), packed);
  }
}
#else
template <typename Vector, std::size_t kVectors>
inline __attribute__((always_inline)) void StoreSamples(std::int16_t* to,
                                                        const Vector (&levels)[kVectors]) {
  constexpr int kLanes = sizeof(Vector) / sizeof(float);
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

// Writes `kBlocks` blocks of output: each sample is the buffer's value plus the block's level
// decayed to it (`levels`[k] for block k), and leaves zeros behind. Every path computes each
// sample by the same operations, so all give the same samples to the bit.
template <int kBlocks>
inline __attribute__((always_inline)) void WriteBlocks(float* b, const float (&levels)[kBlocks],
                                                       const Decay& decay, std::int16_t* out,
                                                       std::integral_constant<int, 1>) {
  for (int k = 0; k < kBlocks; ++k) {
    for (int i = 0; i < kBlock; ++i)
      out[kBlock * k + i] = SampleOf(b[kBlock * k + i] + decay.powers[i] * levels[k]);
  }
  std::fill_n(b, kBlock * kBlocks, 0.0f);
}

template <int kBlocks>
inline __attribute__((always_inline)) void WriteBlocks(float* b, const float (&levels)[kBlocks],
                                                       const Decay& decay, std::int16_t* out,
                                                       std::integral_constant<int, 4>) {
  using Vector = Floats<4>;
  const Vector early = Load<Vector>(decay.powers);
  const Vector late = Load<Vector>(decay.powers + 4);
  Vector samples[2 * kBlocks];
  for (int k = 0; k < kBlocks; ++k) {
    samples[2 * k] = Load<Vector>(b + kBlock * k) + early * levels[k];
    samples[2 * k + 1] = Load<Vector>(b + kBlock * k + 4) + late * levels[k];
  }
  StoreSamples(out, samples);
  for (int j = 0; j < 2 * kBlocks; ++j) Store(b + 4 * j, Vector{});
}

template <int kBlocks>
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2")))
#endif
inline void
WriteBlocks(float* b, const float (&levels)[kBlocks], const Decay& decay, std::int16_t* out,
            std::integral_constant<int, 8>) {
  using Vector = Floats<8>;
  const Vector powers = Load<Vector>(decay.powers);
  Vector samples[kBlocks];
  for (int k = 0; k < kBlocks; ++k) samples[k] = Load<Vector>(b + kBlock * k) + powers * levels[k];
  StoreSamples(out, samples);
  for (int k = 0; k < kBlocks; ++k) Store(b + kBlock * k, Vector{});
}

// Writes the `count` samples from the start of `b`, whose block levels are to be added from
// `injected` (injected[k] for block k, the one for block 0 already in `level`), and returns the
// level of the block after them. Two blocks at a time, so that the level of the one after next
// is reached with one multiply and add: the only work that waits for the block before.
template <int kLanes>
inline __attribute__((always_inline)) float WriteSamples(float* b, float* injected,
                                                         std::size_t count, float level,
                                                         const Decay& decay, std::int16_t* out) {
  const std::integral_constant<int, kLanes> lanes;
  std::size_t i = 0;
  for (; i + 2 * kBlock <= count; i += 2 * kBlock) {
    float* next = injected + i / kBlock + 1;
    const float levels[2] = {level, decay.block * level + next[0]};
    level = decay.two_blocks * level + (decay.block * next[0] + next[1]);
    next[0] = next[1] = 0.0f;
    WriteBlocks<2>(b + i, levels, decay, out + i, lanes);
  }
  for (; i + kBlock <= count; i += kBlock) {
    float* next = injected + i / kBlock + 1;
    const float levels[1] = {level};
    level = decay.block * level + next[0];
    next[0] = 0.0f;
    WriteBlocks<1>(b + i, levels, decay, out + i, lanes);
  }
  // The end of the output, at most one part of a block.
  for (std::size_t j = 0; i + j < count; ++j) {
    out[i + j] = SampleOf(b[i + j] + decay.powers[j] * level);
    b[i + j] = 0.0f;
  }
  return level;
}

float WriteScalar(float* b, float* injected, std::size_t count, float level, const Decay& decay,
                  std::int16_t* out) {
  return WriteSamples<1>(b, injected, count, level, decay, out);
}

float WriteSse2(float* b, float* injected, std::size_t count, float level, const Decay& decay,
                std::int16_t* out) {
  return WriteSamples<4>(b, injected, count, level, decay, out);
}

PSGTUNE_AVX2_FUNCTION float WriteAvx2(float* b, float* injected, std::size_t count, float level,
                                      const Decay& decay, std::int16_t* out) {
  return WriteSamples<8>(b, injected, count, level, decay, out);
}

float Write(SimdPath path, float* b, float* injected, std::size_t count, float level,
            const Decay& decay, std::int16_t* out) {
  switch (path) {
    case SimdPath::kAvx2:
      return WriteAvx2(b, injected, count, level, decay, out);
    case SimdPath::kSse2:
      return WriteSse2(b, injected, count, level, decay, out);
    case SimdPath::kScalar:
    case SimdPath::kBest:
      break;
  }
  return WriteScalar(b, injected, count, level, decay, out);
}

// The levels that WriteSamples() adds to each block of `count` samples from `level`, into
// `block_levels`, by the same operations in the same pairs of blocks, and the level it returns.
float SettleLevels(float* injected, std::size_t count, float level, const Decay& decay,
                   float* block_levels) {
  std::size_t i = 0;
  for (; i + 2 * kBlock <= count; i += 2 * kBlock) {
    float* next = injected + i / kBlock + 1;
    block_levels[i / kBlock] = level;
    block_levels[i / kBlock + 1] = decay.block * level + next[0];
    level = decay.two_blocks * level + (decay.block * next[0] + next[1]);
    next[0] = next[1] = 0.0f;
  }
  for (; i + kBlock <= count; i += kBlock) {
    float* next = injected + i / kBlock + 1;
    block_levels[i / kBlock] = level;
    level = decay.block * level + next[0];
    next[0] = 0.0f;
  }
  if (i < count) block_levels[i / kBlock] = level;
  return level;
}

// The samples that WriteSamples() writes, each block at its level from SettleLevels().
template <int kLanes>
inline __attribute__((always_inline)) void WriteSamplesAtLevels(float* b, const float* block_levels,
                                                                std::size_t count,
                                                                const Decay& decay,
                                                                std::int16_t* out) {
  const std::integral_constant<int, kLanes> lanes;
  std::size_t i = 0;
  for (; i + 2 * kBlock <= count; i += 2 * kBlock) {
    const float levels[2] = {block_levels[i / kBlock], block_levels[i / kBlock + 1]};
    WriteBlocks<2>(b + i, levels, decay, out + i, lanes);
  }
  for (; i + kBlock <= count; i += kBlock) {
    const float levels[1] = {block_levels[i / kBlock]};
    WriteBlocks<1>(b + i, levels, decay, out + i, lanes);
  }
  for (std::size_t j = 0; i + j < count; ++j) {
    out[i + j] = SampleOf(b[i + j] + decay.powers[j] * block_levels[i / kBlock]);
    b[i + j] = 0.0f;
  }
}

PSGTUNE_AVX2_FUNCTION void WriteAtLevelsAvx2(float* b, const float* block_levels, std::size_t count,
                                             const Decay& decay, std::int16_t* out) {
  WriteSamplesAtLevels<8>(b, block_levels, count, decay, out);
}

void WriteAtLevels(SimdPath path, float* b, const float* block_levels, std::size_t count,
                   const Decay& decay, std::int16_t* out) {
  switch (path) {
    case SimdPath::kAvx2:
      return WriteAtLevelsAvx2(b, block_levels, count, decay, out);
    case SimdPath::kSse2:
      return WriteSamplesAtLevels<4>(b, block_levels, count, decay, out);
    case SimdPath::kScalar:
    case SimdPath::kBest:
      break;
  }
  WriteSamplesAtLevels<1>(b, block_levels, count, decay, out);
}

// A long silence would otherwise decay into subnormal numbers.
float Flushed(float level) { return std::abs(level) < 1e-20f ? 0.0f : level; }

// Moves the `count` values from `from` on to the front of `values`, whose values before `from`
// are zero, and leaves zeros where they were.
void MoveToFront(std::vector<float>& values, std::size_t from, std::size_t count) {
  if (from == 0) return;
  std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(from), count, values.begin());
  const std::size_t left_behind = std::max(from, count);
  std::fill(values.begin() + static_cast<std::ptrdiff_t>(left_behind),
            values.begin() + static_cast<std::ptrdiff_t>(std::max(left_behind, from + count)),
            0.0f);
}

}  // namespace

void BandLimitedSteps::emit(std::int64_t end, SampleBuffer& out, SimdPath path) {
  if (end <= origin_) return;
  assert(end - origin_ <= static_cast<std::int64_t>(buffer_.size()));
  level_ = write_samples(0, origin_, end, level_, out, path);
  // Move the steps still held back to the front; what was emitted is zero already, so only what
  // the move leaves behind beyond it is zeroed. (After a read of part of a block nothing but
  // reset() follows.)
  const auto moved = static_cast<std::size_t>(end - origin_) / kBlock * kBlock;
  const std::size_t kept = used_ > moved ? used_ - moved : 0;
  MoveToFront(buffer_, moved, kept);
  const std::size_t blocks_moved = moved / kBlock;
  const std::size_t blocks_used = used_ / kBlock + 1;
  MoveToFront(levels_, blocks_moved, blocks_used > blocks_moved ? blocks_used - blocks_moved : 0);
  used_ = kept;
  origin_ += static_cast<std::int64_t>(moved);
}

float BandLimitedSteps::write_samples(std::size_t at, std::int64_t origin, std::int64_t end,
                                      float level, SampleBuffer& out, SimdPath path) {
  const Decay decay(leak_);
  // Samples before time 0 (whole blocks) only settle the level.
  if (origin < 0) {
    std::int16_t dropped[kBufferSamples];
    const std::int64_t before = std::min<std::int64_t>(end, 0) - origin;
    level = Write(path, buffer_.data() + at, levels_.data() + at / kBlock,
                  static_cast<std::size_t>(before), level, decay, dropped);
    at += static_cast<std::size_t>(before);
    origin += before;
  }
  const auto count = static_cast<std::size_t>(end - origin);
  level = Write(path, buffer_.data() + at, levels_.data() + at / kBlock, count, level, decay,
                out.extend(count));
  return Flushed(level);
}

float BandLimitedSteps::settle_deferred(std::int64_t from, float level) {
  assert(deferring_ && from >= origin_ && (from - origin_) % kBlock == 0);
  const Decay decay(leak_);
  settled_from_ = from;
  std::size_t blocks = 0;
  // As write_samples(): the samples before time 0 settle the level apart from the rest.
  const auto settle = [&](std::int64_t first, std::int64_t end) {
    const auto count = static_cast<std::size_t>(end - first);
    const std::size_t at = blocks;
    blocks += (count + kBlock - 1) / kBlock;
    if (block_levels_.size() < blocks) block_levels_.resize(blocks);
    level = SettleLevels(levels_.data() + (first - origin_) / kBlock, count, level, decay,
                         block_levels_.data() + at);
  };
  for (const std::int64_t end : read_ends_) {
    if (end <= from) continue;  // a read that reached no further writes nothing
    if (from < 0) {
      settle(from, std::min<std::int64_t>(end, 0));
      from = std::min<std::int64_t>(end, 0);
    }
    settle(from, end);
    level = Flushed(level);
    from = end;
  }
  settled_count_ = static_cast<std::size_t>(from - settled_from_);
  return level;
}

void BandLimitedSteps::write_settled(SampleBuffer& out, SimdPath path) {
  const Decay decay(leak_);
  // Samples before time 0 (whole blocks) are not written.
  const std::int64_t before =
      std::clamp<std::int64_t>(-settled_from_, 0, static_cast<std::int64_t>(settled_count_));
  const auto skipped = static_cast<std::size_t>(before);
  const std::size_t count = settled_count_ - skipped;
  zeroed_from_ = static_cast<std::size_t>(settled_from_ - origin_ + before);
  zeroed_to_ = zeroed_from_ + count;
  WriteAtLevels(path, buffer_.data() + zeroed_from_, block_levels_.data() + skipped / kBlock, count,
                decay, out.extend(count));
}

}  // namespace psgtune
