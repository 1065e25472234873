#include "platform/options.h"

#include <charconv>

namespace psgtune {
namespace {

// The longest delay unit taken: one second, far slower than any tune needs.
constexpr long kLongestDelayUnitUs = 1'000'000;

bool ParseMicroseconds(const std::string& text, long& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= 1 &&
         value <= kLongestDelayUnitUs;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value_of = [&](std::string& target) {
      if (i + 1 >= arguments.size()) {
        error = "option " + argument + " needs a value";
        return false;
      }
      target = arguments[++i];
      return true;
    };
    if (argument == "--no-sound") {
      options.no_sound = true;
    } else if (argument == "--raw-terminal") {
      options.raw_terminal = true;
    } else if (argument == "--port-log") {
      if (!value_of(options.port_log)) return std::nullopt;
    } else if (argument == "--wav") {
      if (!value_of(options.wav)) return std::nullopt;
    } else if (argument == "--vgm") {
      if (!value_of(options.vgm)) return std::nullopt;
    } else if (argument == "--delay-unit-us") {
      std::string text;
      if (!value_of(text)) return std::nullopt;
      if (!ParseMicroseconds(text, options.delay_unit_us)) {
        error = "--delay-unit-us needs a whole number of microseconds from 1 to 1000000";
        return std::nullopt;
      }
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else {
      error = "unknown option " + argument + " (try --help)";
      return std::nullopt;
    }
  }
  return options;
}

std::string UsageText() {
  return "Usage: psgtune [OPTION]...\n"
         "A tune editor for the SN76489 sound generator: compose up to 200 measures in three\n"
         "voices, hear them on the emulated chip, list, save and load them.\n"
         "\n"
         "  --no-sound          no audio device; playback is not paced in real time\n"
         "  --raw-terminal      write the editor's terminal bytes unchanged (ESC Y, ESC y 5,\n"
         "                      byte 156 as the sharp mark)\n"
         "  --port-log FILE     write every sound port event to FILE, a line each\n"
         "                      (out N: byte N to port 80; wait N: N delay units)\n"
         "  --wav FILE          record the chip's sound as 48 kHz 16-bit mono WAV\n"
         "  --vgm FILE          record the port bytes as a VGM 1.51 file\n"
         "  --delay-unit-us N   length of one delay unit in microseconds (default 1000)\n"
         "  --help              show this help and exit\n"
         "  --version           show the version and exit\n"
         "\n"
         "Answers are read from standard input, a line each. At the end of input the editor\n"
         "ends as if -1 had been chosen at the menu.\n"
         "\n"
         "Typing notes: C#3,Q is a C sharp of octave 3, a quarter; see docs/guide.md.\n"
         "Example tunes: examples/ (installed: share/psgtune/examples), loaded with 5.\n"
         "The manual: man psgtune; at a number prompt ? or HELP tells what it asks.\n";
}

}  // namespace psgtune
