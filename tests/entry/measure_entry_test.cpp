#include "entry/measure_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/messages.h"
#include "entry/entry_rig.h"
#include "files/tune_file.h"

namespace psgtune {
namespace {

using test_support::Codes;
using test_support::EntryRig;
using test_support::kC3;
using test_support::kE3;
using test_support::kG3;
using test_support::kHold;
using test_support::kRest;

// Measure 5 of a tune with shortest note Q, 2 slots per measure, and `voices` voices.
struct MeasureEntryTest : ::testing::Test {
  void Start(float voices) {
    rig.state.tune.voice_count = voices;
    rig.state.current_measure = 5;
    rig.state.tune.measures[3] = Codes({kG3, kHold, kG3, kHold});
  }
  const std::string& Measure(std::size_t m) const { return rig.state.tune.measures[m]; }
  EntryRig rig{4, 2};
};

TEST_F(MeasureEntryTest, EntersTheVoicesInOrder) {
  Start(3);
  rig.console.add_lines({"C3,H", "E3,Q", "G3,Q", "C3,Q", "Q"});
  EnterMeasure(rig.session);
  // The bass line was quit after one note: a rest fills its other slot.
  EXPECT_EQ(Measure(5), Codes({kC3, kHold, kE3, kG3, kC3, kRest}));
  EXPECT_EQ(rig.console.output,
            "MEASURE 5 \nSOPRANO LINE\nPITCH, DURATION: ALTO LINE\nPITCH, DURATION: "
            "PITCH, DURATION: BASS LINE\nPITCH, DURATION: PITCH, DURATION: ");
  EXPECT_EQ(rig.state.current_voice, 3);
}

TEST_F(MeasureEntryTest, VoiceCountDecidesTheLinesAsked) {
  struct Case {
    float voices;
    int lines;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{0, 3}, Case{1.5, 3}}) {
    SCOPED_TRACE(c.voices);
    EntryRig local(4, 1, c.voices);
    local.state.current_measure = 1;
    local.console.add_lines({"C3,Q", "C3,Q", "C3,Q", "not read"});
    EnterMeasure(local.session);
    EXPECT_EQ(local.state.tune.measures[1],
              std::string(static_cast<std::size_t>(c.lines), static_cast<char>(kC3)));
    EXPECT_EQ(local.console.input.size(), static_cast<std::size_t>(4 - c.lines));
  }
}

TEST_F(MeasureEntryTest, QuitInTheSopranoLineLeavesTheMeasureAndAsksNoMore) {
  for (const char* quit : {"Q", "QUIT"}) {
    SCOPED_TRACE(quit);
    EntryRig local(4, 2, 3);
    local.state.current_measure = 1;
    local.console.add_lines({"C3,Q", quit, "not read"});
    EnterMeasure(local.session);
    EXPECT_EQ(local.state.tune.measures[1], "");
    EXPECT_EQ(local.console.output.find("ALTO LINE"), std::string::npos);
    EXPECT_EQ(local.state.pitch_field, quit);
  }
}

// A quit in the alto or bass line fills the rest of that line with a rest, so that the next
// voice starts at its own place and each voice plays, lists and saves in its own slots. Measure
// 5 of shortest note Q, 4 slots per measure; the soprano line is C3,W.
TEST(QuitInALowerVoiceTest, FillsTheLineWithARest) {
  const struct {
    const char* name;
    float voices;
    std::vector<std::string> answers;  // after the soprano line
    std::string measure;
    std::string last_pitch_field;
  } kCases[] = {
      {"2 voices, Q first", 2, {"Q"}, Codes({kRest, kHold, kHold, kHold}), "Q"},
      {"2 voices, Q after a note", 2, {"E3,Q", "Q"}, Codes({kE3, kRest, kHold, kHold}), "Q"},
      {"2 voices, QUIT after notes",
       2,
       {"E3,Q", "G3,H", "QUIT"},
       Codes({kE3, kG3, kHold, kRest}),
       "QUIT"},
      {"2 voices, 2Q filling the line", 2, {"E3,H", "2Q,Q"}, Codes({kE3, kHold, 90, 90}), "Q"},
      {"3 voices, Q first in the alto",
       3,
       {"Q", "C1,W"},
       Codes({kRest, kHold, kHold, kHold, kNoteCodeBase + 15, kHold, kHold, kHold}),
       "C1"},
      {"3 voices, QUIT in the alto, Q in the bass",
       3,
       {"E3,Q", "QUIT", "G3,H", "Q"},
       Codes({kE3, kRest, kHold, kHold, kG3, kHold, kRest, kHold}),
       "Q"},
      {"3 voices, Q first in the bass",
       3,
       {"E3,W", "Q"},
       Codes({kE3, kHold, kHold, kHold, kRest, kHold, kHold, kHold}),
       "Q"},
      {"3 voices, 2Q filling the bass",
       3,
       {"E3,W", "G3,H", "2Q,Q"},
       Codes({kE3, kHold, kHold, kHold, kG3, kHold, 90, 90}),
       "Q"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryRig rig(4, 4, c.voices);
    rig.state.current_measure = 5;
    rig.console.add_lines({"C3,W"});
    for (const auto& answer : c.answers) rig.console.add_lines({answer});
    rig.console.add_lines({"not read"});
    EnterMeasure(rig.session);
    EXPECT_EQ(rig.state.tune.measures[5], Codes({kC3, kHold, kHold, kHold}) + c.measure);
    EXPECT_EQ(rig.state.pitch_field, c.last_pitch_field);
    EXPECT_EQ(rig.console.input.size(), 1u);
  }
}

// The rest of a quit line is no typed note: the last duration is what the notes left (C3,Q. of
// 1.5 slots: 0.5 after its hold code).
TEST(QuitInALowerVoiceTest, LeavesTheLastDurationAsTheNotesLeftIt) {
  EntryRig rig(4, 4, 2);
  rig.state.current_measure = 1;
  rig.console.add_lines({"C3,W", "C3,Q.", "Q"});
  EnterMeasure(rig.session);
  EXPECT_EQ(rig.state.tune.measures[1],
            Codes({kC3, kHold, kHold, kHold, kC3, kHold, kRest, kHold}));
  EXPECT_EQ(rig.state.last_duration, 0.5);
}

TEST_F(MeasureEntryTest, CopyInTheSopranoLineGivesTheCopyAndAsksNoMore) {
  Start(2);
  rig.console.add_lines({"C3,Q", "M,3", "not read"});
  EnterMeasure(rig.session);
  EXPECT_EQ(Measure(5), Measure(3));
  EXPECT_EQ(rig.console.input.size(), 1u);
}

TEST_F(MeasureEntryTest, CopyInTheAltoLinePutsTheCopyInFront) {
  Start(3);
  rig.console.add_lines({"C3,H", "E3,Q", "M,3", "C3,H"});
  EnterMeasure(rig.session);
  // The copy, then the alto codes typed before it, then the bass line: longer than 3 x 2.
  EXPECT_EQ(Measure(5), Measure(3) + Codes({kE3, kC3, kHold}));
}

TEST_F(MeasureEntryTest, CopyOfTheMeasureBeingEnteredGivesBackItsContents) {
  Start(2);
  rig.console.add_lines({"C3,H", "M,5"});
  EnterMeasure(rig.session);
  EXPECT_EQ(Measure(5), Codes({kC3, kHold}));
}

TEST_F(MeasureEntryTest, RepeatedQFillingTheSopranoLineDropsIt) {
  Start(2);
  rig.state.ReferenceNote[1] = 39;
  rig.console.add_lines({"2Q,Q", "not read"});
  EnterMeasure(rig.session);
  EXPECT_EQ(Measure(5), "");
  EXPECT_EQ(rig.state.pitch_field, "Q");
  EXPECT_EQ(rig.console.input.size(), 1u);
}

TEST_F(MeasureEntryTest, ReferencesAreKeptPerVoiceAcrossMeasures) {
  Start(2);
  rig.console.add_lines({"C3,H", "E1,H", "D,H", "F,H"});
  EnterMeasure(rig.session);
  rig.state.current_measure = 6;
  EnterMeasure(rig.session);
  // D is placed near the soprano's C3, F near the alto's E1.
  EXPECT_EQ(Measure(6), Codes({kNoteCodeBase + 41, kHold, kNoteCodeBase + 20, kHold}));
}

TEST_F(MeasureEntryTest, FractionalMeasureNumberIsShownAsTypedAndRounded) {
  rig.state.current_measure = 0.4f;
  rig.console.add_lines({"C3,H"});
  EnterMeasure(rig.session);
  EXPECT_EQ(rig.console.output.rfind("MEASURE 0.4 \n", 0), 0u);
  EXPECT_EQ(Measure(0), Codes({kC3, kHold}));
}

TEST_F(MeasureEntryTest, TuneWithoutShortestNoteIsRefusedWithoutAsking) {
  EntryRig empty(0, 0, 0);  // as at program start
  empty.state.current_measure = 1;
  EnterMeasure(empty.session);
  EXPECT_EQ(empty.console.output, "CREATE OR LOAD A TUNE FIRST\n");
  EXPECT_EQ(empty.console.prompts_read, 0);
}

// Every tune held can be saved: a copy, and the voice lines typed behind a copy in the alto or
// bass line, may grow the measures only as far as a tune file holds them, counting the parameter
// line and every line end. Measure 1 holds one long line of a loaded file; measure 2 is entered
// in 3 voices of 4 slots (C3,W fills a voice line).
TEST(MeasureRoomTest, EveryTuneHeldCanBeSaved) {
  constexpr std::size_t kMiB = 1024 * 1024;
  const struct {
    const char* name;
    std::size_t long_line;
    std::vector<std::string> answers;
    int copies_refused;
    int notes_refused;
  } kCases[] = {
      // The two measures would make exactly 16 MiB, their line ends and parameter line more.
      {"a soprano copy of 8 MiB beside 8 MiB", 8 * kMiB, {"M,1", "Q"}, 1, 0},
      {"an alto copy that would leave no room", 8 * kMiB - 8, {"C3,W", "M,1", "C3,W", "Q"}, 1, 0},
      // The copy fills the tune file to the byte; the bass line would go beyond.
      {"a bass line behind a copy that fills it",
       (kLargestTuneFile - kLongestParameterLine - 201) / 2,
       {"C3,W", "M,1", "C3,W", "Q"},
       0,
       1},
      {"a bass line behind a copy that fits",
       (kLargestTuneFile - kLongestParameterLine - 201) / 2 - 2,
       {"C3,W", "M,1", "C3,W"},
       0,
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EntryRig rig(4, 4, 3);
    rig.state.tune.measure_count = 2;
    rig.state.ReferenceNote = {0, 39, 39, 39, 0};
    rig.state.tune.measures[1] = std::string(c.long_line, 'W');
    rig.state.current_measure = 2;
    for (const auto& answer : c.answers) rig.console.add_lines({answer});
    EnterMeasure(rig.session);
    EXPECT_EQ(rig.CountOf(std::string(messages::kCopyTooLarge) + "\n"), c.copies_refused);
    EXPECT_EQ(rig.CountOf(std::string(messages::kNoRoomForNotes) + "\n"), c.notes_refused);
    EXPECT_TRUE(rig.console.input.empty());
    EXPECT_TRUE(WriteTuneFile(rig.files, "song.tun", rig.state.tune).ok());
  }
}

}  // namespace
}  // namespace psgtune
