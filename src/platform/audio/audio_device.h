// The sound card as the timeline port sees it: a queue of 48 kHz 16-bit mono samples that plays
// on its own, and the clock that paces the system's thread against it.
// Abstract so that pacing can be tested with a fake device and a fake clock.
#pragma once

#include <cstdint>
#include <span>

namespace psgtune {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Appends samples to the queue; they play after everything queued before. None is dropped.
  virtual void queue(std::span<const std::int16_t> samples) = 0;

  // The samples queued that the device has not yet taken to play.
  virtual std::int64_t queued() const = 0;

  // A device may wait for a few buffers' worth of sound before it starts to play; this starts
  // it with whatever is queued (called when no more sound follows for now).
  virtual void start() {}
};

class Clock {
 public:
  virtual ~Clock() = default;

  // Microseconds since an arbitrary start; never goes back.
  virtual std::int64_t now_us() = 0;

  // Blocks the calling thread for about `microseconds`.
  virtual void sleep_us(std::int64_t microseconds) = 0;
};

}  // namespace psgtune
