// psgtune: a console tune editor for the SN76489 sound generator.
// Parses the command line, opens the platform and runs the editor; errors are reported here.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/menu.h"
#include "core/state.h"
#include "files/tune_file.h"
#include "platform/options.h"
#include "platform/platform.h"
#include "platform/os/signals.h"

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
  const psgtune::FileStatus status = psgtune::WriteTuneFile(session.files, name, state.tune);
  const char* signal_name = signo == SIGHUP ? "SIGHUP" : "SIGTERM";
  if (status.ok()) {
    std::fprintf(stderr, "psgtune: ended by %s; the unsaved tune was written to %s\n", signal_name,
                 name.c_str());
  } else {
    std::fprintf(stderr, "psgtune: ended by %s; the unsaved tune could not be written to %s: %s\n",
                 signal_name, name.c_str(), status.error.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace psgtune;
  std::string error;
  const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "psgtune: %s\n", error.c_str());
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::puts("psgtune " PSGTUNE_VERSION);
    return 0;
  }
  auto platform = Platform::Open(*options, error);
  if (!platform) {
    std::fprintf(stderr, "psgtune: %s\n", error.c_str());
    return kExitCannotRun;
  }
  Session session(platform->console(), platform->port(), platform->files(), platform->stop());
  RunEditor(session);
  std::fflush(stdout);
  // SIGHUP or SIGTERM ended the dialogue as the end of input does; the outputs (WAV, VGM) are
  // finished as the platform closes on return.
  if (const int signo = EndingSignal(); signo != 0) {
    RescueUnsavedTune(session, signo);
    return kExitSignalBase + signo;
  }
  return 0;
}
