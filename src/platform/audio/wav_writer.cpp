#include "platform/audio/wav_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "formats/wav_file.h"
#include "platform/chip/chip_renderer.h"
#include "platform/os/file_space.h"

namespace psgtune {
namespace {

// The samples reach the file a megabyte at a time, into space set aside ahead: an eighth of the
// file so far, from one megabyte to eight. Space set aside beyond the end is given back at the
// close, and on a tmpfs costs as much as writing it: a short recording sets little aside.
constexpr std::size_t kFileBufferBytes = std::size_t{1} << 20;
constexpr std::int64_t kLeastReservedAhead = std::int64_t{1} << 20;
constexpr std::int64_t kMostReservedAhead = std::int64_t{8} << 20;
// The size fields are 32 bits: a recording stops at the largest whole sample count a file holds.
constexpr std::int64_t kMostSamples =
    static_cast<std::int64_t>((kWavMostBytes - kWavHeaderBytes) / kWavBytesPerSample);

// False when the write failed (errno says why).
bool WriteAt(std::FILE* file, long offset, std::uint32_t value) {
  const std::vector<std::uint8_t> bytes = WavField(value);
  return std::fseek(file, offset, SEEK_SET) == 0 &&
         std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool WriteHeaderSizes(std::FILE* file, std::int64_t samples) {
  const auto data_bytes = static_cast<std::uint32_t>(samples * kWavBytesPerSample);
  return WriteAt(file, kWavRiffSizeOffset, WavRiffSize(data_bytes)) &&
         WriteAt(file, kWavDataSizeOffset, data_bytes);
}

}  // namespace

Result<std::unique_ptr<WavWriter>> WavWriter::Open(const std::string& path, WarningSink report,
                                                   Writing writing) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Status::Error("cannot write WAV file " + path + ": " + std::strerror(errno));
  }
  std::unique_ptr<WavWriter> writer(new WavWriter(file, path, std::move(report)));
  // The megabytes gathered are the buffer: each reaches the file in one write of its own.
  std::setvbuf(file, nullptr, _IONBF, 0);
  writer->buffers_.resize(writing == Writing::kBehind ? kBehindBuffers : 1);
  for (auto& buffer : writer->buffers_) {
    buffer.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kFileBufferBytes);
  }
  writer->handed_end_ = kWavHeaderBytes;
  if (writing == Writing::kBehind) {
    writer->behind_ = std::make_unique<WriteBehind>(kBehindBuffers - 2);
  }
  writer->reserving_ = IsRegularFile(file);
  writer->reserve(kWavHeaderBytes);
  const auto header = WavHeader(kOutputRate, 0);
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
  drain();
  behind_.reset();
  if (recording()) {
    update_header();
    if (recording() && loop_first_ >= 0 &&
        WavFileLength(static_cast<std::uint64_t>(samples_), true) > kWavMostBytes) {
      stop(EFBIG);  // the loop's chunk would take the file past what its sizes count
    }
    if (recording() && loop_first_ >= 0) {
      // After the samples (an even count of bytes, so no pad byte); the RIFF size grows by it.
      const auto chunk = WavSamplerChunk(kOutputRate, static_cast<std::uint32_t>(loop_first_),
                                         static_cast<std::uint32_t>(loop_last_));
      const auto data_bytes = static_cast<std::uint32_t>(samples_ * kWavBytesPerSample);
      if (std::fwrite(chunk.data(), 1, chunk.size(), file_) != chunk.size() ||
          !WriteAt(file_, kWavRiffSizeOffset,
                   WavRiffSize(data_bytes, static_cast<std::uint32_t>(chunk.size()))) ||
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
  for (auto& buffer : buffers_) buffer.size = 0;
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
        size < kWavHeaderBytes
            ? -1
            : static_cast<std::int64_t>(size - kWavHeaderBytes) / kWavBytesPerSample;
    const std::int64_t kept = std::min(samples_, on_disk);
    const auto kept_bytes = static_cast<std::uintmax_t>(kept) * kWavBytesPerSample;
    std::filesystem::resize_file(path_, kept < 0 ? 0 : kWavHeaderBytes + kept_bytes, failed);
    std::FILE* file = kept < 0 ? nullptr : std::fopen(path_.c_str(), "r+b");
    if (file != nullptr) {
      WriteHeaderSizes(file, kept);  // over bytes already in the file: no room is needed
      std::fclose(file);
    }
  }
  if (report_) report_("recording " + path_ + " stopped: " + std::strerror(error));
}

int WavWriter::reserve(std::int64_t end) {
  if (!reserving_ || end <= reserved_) return 0;
  const std::int64_t to = end + std::clamp(end / 8, kLeastReservedAhead, kMostReservedAhead);
  if (ReserveFileSpace(file_, reserved_, to - reserved_)) {
    reserved_ = to;
    return 0;
  }
  reserving_ = false;
  return release();
}

int WavWriter::release() {
  if (reserved_ == 0) return 0;
  reserved_ = 0;
  return ReleaseFileSpace(file_);
}

void WavWriter::append(std::span<const std::int16_t> samples) {
  if (!recording()) return;
  const auto room = static_cast<std::size_t>(kMostSamples - samples_);
  const bool too_long = samples.size() > room;
  if (too_long) samples = samples.first(room);
  if (!samples.empty()) put(samples);
  // What the format cannot count stops the recording as a file size limit would.
  if (too_long && recording()) {
    drain();
    if (recording()) stop(EFBIG);
  }
}

void WavWriter::put(std::span<const std::int16_t> samples) {
  while (!samples.empty()) {
    Gathered& gathered = buffers_[filling_];
    const std::size_t room = (kFileBufferBytes - gathered.size) / kWavBytesPerSample;
    const std::span<const std::int16_t> now = samples.first(std::min(room, samples.size()));
    std::uint8_t* at = gathered.bytes.get() + gathered.size;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at, now.data(), now.size_bytes());
    } else {
      PutLittleEndianSamples(now, std::span(at, now.size_bytes()));
    }
    gathered.size += now.size_bytes();
    samples_ += static_cast<std::int64_t>(now.size());
    samples = samples.subspan(now.size());
    if (gathered.size == kFileBufferBytes && !hand_on_gathered()) return;
  }
}

