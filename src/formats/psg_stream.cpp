#include "formats/psg_stream.h"

#include <algorithm>
#include <cassert>

#include "formats/vgm_file.h"

namespace psgtune {
namespace {

constexpr std::uint8_t kLatchBit = 0x80;  // set in latch bytes, clear in data bytes
constexpr std::size_t kBytesPerLine = 16;

// The control bytes that end a frame and wait `empty_after` empty frames more.
void AppendFrameEnd(std::vector<std::uint8_t>& out, std::size_t empty_after) {
  std::size_t frames = empty_after + 1;  // this frame's end, then the empty ones
  while (frames > 0) {
    const std::size_t covered = std::min<std::size_t>(frames, kPsgLongestExtraWait + 1);
    out.push_back(static_cast<std::uint8_t>(kPsgEndOfFrame + covered - 1));
    frames -= covered;
  }
}

constexpr std::string_view kCArrayComment =
    "/* PSG stream written by psgtune: one byte per chip write, a control byte\n"
    "   (0x38 + n) at the end of each frame, 0x01 at the loop, 0x00 at the end. */\n";
constexpr std::string_view kAsmComment =
    "; PSG stream written by psgtune: one byte per chip write, a control byte\n"
    "; ($38 + n) at the end of each frame, $01 at the loop, $00 at the end.\n";
constexpr std::string_view kCArrayEnd = "};\n";

// How a form writes its lines: `lead` before each, each byte after `prefix`, ", " between them,
// and in C a comma at the end of every line but the last.
struct LineForm {
  std::string_view lead;
  std::string_view prefix;
  bool comma_at_line_end;
};
LineForm LineFormOf(PsgStreamForm form) {
  return form == PsgStreamForm::kCArray ? LineForm{"  ", "0x", true}
                                        : LineForm{"  .db ", "$", false};
}

std::string TextHead(PsgStreamForm form, std::string_view name, std::uint64_t length) {
  const std::string symbol(name);
  if (form == PsgStreamForm::kCArray) {
    return std::string(kCArrayComment) + "#define " + symbol + "_length " + std::to_string(length) +
           "\n" + "const unsigned char " + symbol + "[] = {\n";
  }
  return std::string(kAsmComment) + symbol + "_length = " + std::to_string(length) + "\n" + symbol +
         ":\n";
}

}  // namespace

void PsgStreamEncoder::put(std::uint8_t byte) {
  ++length_;
  if (!counting_only_) bytes_.push_back(byte);
}

// The gathered frame as EncodePsgStream writes one: the loop mark, its writes, its end and the
// empty frames after it (at most eight a byte).
void PsgStreamEncoder::close_frames_before(std::int64_t next) {
  if (frame_loops_) put(kPsgLoopStart);
  length_ += frame_bytes_.size();
  if (!counting_only_) bytes_.insert(bytes_.end(), frame_bytes_.begin(), frame_bytes_.end());
  frame_bytes_.clear();
  const auto frames = static_cast<std::uint64_t>(next - frame_);
  constexpr std::uint64_t kPerByte = kPsgLongestExtraWait + 1;
  if (counting_only_) {
    length_ += (frames + kPerByte - 1) / kPerByte;
  } else {
    AppendFrameEnd(bytes_, static_cast<std::size_t>(frames - 1));
    length_ += (frames + kPerByte - 1) / kPerByte;
  }
  frame_ = next;
  frame_loops_ = false;
}

void PsgStreamEncoder::write(const ChipWrite& write) {
  const std::int64_t frame = VgmFrameOf(write.sample, rate_);
  if (loop_frame_ && *loop_frame_ <= frame) {
    if (*loop_frame_ > frame_) close_frames_before(*loop_frame_);
    frame_loops_ = true;
    loop_frame_.reset();
  }
  if (frame > frame_) close_frames_before(frame);
  frame_bytes_.push_back((write.byte & kLatchBit) != 0
                             ? write.byte
                             : static_cast<std::uint8_t>(write.byte | kPsgDataBit));
  last_write_frame_ = frame;
}

void PsgStreamEncoder::loop_starts(std::int64_t sample) {
  const std::int64_t frame = VgmFrameOf(sample, rate_);
  if (frame == frame_) {
    frame_loops_ = true;
  } else {
    loop_frame_ = frame;  // taken when a write reaches it, or at the end if it lies within
  }
}

void PsgStreamEncoder::finish(std::int64_t end_sample) {
  std::int64_t count = end_sample > 0 ? VgmFrameOf(end_sample - 1, rate_) + 1 : 0;
  count = std::max(count, last_write_frame_ + 1);
  if (loop_frame_ && *loop_frame_ < count) {
    if (*loop_frame_ > frame_) close_frames_before(*loop_frame_);
    frame_loops_ = true;
  }
  loop_frame_.reset();
  if (count > frame_) close_frames_before(count);
  frame_bytes_.clear();
  put(kPsgEndOfData);
}

PsgStreamText::PsgStreamText(PsgStreamForm form, std::string_view name, std::uint64_t length,
                             std::string& out)
    : form_(form), out_(out) {
  assert(form != PsgStreamForm::kBytes);
  out_ += TextHead(form, name, length);
}

// One line of the bytes held: C puts a comma behind it when more follow.
void PsgStreamText::put_line(bool more_follow) {
  const LineForm line = LineFormOf(form_);
  constexpr char kDigits[] = "0123456789abcdef";
  out_ += line.lead;
  for (std::size_t i = 0; i < line_.size(); ++i) {
    out_ += line.prefix;
    out_ += kDigits[line_[i] >> 4];
    out_ += kDigits[line_[i] & 0x0F];
    if (i + 1 < line_.size() || (line.comma_at_line_end && more_follow)) out_ += ",";
    if (i + 1 < line_.size()) out_ += " ";
  }
  out_ += "\n";
  line_.clear();
}

void PsgStreamText::add(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    if (line_.size() == kBytesPerLine) put_line(true);
    line_.push_back(byte);
  }
}

