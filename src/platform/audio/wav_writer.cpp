#include "platform/audio/wav_writer.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/chip/chip_renderer.h"

namespace psgtune {
namespace {

// The canonical 44-byte header: "RIFF" chunk, a 16-byte "fmt " chunk, then the "data" chunk.
constexpr std::uint32_t kHeaderBytes = 44;
// The RIFF chunk's size counts what follows its id and size field ("RIFF" and 4 bytes).
constexpr std::uint32_t kRiffIdAndSizeBytes = 8;
constexpr std::uint32_t kFmtChunkBytes = 16;  // the PCM format chunk, without its id and size
constexpr long kRiffSizeOffset = 4;   // file length - kRiffIdAndSizeBytes
constexpr long kDataSizeOffset = 40;  // bytes of samples
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint16_t kBytesPerSample = kBitsPerSample / 8;
// The data size field is 32 bits: a recording stops growing at the largest whole sample count.
constexpr std::int64_t kMostSamples =
    (std::numeric_limits<std::uint32_t>::max() - kHeaderBytes) / kBytesPerSample;

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& bytes, const char* text) {
  bytes.insert(bytes.end(), text, text + std::strlen(text));
}

// The sampler chunk: one forward loop that plays for ever, for samplers and players that loop.
constexpr std::uint32_t kSamplerChunkBytes = 36 + 24;  // its fields and one loop, without id and size
constexpr std::uint32_t kSamplePeriodNs = 1'000'000'000 / kOutputRate;  // 20,833 ns at 48 kHz
constexpr std::uint32_t kUnityNote = 60;  // MIDI note of the recording as it is (middle C)
constexpr std::uint32_t kForwardLoop = 0;
constexpr std::uint32_t kLoopForEver = 0;  // play count 0

std::vector<std::uint8_t> SamplerChunk(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint8_t> chunk;
  PutText(chunk, "smpl");
  PutLittleEndian(chunk, kSamplerChunkBytes, 4);
  for (const std::uint32_t field : {0u, 0u, kSamplePeriodNs, kUnityNote, 0u, 0u, 0u, 1u, 0u}) {
    PutLittleEndian(chunk, field, 4);  // manufacturer, product, period, note, fraction, SMPTE x2,
  }                                    // loops, sampler data
  for (const std::uint32_t field : {0u, kForwardLoop, first, last, 0u, kLoopForEver}) {
    PutLittleEndian(chunk, field, 4);  // cue point id, type, start, end, fraction, play count
  }
  return chunk;
}

std::vector<std::uint8_t> Header(std::uint32_t data_bytes) {
  std::vector<std::uint8_t> header;
  PutText(header, "RIFF");
  PutLittleEndian(header, kHeaderBytes - kRiffIdAndSizeBytes + data_bytes, 4);
  PutText(header, "WAVEfmt ");
  PutLittleEndian(header, kFmtChunkBytes, 4);
  PutLittleEndian(header, kFormatPcm, 2);
  PutLittleEndian(header, kChannels, 2);
  PutLittleEndian(header, kOutputRate, 4);
  PutLittleEndian(header, kOutputRate * kChannels * kBytesPerSample, 4);
  PutLittleEndian(header, kChannels * kBytesPerSample, 2);
  PutLittleEndian(header, kBitsPerSample, 2);
  PutText(header, "data");
  PutLittleEndian(header, data_bytes, 4);
  return header;
}

}  // namespace

void PutLittleEndianSamples(std::span<const std::int16_t> samples, std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto bits = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
}

namespace {

bool WriteAt(std::FILE* file, long offset, std::uint32_t value) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return std::fseek(file, offset, SEEK_SET) == 0 &&
         std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

Result<std::unique_ptr<WavWriter>> WavWriter::Open(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Status::Error("cannot write WAV file " + path + ": " + std::strerror(errno));
  }
  const auto header = Header(0);
  std::unique_ptr<WavWriter> writer(new WavWriter(file));
  writer->note_written(std::fwrite(header.data(), 1, header.size(), file) == header.size());
  writer->note_written(std::fflush(file) == 0);
  return writer;
}

WavWriter::~WavWriter() {
  if (file_ != nullptr) (void)close();
}

void WavWriter::set_loop(std::int64_t first, std::int64_t last) {
  loop_first_ = first;
  loop_last_ = last;
}

Status WavWriter::close() {
  update_header();
  if (loop_first_ >= 0) {
    // After the samples (an even count of bytes, so no pad byte); the RIFF size grows by it.
    const auto chunk = SamplerChunk(static_cast<std::uint32_t>(loop_first_),
                                    static_cast<std::uint32_t>(loop_last_));
    note_written(std::fwrite(chunk.data(), 1, chunk.size(), file_) == chunk.size());
    const auto data_bytes = static_cast<std::uint32_t>(samples_ * kBytesPerSample);
    note_written(WriteAt(file_, kRiffSizeOffset,
                         kHeaderBytes - kRiffIdAndSizeBytes + data_bytes +
                             static_cast<std::uint32_t>(chunk.size())));
    note_written(std::fflush(file_) == 0);
  }
  note_written(std::fclose(file_) == 0);
  file_ = nullptr;
  if (write_error_ != 0) return Status::Error(std::strerror(write_error_));
  return Status();
}

void WavWriter::note_written(bool written) {
  if (!written && write_error_ == 0) write_error_ = errno != 0 ? errno : EIO;
}

void WavWriter::append(std::span<const std::int16_t> samples) {
  const auto room = static_cast<std::size_t>(kMostSamples - samples_);
  if (samples.size() > room) samples = samples.first(room);
  if (samples.empty()) return;
  if constexpr (std::endian::native == std::endian::little) {
    // The samples lie in memory as the file holds them.
    note_written(std::fwrite(samples.data(), sizeof(std::int16_t), samples.size(), file_) ==
                 samples.size());
  } else {
    swapped_.resize(samples.size_bytes());
    PutLittleEndianSamples(samples, swapped_);
    note_written(std::fwrite(swapped_.data(), 1, swapped_.size(), file_) == swapped_.size());
  }
  samples_ += static_cast<std::int64_t>(samples.size());
}

void WavWriter::update_header() {
  const auto data_bytes = static_cast<std::uint32_t>(samples_ * kBytesPerSample);
  note_written(WriteAt(file_, kRiffSizeOffset, kHeaderBytes - kRiffIdAndSizeBytes + data_bytes));
  note_written(WriteAt(file_, kDataSizeOffset, data_bytes));
  note_written(std::fseek(file_, 0, SEEK_END) == 0);
  note_written(std::fflush(file_) == 0);
}

}  // namespace psgtune
