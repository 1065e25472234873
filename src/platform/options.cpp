/*
 * Turns the command line into an Options value and writes the help text, both from one table of
 * option specs. ParseOptions looks each argument up in the table it is given, fetches a value when
 * the spec names one and lets the spec's function store it; the first error ends the parse.
 * OptionHelp walks the same kind of table, so an entry added there is both accepted and listed.
 */
#include "platform/options.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/output_check.h"

namespace psgtune {
namespace {

// The longest delay unit taken: one second, far slower than any tune needs.
constexpr long kLongestDelayUnitUs = 1'000'000;
// --help puts each option's text in a column this far in.
constexpr std::size_t kHelpColumn = 22;

Status TakeMicroseconds(Options& options, const std::string& text) {
  long value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so the end pointer must be checked
  // too: "10ms" parses as 10 but stops at the m and is refused. Empty text and numbers too large
  // for a long come back as an error code.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 1 ||
      value > kLongestDelayUnitUs) {
    return Status::Error("--delay-unit-us needs a whole number of microseconds from 1 to 1000000");
  }
  options.delay_unit_us = value;
  return Status();
}

// The value name decides whether an option takes a value, and an empty help text keeps it out of
// the list. The array's size must be kept equal to the number of entries.
constexpr std::array<OptionSpec, 9> kEditorOptions{{
    {"--no-sound", "", "no audio device; playback is not paced in real time",
     [](Options& o, const std::string&) {
       o.no_sound = true;
       return Status();
     }},
    {"--raw-terminal", "",
     "write the editor's terminal bytes unchanged (ESC Y, ESC y 5,\nbyte 156 as the sharp mark)",
     [](Options& o, const std::string&) {
       o.raw_terminal = true;
       return Status();
     }},
    {"--port-log", "FILE",
     "write every sound port event to FILE, a line each\n(out N: byte N to port 80; wait N: N "
     "delay units)",
     [](Options& o, const std::string& value) {
       o.port_log = value;
       return Status();
     }},
    {"--wav", "FILE", "record the chip's sound as 48 kHz 16-bit mono WAV",
     [](Options& o, const std::string& value) {
       o.wav = value;
       return Status();
     }},
    {"--vgm", "FILE", "record the port bytes as a VGM 1.51 file",
     [](Options& o, const std::string& value) {
       o.vgm = value;
       return Status();
     }},
    {"--delay-unit-us", "N", "length of one delay unit in microseconds (default 1000)",
     TakeMicroseconds},
    {"--help", "", "show this help and exit",
     [](Options& o, const std::string&) {
       o.help = true;
       return Status();
     }},
    {"-h", "", "",  // the short form of --help, not listed
     [](Options& o, const std::string&) {
       o.help = true;
       return Status();
     }},
    {"--version", "", "show the version and exit",
     [](Options& o, const std::string&) {
       o.version = true;
       return Status();
     }},
}};

// Only the whole name matches: --wav=a.wav or a shortened --vers is not found.
const OptionSpec* Find(std::span<const OptionSpec> table, std::string_view name) {
  for (const auto& spec : table) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace

std::span<const OptionSpec> EditorOptions() { return kEditorOptions; }

std::vector<std::string> OutputPaths(const Options& options) {
  std::vector<std::string> paths;
  // Pointers, so that the list does not copy the strings; an empty path means that output was not
  // asked for.
  for (const std::string* path : {&options.port_log, &options.wav, &options.vgm}) {
    if (!path->empty()) paths.push_back(*path);
  }
  return paths;
}

Result<Options> ParseOptions(const std::vector<std::string>& arguments,
                             std::span<const OptionSpec> table) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const OptionSpec* spec = Find(table, argument);
    if (spec == nullptr) return Status::Error("unknown option " + argument + " (try --help)");
    std::string value;
    if (!spec->value_name.empty()) {
      if (i + 1 >= arguments.size()) return Status::Error("option " + argument + " needs a value");
      // Steps past the value, so the loop does not read it as an option. It is taken as it stands,
      // even with a leading dash: --wav --vgm names a file "--vgm".
      value = arguments[++i];
    }
    // An option given twice is applied twice, so the later value stands.
    if (Status taken = spec->apply(options, value); !taken.ok()) return taken;
  }
  // Checked after the loop, since the outputs can be named in any order and a later one can
  // replace an earlier.
  if (Status distinct = CheckOutputsDistinct(OutputPaths(options)); !distinct.ok()) return distinct;
  return options;
}

std::string OptionHelp(std::span<const OptionSpec> table) {
  std::string text;
  for (const auto& spec : table) {
    if (spec.help.empty()) continue;
    std::string lead = "  " + std::string(spec.name);
    if (!spec.value_name.empty()) lead += " " + std::string(spec.value_name);
    // At least one space stays after the name: a lead of 19 characters is padded to 22, one of 25
    // grows to 26 and pushes its first help line right.
    lead.resize(std::max(lead.size() + 1, kHelpColumn), ' ');
    std::string_view help = spec.help;
    for (;;) {
      const auto end = help.find('\n');
      text += lead;
      // On the last line end is npos, and substr then takes all that is left.
      text += help.substr(0, end);
      text += '\n';
      if (end == std::string_view::npos) break;
      help.remove_prefix(end + 1);
      // Further lines of the same help text start with blanks alone, under the first.
      lead.assign(kHelpColumn, ' ');
    }
  }
  return text;
}

std::string UsageText() {
  return "Usage: psgtune [OPTION]...\n"
         "A tune editor for the SN76489 sound generator: compose up to 200 measures in three\n"
         "voices, hear them on the emulated chip, list, save and load them.\n"
         "\n" +
         OptionHelp(kEditorOptions) +
         "\n"
         "Answers are read from standard input, a line each. At the end of input the editor\n"
         "ends as if -1 had been chosen at the menu. On a terminal, and at SIGHUP, SIGTERM or\n"
         "a closed standard output, a tune with unsaved changes is first written to\n"
         "psgtune-rescue.tun (or -2, -3, ...; in $HOME or $TMPDIR when the folder cannot take it).\n"
         "\n"
         "Exit status: 0 at the end; 1 when an output cannot be written, a recording stopped,\n"
         "standard output failed or a rescue could not be written; 2 for a bad command line;\n"
         "128 + the signal after SIGHUP or SIGTERM.\n";
}

}  // namespace psgtune
