// The command line. The system itself takes no arguments; these choose how the platform behaves.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace psgtune {

struct Options {
  bool no_sound = false;      // no audio device, no real-time pacing
  bool raw_terminal = false;  // the system's terminal bytes to standard output unchanged
  std::string port_log;       // every sound port event, a line each
  std::string wav;            // the chip's sound as 48 kHz 16-bit mono PCM
  std::string vgm;            // the port bytes and waits as a VGM 1.51 file
  long delay_unit_us = 1000;  // the length of one delay unit, in microseconds
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name. On a bad argument returns nullopt and sets
// `error` to a one-line message.
std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error);

// The text of --help.
std::string UsageText();

}  // namespace psgtune