bool WavWriter::hand_on_gathered() {
  if (const int error = gathered_error_.load()) {
    if (behind_) behind_->wait();
    stop(error);
    return false;
  }
  const Gathered& full = buffers_[filling_];
  if (full.size == 0) return true;
  handed_end_ += static_cast<std::int64_t>(full.size);
  const auto write = [this, &full, end = handed_end_] {
    if (gathered_error_.load() != 0) return;  // nothing reaches the file after a failed write
    if (const int error = reserve(end); error != 0) {
      gathered_error_.store(error);
      return;
    }
    if (std::fwrite(full.bytes.get(), 1, full.size, file_) != full.size) {
      gathered_error_.store(errno != 0 ? errno : EIO);
    }
  };
  if (behind_) {
    behind_->hand_on(write);
  } else {
    write();
    if (const int error = gathered_error_.load()) {
      stop(error);
      return false;
    }
  }
  // The queue holds the writes of the other buffers at most: the next one is written.
  filling_ = (filling_ + 1) % buffers_.size();
  buffers_[filling_].size = 0;
  return true;
}

void WavWriter::drain() {
  if (!recording()) return;
  if (hand_on_gathered()) {
    if (behind_) behind_->wait();
    if (const int error = gathered_error_.load()) stop(error);
  }
}

void WavWriter::update_header() {
  drain();
  if (!recording()) return;
  if (!WriteHeaderSizes(file_, samples_) || std::fseek(file_, 0, SEEK_END) != 0 ||
      std::fflush(file_) != 0) {
    stop(errno);
  }
}

}  // namespace psgtune
