#include "platform/audio/sdl_audio_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/chip/chip_renderer.h"

namespace psgtune {
namespace {

// The queue is at most a few tens of milliseconds long while music plays; a device that takes
// longer than this to play it has stalled, and closing goes on without it.
constexpr Uint32 kLongestDrainMs = 1'000;
constexpr Uint32 kDrainPollMs = 2;

// Sends standard error to /dev/null while it lives: the sound libraries that SDL tries in turn
// report every failure there on their own, and the editor says it in one line of its own.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace

Result<std::unique_ptr<SdlAudioDevice>> SdlAudioDevice::Open() {
  QuietStandardError quiet;
  // The editor's own handlers decide what Ctrl-C does; SDL must not take the signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Status::Error(SDL_GetError());
  SDL_AudioSpec wanted{};
  wanted.freq = kOutputRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kDeviceBufferSamples;
  wanted.callback = nullptr;  // samples are queued with SDL_QueueAudio
  // No changes allowed: SDL converts to whatever the card needs, the queue stays 48 kHz mono.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) {
    Status failure = Status::Error(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return failure;
  }
  return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(device));
}

SdlAudioDevice::~SdlAudioDevice() {
  start();
  const Uint32 start = SDL_GetTicks();
  while (queued() > 0 && SDL_GetTicks() - start < kLongestDrainMs) SDL_Delay(kDrainPollMs);
  // The last buffer taken from the queue is still playing.
  SDL_Delay(static_cast<Uint32>(2 * kDeviceBufferSamples * 1000 / kOutputRate + 1));
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::queue(std::span<const std::int16_t> samples) {
  if (samples.empty()) return;
  if (playing_ && queued() == 0) {
    // The queue ran dry (the editor waited for an answer, or the machine was busy): collect a
    // start's worth of sound again before playing on.
    SDL_PauseAudioDevice(device_, 1);
    playing_ = false;
  }
  SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
  if (queued() >= kDeviceStartSamples) start();
}

void SdlAudioDevice::start() {
  if (playing_) return;
  SDL_PauseAudioDevice(device_, 0);
  playing_ = true;
}

std::int64_t SdlAudioDevice::queued() const {
  return static_cast<std::int64_t>(SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t));
}

}  // namespace psgtune
