// Shared pieces of the fuzz targets: a console fed from the fuzz input, a sound port that only
// counts (no real-time waits), a work budget that ends a session that would run too long, file
// access confined to one private temporary folder, and the checks every target makes on the state.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/dialogue.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/tune.h"
#include "platform/console.h"
#include "platform/file_access.h"
#include "platform/os/posix_file_access.h"
#include "platform/playback_stop.h"
#include "platform/sound_port.h"

namespace psgtune::fuzz {

// Stops the run with a message the fuzzer's log shows next to the reproducer.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "psgtune fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline void Check(bool holds, const std::string& what) {
  if (!holds) Fail(what);
}

// How much one input may make the system do, counted in port events, console bytes and file
// bytes. Once it is spent the playing stops (as after Ctrl-C) and the console reports the end of
// input, so every session ends in bounded time whatever it asked for. A command that keeps
// working after that is a hang, which the fuzzer's -timeout reports.
class WorkBudget {
 public:
  explicit WorkBudget(std::int64_t units) : left_(units) {}
  void spend(std::int64_t units) { left_ -= units; }
  bool spent() const { return left_ <= 0; }

 private:
  std::int64_t left_;
};

// The sound port: counts bytes and delay units, takes no time.
class CountingPort final : public SoundPort {
 public:
  explicit CountingPort(WorkBudget& budget) : budget_(budget) {}

  void write(std::uint8_t) override {
    ++bytes_written;
    budget_.spend(1);
  }
  void wait(std::int64_t delay_units) override {
    Check(delay_units >= 1, "a sound port wait of " + std::to_string(delay_units) + " delay units");
    delay_units_waited += delay_units;
    budget_.spend(1);
  }

  std::int64_t bytes_written = 0;
  std::int64_t delay_units_waited = 0;

 private:
  WorkBudget& budget_;
};

// The playback stop: raised for good once the budget is spent.
class BudgetStop final : public PlaybackStop {
 public:
  explicit BudgetStop(const WorkBudget& budget) : budget_(budget) {}
  bool requested() const override { return budget_.spent(); }
  void clear() override {}

 private:
  const WorkBudget& budget_;
};

// The console: answers every prompt with the next line of the input and ends the input when the
// lines run out or the budget is spent. Before every answer it runs `on_prompt`, so the checks
// on the state see it between any two steps of the dialogue. The output is only counted.
class FuzzConsole final : public Console {
 public:
  FuzzConsole(WorkBudget& budget, std::deque<std::string> lines)
      : budget_(budget), lines_(std::move(lines)) {}

  void write(std::string_view bytes) override {
    if (echo_) std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    if (keep_output) output.append(bytes);
    bytes_written += static_cast<std::int64_t>(bytes.size());
    budget_.spend(static_cast<std::int64_t>(bytes.size() / 16 + 1));
  }
  std::optional<std::string> read_line(std::string_view prompt) override {
    write(prompt);
    ++prompts;
    if (on_prompt) on_prompt();
    if (lines_.empty() || budget_.spent()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
    return line;
  }

  // The input split at line feeds; a last line without one still counts.
  static std::deque<std::string> Lines(std::string_view input) {
    std::deque<std::string> lines;
    while (!input.empty()) {
      const auto end = input.find('\n');
      lines.emplace_back(input.substr(0, end));
      if (end == std::string_view::npos) break;
      input.remove_prefix(end + 1);
    }
    return lines;
  }

  std::function<void()> on_prompt;
  bool keep_output = false;  // keeps what was written in `output` (for short commands only)
  std::string output;
  std::int64_t bytes_written = 0;
  std::int64_t prompts = 0;

 private:
  WorkBudget& budget_;
  std::deque<std::string> lines_;
  // PSGTUNE_FUZZ_ECHO=1 shows the dialogue on standard error, to read what a reproducer does.
  bool echo_ = std::getenv("PSGTUNE_FUZZ_ECHO") != nullptr;
};

// The real file access, confined to one folder: every name typed is a name inside it, and a name
// that could reach outside it (a '/', "..", a NUL byte, or empty) is refused before any file
// system call.
class SandboxFiles final : public FileAccess {
 public:
  SandboxFiles(std::filesystem::path folder, WorkBudget& budget)
      : folder_(std::move(folder)), budget_(budget) {}

  static bool Allowed(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
  }

  using FileAccess::write_atomically;
  using FileAccess::write_new;
  Status write_atomically(const std::string& name, FilePieces pieces) override {
    if (!Allowed(name)) return Status::Error("Operation not permitted");
    budget_.spend(static_cast<std::int64_t>(Size(pieces) / 16 + 1));
    ++writes;
    return real_.write_atomically((folder_ / name).string(), pieces);
  }
  Result<std::string> write_new(const NameSequence& names, FilePieces pieces) override {
    if (!Allowed(names(0))) return Status::Error("Operation not permitted");
    budget_.spend(static_cast<std::int64_t>(Size(pieces) / 16 + 1));
    ++writes;
    return real_.write_new(
        [&](int attempt) {
          const std::string name = names(attempt);
          return Allowed(name) ? (folder_ / name).string() : std::string();
        },
        pieces);
  }
  Result<std::string> read_all(const std::string& name, std::size_t largest) override {
    if (!Allowed(name)) return Status::Error("Operation not permitted");
    Result<std::string> bytes = real_.read_all((folder_ / name).string(), largest);
    budget_.spend(static_cast<std::int64_t>(bytes.ok() ? bytes->size() / 16 + 1 : 1));
    return bytes;
  }

