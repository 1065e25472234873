#include "platform/audio/wav_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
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
constexpr long kRiffSizeOffset = 4;           // file length - kRiffIdAndSizeBytes
constexpr long kDataSizeOffset = 40;          // bytes of samples
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint16_t kBytesPerSample = kBitsPerSample / 8;
// The samples reach the file a megabyte at a time, into space set aside eight megabytes ahead.
constexpr std::size_t kFileBufferBytes = std::size_t{1} << 20;
constexpr std::int64_t kReservedAhead = std::int64_t{8} << 20;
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
constexpr std::uint32_t kSamplerChunkBytes =
    36 + 24;  // its fields and one loop, without id and size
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

// False when the write failed (errno says why).
bool WriteAt(std::FILE* file, long offset, std::uint32_t value) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return std::fseek(file, offset, SEEK_SET) == 0 &&
         std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool WriteHeaderSizes(std::FILE* file, std::int64_t samples) {
  const auto data_bytes = static_cast<std::uint32_t>(samples * kBytesPerSample);
  return WriteAt(file, kRiffSizeOffset, kHeaderBytes - kRiffIdAndSizeBytes + data_bytes) &&
         WriteAt(file, kDataSizeOffset, data_bytes);
}

}  // namespace

void PutLittleEndianSamples(std::span<const std::int16_t> samples, std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto bits = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
}

Result<std::unique_ptr<WavWriter>> WavWriter::Open(const std::string& path, WarningSink report) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Status::Error("cannot write WAV file " + path + ": " + std::strerror(errno));
  }
  std::unique_ptr<WavWriter> writer(new WavWriter(file, path, std::move(report)));
  writer->buffer_ = std::make_unique_for_overwrite<char[]>(kFileBufferBytes);
  std::setvbuf(file, writer->buffer_.get(), _IOFBF, kFileBufferBytes);
  struct stat info {};
  writer->reserving_ = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
  writer->reserve(kHeaderBytes);
  const auto header = Header(0);
  if (writer->recording() && (std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
                              std::fflush(file) != 0)) {
    writer->stop(errno);
  }
  return writer;
}

WavWriter::~WavWriter() {
  if (!closed_) (void)close();
}

void WavWriter::set_loop(std::int64_t first, std::int64_t last) {
  loop_first_ = first;
  loop_last_ = last;
}

Status WavWriter::close() {
  closed_ = true;
  if (recording()) {
    update_header();
    if (recording() && loop_first_ >= 0) {
      // After the samples (an even count of bytes, so no pad byte); the RIFF size grows by it.
      const auto chunk = SamplerChunk(static_cast<std::uint32_t>(loop_first_),
                                      static_cast<std::uint32_t>(loop_last_));
      const auto data_bytes = static_cast<std::uint32_t>(samples_ * kBytesPerSample);
      if (std::fwrite(chunk.data(), 1, chunk.size(), file_) != chunk.size() ||
          !WriteAt(file_, kRiffSizeOffset,
                   kHeaderBytes - kRiffIdAndSizeBytes + data_bytes +
                       static_cast<std::uint32_t>(chunk.size())) ||
          std::fflush(file_) != 0) {
        stop(errno);
      }
    }
  }
  if (file_ != nullptr) {
    // Space set aside that cannot be given back fails the file: a render then removes it, and
    // the space with it.
    if (const int error = release(); error != 0) {
      stop(error);
    } else {
      const bool closed = std::fclose(file_) == 0;
      const int close_error = errno;
      file_ = nullptr;  // closed all the same; what it still held reached the file in part or not
      if (!closed) stop(close_error);
    }
  }
  if (write_error_ != 0) return Status::Error(std::strerror(write_error_));
  return Status();
}

// The file's own length tells how many samples reached it: the last buffered writes may have
// reached it in part. A file without its whole header is left empty, and a device (/dev/full)
// has no length to cut and is left as it is.
void WavWriter::stop(int error) {
  if (write_error_ == 0) write_error_ = error != 0 ? error : EIO;
  if (file_ != nullptr) {
    (void)release();  // the file is cut to its samples below, which gives the space back
    std::fclose(file_);
  }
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

void WavWriter::reserve(std::int64_t end) {
  if (!reserving_ || end <= reserved_) return;
#if defined(__linux__)
  // Beyond the file's length, which stays what was written, so that a file whatever becomes of
  // the run holds only the samples that reached it (a killed run leaves the space set aside
  // until the file is next cut or removed).
  const std::int64_t from = reserved_;
  const std::int64_t to = end + kReservedAhead;
  if (fallocate(fileno(file_), FALLOC_FL_KEEP_SIZE, from, to - from) == 0) {
    reserved_ = to;
    return;
  }
#endif
  reserving_ = false;
  if (const int error = release(); error != 0) stop(error);
}

// The space beyond the file's length goes when the file is cut to that length. Only what was
// flushed counts: what the buffer still holds lengthens the file as it is written.
int WavWriter::release() {
  if (reserved_ == 0) return 0;
  reserved_ = 0;
  struct stat info {};
  if (fstat(fileno(file_), &info) != 0 || ftruncate(fileno(file_), info.st_size) != 0) return errno;
  return 0;
}

void WavWriter::append(std::span<const std::int16_t> samples) {
  if (!recording()) return;
  const auto room = static_cast<std::size_t>(kMostSamples - samples_);
  if (samples.size() > room) samples = samples.first(room);
  if (samples.empty()) return;
  reserve(kHeaderBytes + (samples_ + static_cast<std::int64_t>(samples.size())) * kBytesPerSample);
  if (!recording()) return;
  bool written = false;
  if constexpr (std::endian::native == std::endian::little) {
    // The samples lie in memory as the file holds them.
    written =
        std::fwrite(samples.data(), sizeof(std::int16_t), samples.size(), file_) == samples.size();
  } else {
    swapped_.resize(samples.size_bytes());
    PutLittleEndianSamples(samples, swapped_);
    written = std::fwrite(swapped_.data(), 1, swapped_.size(), file_) == swapped_.size();
  }
  if (!written) {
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
