// The command line. The system itself takes no arguments; these choose how the platform behaves.
// One table holds every option: the parser reads it and --help is printed from it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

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

// One option of the command line.
struct OptionSpec {
  std::string_view name;        // "--wav"
  std::string_view value_name;  // "FILE" for an option that takes a value, empty for a flag
  std::string_view help;        // its --help text; a line end in it starts a new help line
  // Takes the option into `options`; `value` is empty for a flag. A bad value: why, in one line.
  Status (*apply)(Options& options, const std::string& value);
};

// The options of the editor's command line, in the order --help lists them.
std::span<const OptionSpec> EditorOptions();

// The files a run with `options` writes: the port log, the WAV and the VGM file, those named.
std::vector<std::string> OutputPaths(const Options& options);

// Parses `arguments` (those after the program name) by `table`. On a bad argument returns why,
// in one line; so it does when one file is named as two outputs (CheckOutputsDistinct).
Result<Options> ParseOptions(const std::vector<std::string>& arguments,
                             std::span<const OptionSpec> table = EditorOptions());

// The option lines of --help for `table`: each name with its value, its help text beside it.
std::string OptionHelp(std::span<const OptionSpec> table);

// The text of --help.
std::string UsageText();

}  // namespace psgtune
