// Inputs the fuzz targets (tests/fuzz) once found faulty, kept as ordinary tests: a tune file the
// loader takes, and a tune the create command makes, must save, and the saved file must load back
// as the same tune.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/dialogue.h"
#include "core/messages.h"
#include "entry/create_command.h"
#include "entry/edit_command.h"
#include "files/tune_file_commands.h"
#include "platform/terminal/plain_console.h"
#include "support/fakes.h"

namespace psgtune {
namespace {

using test_support::TestRig;

// Loads `bytes` as a tune file through the load command; the tune it leaves.
Tune Load(TestRig& rig, const std::string& bytes) {
  rig.files.files["in.tun"] = bytes;
  rig.console.add_lines({"in.tun"});
  LoadTune(rig.session);
  return rig.state.tune;
}

struct OddFile {
  const char* what;
  std::string bytes;
};

class LoadedTuneRoundTrip : public ::testing::TestWithParam<OddFile> {};

TEST_P(LoadedTuneRoundTrip, SavesAndLoadsBackUnchanged) {
  TestRig first;
  const Tune loaded = Load(first, GetParam().bytes);
  ASSERT_NE(loaded, Tune{}) << "the file did not load: " << first.console.output;

  first.console.add_lines({"out.tun"});
  SaveTune(first.session);
  ASSERT_EQ(first.files.files.count("out.tun"), 1u) << first.console.output;

  TestRig second;
  EXPECT_EQ(Load(second, first.files.files["out.tun"]), loaded) << second.console.output;
}

INSTANTIATE_TEST_SUITE_P(
    FuzzFindings, LoadedTuneRoundTrip,
    ::testing::Values(
        // The reader once kept one carriage return of two before a line feed, leaving a measure
        // ending in byte 13 that the writer refuses: the loaded tune could not be saved.
        OddFile{"two carriage returns",
                std::string(" 4  4  2  1  5 \r\nW\xff\xfe\xff\r\r\nYZ\\\r\n")},
        OddFile{"carriage return inside a measure", std::string(" 4  4  1  1  5 \nW\r\xfe\xff\n")},
        OddFile{"control bytes and blanks as codes",
                std::string(" 4  4  2  2  5 \n\x01\x2f\x79\xfd\x30\x78\x7e\x80\n\t\"  \n")}),
    [](const ::testing::TestParamInfo<OddFile>& param_info) {
      std::string name = param_info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

// The create command once took a measure count of 2.5 and slots per measure of -3; the tune file
// holds neither, so the tune entered could not be saved. Both are asked again now.
TEST(CreatedTuneSaves, AnswersTheFileCannotHoldAreAskedAgain) {
  TestRig rig;
  rig.console.add_lines({"Q", "-3", "0.4", "4", "2.5", "2", "1", "1", "1",  // the parameters
                         "C3,W", "", "D3,W", ""});                          // measures 1 and 2
  CreateTune(rig.session);
  EXPECT_EQ(rig.state.tune.slots_per_measure, 4);
  EXPECT_EQ(rig.state.tune.measure_count, 2);

  rig.console.add_lines({"out.tun"});
  SaveTune(rig.session);
  ASSERT_EQ(rig.files.files.count("out.tun"), 1u) << rig.console.output;
  TestRig second;
  EXPECT_EQ(Load(second, rig.files.files["out.tun"]), rig.state.tune);
}

// A loaded measure line may be as long as a tune file (16 MiB); copying it into every measure
// once took 3.3 GB for 1.5 KB typed. A copy that would make the measures together larger than a
// tune file is refused now, and the measure stays as it was.
TEST(CopyCommandBound, ACopyBeyondWhatATuneFileHoldsIsRefused) {
  TestRig rig;
  const std::string long_measure(9 * 1024 * 1024, 'W');  // above half of 16 MiB
  Load(rig, " 4  4  2  1  5 \n" + long_measure + "\n\n");
  ASSERT_EQ(rig.state.tune.measures[1].size(), long_measure.size()) << rig.console.output;

  rig.console.output.clear();
  rig.console.add_lines({"2", "M,1", "Q", "-1"});
  EditTune(rig.session);
  EXPECT_NE(rig.console.output.find(std::string(messages::kCopyTooLarge) + "\n"),
            std::string::npos);
  EXPECT_TRUE(rig.state.tune.measures[2].empty());
  EXPECT_EQ(rig.state.tune.measures[1].size(), long_measure.size());
}

// A line of standard input without end (a file of zeros) once grew the console's buffer without
// bound and was searched again from its start after every read: 32 MiB took 5 s, twice that
// four times as long. The console now keeps only so much of a line as shows that it is too long.
TEST(PlainConsoleLongLine, IsHandedOverTooLongAndTheNextLineIsIntact) {
  char path[] = "/tmp/psgtune-long-line-XXXXXX";
  const int in = mkstemp(path);
  ASSERT_GE(in, 0);
  unlink(path);
  const std::string long_line(1024 * 1024 + 5, '0');
  const std::string input = long_line + "\r\n-1\n";
  ASSERT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  lseek(in, 0, SEEK_SET);
  const int out = open("/dev/null", O_WRONLY);
  {
    PlainConsole console(in, out);
    const auto first = console.read_line("");
    ASSERT_TRUE(first.has_value());
    EXPECT_GT(first->size(), kLongestAnswerLine);
    EXPECT_EQ(first->find_first_not_of('0'), std::string::npos);
    EXPECT_EQ(console.read_line(""), std::optional<std::string>("-1"));
    EXPECT_EQ(console.read_line(""), std::nullopt);
  }
  close(in);
  close(out);
}

}  // namespace
}  // namespace psgtune
