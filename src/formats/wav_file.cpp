#include "formats/wav_file.h"

#include <cassert>
#include <cstring>

namespace psgtune {
namespace {

// The RIFF chunk's size counts what follows its id and size field ("RIFF" and 4 bytes).
constexpr std::uint32_t kRiffIdAndSizeBytes = 8;
constexpr std::uint32_t kFmtChunkBytes = 16;  // the PCM format chunk, without its id and size
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
static_assert(kWavBytesPerSample == kChannels * kBitsPerSample / 8);

// The sampler chunk: its fields and one loop, without its id and size.
constexpr std::uint32_t kSamplerChunkBytes = 36 + 24;
constexpr std::uint32_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::uint32_t kUnityNote = 60;  // MIDI note of the recording as it is (middle C)
constexpr std::uint32_t kForwardLoop = 0;
constexpr std::uint32_t kLoopForEver = 0;  // play count 0

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& bytes, const char* text) {
  bytes.insert(bytes.end(), text, text + std::strlen(text));
}

}  // namespace

std::uint32_t WavRiffSize(std::uint32_t data_bytes, std::uint32_t extra_bytes) {
  return kWavHeaderBytes - kRiffIdAndSizeBytes + data_bytes + extra_bytes;
}

std::vector<std::uint8_t> WavField(std::uint32_t value) {
  std::vector<std::uint8_t> bytes;
  PutLittleEndian(bytes, value, 4);
  return bytes;
}

std::vector<std::uint8_t> WavHeader(std::uint32_t sample_rate, std::uint32_t data_bytes) {
  std::vector<std::uint8_t> header;
  PutText(header, "RIFF");
  PutLittleEndian(header, WavRiffSize(data_bytes), 4);
  PutText(header, "WAVEfmt ");
  PutLittleEndian(header, kFmtChunkBytes, 4);
  PutLittleEndian(header, kFormatPcm, 2);
  PutLittleEndian(header, kChannels, 2);
  PutLittleEndian(header, sample_rate, 4);
  PutLittleEndian(header, sample_rate * kChannels * kWavBytesPerSample, 4);
  PutLittleEndian(header, kChannels * kWavBytesPerSample, 2);
  PutLittleEndian(header, kBitsPerSample, 2);
  PutText(header, "data");
  PutLittleEndian(header, data_bytes, 4);
  return header;
}

std::vector<std::uint8_t> WavSamplerChunk(std::uint32_t sample_rate, std::uint32_t first,
                                          std::uint32_t last) {
  const std::uint32_t sample_period_ns = kNanosecondsPerSecond / sample_rate;  // 20,833 at 48 kHz
  std::vector<std::uint8_t> chunk;
  PutText(chunk, "smpl");
  PutLittleEndian(chunk, kSamplerChunkBytes, 4);
  for (const std::uint32_t field : {0u, 0u, sample_period_ns, kUnityNote, 0u, 0u, 0u, 1u, 0u}) {
    PutLittleEndian(chunk, field, 4);  // manufacturer, product, period, note, fraction, SMPTE x2,
  }                                    // loops, sampler data
  for (const std::uint32_t field : {0u, kForwardLoop, first, last, 0u, kLoopForEver}) {
    PutLittleEndian(chunk, field, 4);  // cue point id, type, start, end, fraction, play count
  }
  assert(chunk.size() == kWavSamplerChunkBytes);
  return chunk;
}

std::uint64_t WavFileLength(std::uint64_t samples, bool loop) {
  return kWavHeaderBytes + samples * kWavBytesPerSample + (loop ? kWavSamplerChunkBytes : 0);
}

void PutLittleEndianSamples(std::span<const std::int16_t> samples, std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto bits = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
}

}  // namespace psgtune
