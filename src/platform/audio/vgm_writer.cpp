#include "platform/audio/vgm_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace psgtune {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

// Header fields (little-endian); the offsets in them count from the field's own position.
constexpr std::string_view kIdent = "Vgm ";  // the file's first four bytes
constexpr std::uint32_t kHeaderBytes = 0x40;
constexpr std::uint32_t kEofOffsetField = 0x04;      // file length - 4
constexpr std::uint32_t kVersionField = 0x08;        // BCD
constexpr std::uint32_t kSn76489ClockField = 0x0C;
constexpr std::uint32_t kGd3OffsetField = 0x14;
constexpr std::uint32_t kTotalSamplesField = 0x18;
constexpr std::uint32_t kFeedbackField = 0x28;       // 16 bits
constexpr std::uint32_t kShiftWidthField = 0x2A;     // 8 bits
constexpr std::uint32_t kFlagsField = 0x2B;          // 8 bits
constexpr std::uint32_t kDataOffsetField = 0x34;

constexpr std::uint32_t kVersion151 = 0x00000151;
// The flags byte (period 0 as 0x400, stereo, clock divider) is for later versions: files of
// version 1.51 and earlier leave it 0.
constexpr std::uint8_t kNoFlags = 0x00;

constexpr std::uint8_t kCommandChipWrite = 0x50;
constexpr std::uint8_t kCommandWait = 0x61;
constexpr std::uint8_t kCommandWait735 = 0x62;  // one 60 Hz frame
constexpr std::uint8_t kCommandWait882 = 0x63;  // one 50 Hz frame
constexpr std::int64_t kSamplesPer60HzFrame = kVgmSampleRate / 60;
constexpr std::int64_t kSamplesPer50HzFrame = kVgmSampleRate / 50;
static_assert(kSamplesPer60HzFrame == 735 && kSamplesPer50HzFrame == 882);
constexpr std::uint8_t kCommandWaitShort = 0x70;  // 0x70 + n - 1 waits n, 1 to 16
constexpr std::uint8_t kCommandEnd = 0x66;
constexpr std::int64_t kLongestWait = 0xFFFF;
constexpr std::int64_t kLongestShortWait = 16;

// The model's power-up state: volumes 15 (off) on all four channels, the three tone periods and
// the noise register 0. Players assume states of their own, so the file starts by setting it.
constexpr std::uint8_t kPowerUpBytes[] = {0x9F, 0xBF, 0xDF, 0xFF, 0x80, 0x00,
                                          0xA0, 0x00, 0xC0, 0x00, 0xE0};

constexpr std::uint32_t kGd3Version = 0x00000100;
// The GD3 tag's eleven strings: track, game, system, author (English, then Japanese each),
// date, converter, notes.
constexpr std::string_view kGd3Strings[] = {"", "", "", "", "SN76489", "", "", "", "", "psgtune",
                                            ""};

