// Fuzz target: a whole editing session. The input is the answer lines of the dialogue (split at
// line feeds); the editor runs in-process from start-up through the menu against a counting sound
// port and files in a private temporary folder. Beyond what the sanitizers catch (crashes, leaks,
// undefined behaviour) it checks that the session ends by itself when the input ends, that the
// state keeps its bounds at every prompt, and that the tune left at the end saves and loads back
// unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/dialogue.h"
#include "core/menu.h"
#include "core/state.h"
#include "files/tune_file_commands.h"
#include "fuzz/fuzz_support.h"
#include "sound/tone_tables.h"

namespace {

using namespace psgtune;
using namespace psgtune::fuzz;

// Port events plus console and file bytes / 16 that one input may cost: about a second of work.
constexpr std::int64_t kSessionBudget = 4'000'000;
constexpr std::int64_t kRoundTripBudget = 4'000'000;

PrivateFolder& Folder() {
  static PrivateFolder folder;
  return folder;
}

// Runs one command on a copy of `state` with the given answers; returns the state it leaves.
State RunCommand(void (*command)(Session&), const State& state, std::deque<std::string> answers) {
  WorkBudget budget(kRoundTripBudget);
  CountingPort port(budget);
  BudgetStop stop(budget);
  FuzzConsole console(budget, std::move(answers));
  SandboxFiles files(Folder().path(), budget);
  Session session(console, port, files, stop);
  session.state = state;
  try {
    command(session);
  } catch (const InputClosed&) {
    // The command asked for more than the answers given: it ends as at the end of input.
  }
  return session.state;
}

// The tune the session left is saved, and a fresh editor loads it back: the parameters and every
// measure of the tune must come back as they were.
void CheckTuneSurvivesSaveAndLoad(const State& left) {
  const std::string name = "psgtune-final.tune";
  const State saved = RunCommand(SaveTune, left, {name});
  if (!std::filesystem::exists(Folder().path() / name)) return;  // a refused save keeps the tune in memory

  State fresh;
  BuildToneTables(fresh);
  const State loaded = RunCommand(LoadTune, fresh, {name});
  const std::string difference = FileContentDifference(saved.tune, loaded.tune);
  Check(difference.empty(), "the saved tune loads back with a different " + difference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Folder().Empty();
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
