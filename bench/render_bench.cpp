// Speed of the chip renderer on a busy tune, beside two other ways to reach 48 kHz: libgme (band-
// limited steps of its own) and a prototype that steps the chip at 125 kHz and resamples with
// libsoxr. Each benchmark also reports, as "nonharmonic_dB", how far below the fundamental the
// strongest component that is not a harmonic lies for the highest note (3,472 Hz). The renderer
// runs on each of its SIMD paths that this processor has (0 the widest, 1 scalar, 2 SSE2, 3
// AVX2) and at 3,579,545 Hz (its interpolated placement of steps); its cost per output sample is
// that of rendering silence, its cost per edge the rest of the busy tune's cost over its edges.
// On threads (as a render to files makes its samples) it is timed by the clock on the wall.
#include <benchmark/benchmark.h>
#include <gme/gme.h>
#include <soxr.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/chip/chip_renderer.h"
#include "platform/chip/sn76489.h"
#include "support/tone_analysis.h"

namespace psgtune {
namespace {

// One slot of the measure player: its bytes, then the wait that ends it.
struct Slot {
  std::vector<std::uint8_t> bytes;
  std::int64_t steps;
};

constexpr int kMeasures = 200;
constexpr int kSlotsPerMeasure = 16;
constexpr int kVoices = 3;
// The system's 2 MHz, at which the chip steps 125,000 times a second (a sixteenth of its clock).
constexpr std::int64_t kSystemClock = 2'000'000;
constexpr std::int64_t kChipStepRate = kSystemClock / 16;
// PlaybackDelay 200 delay units of 1 ms: 125 chip steps each.
constexpr std::int64_t kStepsPerSlot = 200 * 125;
constexpr int kHighestPeriod = 18;  // note index 72, 3,472 Hz

int PeriodOf(int note_index) {
  const double frequency = 55.0 * std::pow(2.0, note_index / 12.0);
  return static_cast<int>(std::lround(62'500.0 / frequency));
}

// 200 measures of 16 slots, a new note in every voice in every slot (soprano over note indexes
// 36-72, alto 24-60, bass 2-38), as the measure player writes them: per voice the volume-off
// code, the tone latch byte and the tone data byte, then the volume-on pass, then the wait.
std::vector<Slot> BusyTune() {
  std::vector<Slot> slots;
  const int lowest[kVoices] = {36, 24, 2};
  for (int slot = 0; slot < kMeasures * kSlotsPerMeasure; ++slot) {
    Slot s{{}, kStepsPerSlot};
    for (int voice = 0; voice < kVoices; ++voice) {
      const int period = PeriodOf(lowest[voice] + (slot * (5 + 2 * voice) + 7 * voice) % 37);
      s.bytes.push_back(static_cast<std::uint8_t>(0x9F + 32 * voice));
      s.bytes.push_back(static_cast<std::uint8_t>(0x80 + 32 * voice + period % 16));
      s.bytes.push_back(static_cast<std::uint8_t>(period / 16));
    }
    for (int voice = 0; voice < kVoices; ++voice)
      s.bytes.push_back(static_cast<std::uint8_t>(0x96 + 32 * voice));
    slots.push_back(s);
  }
  return slots;
}

// The highest note on channel 0 at attenuation 6, held for 2 s.
std::vector<Slot> HighestNote() {
  return {{{0x80 + kHighestPeriod % 16, kHighestPeriod / 16, 0x96}, 2 * kChipStepRate}};
}

double SecondsOf(const std::vector<Slot>& slots) {
  std::int64_t steps = 0;
  for (const auto& slot : slots) steps += slot.steps;
  return static_cast<double>(steps) / kChipStepRate;
}

// The non-harmonic figure of 2^16 samples at `rate` from 0.5 s into a render of HighestNote().
double RejectionDb(const std::vector<std::int16_t>& samples, double rate) {
  constexpr std::size_t kSize = 1 << 16;
  const auto spectrum =
      test_support::WindowedSpectrum(samples, static_cast<std::size_t>(0.5 * rate), kSize);
  return test_support::NonHarmonicRejectionDb(spectrum,
                                              2'000'000.0 / (32.0 * kHighestPeriod) * kSize / rate);
}

void ReportSpeed(benchmark::State& state, const std::vector<Slot>& tune, double rejection_db) {
  state.counters["x_real_time"] =
      benchmark::Counter(SecondsOf(tune), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["nonharmonic_dB"] = rejection_db;
}

// --- the chip renderer: band-limited steps ---

std::vector<std::int16_t> RenderWithRenderer(ChipRenderer& renderer, const std::vector<Slot>& slots,
                                             bool keep) {
  renderer.reset();
  std::vector<std::int16_t> all;
  for (const auto& slot : slots) {
    for (auto byte : slot.bytes) renderer.write(byte);
    const auto made = renderer.render(slot.steps);
    benchmark::DoNotOptimize(made.data());
    if (keep) all.insert(all.end(), made.begin(), made.end());
  }
  // On threads the last samples come a stretch at a time.
  for (auto made = renderer.finish(); !made.empty(); made = renderer.more()) {
    benchmark::DoNotOptimize(made.data());
    if (keep) all.insert(all.end(), made.begin(), made.end());
  }
  return all;
}

// Counts the chip model's output changes.
class EdgeCounter final : public LevelSink {
 public:
  void level_changed(std::int64_t, int, float) override { ++edges; }
  std::int64_t edges = 0;
};

std::int64_t EdgesOf(const std::vector<Slot>& slots) {
  Sn76489 chip;
  EdgeCounter counter;
  for (const auto& slot : slots) {
    for (auto byte : slot.bytes) chip.write(byte, counter);
    chip.run(slot.steps, counter);
  }
  return counter.edges;
}

// The busy tune at the default clock on the SIMD path state.range(0) (0: the widest).
void BM_ChipRenderer(benchmark::State& state) {
  const auto path = static_cast<SimdPath>(state.range(0));
  if (!SimdPathRuns(path)) return state.SkipWithError("this processor does not run that path");
  ChipRenderer renderer({.clock_hz = kSystemClock, .simd = path});
  const double rejection =
      RejectionDb(RenderWithRenderer(renderer, HighestNote(), true), kOutputRate);
  const auto tune = BusyTune();
  for (auto _ : state) benchmark::DoNotOptimize(RenderWithRenderer(renderer, tune, false));
  ReportSpeed(state, tune, rejection);
  state.counters["edges"] = static_cast<double>(EdgesOf(tune));
}
BENCHMARK(BM_ChipRenderer)
    ->Arg(static_cast<int>(SimdPath::kBest))
    ->Arg(static_cast<int>(SimdPath::kScalar))
    ->Arg(static_cast<int>(SimdPath::kSse2))
    ->Arg(static_cast<int>(SimdPath::kAvx2))
    ->Unit(benchmark::kMillisecond);

// The busy tune made on state.range(0) threads besides the caller's, as a render to files makes
// it (the same samples), timed by the clock on the wall: CPU time is not what threads save.
void BM_ChipRendererOnThreads(benchmark::State& state) {
  ChipRenderer renderer({.clock_hz = kSystemClock, .threads = static_cast<int>(state.range(0))});
  const auto tune = BusyTune();
  for (auto _ : state) benchmark::DoNotOptimize(RenderWithRenderer(renderer, tune, false));
  state.counters["x_real_time"] =
      benchmark::Counter(SecondsOf(tune), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ChipRendererOnThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same time of silence: what every output sample costs, whatever sounds.
void BM_ChipRendererSilence(benchmark::State& state) {
  ChipRenderer renderer({.clock_hz = kSystemClock});
  const std::vector<Slot> silence(kMeasures * kSlotsPerMeasure, Slot{{}, kStepsPerSlot});
  for (auto _ : state) benchmark::DoNotOptimize(RenderWithRenderer(renderer, silence, false));
  state.counters["x_real_time"] =
      benchmark::Counter(SecondsOf(silence), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns_per_sample"] = benchmark::Counter(
      SecondsOf(silence) * kOutputRate * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChipRendererSilence)->Unit(benchmark::kMillisecond);

// The busy tune at the NTSC clock, 3,579,545 Hz: every step placed by interpolated kernels. The
// tune's periods are the same, so it sounds 1.79 times higher and has 1.79 times the edges.
void BM_ChipRendererAtNtscClock(benchmark::State& state) {
  constexpr std::int64_t kNtscClock = 3'579'545;
  ChipRenderer renderer({.clock_hz = kNtscClock});
  auto tune = BusyTune();
  for (auto& slot : tune) slot.steps = slot.steps * kNtscClock / kSystemClock;
  for (auto _ : state) benchmark::DoNotOptimize(RenderWithRenderer(renderer, tune, false));
  state.counters["x_real_time"] = benchmark::Counter(SecondsOf(tune) * kSystemClock / kNtscClock,
                                                     benchmark::Counter::kIsIterationInvariantRate);
  state.counters["edges"] = static_cast<double>(EdgesOf(tune));
}
BENCHMARK(BM_ChipRendererAtNtscClock)->Unit(benchmark::kMillisecond);

// --- libgme playing the same bytes as a VGM file ---

void Put32(std::vector<std::uint8_t>& data, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> VgmOf(const std::vector<Slot>& slots) {
  std::vector<std::uint8_t> data(0x40, 0);
  data[0] = 'V', data[1] = 'g', data[2] = 'm', data[3] = ' ';
  Put32(data, 0x08, 0x151);
  Put32(data, 0x0C, 2'000'000);
  data[0x28] = 0x03;  // feedback pattern of the TI part
  data[0x2A] = 15;    // shift register width
  Put32(data, 0x34, 0x40 - 0x34);
  std::int64_t steps = 0;
  std::int64_t written = 0;  // samples at 44,100 Hz
  for (const auto& slot : slots) {
    for (auto byte : slot.bytes) data.insert(data.end(), {0x50, byte});
    steps += slot.steps;
    for (std::int64_t due = steps * 44'100 / kChipStepRate; written < due;) {
      const auto wait = static_cast<std::uint16_t>(std::min<std::int64_t>(due - written, 65'535));
      data.insert(data.end(), {0x61, static_cast<std::uint8_t>(wait & 0xFF),
                               static_cast<std::uint8_t>(wait >> 8)});
      written += wait;
    }
  }
  data.push_back(0x66);
  Put32(data, 0x04, static_cast<std::uint32_t>(data.size() - 4));
  Put32(data, 0x18, static_cast<std::uint32_t>(written));
  return data;
}

// The left channel of libgme's stereo output.
std::vector<std::int16_t> RenderWithLibgme(const std::vector<std::uint8_t>& vgm, double seconds,
                                           bool keep) {
  Music_Emu* emu = nullptr;
  if (gme_open_data(vgm.data(), static_cast<long>(vgm.size()), &emu, kOutputRate) != nullptr) {
    throw std::runtime_error("libgme cannot open the VGM data");
  }
  gme_ignore_silence(emu, 1);
  gme_start_track(emu, 0);
  std::vector<std::int16_t> left;
  std::vector<short> buffer(8192);
  for (auto frames = static_cast<std::int64_t>(seconds * kOutputRate); frames > 0;) {
    const auto now = std::min<std::int64_t>(frames, static_cast<std::int64_t>(buffer.size() / 2));
    gme_play(emu, static_cast<int>(2 * now), buffer.data());
    if (keep) {
      for (std::int64_t i = 0; i < now; ++i) left.push_back(buffer[2 * i]);
    }
    frames -= now;
  }
  gme_delete(emu);
  return left;
}

void BM_Libgme(benchmark::State& state) {
  const auto note = HighestNote();
  const double rejection =
      RejectionDb(RenderWithLibgme(VgmOf(note), SecondsOf(note), true), kOutputRate);
  const auto tune = BusyTune();
  const auto vgm = VgmOf(tune);
  for (auto _ : state) benchmark::DoNotOptimize(RenderWithLibgme(vgm, SecondsOf(tune), false));
  ReportSpeed(state, tune, rejection);
}
BENCHMARK(BM_Libgme)->Unit(benchmark::kMillisecond);

// --- prototype: the chip at 125 kHz, resampled by libsoxr ---

// Turns level changes into one sample per chip step: sample i is the level during step i.
class StepSampler final : public LevelSink {
 public:
  void level_changed(std::int64_t step, int, float delta) override {
    const auto at = static_cast<std::size_t>(step - start_);
    if (at >= deltas_.size()) deltas_.resize(at + 1, 0.0f);
    deltas_[at] += delta;
  }
  // The levels of the next `count` steps; changes after them wait for the next call.
  void take(std::size_t count, std::vector<float>& levels) {
    if (deltas_.size() < count) deltas_.resize(count, 0.0f);
    levels.resize(count);
    for (std::size_t i = 0; i < count; ++i) levels[i] = level_ += deltas_[i];
    deltas_.erase(deltas_.begin(), deltas_.begin() + static_cast<std::ptrdiff_t>(count));
    start_ += static_cast<std::int64_t>(count);
  }

 private:
  std::vector<float> deltas_;
  std::int64_t start_ = 0;
  float level_ = 0.0f;
};

std::vector<std::int16_t> RenderWithSoxr(const std::vector<Slot>& slots, unsigned long recipe,
                                         bool keep) {
  Sn76489 chip;
  StepSampler sampler;
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(recipe, 0);
  soxr_t soxr = soxr_create(kChipStepRate, kOutputRate, 1, &error, &io, &quality, nullptr);
  if (error != nullptr) throw std::runtime_error(error);
  std::vector<float> out(8192);
  std::vector<std::int16_t> all;
  const auto drain = [&](const float* in, std::size_t count) {
    std::size_t used = 0;
    do {
      std::size_t in_done = 0;
      std::size_t out_done = 0;
      soxr_process(soxr, in == nullptr ? nullptr : in + used, count - used, &in_done, out.data(),
                   out.size(), &out_done);
      used += in_done;
      if (keep) {
        for (std::size_t i = 0; i < out_done; ++i)
          all.push_back(static_cast<std::int16_t>(std::lrint(out[i] * 5000.0f)));
      }
      if (in == nullptr && out_done == 0) break;
    } while (in == nullptr || used < count);
  };
  std::vector<float> levels;
  for (const auto& slot : slots) {
    for (auto byte : slot.bytes) chip.write(byte, sampler);
    for (std::int64_t left = slot.steps; left > 0;) {
      const std::int64_t part = std::min<std::int64_t>(left, 8192);
      chip.run(part, sampler);
      sampler.take(static_cast<std::size_t>(part), levels);
      drain(levels.data(), levels.size());
      left -= part;
    }
  }
  drain(nullptr, 0);
  soxr_delete(soxr);
  return all;
}

void BM_SoxrPrototype(benchmark::State& state) {
  const auto recipe = static_cast<unsigned long>(state.range(0));
  const double rejection = RejectionDb(RenderWithSoxr(HighestNote(), recipe, true), kOutputRate);
  const auto tune = BusyTune();
  for (auto _ : state) benchmark::DoNotOptimize(RenderWithSoxr(tune, recipe, false));
  ReportSpeed(state, tune, rejection);
}
BENCHMARK(BM_SoxrPrototype)
    ->Arg(SOXR_LQ)
    ->Arg(SOXR_MQ)
    ->Arg(SOXR_HQ)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace psgtune

BENCHMARK_MAIN();