void PsgStreamText::finish() {
  if (!line_.empty()) put_line(false);
  if (form_ == PsgStreamForm::kCArray) out_ += kCArrayEnd;
}

// Per byte its digits and prefix; per line the lead and the line end; ", " between the bytes of
// a line; in C a comma behind every line but the last, and the end.
std::uint64_t PsgStreamFormLength(PsgStreamForm form, std::string_view name, std::uint64_t length) {
  if (form == PsgStreamForm::kBytes) return length;
  const LineForm line = LineFormOf(form);
  const std::uint64_t lines = (length + kBytesPerLine - 1) / kBytesPerLine;
  std::uint64_t total = TextHead(form, name, length).size() + length * (line.prefix.size() + 2) +
                        lines * (line.lead.size() + 1) + (length - lines) * 2;
  if (line.comma_at_line_end && lines > 0) total += lines - 1;
  if (form == PsgStreamForm::kCArray) total += kCArrayEnd.size();
  return total;
}

std::vector<std::uint8_t> EncodePsgStream(const FrameStream& stream) {
  std::vector<std::uint8_t> out;
  const std::size_t count = stream.frames.size();
  std::size_t frame = 0;
  while (frame < count) {
    if (stream.loop_frame == frame) out.push_back(kPsgLoopStart);
    for (const std::uint8_t byte : stream.frames[frame]) {
      out.push_back((byte & kLatchBit) != 0 ? byte : static_cast<std::uint8_t>(byte | kPsgDataBit));
    }
    // The empty frames that follow, up to the next frame with writes or the loop's start.
    std::size_t next = frame + 1;
    while (next < count && stream.frames[next].empty() && stream.loop_frame != next) ++next;
    AppendFrameEnd(out, next - frame - 1);
    frame = next;
  }
  out.push_back(kPsgEndOfData);
  return out;
}

std::string SymbolNameFor(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  const auto dot = path.find('.');
  if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  std::string name;
  for (const char c : path) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    name += letter || digit ? c : '_';
  }
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) name.insert(0, "_");
  return name;
}

std::string FormatCArray(std::span<const std::uint8_t> bytes, std::string_view name) {
  std::string text;
  PsgStreamText form(PsgStreamForm::kCArray, name, bytes.size(), text);
  form.add(bytes);
  form.finish();
  return text;
}

std::string FormatAsmData(std::span<const std::uint8_t> bytes, std::string_view name) {
  std::string text;
  PsgStreamText form(PsgStreamForm::kAsmData, name, bytes.size(), text);
  form.add(bytes);
  form.finish();
  return text;
}

}  // namespace psgtune
