// Note onsets and pitch in 48 kHz recordings, for the tests that compare psgtune's own render
// with another player's recording of the same music (an emulator's): where the sound comes back
// after a quiet stretch, and the frequency of a spectral peak to a small fraction of a cent.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "support/tone_analysis.h"

namespace psgtune::test_support {

// The peak-to-peak size of the sound over the 10 ms that end at each millisecond (48 samples at
// 48 kHz): a square wave of the chip's lowest notes (about 109 Hz, 9.2 ms a period) turns over
// at least once in it, and a constant level (a DC offset) counts as nothing.
inline std::vector<int> PeakToPeakEnvelope(const std::vector<std::int16_t>& samples) {
  constexpr std::size_t kHop = 48;
  constexpr std::size_t kSpan = 480;
  std::vector<int> envelope;
  for (std::size_t end = kHop; end <= samples.size(); end += kHop) {
    const std::size_t begin = end > kSpan ? end - kSpan : 0;
    const auto [low, high] = std::minmax_element(samples.begin() + begin, samples.begin() + end);
    envelope.push_back(int{*high} - int{*low});
  }
  return envelope;
}

// The samples at which notes begin: the sound rises to `loud` of the loudest after lying below
// `quiet` of it for at least `quiet_ms` milliseconds (a rest, or the break before a re-attack).
// To the millisecond.
inline std::vector<std::size_t> NoteOnsets(const std::vector<std::int16_t>& samples,
                                           double quiet = 0.05, double loud = 0.25,
                                           int quiet_ms = 3) {
  const std::vector<int> envelope = PeakToPeakEnvelope(samples);
  if (envelope.empty()) return {};
  const double loudest = *std::max_element(envelope.begin(), envelope.end());
  std::vector<std::size_t> onsets;
  int quiet_run = quiet_ms;  // the recording starts in silence
  for (std::size_t ms = 0; ms < envelope.size(); ++ms) {
    if (envelope[ms] < quiet * loudest) {
      ++quiet_run;
    } else if (envelope[ms] >= loud * loudest && quiet_run >= quiet_ms) {
      // The 10 ms span ending here first reached the sound: the note began within the last ms.
      onsets.push_back(ms * 48);
      quiet_run = 0;
    } else if (envelope[ms] >= loud * loudest) {
      quiet_run = 0;
    }
  }
  return onsets;
}

// The magnitude of the Blackman-Harris-windowed spectrum of `count` samples from `from` at
// `frequency` Hz (any frequency, not only a bin's), by the Goertzel recurrence.
inline double WindowedMagnitudeAt(const std::vector<std::int16_t>& samples, std::size_t from,
                                  std::size_t count, double frequency, double rate) {
  static thread_local std::vector<double> window;  // the window of the last `count`, kept
  if (window.size() != count) {
    window.resize(count);
    for (std::size_t i = 0; i < count; ++i) window[i] = BlackmanHarris(i, count);
  }
  const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
  double s1 = 0.0;
  double s2 = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double s0 = window[i] * samples[from + i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2));
}

// The frequency of the strongest spectral peak within `range` (a ratio, 0.02 for 2 %) of
// `near` Hz in `count` samples from `from`: a coarse scan, then a golden-section search of the
// windowed spectrum's magnitude. For a tone that stands apart from the others by several times
// the window's main lobe, good to a hundredth of a cent.
inline double SpectralPeakNear(const std::vector<std::int16_t>& samples, std::size_t from,
                               std::size_t count, double near, double range, double rate) {
  const double low = near * (1.0 - range);
  const double high = near * (1.0 + range);
  const double bin = rate / static_cast<double>(count);
  double best = low;
  double best_magnitude = -1.0;
  for (double f = low; f <= high; f += bin / 4) {
    const double magnitude = WindowedMagnitudeAt(samples, from, count, f, rate);
    if (magnitude > best_magnitude) {
      best_magnitude = magnitude;
      best = f;
    }
  }
  double a = best - bin / 4;
  double b = best + bin / 4;
  const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
  double c = b - golden * (b - a);
  double d = a + golden * (b - a);
  double fc = WindowedMagnitudeAt(samples, from, count, c, rate);
  double fd = WindowedMagnitudeAt(samples, from, count, d, rate);
  while (b - a > near * 1e-7) {
    if (fc > fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - golden * (b - a);
      fc = WindowedMagnitudeAt(samples, from, count, c, rate);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + golden * (b - a);
      fd = WindowedMagnitudeAt(samples, from, count, d, rate);
    }
  }
  return (a + b) / 2;
}

// The difference of two frequencies in cents.
inline double Cents(double frequency, double reference) {
  return 1200.0 * std::log2(frequency / reference);
}

}  // namespace psgtune::test_support
