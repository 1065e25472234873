// The sound card through SDL2's audio subsystem: a queue of 48 kHz 16-bit mono samples.
// SDL_AUDIODRIVER chooses the driver as usual (disk writes the stream to SDL_DISKAUDIOFILE).
// SDL2's library is loaded when the first device is opened, not linked: a run that plays nothing
// starts without it, and a machine without it just has no sound device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_device.h"
#include "platform/status.h"

namespace psgtune {

// The device's own buffer: SDL takes the queue's samples this many at a time (5.3 ms).
inline constexpr int kDeviceBufferSamples = 256;
// The device starts to play, and starts again after its queue ran dry, only once this much
// sound is queued: it never takes a buffer that the music fills only in part and then plays a
// gap in the middle of a note. The pacing lead keeps at least this much queued.
inline constexpr std::int64_t kDeviceStartSamples = 2 * kDeviceBufferSamples;

class SdlAudioDevice final : public AudioDevice {
 public:
  // Loads SDL2 (the first time), starts its audio and opens the default device, playing at once;
  // why not when the library or the device is missing.
  static Result<std::unique_ptr<SdlAudioDevice>> Open();

  // Lets the device play what is queued (a short while at most), then closes it.
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  void queue(std::span<const std::int16_t> samples) override;
  std::int64_t queued() const override;
  void start() override;

  // The library's functions that the device calls.
  struct Sdl;

 private:
  SdlAudioDevice(const Sdl& sdl, std::uint32_t device) : sdl_(sdl), device_(device) {}

  const Sdl& sdl_;  // loaded for the rest of the run
  std::uint32_t device_;
  bool playing_ = false;
};

}  // namespace psgtune
