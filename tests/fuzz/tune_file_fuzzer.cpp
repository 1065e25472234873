// Fuzz target: arbitrary bytes loaded as a tune file. Whatever loads is listed, edited (one
// measure shown, played and left empty), played and saved; the saved file must load back into a
// fresh editor as the same tune, and saving that gives the same bytes again.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/state.h"
#include "entry/edit_command.h"
#include "files/tune_file.h"
#include "files/tune_file_commands.h"
#include "fuzz/fuzz_support.h"
#include "listing/tune_listing.h"
#include "sound/play_command.h"
#include "sound/tone_tables.h"

namespace {

using namespace psgtune;
using namespace psgtune::fuzz;

constexpr std::int64_t kCommandBudget = 4'000'000;

PrivateFolder& Folder() {
  static PrivateFolder folder;
  return folder;
}

// Runs one command on a copy of `state` with the given answers, checking the state's bounds
// throughout; returns the state it leaves.
State RunCommand(void (*command)(Session&), const State& state, std::deque<std::string> answers) {
  return RunOneCommand({.folder = Folder().path(), .budget = kCommandBudget, .check_bounds = true},
                       command, state, std::move(answers));
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(Folder().path() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& name) { return std::filesystem::exists(Folder().path() / name); }

// The file format alone: a file the reader takes is one the writer can write, and what it
// writes reads back as the same tune and formats to the same bytes.
void CheckFormatRoundTrip(std::string_view bytes) {
  Tune tune;
  if (!ParseTuneFile(bytes, tune).ok()) return;
  const Status limits = CheckTuneFileLimits(tune);
  Check(limits.ok(), "a file the reader takes breaks the writer's limits: " + limits.why());
  const std::string written = FormatTuneFile(tune);
  Tune again;
  const Status read_back = ParseTuneFile(written, again);
  Check(read_back.ok(), "a written tune file does not read back: " + read_back.why());
  const std::string difference = FileContentDifference(tune, again);
  Check(difference.empty(), "a written tune file reads back with a different " + difference);
  Check(FormatTuneFile(again) == written, "a tune file read back formats to other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckFormatRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size));
  Folder().Empty();
  {
    std::ofstream out(Folder().path() / "in.tune", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  State start;
  BuildToneTables(start);

  const State loaded = RunCommand(LoadTune, start, {"in.tune"});
  RunCommand(ListTune, loaded, {});
  RunCommand(EditTune, loaded, {"1", "Q", "-1"});
  RunCommand(PlayTune, loaded, {"1"});

  const State saved = RunCommand(SaveTune, loaded, {"out.tune"});
  if (!Exists("out.tune")) return 0;
  const std::string first_save = ReadFile("out.tune");

  const State reloaded = RunCommand(LoadTune, start, {"out.tune"});
  const std::string difference = FileContentDifference(saved.tune, reloaded.tune);
  Check(difference.empty(), "the saved tune loads back with a different " + difference);

  RunCommand(SaveTune, reloaded, {"again.tune"});
  Check(ReadFile("again.tune") == first_save, "saving the reloaded tune gives other bytes");
  return 0;
}
