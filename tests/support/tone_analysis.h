// Measurements of rendered sound for the chip renderer's tests and benchmarks: frequency by
// interpolated zero crossings or by the peak of a windowed FFT, RMS and mean, the amplitude of one
// component, where a step is centred, and a windowed FFT that finds the strongest component that
// is not a harmonic of a tone.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace psgtune::test_support {

// The frequency in Hz (at `rate` samples per second) of a periodic signal, from its first to its
// last rising zero crossing at or after sample `from`, each placed by linear interpolation.
inline double MeasureFrequency(const std::vector<std::int16_t>& samples, std::size_t from,
                               double rate) {
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < samples.size(); ++i) {
    const double a = samples[i - 1];
    const double b = samples[i];
    if (a < 0.0 && b >= 0.0) {
      const double at = static_cast<double>(i - 1) + (-a) / (b - a);
      if (crossings == 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * rate / (last - first);
}

inline double Mean(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += samples[i];
  return sum / static_cast<double>(to - from);
}

inline double Rms(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// In-place radix-2 FFT; the size must be a power of two.
inline void Fft(std::vector<std::complex<double>>& data) {
  const std::size_t n = data.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> unit(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> even = data[i + k];
        const std::complex<double> odd = data[i + k + len / 2] * w;
        data[i + k] = even + odd;
        data[i + k + len / 2] = even - odd;
        w *= unit;
      }
    }
  }
}

// The 4-term Blackman-Harris window (side lobes 92 dB down) at sample `i` of `size`.
inline double BlackmanHarris(std::size_t i, std::size_t size) {
  const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size);
  return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
}

// Magnitudes of bins 0 to size / 2 of `size` samples from `from`, under a 4-term Blackman-Harris
// window.
inline std::vector<double> WindowedSpectrum(const std::vector<std::int16_t>& samples,
                                            std::size_t from, std::size_t size) {
  std::vector<std::complex<double>> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = BlackmanHarris(i, size) * samples[from + i];
  Fft(data);
  std::vector<double> magnitude(size / 2 + 1);
  for (std::size_t i = 0; i < magnitude.size(); ++i) magnitude[i] = std::abs(data[i]);
  return magnitude;
}

// How far, in dB, the strongest component lies below the fundamental `fundamental_bins` (in bins,
// fractional), not counting the bins within `guard` of a harmonic nor those near DC.
inline double NonHarmonicRejectionDb(const std::vector<double>& magnitude, double fundamental_bins,
                                     double guard = 8.0) {
  const auto peak_near = [&](double bin) {
    double peak = 0.0;
    for (auto i = static_cast<std::ptrdiff_t>(bin - guard);
         i <= static_cast<std::ptrdiff_t>(bin + guard); ++i) {
      if (i >= 0 && i < static_cast<std::ptrdiff_t>(magnitude.size()))
        peak = std::max(peak, magnitude[i]);
    }
    return peak;
  };
  const double fundamental = peak_near(fundamental_bins);
  double strongest = 0.0;
  for (std::size_t i = static_cast<std::size_t>(guard) + 1; i < magnitude.size(); ++i) {
    const double harmonic = std::round(static_cast<double>(i) / fundamental_bins);
    if (harmonic >= 1.0 && std::abs(static_cast<double>(i) - harmonic * fundamental_bins) <= guard)
      continue;
    strongest = std::max(strongest, magnitude[i]);
  }
  return 20.0 * std::log10(fundamental / strongest);
}

// The amplitude of the sine at `frequency` Hz in `count` samples from `from`, by a DFT at that one
// frequency: exact for a periodic signal when the span holds whole periods of it.
inline double AmplitudeAt(const std::vector<std::int16_t>& samples, std::size_t from,
                          std::size_t count, double frequency, double rate) {
  std::complex<double> sum(0.0, 0.0);
  const double step = -2.0 * std::numbers::pi * frequency / rate;
  for (std::size_t i = 0; i < count; ++i) {
    sum += static_cast<double>(samples[from + i]) * std::polar(1.0, step * static_cast<double>(i));
  }
  return 2.0 * std::abs(sum) / static_cast<double>(count);
}

// The frequency in Hz of the strongest component of a WindowedSpectrum() of `size` samples at
// `rate`, between bins by a parabola through the logarithms of the peak bin and its neighbours.
inline double PeakFrequency(const std::vector<double>& magnitude, std::size_t size, double rate) {
  std::size_t peak = 1;
  for (std::size_t i = 2; i + 1 < magnitude.size(); ++i) {
    if (magnitude[i] > magnitude[peak]) peak = i;
  }
  const double a = std::log(magnitude[peak - 1]);
  const double b = std::log(magnitude[peak]);
  const double c = std::log(magnitude[peak + 1]);
  const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
  return (static_cast<double>(peak) + offset) * rate / static_cast<double>(size);
}

// Where a step that stands alone near sample `around` is centred, in samples. The renderer builds
// its output by a leaky integrator (level = `leak` x level + impulse); undoing it gives back each
// step's impulse, the band-limited step's rise over each sample interval, whose centroid lies half
// a sample after the step. The centroid is taken over `half_window` samples either side, which
// must hold the whole impulse and nothing of any other step.
inline double StepCentre(const std::vector<std::int16_t>& samples, double around, int half_window,
                         double leak) {
  const auto centre = static_cast<std::ptrdiff_t>(std::floor(around));
  double weighted = 0.0;
  double total = 0.0;
  for (std::ptrdiff_t k = centre - half_window; k <= centre + half_window + 1; ++k) {
    const double impulse =
        samples[static_cast<std::size_t>(k)] - leak * samples[static_cast<std::size_t>(k - 1)];
    weighted += static_cast<double>(k - centre) * impulse;
    total += impulse;
  }
  return static_cast<double>(centre) + weighted / total - 0.5;
}

}  // namespace psgtune::test_support
