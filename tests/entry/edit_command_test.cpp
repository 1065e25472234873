#include "entry/edit_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry_rig.h"

namespace psgtune {
namespace {

using test_support::Codes;
using test_support::EntryRig;
using test_support::kC3;
using test_support::kD3;
using test_support::kHold;

// A one-voice tune of shortest note Q and 2 slots per measure.
struct EditTuneTest : ::testing::Test {
  EntryRig rig{4, 2};
};

TEST_F(EditTuneTest, EmptyMeasureGoesStraightToEntryThenPlays) {
  rig.console.add_lines({"4", "C3,H", "-1"});
  EditTune(rig.session);
  EXPECT_EQ(rig.state.tune.measures[4], Codes({kC3, kHold}));
  EXPECT_EQ(rig.console.output,
            "WHICH MEASURE? MEASURE 4 \nSOPRANO LINE\nPITCH, DURATION: WHICH MEASURE? ");
  EXPECT_EQ(rig.port.events.front(), "out 159");
  EXPECT_EQ(rig.port.events.size(), 9u);  // one audition of the new measure only
  EXPECT_EQ(rig.state.current_measure, -1);
}

TEST_F(EditTuneTest, MeasureWithMusicIsPlayedClearedAndEnteredAgain) {
  rig.state.tune.measures[4] = Codes({kD3, kHold});
  rig.console.add_lines({"4", "C3,H", "-1"});
  EditTune(rig.session);
  EXPECT_EQ(rig.state.tune.measures[4], Codes({kC3, kHold}));
  // The old measure is auditioned first (D3: divisor 106, low 10, high 6), then the new one.
  ASSERT_GE(rig.port.events.size(), 3u);
  EXPECT_EQ(rig.port.events[1], "out 138");
  EXPECT_EQ(rig.port.events[2], "out 6");
  EXPECT_EQ(rig.port.events.size(), 18u);
  // The listing counts the current measure on; it is set back before entry shows it.
  EXPECT_NE(rig.console.output.find("MEASURE 4 \nSOPRANO LINE\n"), std::string::npos);
}

TEST_F(EditTuneTest, QuitAtTheFirstVoiceLeavesTheMeasureEmpty) {
  rig.state.tune.measures[4] = Codes({kD3, kHold});
  rig.console.add_lines({"4", "Q", "-1"});
  EditTune(rig.session);
  EXPECT_EQ(rig.state.tune.measures[4], "");
}

TEST_F(EditTuneTest, MeasureNumbersBelowZeroEndAndZeroIsAMeasure) {
  rig.console.add_lines({"0.4", "C3,H", "-0", "D3,H", "-0.3", "not read"});
  EditTune(rig.session);
  EXPECT_EQ(rig.state.tune.measures[0], Codes({kD3, kHold}));
  EXPECT_NE(rig.console.output.find("MEASURE 0.4 \n"), std::string::npos);
  EXPECT_EQ(rig.console.input.size(), 1u);
}

TEST_F(EditTuneTest, MeasureAbove200IsAskedAgain) {
  rig.console.add_lines({"201", "200.5", "200", "C3,H", "-1"});
  EditTune(rig.session);
  EXPECT_EQ(rig.state.tune.measures[200], Codes({kC3, kHold}));
  EXPECT_EQ(rig.console.output.rfind("WHICH MEASURE? MEASURES ARE 0 TO 200\n"
                                     "WHICH MEASURE? MEASURES ARE 0 TO 200\n"
                                     "WHICH MEASURE? MEASURE 200 \n",
                                     0),
            0u);
}

TEST_F(EditTuneTest, CopyCommandBringsBackAnotherMeasure) {
  rig.state.tune.measures[7] = Codes({kD3, kC3});
  rig.console.add_lines({"2", "M,7", "-1"});
  EditTune(rig.session);
  EXPECT_EQ(rig.state.tune.measures[2], Codes({kD3, kC3}));
}

// With no tune to enter notes into, the command still asks which measure first, as always; a
// negative answer returns at once, and a measure number is refused right after the answer,
// before anything is listed, played or cleared.
TEST(EditTuneWithoutTuneTest, AsksWhichMeasureThenRefusesBeforeTouchingIt) {
  const struct {
    float shortest_note;
    float slots_per_measure;
    std::vector<std::string> answers;
    std::string output;
  } kCases[] = {
      {0, 0, {"1"}, "WHICH MEASURE? CREATE OR LOAD A TUNE FIRST\n"},
      {0, 0, {"0"}, "WHICH MEASURE? CREATE OR LOAD A TUNE FIRST\n"},
      {0, 0, {"-1"}, "WHICH MEASURE? "},
      {0,
       0,
       {"201", "1"},
       "WHICH MEASURE? MEASURES ARE 0 TO 200\nWHICH MEASURE? CREATE OR LOAD A TUNE FIRST\n"},
      {4, 300, {"1"}, "WHICH MEASURE? AT MOST 256 PER MEASURE\n"},  // only from a loaded file
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.answers.front());
    EntryRig rig(c.shortest_note, c.slots_per_measure);
    rig.state.tune.measures[1] = Codes({kD3, kHold});
    rig.state.tune.measures[0] = Codes({kC3, kHold});
    for (const auto& answer : c.answers) rig.console.add_lines({answer});
    rig.console.add_lines({"not read"});
    EditTune(rig.session);
    EXPECT_EQ(rig.console.output, c.output);
    EXPECT_EQ(rig.console.input.size(), 1u);
    EXPECT_EQ(rig.state.tune.measures[1], Codes({kD3, kHold}));
    EXPECT_EQ(rig.state.tune.measures[0], Codes({kC3, kHold}));
    EXPECT_TRUE(rig.port.events.empty());
  }
}

}  // namespace
}  // namespace psgtune
