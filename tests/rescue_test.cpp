// The end of a run: when a tune is rescued, under which name and in which folder, what standard
// error is told, and the exit status.
#include "rescue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/exit_status.h"
#include "support/fakes.h"
#include "support/tunes.h"

namespace psgtune {
namespace {

using test_support::MakeTune;
using test_support::MemoryFiles;

const Tune kTune = MakeTune(2, 4, 1, 1, 5, {"W\xffY\xff"});
const std::string kTuneFile = " 2  4  1  1  5 \nW\xffY\xff\n";
const std::vector<std::string> kFolders = {"", "/home/u", "/tmp"};

// One rescue: the state holds kTune, unsaved unless `saved`.
struct Rescue {
  explicit Rescue(bool saved = false) {
    state.tune = kTune;
    if (saved) state.tune_as_saved = kTune;
  }
  bool run(const RunEnd& end) {
    return RescueUnsavedTune(state, files, end, kFolders,
                             [this](std::string_view line) { lines.emplace_back(line); });
  }

  State state;
  MemoryFiles files;
  std::vector<std::string> lines;
};

constexpr RunEnd kPipedEnd{};               // -1 or the end of piped input
constexpr RunEnd kTerminalEnd{0, 0, true};  // -1, Ctrl-D, the end of input, a read error
constexpr RunEnd kTerminated{SIGTERM, 0, false};
constexpr RunEnd kHungUp{SIGHUP, 0, true};
constexpr RunEnd kOutputLost{0, EPIPE, false};

TEST(RescueTest, WhichEndsWriteTheUnsavedTuneAndWhatTheLineSays) {
  const struct {
    const char* name;
    RunEnd end;
    const char* line;  // nullptr: nothing written, nothing said
  } kCases[] = {
      {"piped -1 or end of input", kPipedEnd, nullptr},
      {"on a terminal", kTerminalEnd, "the unsaved tune was written to psgtune-rescue.tun"},
      {"SIGTERM", kTerminated,
       "ended by SIGTERM; the unsaved tune was written to psgtune-rescue.tun"},
      {"SIGHUP", kHungUp, "ended by SIGHUP; the unsaved tune was written to psgtune-rescue.tun"},
      {"a lost output", kOutputLost,
       "standard output failed (Broken pipe); the unsaved tune was written to psgtune-rescue.tun"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Rescue rescue;
    EXPECT_TRUE(rescue.run(c.end));
    if (c.line == nullptr) {
      EXPECT_TRUE(rescue.files.files.empty());
      EXPECT_TRUE(rescue.lines.empty());
      continue;
    }
    EXPECT_EQ(rescue.files.files,
              (std::map<std::string, std::string>{{"psgtune-rescue.tun", kTuneFile}}));
    EXPECT_EQ(rescue.lines, std::vector<std::string>{c.line});
  }
}

// Nothing is written for a tune a save would write as it was last saved or loaded, whatever the
// end: a measure that is never saved (measure 0, one above the measure count) makes no change.
TEST(RescueTest, ATuneThatWouldSaveTheSameIsNotWritten) {
  for (const int measure : {0, 2, 200}) {
    Rescue rescue(true);
    rescue.state.tune.measures[measure] = "W\xff";
    EXPECT_TRUE(rescue.run(kHungUp));
    EXPECT_TRUE(rescue.files.files.empty()) << measure;
    EXPECT_TRUE(rescue.lines.empty()) << measure;
  }
  // A lost output is still said, with nothing to rescue.
  Rescue rescue(true);
  EXPECT_TRUE(rescue.run(kOutputLost));
  EXPECT_EQ(rescue.lines, std::vector<std::string>{"standard output failed (Broken pipe)"});
}

// An earlier rescue is never replaced: the numbering goes on past -99.
TEST(RescueTest, TakesTheNextFreeNumber) {
  Rescue rescue;
  rescue.files.files["psgtune-rescue.tun"] = "EARLIER";
  for (int number = 2; number <= 99; ++number) {
    rescue.files.files["psgtune-rescue-" + std::to_string(number) + ".tun"] = "EARLIER";
  }
  EXPECT_TRUE(rescue.run(kTerminated));
  EXPECT_EQ(rescue.files.files.at("psgtune-rescue-100.tun"), kTuneFile);
  EXPECT_EQ(rescue.files.files.at("psgtune-rescue-99.tun"), "EARLIER");
  EXPECT_EQ(rescue.lines,
            std::vector<std::string>{
                "ended by SIGTERM; the unsaved tune was written to psgtune-rescue-100.tun"});
}

// A folder that cannot take the file sends it to the next one, and the line says where and why.
TEST(RescueTest, GoesToTheNextFolderThatTakesIt) {
  Rescue home;
  home.files.refused_folders[""] = "Read-only file system";
  EXPECT_TRUE(home.run(kTerminalEnd));
  EXPECT_EQ(home.files.files.at("/home/u/psgtune-rescue.tun"), kTuneFile);
  EXPECT_EQ(home.lines,
            std::vector<std::string>{
                "the unsaved tune was written to /home/u/psgtune-rescue.tun (the current "
                "folder could not take it: Read-only file system)"});

  Rescue none;
  for (const auto& folder : {"", "/home/u", "/tmp"})
    none.files.refused_folders[folder] = "No space left on device";
  EXPECT_FALSE(none.run(kHungUp));
  EXPECT_TRUE(none.files.files.empty());
  EXPECT_EQ(none.lines,
            std::vector<std::string>{
                "ended by SIGHUP; the unsaved tune could not be written (the current folder could "
                "not take it: No space left on device; /home/u could not take it: No space left on "
                "device; /tmp could not take it: No space left on device)"});
}

TEST(RescueTest, ExitStatusOfEachEnd) {
  const struct {
    RunEnd end;
    bool rescue_ok;
    bool recordings_ok;
    int status;
  } kCases[] = {
      {kPipedEnd, true, true, 0},   {kTerminalEnd, true, true, 0},   {kTerminalEnd, false, true, 1},
      {kPipedEnd, true, false, 1},  {kOutputLost, true, true, 1},    {kHungUp, true, true, 129},
      {kHungUp, false, false, 129}, {kTerminated, true, false, 143},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ExitStatusOf(EndStatus(c.end, c.rescue_ok, c.recordings_ok)), c.status)
        << c.end.signal << " " << c.end.output_error << " " << c.end.interactive << " "
        << c.rescue_ok << " " << c.recordings_ok;
  }
}

}  // namespace
}  // namespace psgtune
