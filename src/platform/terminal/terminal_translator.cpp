#include "platform/terminal/terminal_translator.h"

#include <algorithm>
#include <cctype>

namespace psgtune {
namespace {

constexpr char kEscape = '\x1b';
constexpr unsigned char kListingSharp = 156;  // 0x9C
// ESC Y carries the row and the column each plus 32; ANSI counts both from 1.
constexpr int kAddressOffset = 32;
constexpr std::string_view kShowCursor = "\x1b[?25h";
// The play command writes its measure number at the start of the fourth line and the menu then
// follows below it, over whatever the screen held there. So the cursor address also erases the
// rest of its line, and showing the cursor again erases from it to the end of the screen: the
// menu after a play stands on clean lines.
constexpr std::string_view kEraseToEndOfLine = "\x1b[K";
constexpr std::string_view kEraseToEndOfScreen = "\x1b[J";

bool IsUtf8(std::string_view codeset) {
  std::string name;
  for (const char c : codeset) {
    if (c != '-' && c != '_')
      name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return name == "utf8";
}

// How many continuation bytes follow a UTF-8 lead byte; 0 for any other byte.
int ContinuationsAfter(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 1;
  if (byte >= 0xE0 && byte <= 0xEF) return 2;
  if (byte >= 0xF0 && byte <= 0xF4) return 3;
  return 0;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string SharpMarkFor(std::string_view codeset, std::string_view term) {
  if (IsUtf8(codeset) && term != "linux") return "\u266f";
  return "#";
}

TerminalTranslator::TerminalTranslator(std::string sharp_mark)
    : sharp_mark_(std::move(sharp_mark)),
      utf8_(std::any_of(sharp_mark_.begin(), sharp_mark_.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {}

std::string TerminalTranslator::translate(std::string_view bytes) {
  std::string input = std::move(held_);
  held_.clear();
  input.append(bytes);
  std::string out;
  out.reserve(input.size() + 8);
  std::string_view rest = input;
  while (!rest.empty()) {
    if (rest.front() == kEscape) {
      const std::size_t used = translate_escape(rest, out);
      if (used == 0) {
        held_ = std::string(rest);
        break;
      }
      continuation_due_ = 0;
      rest.remove_prefix(used);
      continue;
    }
    translate_byte(static_cast<unsigned char>(rest.front()), out);
    rest.remove_prefix(1);
  }
  return out;
}

std::string TerminalTranslator::release() {
  std::string held = std::move(held_);
  held_.clear();
  return held;
}

std::size_t TerminalTranslator::translate_escape(std::string_view bytes, std::string& out) const {
  if (bytes.size() < 2) return 0;
  if (bytes[1] == 'Y') {
    if (bytes.size() < 4) return 0;
    const int row = static_cast<unsigned char>(bytes[2]) - kAddressOffset;
    const int column = static_cast<unsigned char>(bytes[3]) - kAddressOffset;
    if (row < 0 || column < 0) {
      out.append(bytes.substr(0, 2));  // not an address: passed as written
      return 2;
    }
    out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    out.append(kEraseToEndOfLine);
    return 4;
  }
  if (bytes[1] == 'y') {
    if (bytes.size() < 3) return 0;
    if (bytes[2] == '5') {
      out.append(kShowCursor);
      out.append(kEraseToEndOfScreen);
      return 3;
    }
    out.append(bytes.substr(0, 2));
    return 2;
  }
  out.push_back(kEscape);
  return 1;
}

void TerminalTranslator::translate_byte(unsigned char byte, std::string& out) {
  // Inside a UTF-8 character (a file name typed by the user, say) byte 156 is a continuation
  // byte, not the listing's sharp mark.
  if (utf8_ && continuation_due_ > 0 && IsContinuation(byte)) {
    --continuation_due_;
    out.push_back(static_cast<char>(byte));
    return;
  }
  continuation_due_ = utf8_ ? ContinuationsAfter(byte) : 0;
  if (byte == kListingSharp) {
    out.append(sharp_mark_);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

}  // namespace psgtune