  int writes = 0;

 private:
  static std::size_t Size(FilePieces pieces) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    return size;
  }

  std::filesystem::path folder_;
  WorkBudget& budget_;
  PosixFileAccess real_;
};

// The private folder of one fuzzer process, emptied before every input and removed at exit.
class PrivateFolder {
 public:
  PrivateFolder() {
    // Memory-backed where there is one: every save syncs its file, which is slow on a disk.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    if (!(tmp && *tmp) && std::filesystem::is_directory("/dev/shm")) base = "/dev/shm";
    std::string pattern = base + "/psgtune-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) Fail("cannot create the private folder " + pattern);
    path_ = buffer.data();
  }
  ~PrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Removes what the last input left; also checks that only plain files were made in it.
  void Empty() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      Check(entry.is_regular_file(),
            "a non-file was made in the private folder: " + entry.path().filename().string());
      std::filesystem::remove(entry.path());
    }
  }

 private:
  std::filesystem::path path_;
};

// The bounds the system keeps on its state whatever was typed or loaded.
inline constexpr int kMostSlotsPerMeasure = 256;
inline constexpr int kMostVoices = 4;  // 1 to 3 at entry; a loaded file may give 0 to 4
inline constexpr float kLongestPlaybackDelay = 50.0f * 100;  // tempo at most 100

inline void CheckStateBounds(const State& state) {
  const Tune& tune = state.tune;
  const int measures = RoundToWhole(tune.measure_count);
  Check(measures >= 0 && measures <= kHighestMeasure,
        "measure count " + std::to_string(tune.measure_count));
  const int slots = RoundToWhole(tune.slots_per_measure);
  Check(slots <= kMostSlotsPerMeasure,
        "slots per measure " + std::to_string(tune.slots_per_measure));
  const int voices = RoundToWhole(tune.voice_count);
  Check(voices >= 0 && voices <= kMostVoices, "voice count " + std::to_string(tune.voice_count));
  Check(!(state.PlaybackDelay > kLongestPlaybackDelay),
        "PlaybackDelay " + std::to_string(state.PlaybackDelay));
  // What a tune file carries must stay a number the file can hold (the last duration may grow
  // without bound: it only fills a voice line).
  for (float value : {tune.shortest_note, tune.slots_per_measure, tune.measure_count,
                      tune.voice_count, tune.tempo, state.current_measure, state.PlaybackDelay}) {
    Check(std::isfinite(value), "a tune parameter or global value is not finite");
  }
}

// How RunOneCommand runs a command.
struct CommandRun {
  std::filesystem::path folder;  // where the command's files are (a PrivateFolder's path)
  std::int64_t budget = 0;       // the work the command may do
  bool check_bounds = false;     // checks the state's bounds at every prompt and at the end
  std::string* shown = nullptr;  // when set, receives what the command wrote
};

// Runs `command` in a session of its own on a copy of `state`, answering its prompts with
// `answers`; returns the state it leaves.
inline State RunOneCommand(const CommandRun& run, void (*command)(Session&), const State& state,
                           std::deque<std::string> answers) {
  WorkBudget budget(run.budget);
  CountingPort port(budget);
  BudgetStop stop(budget);
  FuzzConsole console(budget, std::move(answers));
  console.keep_output = run.shown != nullptr;
  SandboxFiles files(run.folder, budget);
  Session session(console, port, files, stop);
  session.state = state;
  if (run.check_bounds) console.on_prompt = [&session] { CheckStateBounds(session.state); };
  try {
    command(session);
  } catch (const InputClosed&) {
    // The command asked for more than the answers given: it ends as at the end of input.
  }
  if (run.check_bounds) CheckStateBounds(session.state);
  if (run.shown != nullptr) *run.shown = std::move(console.output);
  return session.state;
}

// The longest measure string in the store.
inline std::size_t LongestMeasure(const Tune& tune) {
  std::size_t longest = 0;
  for (const auto& measure : tune.measures) longest = std::max(longest, measure.size());
  return longest;
}

// The parts of two tunes that a tune file carries: the five parameters and measures 1 to the
// measure count. Returns what differs, or an empty string.
inline std::string FileContentDifference(const Tune& a, const Tune& b) {
  if (a.shortest_note != b.shortest_note) return "shortest note";
  if (a.slots_per_measure != b.slots_per_measure) return "slots per measure";
  if (a.measure_count != b.measure_count) return "measure count";
  if (a.voice_count != b.voice_count) return "voice count";
  if (a.tempo != b.tempo) return "tempo";
  const int measures = RoundToWhole(a.measure_count);
  for (int m = 1; m <= measures && m <= kHighestMeasure; ++m) {
    const auto index = static_cast<std::size_t>(m);
    if (a.measures[index] != b.measures[index]) return "measure " + std::to_string(m);
  }
  return {};
}

}  // namespace psgtune::fuzz
