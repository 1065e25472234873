// The sound card through SDL2's audio subsystem: a queue of 48 kHz 16-bit mono samples.
// SDL_AUDIODRIVER chooses the driver as usual (disk writes the stream to SDL_DISKAUDIOFILE).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio_device.h"

namespace psgtune {

// The device's own buffer: SDL takes the queue's samples this many at a time (5.3 ms).
inline constexpr int kDeviceBufferSamples = 256;

class SdlAudioDevice final : public AudioDevice {
 public:
  // Starts SDL's audio and opens the default device, playing at once; nullptr with `error` set
  // when there is none.
  static std::unique_ptr<SdlAudioDevice> Open(std::string& error);

  // Lets the device play what is queued (a short while at most), then closes it.
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  void queue(std::span<const std::int16_t> samples) override;
  std::int64_t queued() const override;

 private:
  explicit SdlAudioDevice(std::uint32_t device) : device_(device) {}

  std::uint32_t device_;
};

}  // namespace psgtune
