#include "platform/chip_output_setup.h"

#include <cstdio>

#include "platform/audio/pacing.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/audio/timeline_port.h"

namespace psgtune {
namespace {

// The sound card, or when there is none a silent device paced by the clock, so the editor goes
// on at the same pace without sound.
std::unique_ptr<AudioDevice> OpenSoundCard(Clock& clock) {
  std::string error;
  if (auto device = SdlAudioDevice::Open(error)) return device;
  std::fprintf(stderr, "psgtune: no sound device (%s); going on without sound\n", error.c_str());
  return std::make_unique<ClockDevice>(clock);
}

static_assert(kPacingLeadSamples >= kDeviceStartSamples,
              "the pacing must let the device start");

}  // namespace

std::unique_ptr<SoundPort> MakeChipOutput(const Options& options, std::string& error) {
  if (options.no_sound && options.wav.empty() && options.vgm.empty()) return nullptr;
  TimelineOutputs outputs;
  if (!options.wav.empty()) {
    outputs.wav = WavWriter::Open(options.wav, error);
    if (!outputs.wav) return nullptr;
  }
  if (!options.vgm.empty()) {
    outputs.vgm = VgmWriter::Open(options.vgm, error);
    if (!outputs.vgm) return nullptr;
  }
  if (!options.no_sound) {
    outputs.open_device = OpenSoundCard;
    outputs.clock = std::make_unique<SystemClock>();
  }
  return std::make_unique<TimelinePort>(options.delay_unit_us, std::move(outputs));
}

}  // namespace psgtune
