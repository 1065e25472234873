// Real-time pacing: holds the system's thread back so that the music it writes is heard when it
// is written, with only a short queue of sound ahead of the device.
#pragma once

#include <cstdint>
#include <span>

#include "platform/audio/audio_device.h"

namespace psgtune {

// How far the sound may run ahead of the device: enough to ride out a busy moment of the machine
// (the device never runs dry while music plays), short enough that what the system writes is
// heard at once. With the device's own buffer (kDeviceBufferSamples) the sound follows the
// system's writes by at most about 26 ms.
inline constexpr std::int64_t kPacingLeadSamples = 720;  // 15 ms at 48 kHz

class Pacer {
 public:
  // `device` and `clock` must outlive the pacer.
  Pacer(AudioDevice& device, Clock& clock, std::int64_t lead_samples);

  // Queues `samples` and returns once no more than the lead is still waiting to be played. A
  // device that stops taking samples holds the thread back no longer than the queued sound lasts
  // plus half a second.
  void play(std::span<const std::int16_t> samples);

  // No more sound follows for now: the device plays out what it holds.
  void idle() { device_.start(); }

 private:
  AudioDevice& device_;
  Clock& clock_;
  std::int64_t lead_samples_;
};

// A device that plays nothing but takes its samples at 48 kHz by the clock: with it the editor
// goes on silently at the pace it would have with sound.
class ClockDevice final : public AudioDevice {
 public:
  // `clock` must outlive the device.
  explicit ClockDevice(Clock& clock) : clock_(clock) {}

  void queue(std::span<const std::int16_t> samples) override;
  std::int64_t queued() const override;

 private:
  Clock& clock_;
  std::int64_t start_us_ = 0;  // when the sound now queued began to play
  std::int64_t samples_ = 0;   // samples queued since then
};

// The machine's monotonic clock.
class SystemClock final : public Clock {
 public:
  std::int64_t now_us() override;
  void sleep_us(std::int64_t microseconds) override;
};

// The time `samples` last at 48 kHz, in whole microseconds rounded up.
std::int64_t MicrosecondsOf(std::int64_t samples);

}  // namespace psgtune
