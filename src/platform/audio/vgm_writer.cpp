#include "platform/audio/vgm_writer.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace psgtune {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

// Header fields (little-endian); the offsets in them count from the field's own position.
constexpr std::string_view kIdent = "Vgm ";  // the file's first four bytes
constexpr std::uint32_t kHeaderBytes = 0x40;
constexpr std::uint32_t kEofOffsetField = 0x04;  // file length - 4
constexpr std::uint32_t kVersionField = 0x08;    // BCD
constexpr std::uint32_t kSn76489ClockField = 0x0C;
constexpr std::uint32_t kGd3OffsetField = 0x14;
constexpr std::uint32_t kTotalSamplesField = 0x18;
constexpr std::uint32_t kLoopOffsetField = 0x1C;  // the loop's first command; 0 for none
constexpr std::uint32_t kLoopSamplesField = 0x20;
constexpr std::uint32_t kRateField = 0x24;        // the video frame rate the waits keep to
constexpr std::uint32_t kFeedbackField = 0x28;    // 16 bits
constexpr std::uint32_t kShiftWidthField = 0x2A;  // 8 bits
constexpr std::uint32_t kFlagsField = 0x2B;       // 8 bits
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

constexpr std::uint32_t kGd3Version = 0x00000100;
// The GD3 tag's eleven strings: track, game, system, author (English, then Japanese each),
// date, converter, notes.
constexpr std::string_view kGd3Strings[] = {"", "", "", "",        "SN76489", "",
                                            "", "", "", "psgtune", ""};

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

// Where a loop begins: its first command's place in the file and its first sample.
struct LoopStart {
  std::uint32_t data_offset = 0;
  std::uint32_t sample = 0;
};

std::vector<std::uint8_t> Header(const VgmWriterOptions& chip, std::uint32_t data_end,
                                 std::uint32_t gd3_bytes, std::uint32_t total_samples,
                                 const std::optional<LoopStart>& loop, int frame_rate) {
  std::vector<std::uint8_t> header(kHeaderBytes, 0);
  std::copy(kIdent.begin(), kIdent.end(), header.begin());
  const std::uint32_t end_mark = data_end;
  const std::uint32_t gd3_start = end_mark + 1;
  PutAt(header, kEofOffsetField, gd3_start + gd3_bytes - kEofOffsetField, 4);
  PutAt(header, kVersionField, kVersion151, 4);
  PutAt(header, kSn76489ClockField, chip.clock_hz, 4);
  PutAt(header, kGd3OffsetField, gd3_start - kGd3OffsetField, 4);
  PutAt(header, kTotalSamplesField, total_samples, 4);
  if (loop) {
    PutAt(header, kLoopOffsetField, loop->data_offset - kLoopOffsetField, 4);
    PutAt(header, kLoopSamplesField, total_samples - loop->sample, 4);
  }
  PutAt(header, kRateField, static_cast<std::uint32_t>(frame_rate), 4);
  PutAt(header, kFeedbackField, chip.noise_feedback, 2);
  PutAt(header, kShiftWidthField, chip.shift_register_width, 1);
  PutAt(header, kFlagsField, kNoFlags, 1);
  PutAt(header, kDataOffsetField, kHeaderBytes - kDataOffsetField, 4);
  return header;
}

}  // namespace

std::int64_t VgmFrameStart(std::int64_t frame, int rate) {
  // round(frame x 44,100 / rate) in whole numbers (whole already at 50 and 60 Hz).
  return (2 * frame * kVgmSampleRate + rate) / (2 * static_cast<std::int64_t>(rate));
}

std::int64_t VgmFrameOf(std::int64_t sample, int rate) {
  std::int64_t frame = sample * rate / kVgmSampleRate;
  while (frame > 0 && VgmFrameStart(frame, rate) > sample) --frame;
  while (VgmFrameStart(frame + 1, rate) <= sample) ++frame;
  return frame;
}

void AppendVgmFrameWait(std::vector<std::uint8_t>& commands, std::int64_t frames, int rate) {
  const std::int64_t frame_samples = VgmFrameStart(1, rate);
  const std::int64_t most_frames = kLongestWait / frame_samples;  // whole frames in one 0x61
  while (frames > 0) {
    if (frames == 1 &&
        (frame_samples == kSamplesPer60HzFrame || frame_samples == kSamplesPer50HzFrame)) {
      commands.push_back(frame_samples == kSamplesPer60HzFrame ? kCommandWait735 : kCommandWait882);
      return;
    }
    const std::int64_t part = std::min(frames, most_frames);
    commands.push_back(kCommandWait);
    Append(commands, static_cast<std::uint32_t>(part * frame_samples), 2);
    frames -= part;
  }
}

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
                                                   VgmWriterOptions options, WarningSink report) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Status::Error("cannot write VGM file " + path + ": " + std::strerror(errno));
  }
  std::unique_ptr<VgmWriter> writer(new VgmWriter(file, path, std::move(report), options));
  writer->data_end_ = static_cast<long>(kHeaderBytes);
  for (const std::uint8_t byte : kChipPowerUpWrites) writer->write(0, byte);
  writer->update(0);
  return writer;
}

