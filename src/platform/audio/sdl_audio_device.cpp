#include "platform/audio/sdl_audio_device.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/chip/chip_renderer.h"

namespace psgtune {

// The functions of SDL2 that the device uses, found in the library when sound is first played.
struct SdlAudioDevice::Sdl {
  decltype(&SDL_SetHint) SetHint;
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_GetError) GetError;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_QueueAudio) QueueAudio;
  decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize;
  decltype(&SDL_GetTicks) GetTicks;
  decltype(&SDL_Delay) Delay;
};

namespace {

// SDL2's library by its run-time name (the soname of every SDL2 2.x).
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

template <typename Function>
bool Find(void* library, const char* name, Function& function, std::string& error) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    error = std::string(kSdlLibrary) + " has no " + name;
    return false;
  }
  static_assert(sizeof function == sizeof symbol);
  std::memcpy(&function, &symbol, sizeof function);
  return true;
}

// Loads SDL2 the first time sound is played, not at start-up: its library and the dozens it
// brings with it take most of the start-up time of a program linked to them, and the editor
// without sound, the recordings and the menu never need them. Loaded once, the library stays
// for the rest of the run (SDL may leave handlers behind that its unloading would break).
// nullptr with `error` set when the library or a function is missing.
Result<const SdlAudioDevice::Sdl*> LoadSdl() {
  static const auto loaded = [] {
    struct Loaded {
      SdlAudioDevice::Sdl sdl{};
      std::string error;
    } result;
    void* library = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      result.error = why != nullptr ? why : std::string("cannot load ") + kSdlLibrary;
      return result;
    }
    SdlAudioDevice::Sdl& f = result.sdl;
    const bool found =
        Find(library, "SDL_SetHint", f.SetHint, result.error) &&
        Find(library, "SDL_InitSubSystem", f.InitSubSystem, result.error) &&
        Find(library, "SDL_QuitSubSystem", f.QuitSubSystem, result.error) &&
        Find(library, "SDL_GetError", f.GetError, result.error) &&
        Find(library, "SDL_OpenAudioDevice", f.OpenAudioDevice, result.error) &&
        Find(library, "SDL_CloseAudioDevice", f.CloseAudioDevice, result.error) &&
        Find(library, "SDL_PauseAudioDevice", f.PauseAudioDevice, result.error) &&
        Find(library, "SDL_QueueAudio", f.QueueAudio, result.error) &&
        Find(library, "SDL_GetQueuedAudioSize", f.GetQueuedAudioSize, result.error) &&
        Find(library, "SDL_GetTicks", f.GetTicks, result.error) &&
        Find(library, "SDL_Delay", f.Delay, result.error);
    if (!found) dlclose(library);
    return result;
  }();
  if (!loaded.error.empty()) return Status::Error(loaded.error);
  return &loaded.sdl;
}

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
  const auto loaded = LoadSdl();
  if (!loaded.ok()) return loaded.status();
  const Sdl* sdl = *loaded;
  QuietStandardError quiet;
  // The editor's own handlers decide what Ctrl-C does; SDL must not take the signals.
  sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) return Status::Error(sdl->GetError());
  SDL_AudioSpec wanted{};
  wanted.freq = kOutputRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kDeviceBufferSamples;
  wanted.callback = nullptr;  // samples are queued with SDL_QueueAudio
  // No changes allowed: SDL converts to whatever the card needs, the queue stays 48 kHz mono.
  const SDL_AudioDeviceID device = sdl->OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device == 0) {
    Status failure = Status::Error(sdl->GetError());
    sdl->QuitSubSystem(SDL_INIT_AUDIO);
    return failure;
  }
  return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(*sdl, device));
}

SdlAudioDevice::~SdlAudioDevice() {
  start();
  const Uint32 start = sdl_.GetTicks();
  while (queued() > 0 && sdl_.GetTicks() - start < kLongestDrainMs) sdl_.Delay(kDrainPollMs);
  // The last buffer taken from the queue is still playing.
  sdl_.Delay(static_cast<Uint32>(2 * kDeviceBufferSamples * 1000 / kOutputRate + 1));
  sdl_.CloseAudioDevice(device_);
  sdl_.QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::queue(std::span<const std::int16_t> samples) {
  if (samples.empty()) return;
  if (playing_ && queued() == 0) {
    // The queue ran dry (the editor waited for an answer, or the machine was busy): collect a
    // start's worth of sound again before playing on.
    sdl_.PauseAudioDevice(device_, 1);
    playing_ = false;
  }
  sdl_.QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
  if (queued() >= kDeviceStartSamples) start();
}

void SdlAudioDevice::start() {
  if (playing_) return;
  sdl_.PauseAudioDevice(device_, 0);
  playing_ = true;
}

std::int64_t SdlAudioDevice::queued() const {
  return static_cast<std::int64_t>(sdl_.GetQueuedAudioSize(device_) / sizeof(std::int16_t));
}

}  // namespace psgtune
