#include "tools/render/stem_port.h"

#include "sound/voices.h"

namespace psgtune {

void StemPort::write(std::uint8_t byte) {
  for (int v = 1; v <= kHighestVoice; ++v) {
    const auto index = static_cast<std::size_t>(v);
    if (v != voice_ && byte == tables_.VolumeOnCode[index]) {
      out_.write(static_cast<std::uint8_t>(tables_.VolumeOffCode[index]));
      return;
    }
  }
  out_.write(byte);
}

}  // namespace psgtune
