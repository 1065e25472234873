// The WAV encoder's header and "smpl" chunk, against the bytes of the RIFF WAVE description.
#include "formats/wav_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace psgtune {
namespace {

std::vector<std::uint8_t> Le32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::vector<std::uint8_t> Joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> bytes;
  for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

std::vector<std::uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

TEST(WavEncoder, TheCanonicalHeaderOfMono16BitPcm) {
  const auto expected = Joined({Text("RIFF"),
                                Le32(36 + 6),
                                Text("WAVEfmt "),
                                Le32(16),
                                {1, 0, 1, 0},  // PCM, one channel
                                Le32(48'000),
                                Le32(96'000),
                                {2, 0, 16, 0},  // two bytes a frame, 16 bits a sample
                                Text("data"),
                                Le32(6)});
  EXPECT_EQ(WavHeader(48'000, 6), expected);
  EXPECT_EQ(expected.size(), kWavHeaderBytes);
  EXPECT_EQ(WavRiffSize(6, 68), 36u + 6 + 68);
}

TEST(WavEncoder, TheSamplerChunkHoldsOneForwardLoopForEver) {
  const auto expected = Joined({Text("smpl"), Le32(60), Le32(0), Le32(0),
                                Le32(20'833),  // the sample period in nanoseconds at 48 kHz
                                Le32(60),      // unity note: middle C
                                Le32(0), Le32(0), Le32(0),
                                Le32(1),  // one loop
                                Le32(0),  // no sampler data
                                Le32(0), Le32(0), Le32(100), Le32(199), Le32(0),
                                Le32(0)});  // cue 0, forward, 100 to 199, for ever
  EXPECT_EQ(WavSamplerChunk(48'000, 100, 199), expected);
}

}  // namespace
}  // namespace psgtune
