#include "platform/audio/pacing.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/chip/chip_renderer.h"

namespace psgtune {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
// The shortest sleep while the device works through its queue: it takes samples a buffer at a
// time, so checking more often only spins.
constexpr std::int64_t kShortestSleepUs = 1'000;
// How long past its due time a device may keep its queue before the thread is let go anyway.
constexpr std::int64_t kStallAllowanceUs = 500'000;

// Samples of the 48 kHz stream that fall in `microseconds`, whole samples rounded down.
std::int64_t SamplesIn(std::int64_t microseconds) {
  return microseconds * kOutputRate / kMicrosecondsPerSecond;
}

}  // namespace

std::int64_t MicrosecondsOf(std::int64_t samples) {
  return (samples * kMicrosecondsPerSecond + kOutputRate - 1) / kOutputRate;
}

Pacer::Pacer(AudioDevice& device, Clock& clock, std::int64_t lead_samples)
    : device_(device), clock_(clock), lead_samples_(lead_samples) {}

void Pacer::play(std::span<const std::int16_t> samples) {
  device_.queue(samples);
  const std::int64_t give_up_us =
      clock_.now_us() + MicrosecondsOf(device_.queued()) + kStallAllowanceUs;
  for (;;) {
    const std::int64_t excess = device_.queued() - lead_samples_;
    const std::int64_t now_us = clock_.now_us();
    if (excess <= 0 || now_us >= give_up_us) return;
    const std::int64_t sleep_us = std::max(MicrosecondsOf(excess), kShortestSleepUs);
    clock_.sleep_us(std::min(sleep_us, give_up_us - now_us));
  }
}

void ClockDevice::queue(std::span<const std::int16_t> samples) {
  if (queued() == 0) {
    // The queue ran dry (the editor waited for an answer): the new sound plays from now.
    start_us_ = clock_.now_us();
    samples_ = 0;
  }
  samples_ += static_cast<std::int64_t>(samples.size());
}

std::int64_t ClockDevice::queued() const {
  const std::int64_t played = SamplesIn(clock_.now_us() - start_us_);
  return std::max<std::int64_t>(samples_ - played, 0);
}

std::int64_t SystemClock::now_us() {
  const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(since_start).count();
}

void SystemClock::sleep_us(std::int64_t microseconds) {
  std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

}  // namespace psgtune
