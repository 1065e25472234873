// The SN76489 chip model rendered to 48 kHz: command bytes in, 16-bit mono samples out.
// The model steps at the chip's own 125 kHz; the renderer band-limits and resamples its output,
// removes the DC like the chip's output capacitor, and keeps sample k at time k / 48000 s.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace psgtune {

// The chip's counters step at 2 MHz / 16.
inline constexpr std::int64_t kChipStepRate = 125'000;
// The output rate of every recording and of the sound card.
inline constexpr int kOutputRate = 48'000;
// The renderer holds back at most this many samples (0.42 ms) after the time run so far, until
// later input or finish() completes them: the half width of its band-limited steps.
inline constexpr int kHeldBackSamples = 20;

class ChipRenderer {
 public:
  ChipRenderer();
  ~ChipRenderer();
  ChipRenderer(const ChipRenderer&) = delete;
  ChipRenderer& operator=(const ChipRenderer&) = delete;

  // Back to power-up: every volume 15 (silent), every period 0, the time 0.
  void reset();

  // Writes one command byte; it takes effect at the current time.
  void write(std::uint8_t byte);

  // Runs the chip for `steps` 125 kHz steps and appends to `out` every output sample that is
  // complete. Over a whole run, output sample k stands for time k / 48000 s: an event at chip
  // step s first shows at sample round(s * 48000 / 125000).
  void run(std::int64_t steps, std::vector<std::int16_t>& out);

  // Ends the stream: appends the samples still held back so that the output covers the whole
  // time run. No write or run may follow except after reset().
  void finish(std::vector<std::int16_t>& out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace psgtune
