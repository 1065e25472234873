#include "formats/vgm_file.h"

#include <algorithm>
#include <string_view>

namespace psgtune {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

// Header fields (little-endian); the offsets in them count from the field's own position.
constexpr std::string_view kIdent = "Vgm ";      // the file's first four bytes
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
constexpr std::int64_t kLongestWait = 0xFFFF;
constexpr std::int64_t kLongestShortWait = 16;

constexpr std::uint32_t kGd3Version = 0x00000100;
// The GD3 tag's eleven strings: track, game, system, author (English, then Japanese each),
// date, converter, notes.
constexpr std::size_t kGd3Strings = 11;
constexpr std::size_t kGd3Track = 0;
constexpr std::size_t kGd3System = 4;
constexpr std::size_t kGd3Converter = 9;

// The code points of UTF-8 text; a byte that starts no character, or a character cut short,
// is U+FFFD.
std::vector<std::uint32_t> CodePoints(std::string_view text) {
  std::vector<std::uint32_t> points;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int more = lead < 0x80           ? 0
                     : (lead >> 5) == 0x6  ? 1
                     : (lead >> 4) == 0xE  ? 2
                     : (lead >> 3) == 0x1E ? 3
                                           : -1;
    if (more < 0) {
      points.push_back(0xFFFD);
      ++at;
      continue;
    }
    std::uint32_t point = more == 0 ? lead : lead & (0x3Fu >> more);
    bool whole = at + static_cast<std::size_t>(more) < text.size();
    for (int i = 1; whole && i <= more; ++i) {
      const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
      whole = (next & 0xC0) == 0x80;
      point = point << 6 | (next & 0x3F);
    }
    points.push_back(whole && point <= 0x10FFFF ? point : 0xFFFD);
    at += whole ? static_cast<std::size_t>(more) + 1 : 1;
  }
  return points;
}

