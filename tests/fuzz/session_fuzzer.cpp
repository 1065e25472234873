// Fuzz target: a whole editing session. The input is the answer lines of the dialogue (split at
// line feeds); the editor runs in-process from start-up through the menu against a counting sound
// port and files in a private temporary folder. Beyond what the sanitizers catch (crashes, leaks,
// undefined behaviour) it checks that the session ends by itself when the input ends, that the
// state keeps its bounds at every prompt, and that the tune left at the end saves and loads back
// unchanged. The private folder holds, before every input, the tune files of
// tests/fuzz/session_files (song.tun, dos.tun, odd.tun, cut.tun), so sessions can load them.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "core/state.h"
#include "editor.h"
#include "files/tune_file_commands.h"
#include "fuzz/fuzz_support.h"
#include "sound/tone_tables.h"

namespace {

using namespace psgtune;
using namespace psgtune::fuzz;

// Port events plus console and file bytes / 16 that one input may cost: a fraction of a second,
// several plays of a long tune (200 measures of 16 slots in 3 voices take about 40,000 events).
constexpr std::int64_t kSessionBudget = 400'000;
constexpr std::int64_t kRoundTripBudget = 400'000;

PrivateFolder& Folder() {
  static PrivateFolder folder;
  return folder;
}

// The tune files placed in the private folder before every input, read once.
const std::map<std::string, std::string>& PlacedFiles() {
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> read;
    for (const auto& entry : std::filesystem::directory_iterator(PSGTUNE_FUZZ_SESSION_FILES)) {
      std::ifstream in(entry.path(), std::ios::binary);
      read[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return read;
  }();
  return files;
}

void PlaceFiles() {
  for (const auto& [name, bytes] : PlacedFiles()) {
    std::ofstream out(Folder().path() / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

// Runs one command on a copy of `state` with the given answers; returns the state it leaves and
// (in `shown`) what the command wrote.
State RunCommand(void (*command)(Session&), const State& state, std::deque<std::string> answers,
                 std::string& shown) {
  return RunOneCommand({.folder = Folder().path(), .budget = kRoundTripBudget, .shown = &shown},
                       command, state, std::move(answers));
}

// The tune the session left must save (whatever was typed, the editor holds only tunes it can
// keep), and a fresh editor must load it back with the same parameters and measures.
void CheckTuneSurvivesSaveAndLoad(const State& left) {
  const std::string name = "psgtune-final.tune";
  std::string shown;
  const State saved = RunCommand(SaveTune, left, {name}, shown);
  Check(std::filesystem::exists(Folder().path() / name),
        "the tune the session made cannot be saved: " + shown);

  State fresh;
  BuildToneTables(fresh);
  const State loaded = RunCommand(LoadTune, fresh, {name}, shown);
  const std::string difference = FileContentDifference(saved.tune, loaded.tune);
  Check(difference.empty(),
        "the saved tune loads back with a different " + difference + ": " + shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Folder().Empty();
  PlaceFiles();
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  WorkBudget budget(kSessionBudget);
  CountingPort port(budget);
  BudgetStop stop(budget);
  FuzzConsole console(budget, FuzzConsole::Lines(input));
  SandboxFiles files(Folder().path(), budget);
  Session session(console, port, files, stop);
  console.on_prompt = [&session] { CheckStateBounds(session.state); };

  RunEditor(session);  // returns at -1 or when the input (or the budget) has run out
  CheckStateBounds(session.state);
  CheckTuneSurvivesSaveAndLoad(session.state);
  return 0;
}
