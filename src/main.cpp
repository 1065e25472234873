// psgtune: a console tune editor for the SN76489 sound generator.
// Parses the command line, opens the platform and runs the editor; errors are reported here.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "editor.h"
#include "core/state.h"
#include "files/tune_file.h"
#include "platform/options.h"
#include "platform/platform.h"
#include "platform/os/signals.h"
#include "tools/note_facts.h"
#include "tools/tools.h"

namespace {

constexpr int kExitUsage = 2;     // a bad command line
constexpr int kExitCannotRun = 1;  // an output could not be opened
constexpr int kExitSignalBase = 128;  // ended by signal N: 128 + N, as shells report it

// Where a tune with unsaved changes goes when SIGHUP or SIGTERM ends the run: this name in the
// current folder, or, when an earlier rescue is still there, the first free "psgtune-rescue-N.tun".
constexpr const char* kRescueName = "psgtune-rescue";
constexpr int kRescueNumbersTried = 99;

bool Exists(const std::string& name) {
  std::error_code error;
  return std::filesystem::exists(name, error);
}

std::string FreeRescueName() {
  std::string name = std::string(kRescueName) + ".tun";
  for (int number = 2; number <= kRescueNumbersTried && Exists(name); ++number) {
    name = std::string(kRescueName) + "-" + std::to_string(number) + ".tun";
  }
  return name;
}

// Writes the tune in memory as a rescue file when it differs from the tune as last saved or
// loaded, and says so on standard error.
void RescueUnsavedTune(psgtune::Session& session, int signo) {
  const psgtune::State& state = session.state;
  if (state.tune == state.tune_as_saved) return;
  const std::string name = FreeRescueName();
  const psgtune::Status status = psgtune::WriteTuneFile(session.files, name, state.tune);
  const char* signal_name = signo == SIGHUP ? "SIGHUP" : "SIGTERM";
  if (status.ok()) {
    std::fprintf(stderr, "psgtune: ended by %s; the unsaved tune was written to %s\n", signal_name,
                 name.c_str());
  } else {
    std::fprintf(stderr, "psgtune: ended by %s; the unsaved tune could not be written to %s: %s\n",
                 signal_name, name.c_str(), status.why().c_str());
  }
}

// What the platform reports without ending the run, a line on standard error each.
void ReportWarning(std::string_view warning) {
  std::fprintf(stderr, "psgtune: %.*s\n", static_cast<int>(warning.size()), warning.data());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace psgtune;
  // A tool (render, list, info, tones, help) runs and ends here; otherwise the editor's part.
  const CommandLine command_line = RunTools(std::vector<std::string>(argv + 1, argv + argc));
  if (command_line.exit_status) return *command_line.exit_status;
  const auto options = ParseOptions(command_line.editor_arguments);
  if (!options.ok()) {
    std::fprintf(stderr, "psgtune: %s\n", options.why().c_str());
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(EditorHelp().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::puts("psgtune " PSGTUNE_VERSION);
    return 0;
  }
  auto opened = Platform::Open(*options, ReportWarning);
  if (!opened.ok()) {
    std::fprintf(stderr, "psgtune: %s\n", opened.why().c_str());
    return kExitCannotRun;
  }
  Platform& platform = *opened.value();
  Session session(platform.console(), platform.port(), platform.files(), platform.stop());
  const std::string below_range = NotesBelowTheChipsRangeRemark(options->chip.clock_hz);
  if (!below_range.empty()) ReportWarning(below_range);
  OpenAtStart(session, command_line.tune_file);
  RunEditor(session, options->chip.clock_hz);
  std::fflush(stdout);
  // SIGHUP or SIGTERM ended the dialogue as the end of input does; the outputs (WAV, VGM) are
  // finished as the platform closes on return.
  if (const int signo = EndingSignal(); signo != 0) {
    RescueUnsavedTune(session, signo);
    return kExitSignalBase + signo;
  }
  return 0;
}
