// psgtune: a console tune editor for the SN76489 sound generator.
// Parses the command line, opens the platform and runs the editor; errors are reported here.
#include <cstdio>
#include <string>
#include <vector>

#include "core/menu.h"
#include "core/state.h"
#include "platform/options.h"
#include "platform/platform.h"

namespace {

constexpr int kExitUsage = 2;     // a bad command line
constexpr int kExitCannotRun = 1;  // an output could not be opened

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
  return 0;
}