void PutAt(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void Append(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> Gd3Tag() {
  std::vector<std::uint8_t> strings;
  for (const std::string_view text : kGd3Strings) {
    for (const char c : text) Append(strings, static_cast<std::uint8_t>(c), 2);
    Append(strings, 0, 2);
  }
  std::vector<std::uint8_t> tag = {'G', 'd', '3', ' '};
  Append(tag, kGd3Version, 4);
  Append(tag, static_cast<std::uint32_t>(strings.size()), 4);
  tag.insert(tag.end(), strings.begin(), strings.end());
  return tag;
}

std::vector<std::uint8_t> Header(const VgmWriterOptions& chip, std::uint32_t data_end,
                                 std::uint32_t gd3_bytes, std::uint32_t total_samples) {
  std::vector<std::uint8_t> header(kHeaderBytes, 0);
  std::copy(kIdent.begin(), kIdent.end(), header.begin());
  const std::uint32_t end_mark = data_end;
  const std::uint32_t gd3_start = end_mark + 1;
  PutAt(header, kEofOffsetField, gd3_start + gd3_bytes - kEofOffsetField, 4);
  PutAt(header, kVersionField, kVersion151, 4);
  PutAt(header, kSn76489ClockField, chip.clock_hz, 4);
  PutAt(header, kGd3OffsetField, gd3_start - kGd3OffsetField, 4);
  PutAt(header, kTotalSamplesField, total_samples, 4);
  PutAt(header, kFeedbackField, chip.noise_feedback, 2);
  PutAt(header, kShiftWidthField, chip.shift_register_width, 1);
  PutAt(header, kFlagsField, kNoFlags, 1);
  PutAt(header, kDataOffsetField, kHeaderBytes - kDataOffsetField, 4);
  return header;
}

}  // namespace

std::int64_t VgmSampleAt(std::int64_t time_us) {
  return (time_us * kVgmSampleRate + kMicrosecondsPerSecond / 2) / kMicrosecondsPerSecond;
}

void AppendVgmWait(std::vector<std::uint8_t>& commands, std::int64_t samples) {
  while (samples > 0) {
    if (samples == kSamplesPer60HzFrame) {
      commands.push_back(kCommandWait735);
      return;
    }
    if (samples == kSamplesPer50HzFrame) {
      commands.push_back(kCommandWait882);
      return;
    }
    if (samples <= 2 * kLongestShortWait) {
      const std::int64_t part = std::min(samples, kLongestShortWait);
      commands.push_back(static_cast<std::uint8_t>(kCommandWaitShort + part - 1));
      samples -= part;
      continue;
    }
    const std::int64_t part = std::min(samples, kLongestWait);
    commands.push_back(kCommandWait);
    Append(commands, static_cast<std::uint32_t>(part), 2);
    samples -= part;
  }
}

Result<std::unique_ptr<VgmWriter>> VgmWriter::Open(const std::string& path,
                                                   VgmWriterOptions options) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Status::Error("cannot write VGM file " + path + ": " + std::strerror(errno));
  }
  std::unique_ptr<VgmWriter> writer(new VgmWriter(file, options));
  writer->data_end_ = static_cast<long>(kHeaderBytes);
  for (const std::uint8_t byte : kPowerUpBytes) writer->write(0, byte);
  writer->update(0);
  return writer;
}

VgmWriter::~VgmWriter() {
  if (file_ != nullptr) (void)close();
}

Status VgmWriter::close() {
  update(last_time_us_);
  note_written(std::fclose(file_) == 0);
  file_ = nullptr;
  if (write_error_ != 0) return Status::Error(std::strerror(write_error_));
  return Status();
}

void VgmWriter::note_written(bool written) {
  if (!written && write_error_ == 0) write_error_ = errno != 0 ? errno : EIO;
}

void VgmWriter::write(std::int64_t time_us, std::uint8_t byte) {
  wait_until(time_us);
  commands_.push_back(kCommandChipWrite);
  commands_.push_back(byte);
}

void VgmWriter::wait_until(std::int64_t time_us) {
  last_time_us_ = std::max(last_time_us_, time_us);
  const std::int64_t due = VgmSampleAt(last_time_us_);
  AppendVgmWait(commands_, due - samples_);
  samples_ = std::max(samples_, due);
}

void VgmWriter::update(std::int64_t time_us) {
  wait_until(time_us);
  note_written(std::fseek(file_, data_end_, SEEK_SET) == 0);
  if (!commands_.empty()) {
    note_written(std::fwrite(commands_.data(), 1, commands_.size(), file_) == commands_.size());
  }
  data_end_ += static_cast<long>(commands_.size());
  commands_.clear();
  // The end mark and the tag follow the data; the next commands go over them.
  const auto tag = Gd3Tag();
  note_written(std::fputc(kCommandEnd, file_) != EOF);
  note_written(std::fwrite(tag.data(), 1, tag.size(), file_) == tag.size());
  const auto header = Header(options_, static_cast<std::uint32_t>(data_end_),
                             static_cast<std::uint32_t>(tag.size()),
                             static_cast<std::uint32_t>(samples_));
  note_written(std::fseek(file_, 0, SEEK_SET) == 0);
  note_written(std::fwrite(header.data(), 1, header.size(), file_) == header.size());
  note_written(std::fflush(file_) == 0);
}

}  // namespace psgtune
