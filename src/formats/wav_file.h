// The WAV file (RIFF, 16-bit mono PCM) as bytes: the canonical 44-byte header with its sizes, the
// "smpl" chunk of a forward loop, and the samples low byte first. Pure: the writer that streams
// a recording to its file (platform/audio/wav_writer.h) writes these bytes and patches the sizes
// as the recording grows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace psgtune {

// The header: "RIFF" chunk, a 16-byte "fmt " chunk, then the "data" chunk's id and size.
inline constexpr std::uint32_t kWavHeaderBytes = 44;
inline constexpr std::uint16_t kWavBytesPerSample = 2;  // 16-bit mono
// The two size fields, patched as the recording grows: the RIFF chunk's (the file's length less
// its id and size field) and the data chunk's (the bytes of samples).
inline constexpr long kWavRiffSizeOffset = 4;
inline constexpr long kWavDataSizeOffset = 40;

// The longest file: the RIFF size field (the file's length less 8) and the data size field are
// 32 bits; a file of 4 GiB or more cannot be sized.
inline constexpr std::uint64_t kWavMostBytes = 0xFFFFFFFF;
// The "smpl" chunk's length with its id and size: its fields and one loop.
inline constexpr std::uint32_t kWavSamplerChunkBytes = 8 + 36 + 24;

// The length of a file of `samples` samples, with the "smpl" chunk of a loop or without.
std::uint64_t WavFileLength(std::uint64_t samples, bool loop);

// The header of a recording at `sample_rate` Hz whose samples take `data_bytes` bytes.
std::vector<std::uint8_t> WavHeader(std::uint32_t sample_rate, std::uint32_t data_bytes);

// The value of the RIFF size field for `data_bytes` of samples and `extra_bytes` of chunks after
// them.
std::uint32_t WavRiffSize(std::uint32_t data_bytes, std::uint32_t extra_bytes = 0);

// `value` as the file holds a 32-bit field, low byte first.
std::vector<std::uint8_t> WavField(std::uint32_t value);

// The "smpl" chunk of a recording at `sample_rate` Hz with one forward loop that plays for ever,
// from sample `first` to sample `last` (both counted from 0, `last` inclusive), for samplers and
// players that loop. It follows the samples (an even count of bytes, so no pad byte before it).
std::vector<std::uint8_t> WavSamplerChunk(std::uint32_t sample_rate, std::uint32_t first,
                                          std::uint32_t last);

// The 16-bit samples as a WAV file holds them, low byte first, into `bytes` (twice as many). The
// writer's way on hosts that keep their numbers high byte first.
void PutLittleEndianSamples(std::span<const std::int16_t> samples, std::span<std::uint8_t> bytes);

}  // namespace psgtune
