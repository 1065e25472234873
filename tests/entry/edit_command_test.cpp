#include "entry/edit_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialogue.h"
#include "entry/entry_rig.h"
#include "files/tune_file.h"

namespace psgtune {
namespace {

using test_support::Codes;
using test_support::EntryRig;
using test_support::kC3;
using test_support::kD3;
using test_support::kHold;
using test_support::kRest;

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

// Backing out of an edit: a quit that leaves the measure empty gives it back the bytes it held
// when "WHICH MEASURE? " was answered, and the measure is played as usual. Measure 4 of a
// 2-voice tune, 2 slots per measure.
TEST(EditBackOutTest, QuitThatLeavesTheMeasureEmptyGivesItBack) {
  const std::string full = Codes({kD3, kHold, kC3, kHold});
  const std::string odd = Codes({kD3});  // one of a loaded file, shorter than its voices
  const struct {
    const char* name;
    std::string held;
    std::vector<std::string> answers;
    std::string after;
  } kCases[] = {
      {"full, Q", full, {"Q"}, full},
      {"full, QUIT", full, {"QUIT"}, full},
      {"full, a note then Q", full, {"C3,Q", "Q"}, full},
      {"full, 2Q filling the soprano line", full, {"2Q,Q"}, full},
      {"odd, Q", odd, {"Q"}, odd},
      {"empty, Q", "", {"Q"}, ""},
      {"empty, 2Q filling the soprano line", "", {"2Q,Q"}, ""},
      // Not backed out: the alto line quit (filled with a rest), the soprano line quit after a
      // copy of an empty measure (M), new notes.
      {"full, the alto line quit", full, {"C3,H", "Q"}, Codes({kC3, kHold, kRest, kHold})},
      {"full, a copy of an empty measure", full, {"M,9"}, ""},
      {"full, new notes", full, {"C3,Q", "D3,Q", "C3,H"}, Codes({kC3, kD3, kC3, kHold})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryRig rig(4, 2, 2);
    rig.state.ReferenceNote[1] = 39;
    rig.state.tune.measures[4] = c.held;
    rig.state.tune_as_saved = rig.state.tune;
    rig.console.add_lines({"4"});
    for (const auto& answer : c.answers) rig.console.add_lines({answer});
    rig.console.add_lines({"-1", "not read"});
    EditTune(rig.session);
    EXPECT_EQ(rig.state.tune.measures[4], c.after);
    EXPECT_EQ(rig.console.input.size(), 1u);
    // A measure given back is played after entry as any other: twice in all when it held music.
    if (c.after == c.held && !c.held.empty()) {
      EXPECT_EQ(rig.port.events.size() % 2, 0u);
      const auto half = rig.port.events.begin() + static_cast<long>(rig.port.events.size() / 2);
      EXPECT_EQ(std::vector<std::string>(rig.port.events.begin(), half),
                std::vector<std::string>(half, rig.port.events.end()));
    }
    if (c.after == c.held) {
      EXPECT_TRUE(SavesTheSame(rig.state.tune, rig.state.tune_as_saved));  // so no rescue
    }
  }
}

// The screen is the same whether the measure is given back or not: the measure is listed and
// played before entry, and nothing is written about the measure given back.
TEST_F(EditTuneTest, BackingOutWritesNothingOfItsOwn) {
  rig.state.tune.measures[4] = Codes({kD3, kHold});
  rig.console.add_lines({"4", "Q", "-1"});
  EditTune(rig.session);
  const std::string& out = rig.console.output;
  EXPECT_EQ(out.substr(out.find("MEASURE 4 \n")),
            "MEASURE 4 \nSOPRANO LINE\nPITCH, DURATION: WHICH MEASURE? ");
}

// The end of input before an edit is done leaves the measure as it was, for the rescue.
TEST(EditBackOutTest, EndOfInputDuringEntryGivesTheMeasureBack) {
  for (const std::vector<std::string>& answers :
       {std::vector<std::string>{"4"}, {"4", "C3,Q"}, {"4", "C3,H"}, {"4", "C3,H", "D3,Q"}}) {
    SCOPED_TRACE(answers.back());
    EntryRig rig(4, 2, 2);
    rig.state.tune.measures[4] = Codes({kD3, kHold, kC3, kHold});
    for (const auto& answer : answers) rig.console.add_lines({answer});
    EXPECT_THROW(EditTune(rig.session), InputClosed);
    EXPECT_EQ(rig.state.tune.measures[4], Codes({kD3, kHold, kC3, kHold}));
  }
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
