#include "formats/psg_stream.h"

#include <algorithm>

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

// The byte as two lower-case hexadecimal digits after `prefix` ("0x", "$").
std::string Hex(std::uint8_t byte, std::string_view prefix) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text(prefix);
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0x0F];
  return text;
}

// The bytes as lines: `lead` before each line, each byte after `prefix`, ", " between them.
std::string ByteLines(std::span<const std::uint8_t> bytes, std::string_view lead,
                      std::string_view prefix, bool comma_at_line_end) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
    text += lead;
    const std::size_t end = std::min(bytes.size(), at + kBytesPerLine);
    for (std::size_t i = at; i < end; ++i) {
      text += Hex(bytes[i], prefix);
      if (i + 1 < end || (comma_at_line_end && end < bytes.size())) text += ",";
      if (i + 1 < end) text += " ";
    }
    text += "\n";
  }
  return text;
}

}  // namespace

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
  const std::string symbol(name);
  std::string text =
      "/* PSG stream written by psgtune: one byte per chip write, a control byte\n"
      "   (0x38 + n) at the end of each frame, 0x01 at the loop, 0x00 at the end. */\n";
  text += "#define " + symbol + "_length " + std::to_string(bytes.size()) + "\n";
  text += "const unsigned char " + symbol + "[] = {\n";
  text += ByteLines(bytes, "  ", "0x", true);
  text += "};\n";
  return text;
}

std::string FormatAsmData(std::span<const std::uint8_t> bytes, std::string_view name) {
  const std::string symbol(name);
  std::string text =
      "; PSG stream written by psgtune: one byte per chip write, a control byte\n"
      "; ($38 + n) at the end of each frame, $01 at the loop, $00 at the end.\n";
  text += symbol + "_length = " + std::to_string(bytes.size()) + "\n";
  text += symbol + ":\n";
  text += ByteLines(bytes, "  .db ", "$", false);
  return text;
}

}  // namespace psgtune
