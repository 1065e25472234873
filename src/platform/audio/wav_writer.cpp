#include "platform/audio/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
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

// False when the write failed (errno says why).
bool WriteAt(std::FILE* file, long offset, std::uint32_t value) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return std::fseek(file, offset, SEEK_SET) == 0 &&
         std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool WriteHeaderSizes(std::FILE* file, std::int64_t samples) {
  const auto data_bytes = static_cast<std::uint32_t>(samples * kBytesPerSample);
  return WriteAt(file, kRiffSizeOffset, kHeaderBytes - kRiffIdAndSizeBytes + data_bytes) &&
         WriteAt(file, kDataSizeOffset, data_bytes);
}

}  // namespace

Result<std::unique_ptr<WavWriter>> WavWriter::Open(const std::string& path, WarningSink report) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Status::Error("cannot write WAV file " + path + ": " + std::strerror(errno));
  }
  std::unique_ptr<WavWriter> writer(new WavWriter(file, path, std::move(report)));
  const auto header = Header(0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
      std::fflush(file) != 0) {
    writer->stop(errno);
  }
  return writer;
}

WavWriter::~WavWriter() {
  if (!recording()) return;
  update_header();
  if (file_ != nullptr && std::fclose(file_) != 0) {
    file_ = nullptr;  // closed all the same; what it still held reached the file in part or not
    stop(errno);
  }
}

// The file's own length tells how many samples reached it: the last buffered writes may have
// reached it in part. A file without its whole header is left empty, and a device (/dev/full)
// has no length to cut and is left as it is.
void WavWriter::stop(int error) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  std::error_code failed;
  const auto size = std::filesystem::file_size(path_, failed);
  if (!failed && std::filesystem::is_regular_file(path_, failed)) {
    const std::int64_t on_disk =
        size < kHeaderBytes ? -1 : static_cast<std::int64_t>(size - kHeaderBytes) / kBytesPerSample;
    const std::int64_t kept = std::min(samples_, on_disk);
    const auto kept_bytes = static_cast<std::uintmax_t>(kept) * kBytesPerSample;
    std::filesystem::resize_file(path_, kept < 0 ? 0 : kHeaderBytes + kept_bytes, failed);
    std::FILE* file = kept < 0 ? nullptr : std::fopen(path_.c_str(), "r+b");
    if (file != nullptr) {
      WriteHeaderSizes(file, kept);  // over bytes already in the file: no room is needed
      std::fclose(file);
    }
  }
  if (report_) report_("recording " + path_ + " stopped: " + std::strerror(error));
}

void WavWriter::append(std::span<const std::int16_t> samples) {
  if (!recording()) return;
  const auto room = static_cast<std::size_t>(kMostSamples - samples_);
  if (samples.size() > room) samples = samples.first(room);
  if (samples.empty()) return;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * kBytesPerSample);
  for (const std::int16_t sample : samples) {
    const auto bits = static_cast<std::uint16_t>(sample);
    bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    stop(errno);
    return;
  }
  samples_ += static_cast<std::int64_t>(samples.size());
}

void WavWriter::update_header() {
  if (!recording()) return;
  if (!WriteHeaderSizes(file_, samples_) || std::fseek(file_, 0, SEEK_END) != 0 ||
      std::fflush(file_) != 0) {
    stop(errno);
  }
}

}  // namespace psgtune