void PutAt(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void Append(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// Whole seconds and the rest apart: time_us x 44,100 would pass 2^63 from 58 hours on.
std::int64_t VgmSampleAt(std::int64_t time_us) {
  const std::int64_t seconds = time_us / kMicrosecondsPerSecond;
  const std::int64_t rest = time_us % kMicrosecondsPerSecond;
  return seconds * kVgmSampleRate +
         (rest * kVgmSampleRate + kMicrosecondsPerSecond / 2) / kMicrosecondsPerSecond;
}

std::int64_t VgmFrameStart(std::int64_t frame, int rate) {
  // round(frame x 44,100 / rate) in whole numbers (whole already at 50 and 60 Hz).
  return (2 * frame * kVgmSampleRate + rate) / (2 * static_cast<std::int64_t>(rate));
}

std::int64_t VgmFrameOf(std::int64_t sample, int rate) {
  // A first guess from the rate, then the last start not after the sample.
  std::int64_t frame = sample * rate / kVgmSampleRate;
  while (frame > 0 && VgmFrameStart(frame, rate) > sample) --frame;
  while (VgmFrameStart(frame + 1, rate) <= sample) ++frame;
  return frame;
}

void AppendVgmChipWrite(std::vector<std::uint8_t>& commands, std::uint8_t byte) {
  commands.push_back(kCommandChipWrite);
  commands.push_back(byte);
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

// The loops of AppendVgmFrameWait: whole 0x61 waits of the most frames one holds while more
// than that are left, then one command for the rest (one byte for a single frame).
std::uint64_t VgmFrameWaitLength(std::int64_t frames, int rate) {
  if (frames <= 0) return 0;
  const std::int64_t frame_samples = VgmFrameStart(1, rate);
  const std::int64_t most_frames = kLongestWait / frame_samples;
  const std::int64_t whole = (frames - 1) / most_frames;
  const std::int64_t rest = frames - whole * most_frames;
  const bool one_byte =
      rest == 1 && (frame_samples == kSamplesPer60HzFrame || frame_samples == kSamplesPer50HzFrame);
  return 3 * static_cast<std::uint64_t>(whole) + (one_byte ? 1 : 3);
}

// The loops of AppendVgmWait: whole 0x61 waits of 65,535 samples while more are left, then the
// rest in one command, or two short ones from 17 to 32.
std::uint64_t VgmWaitLength(std::int64_t samples) {
  if (samples <= 0) return 0;
  const std::int64_t whole = (samples - 1) / kLongestWait;
  const std::int64_t rest = samples - whole * kLongestWait;
  std::uint64_t last = 3;
  if (rest == kSamplesPer60HzFrame || rest == kSamplesPer50HzFrame || rest <= kLongestShortWait) {
    last = 1;
  } else if (rest <= 2 * kLongestShortWait) {
    last = 2;
  }
  return 3 * static_cast<std::uint64_t>(whole) + last;
}

std::uint64_t VgmFileLength(std::uint64_t command_bytes, const VgmChip& chip) {
  return kVgmHeaderBytes + command_bytes + 1 + VgmGd3Tag(chip).size();
}

void VgmCommandStream::start_from_power_up() {
  for (const std::uint8_t byte : kChipPowerUpWrites) write({0, byte});
  end_at(0);
}

void VgmCommandStream::write(const ChipWrite& write) {
  wait_until(write.sample, false);
  length_ += 2;
  if (!counting_only_) AppendVgmChipWrite(pending_, write.byte);
}

void VgmCommandStream::mark_loop(std::int64_t sample) {
  wait_until(sample, false);
  loop_ = VgmCommandLoop{length_, samples_};
}

void VgmCommandStream::end_at(std::int64_t sample) { wait_until(sample, true); }

void VgmCommandStream::add_wait(std::int64_t count, bool frames) {
  if (counting_only_) {
    length_ += frames ? VgmFrameWaitLength(count, frame_rate_) : VgmWaitLength(count);
    return;
  }
  const std::size_t before = pending_.size();
  if (frames) {
    AppendVgmFrameWait(pending_, count, frame_rate_);
  } else {
    AppendVgmWait(pending_, count);
  }
  length_ += pending_.size() - before;
}

void VgmCommandStream::wait_until(std::int64_t sample, bool to_frame_end) {
  last_sample_ = std::max(last_sample_, sample);
  std::int64_t due = last_sample_;
  if (frame_rate_ == 0) {
    if (due > samples_) add_wait(due - samples_, false);
    samples_ = std::max(samples_, due);
    return;
  }
  // Synced to frames: a write goes to the start of the frame it falls in, the end of the
  // recording to the end of its last frame; waits are whole frames.
  std::int64_t frame = VgmFrameOf(due, frame_rate_);
  if (to_frame_end && VgmFrameStart(frame, frame_rate_) < due) ++frame;
  due = VgmFrameStart(frame, frame_rate_);
  if (due > samples_) {
    add_wait(frame - VgmFrameOf(samples_, frame_rate_), true);
    samples_ = due;
  }
}

std::vector<std::uint8_t> VgmGd3Tag(const VgmChip& chip) {
  std::vector<std::uint8_t> strings;
  for (std::size_t field = 0; field < kGd3Strings; ++field) {
    const std::string_view text = field == kGd3Track       ? std::string_view(chip.title)
                                  : field == kGd3System    ? std::string_view(chip.system)
                                  : field == kGd3Converter ? std::string_view("psgtune")
                                                           : std::string_view();
    for (const std::uint32_t point : CodePoints(text)) {
      if (point < 0x10000) {
        Append(strings, point, 2);
      } else {  // a surrogate pair
        Append(strings, 0xD800 + ((point - 0x10000) >> 10), 2);
        Append(strings, 0xDC00 + ((point - 0x10000) & 0x3FF), 2);
      }
    }
    Append(strings, 0, 2);
  }
  std::vector<std::uint8_t> tag = {'G', 'd', '3', ' '};
  Append(tag, kGd3Version, 4);
  Append(tag, static_cast<std::uint32_t>(strings.size()), 4);
  tag.insert(tag.end(), strings.begin(), strings.end());
  return tag;
}

std::vector<std::uint8_t> VgmHeader(const VgmChip& chip, const VgmLayout& layout) {
  std::vector<std::uint8_t> header(kVgmHeaderBytes, 0);
  std::copy(kIdent.begin(), kIdent.end(), header.begin());
  const std::uint32_t gd3_start = layout.data_end + 1;  // behind the end of data
  PutAt(header, kEofOffsetField, gd3_start + layout.gd3_bytes - kEofOffsetField, 4);
  PutAt(header, kVersionField, kVersion151, 4);
  PutAt(header, kSn76489ClockField, chip.clock_hz, 4);
  PutAt(header, kGd3OffsetField, gd3_start - kGd3OffsetField, 4);
  PutAt(header, kTotalSamplesField, layout.total_samples, 4);
  if (layout.loop) {
    PutAt(header, kLoopOffsetField, layout.loop->data_offset - kLoopOffsetField, 4);
    PutAt(header, kLoopSamplesField, layout.total_samples - layout.loop->sample, 4);
  }
  PutAt(header, kRateField, static_cast<std::uint32_t>(layout.frame_rate), 4);
  PutAt(header, kFeedbackField, chip.noise_feedback, 2);
  PutAt(header, kShiftWidthField, chip.shift_register_width, 1);
  PutAt(header, kFlagsField, kNoFlags, 1);
  PutAt(header, kDataOffsetField, kVgmHeaderBytes - kDataOffsetField, 4);
  return header;
}

}  // namespace psgtune