VgmWriter::~VgmWriter() {
  if (!closed_) (void)close();
}

Status VgmWriter::close() {
  closed_ = true;
  update(last_time_us_);
  if (file_ != nullptr) {
    const bool closed = std::fclose(file_) == 0;
    const int error = errno;
    file_ = nullptr;
    if (!closed) stop(error);
  }
  if (write_error_ != 0) return Status::Error(std::strerror(write_error_));
  return Status();
}

void VgmWriter::sync_to_frames(int frame_rate) {
  assert(frame_rate > 0 && samples_ == 0);
  frame_rate_ = frame_rate;
}

void VgmWriter::write(std::int64_t time_us, std::uint8_t byte) {
  if (!recording()) return;
  wait_until(time_us, false);
  commands_.push_back(kCommandChipWrite);
  commands_.push_back(byte);
}

void VgmWriter::mark_loop(std::int64_t time_us) {
  if (!recording()) return;
  wait_until(time_us, false);
  loop_ = LoopMark{data_end_ + static_cast<long>(commands_.size()), samples_};
}

void VgmWriter::wait_until(std::int64_t time_us, bool to_frame_end) {
  last_time_us_ = std::max(last_time_us_, time_us);
  std::int64_t due = VgmSampleAt(last_time_us_);
  if (frame_rate_ == 0) {
    AppendVgmWait(commands_, due - samples_);
    samples_ = std::max(samples_, due);
    return;
  }
  // Synced to frames: a write goes to the start of the frame it falls in, the end of the
  // recording to the end of its last frame; waits are whole frames.
  std::int64_t frame = VgmFrameOf(due, frame_rate_);
  if (to_frame_end && VgmFrameStart(frame, frame_rate_) < due) ++frame;
  due = VgmFrameStart(frame, frame_rate_);
  if (due > samples_) {
    AppendVgmFrameWait(commands_, frame - VgmFrameOf(samples_, frame_rate_), frame_rate_);
    samples_ = due;
  }
}

void VgmWriter::update(std::int64_t time_us) {
  if (!recording()) return;
  wait_until(time_us, true);
  if (!write_out()) {
    stop(errno);
    return;
  }
  complete_end_ = data_end_;
  complete_samples_ = samples_;
}

std::vector<std::uint8_t> VgmWriter::header_for(long data_end, std::size_t tag_bytes,
                                                std::int64_t samples) const {
  std::optional<LoopStart> loop;
  if (loop_ && loop_->data_offset <= data_end) {
    loop = LoopStart{static_cast<std::uint32_t>(loop_->data_offset),
                     static_cast<std::uint32_t>(loop_->sample)};
  }
  return Header(options_, static_cast<std::uint32_t>(data_end),
                static_cast<std::uint32_t>(tag_bytes), static_cast<std::uint32_t>(samples), loop,
                frame_rate_);
}

bool VgmWriter::write_out() {
  if (std::fseek(file_, data_end_, SEEK_SET) != 0) return false;
  if (!commands_.empty() &&
      std::fwrite(commands_.data(), 1, commands_.size(), file_) != commands_.size()) {
    return false;
  }
  data_end_ += static_cast<long>(commands_.size());
  commands_.clear();
  // The end mark and the tag follow the data; the next commands go over them.
  const auto tag = Gd3Tag();
  if (std::fputc(kCommandEnd, file_) == EOF ||
      std::fwrite(tag.data(), 1, tag.size(), file_) != tag.size()) {
    return false;
  }
  const auto header = header_for(data_end_, tag.size(), samples_);
  return std::fseek(file_, 0, SEEK_SET) == 0 &&
         std::fwrite(header.data(), 1, header.size(), file_) == header.size() &&
         std::fflush(file_) == 0;
}

// The end mark and the tag go back behind the data of the last complete file, over bytes the
// file already holds (so a full disk has room for them), and the file is cut behind them. A file
// never made complete is left empty; a device (/dev/full) is left as it is.
void VgmWriter::stop(int error) {
  if (write_error_ == 0) write_error_ = error != 0 ? error : EIO;
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  std::error_code failed;
  if (std::filesystem::is_regular_file(path_, failed)) {
    const auto tag = Gd3Tag();
    const auto complete_size =
        complete_end_ == 0 ? 0 : static_cast<std::uintmax_t>(complete_end_) + 1 + tag.size();
    std::filesystem::resize_file(path_, complete_size, failed);
    std::FILE* file = complete_end_ == 0 ? nullptr : std::fopen(path_.c_str(), "r+b");
    if (file != nullptr) {
      const auto header = header_for(complete_end_, tag.size(), complete_samples_);
      std::fseek(file, complete_end_, SEEK_SET);
      std::fputc(kCommandEnd, file);
      std::fwrite(tag.data(), 1, tag.size(), file);
      std::fseek(file, 0, SEEK_SET);
      std::fwrite(header.data(), 1, header.size(), file);
      std::fclose(file);
    }
  }
  commands_.clear();
  if (report_) report_("recording " + path_ + " stopped: " + std::strerror(error));
}

}  // namespace psgtune
