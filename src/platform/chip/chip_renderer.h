// The SN76489 chip model rendered to 48 kHz: command bytes in, 16-bit mono samples out.
// The model steps at the chip's own rate, a sixteenth of its clock (125 kHz at the system's
// 2 MHz); the renderer band-limits and resamples its output, removes the DC like the
// chip's output capacitor, and keeps sample k at time k / 48000 s.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/chip/simd_path.h"
#include "platform/chip/sn76489.h"

namespace psgtune {

// The range of input clocks a renderer takes (the system's own is kSystemChipClock, which the
// platform's setup gives it unless --clock says otherwise).
inline constexpr std::int64_t kLowestChipClockHz = 500'000;
inline constexpr std::int64_t kHighestChipClockHz = 4'500'000;
// The chip's counters step at a sixteenth of its clock.
inline constexpr std::int64_t kClockPerChipStep = 16;
// The output rate of every recording and of the sound card.
inline constexpr int kOutputRate = 48'000;
// The renderer holds back at most this many samples (0.56 ms) after the time run so far, until
// later input or finish() completes them: the half width of its band-limited steps and the rest
// of a block of eight.
inline constexpr int kHeldBackSamples = 27;

struct ChipRendererOptions {
  // The chip's input clock in Hz, from kLowestChipClockHz to kHighestChipClockHz; always given.
  std::int64_t clock_hz = 0;
  // The variant of the chip (the noise generator's register).
  Sn76489Options chip{};
  // The inner loops: the widest this processor runs, unless a test names a narrower one.
  SimdPath simd = SimdPath::kBest;
  // Threads besides the caller's that make the samples, only where nothing plays them as they
  // are made (a render to files); 0: all on the caller's thread. The samples are the same, but
  // render() then returns them a stretch of up to 2.7 s at a time once made (StretchRenderer).
  int threads = 0;
};

class ChipRenderer {
 public:
  explicit ChipRenderer(ChipRendererOptions options);
  ~ChipRenderer();
  ChipRenderer(const ChipRenderer&) = delete;
  ChipRenderer& operator=(const ChipRenderer&) = delete;

  // Back to power-up: every volume 15 (silent), every period 0, the time 0.
  void reset();

  // Writes one command byte; it takes effect at the current time.
  void write(std::uint8_t byte);

  // Runs the chip for `steps` of its steps (clock / 16 a second) and returns every output sample
  // that is now complete (on threads: those of the next stretch made, or none yet), valid until
  // the next render(), finish() or more(). Over a whole run, output sample k stands for time
  // k / 48000 s: an event at chip step s is centred on time s x 16 / clock.
  std::span<const std::int16_t> render(std::int64_t steps);

  // Ends the stream: returns the samples still held back, so that the output covers the whole
  // time run (on threads: the first stretch of them, and more() each of the others). No write or
  // render may follow except after reset().
  std::span<const std::int16_t> finish();
  // After finish(), the next stretch of the samples still held back; none once all have come
  // (on the caller's thread, finish() returns them all).
  std::span<const std::int16_t> more();

  // The same, appending the samples to `out`.
  void run(std::int64_t steps, std::vector<std::int16_t>& out);
  void finish(std::vector<std::int16_t>& out);

  // The inner loops this renderer uses.
  SimdPath simd_path() const;

  // The chip model as the writes so far left it (its registers).
  const Sn76489& chip() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace psgtune
