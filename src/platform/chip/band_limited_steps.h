// Band-limited synthesis of a stepped signal at 48 kHz: every step of the chip's output, at a
// 125 kHz chip step, is added to the output as a windowed-sinc step, and the sum passes a gentle
// DC-blocking high-pass like the chip's output capacitor.
//
// Since 125,000 / 48,000 = 125 / 48, a chip step always falls on one of 125 positions between two
// output samples, so a table of 125 kernel phases places every step exactly. Each kernel is the
// impulse response of a low-pass (half gain at 20.5 kHz, Kaiser window for 90 dB) over 40
// samples; the buffer holds these impulses and a leaky integrator turns them into steps and
// removes the DC at once (a one-pole high-pass at 3 Hz).
// Every kernel is added four samples at a time at a buffer position that is a multiple of four,
// so that the adds of nearby steps read back exactly what the ones before them stored.
// Sample k stands for time k / 48000 s: the kernel is centred on the step's exact time, so a
// sample is complete only when no step can reach it any more, which holds output back by the
// kernel's half width (kHeldBackSamples).
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

namespace psgtune {

struct BandLimitedStepsOptions {
  // Output units of a step of size 1.
  float scale = 1.0f;
  // Where the low-pass passes half, in Hz (the middle of its transition band), and the stop band
  // attenuation its window aims at, in dB.
  double cutoff_hz = 20'500.0;
  double stop_band_db = 90.0;
  // The corner of the DC-blocking high-pass, in Hz.
  double dc_block_hz = 3.0;
};

class BandLimitedSteps {
 public:
  static constexpr int kHalfWidth = 20;
  // The step's rise over each sample interval it spans: 2 x kHalfWidth intervals and one more
  // where it does not start on a sample.
  static constexpr int kTaps = 2 * kHalfWidth + 1;
  // 125 chip steps last exactly 48 output samples (125,000 Hz / 48,000 Hz = 125 / 48).
  static constexpr int kStepsPerCycle = 125;
  static constexpr int kSamplesPerCycle = 48;
  static constexpr int kPhases = kStepsPerCycle;
  // A kernel added in whole groups of four samples from a multiple of four: up to three samples
  // of zeros before it and enough after it.
  static constexpr int kLane = 4;
  static constexpr int kAddedTaps = (kTaps + 2 * (kLane - 1)) / kLane * kLane;
  static constexpr int kRowLead = kLane - 1;
  static constexpr int kRowLength = kRowLead + kAddedTaps + 1;

  explicit BandLimitedSteps(BandLimitedStepsOptions options = {});

  // Empties the buffer: time 0, level 0.
  void reset();

  // Adds a step of `delta` at chip step `step`; `step` must not lie before the time passed to the
  // last read_until(). Inline: the chip model calls it at every change of a channel's output.
  void add_step(std::int64_t step, float delta);

  // Appends every sample that no step at chip step `step` or later can change any more.
  void read_until(std::int64_t step, std::vector<std::int16_t>& out);

  // Appends the samples still held back, up to (not including) sample `end`.
  void read_to_sample(std::int64_t end, std::vector<std::int16_t>& out);

  // Chip steps a caller may run before reading, so that every step still fits the buffer.
  static constexpr std::int64_t kMaxStepsBetweenReads = 8'000;

 private:
  // Four floats in one vector register (GCC and Clang vector extensions).
  using Float4 = float __attribute__((vector_size(16)));

  void emit(std::int64_t end, std::vector<std::int16_t>& out);

  // kPhases impulse responses, each kRowLead zeros, kTaps taps, then zeros.
  std::vector<std::array<float, kRowLength>> kernels_;
  std::vector<float> buffer_;  // buffer_[i] belongs to sample origin_ + i
  std::int64_t origin_ = 0;    // a multiple of kLane, at most kLane - 1 before first_
  std::int64_t first_ = 0;     // the first sample not yet emitted
  std::size_t used_ = 0;       // buffer_ is zero from here on
  float level_ = 0.0f;         // the high-passed running sum
  float leak_ = 1.0f;          // the integrator's factor per sample
};

// The kernel goes in whole vectors from the multiple of four at or before its first sample, the
// row read from up to three zeros before its first tap: a vector stored here is read back whole
// by the next step's add, which the processor forwards without waiting for the cache.
inline void BandLimitedSteps::add_step(std::int64_t step, float delta) {
  const std::int64_t position = step * kSamplesPerCycle;
  const std::int64_t sample = position / kStepsPerCycle;
  const auto& kernel = kernels_[static_cast<std::size_t>(position % kStepsPerCycle)];
  const std::int64_t offset = sample + 1 - kHalfWidth - origin_;
  const std::int64_t misalignment = offset & (kLane - 1);
  const std::int64_t start = offset - misalignment;
  assert(offset >= first_ - origin_ && start + kAddedTaps <= static_cast<std::int64_t>(buffer_.size()));
  float* target = buffer_.data() + start;
  const float* taps = kernel.data() + (kRowLead - misalignment);
#pragma GCC unroll 16
  for (int j = 0; j < kAddedTaps; j += kLane) {
    Float4 sum;
    Float4 tap;
    std::memcpy(&sum, target + j, sizeof sum);
    std::memcpy(&tap, taps + j, sizeof tap);
    sum += delta * tap;
    std::memcpy(target + j, &sum, sizeof sum);
  }
  used_ = std::max(used_, static_cast<std::size_t>(start + kAddedTaps));
}

}  // namespace psgtune
