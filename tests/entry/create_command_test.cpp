/*
 * Feeds CreateTune a script of answers and checks the stored measures, the console text and the
 * port events. The command asks its parameters, then for each measure from the first to the count
 * takes the voice lines, plays the measure and asks for approval. A pitch field of exactly Q after
 * entry stops it before the playing. Answers are consumed strictly in order, so a script must
 * match the questions one for one, and lines left in the input show where reading stopped.
 */
#include "entry/create_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry_rig.h"
#include "support/fakes.h"

namespace psgtune {
namespace {

using test_support::Codes;
using test_support::CountOf;
using test_support::kC3;
using test_support::kD3;
using test_support::kHold;
using test_support::kRest;
using test_support::TestRig;

// The questions run together without line breaks because the console records no typed answers.
const std::string kQuestions =
    "SHORTEST NOTE:HOW MANY OF THESE PER MEASURE? MEASURES: HOW MANY VOICES? "
    "TEMPO (1 = FAST, 10 = SLOW): FIRST MEASURE? ";

// Answers: shortest note Q, 2 per measure, `measures` measures of one voice, tempo 5, `first`.
void AnswerQuestions(TestRig& rig, const std::string& measures, const std::string& first) {
  rig.console.add_lines({"Q", "2", measures, "1", "5", first});
}

// In the expected port events each slot ends with "wait 200". The hold in measure 1 sends no pitch
// bytes: "wait 6" stands in their place before the 150 is sent again. C3 gives the same pair, 135
// and 7, in both measures.
TEST(CreateTuneTest, AsksTheParametersThenEntersAuditionsAndAcceptsEachMeasure) {
  TestRig rig;
  AnswerQuestions(rig, "2", "1");
  // With a shortest note of Q and two slots per measure, "C3,H" fills measure 1 alone as a note
  // and a hold; the empty line accepts it. Measure 2 takes two quarter notes, and "YES" accepts
  // it.
  rig.console.add_lines({"C3,H", "", "D3,Q", "C3,Q", "YES"});
  CreateTune(rig.session);
  const Tune& tune = rig.state.tune;
  // Durations count sixteenths, so a quarter note is 4.
  EXPECT_EQ(tune.shortest_note, 4);
  EXPECT_EQ(tune.slots_per_measure, 2);
  EXPECT_EQ(tune.measure_count, 2);
  EXPECT_EQ(tune.voice_count, 1);
  EXPECT_EQ(tune.tempo, 5);
  EXPECT_EQ(tune.measures[1], Codes({kC3, kHold}));
  EXPECT_EQ(tune.measures[2], Codes({kD3, kC3}));
  EXPECT_EQ(rig.console.output,
            kQuestions + "MEASURE 1 \nSOPRANO LINE\nPITCH, DURATION: OK? ? " +
                "MEASURE 2 \nSOPRANO LINE\nPITCH, DURATION: PITCH, DURATION: OK? ? ");
  EXPECT_EQ(rig.state.current_measure, 3);  // the loop counted past the measure count
  EXPECT_TRUE(rig.console.input.empty());
  // Each audition plays at the PlaybackDelay of start-up and ends by silencing voice 1.
  EXPECT_EQ(
      rig.port.events,
      (std::vector<std::string>{"out 159", "out 135",  "out 7",   "out 150",  "wait 200", "wait 6",
                                "out 150", "wait 200", "out 159",  //
                                "out 159", "out 138",  "out 6",   "out 150",  "wait 200", "out 159",
                                "out 135", "out 7",    "out 150", "wait 200", "out 159"}));
}

TEST(CreateTuneTest, PitchFieldOfExactlyQEndsTheCommandWithoutAudition) {
  TestRig rig;
  AnswerQuestions(rig, "3", "1");
  // A marker in a measure the command must not reach: quitting in measure 1 leaves later measures
  // as they were.
  rig.state.tune.measures[2] = "old";
  rig.console.add_lines({"C3,Q", "Q", "not read"});
  CreateTune(rig.session);
  EXPECT_EQ(rig.state.tune.measures[1], "");
  EXPECT_EQ(rig.state.tune.measures[2], "old");
  EXPECT_TRUE(rig.port.events.empty());
  EXPECT_EQ(rig.console.output.find("OK?"), std::string::npos);
  EXPECT_EQ(rig.console.input.size(), 1u);
}

// A measure string holds the soprano's slots first, then the alto's. "C3,H" fills slots 0 and 1,
// "C3,Q" fills slot 2, and the Q arrives where slot 3 was due.
TEST(CreateTuneTest, QAsTheLastEntryOfTheLastVoiceEndsTheCommandToo) {
  TestRig rig;
  rig.console.add_lines({"Q", "2", "2", "2", "5", "1", "C3,H", "C3,Q", "Q", "not read"});
  CreateTune(rig.session);
  // The alto line was quit after one note: measure entry filled its other slot with a rest
  // before the command looked at the pitch field.
  EXPECT_EQ(rig.state.tune.measures[1], Codes({kC3, kHold, kC3, kRest}));
  EXPECT_EQ(rig.console.output.find("OK?"), std::string::npos);
  EXPECT_EQ(rig.console.input.size(), 1u);
}

TEST(CreateTuneTest, PitchFieldOnlyBeginningWithQAuditionsAndAsks) {
  TestRig rig;
  AnswerQuestions(rig, "1", "1");
  // "QUIT" ends the line like Q, but the command's own test wants exactly "Q", so the measure is
  // still played and the last, empty answer is needed for the approval question.
  rig.console.add_lines({"C3,Q", "QUIT", ""});
  CreateTune(rig.session);
  EXPECT_EQ(rig.state.tune.measures[1], "");  // a quit in the soprano line drops it
  EXPECT_EQ(CountOf(rig.console.output, "OK? ? "), 1);
  // The measure is empty, so both of its slots play as rests: "out 159", "wait 3", "wait 200"
  // twice, then the closing "out 159".
  EXPECT_EQ(rig.port.events, (std::vector<std::string>{"out 159", "wait 3", "wait 200", "out 159",
                                                       "wait 3", "wait 200", "out 159"}));
}

TEST(CreateTuneTest, QuitInTheAltoLineAuditionsTheMeasureWithARestInItsPlace) {
  TestRig rig;
  rig.console.add_lines({"Q", "2", "1", "2", "5", "1", "C3,H", "QUIT", ""});
  CreateTune(rig.session);
  // Quitting before any alto note gives that line one rest held through the measure, unlike a line
  // quit partway, whose entered notes stay.
  EXPECT_EQ(rig.state.tune.measures[1], Codes({kC3, kHold, kRest, kHold}));
  EXPECT_EQ(CountOf(rig.console.output, "OK? ? "), 1);
  EXPECT_TRUE(rig.console.input.empty());
}

TEST(CreateTuneTest, AnswerStartingWithNEntersTheMeasureAgain) {
  TestRig rig;
  AnswerQuestions(rig, "1", "1");
  // "N" and "NO" each send the measure back, so three versions are entered. The final lowercase
  // "n" counts as approval: the test for a refusal is case-sensitive, and the third version, C3
  // then D3, is kept.
  rig.console.add_lines({"C3,H", "N", "D3,Q", "C3,Q", "NO", "C3,Q", "D3,Q", "n"});
  CreateTune(rig.session);
  EXPECT_EQ(rig.state.tune.measures[1], Codes({kC3, kD3}));
  EXPECT_EQ(CountOf(rig.console.output, "MEASURE 1 \nSOPRANO LINE\n"), 3);
  EXPECT_TRUE(rig.console.input.empty());
}

TEST(CreateTuneTest, QuitAfterARefusalLeavesTheMeasureEmpty) {
  TestRig rig;
  AnswerQuestions(rig, "1", "1");
  rig.console.add_lines({"C3,H", "N", "Q"});
  CreateTune(rig.session);
  // The refused C3 is not restored: entering the measure again replaces it, and quitting the
  // soprano line leaves nothing.
  EXPECT_EQ(rig.state.tune.measures[1], "");
}

TEST(CreateTuneTest, FirstMeasureAboveTheCountEntersNothing) {
  TestRig rig;
  // First measure 3 with a count of 2 gives the loop nothing to do, so no note lines are scripted.
  AnswerQuestions(rig, "2", "3");
  rig.state.tune.measures[3] = "kept";
  CreateTune(rig.session);
  EXPECT_EQ(rig.console.output, kQuestions);
  EXPECT_EQ(rig.state.tune.measures[3], "kept");
}

TEST(CreateTuneTest, MeasuresBeforeTheFirstKeepTheirContents) {
  TestRig rig;
  AnswerQuestions(rig, "2", "2");
  rig.state.tune.measures[1] = "kept";
  rig.state.tune.measures[2] = "replaced";
  rig.console.add_lines({"C3,H", ""});
  CreateTune(rig.session);
  EXPECT_EQ(rig.state.tune.measures[1], "kept");
  EXPECT_EQ(rig.state.tune.measures[2], Codes({kC3, kHold}));
}

TEST(CreateTuneTest, QLeftByAnEarlierCommandDoesNotEndTheLoop) {
  TestRig rig;
  // The pitch field lives in the state and outlasts a command. Entry overwrites it with "C3"
  // before the command compares it with Q, so the old value does no harm; comparing before entry
  // would end the command at once.
  rig.state.pitch_field = "Q";
  AnswerQuestions(rig, "1", "1");
  rig.console.add_lines({"C3,H", ""});
  CreateTune(rig.session);
  EXPECT_EQ(rig.state.tune.measures[1], Codes({kC3, kHold}));
}

TEST(CreateTuneTest, ShortestNoteGoesThroughTheDurationParser) {
  struct Case {
    const char* answer;
    float last_duration_before;
    float shortest_note;
  };
  // A dot multiplies by 1.5, so "S." is 1 x 1.5. An unknown letter or an empty answer falls back
  // on the last duration: "X." with 0.5 before gives 0.75, and "" with 3 before gives 3.
  for (const Case& c : {Case{"S.", 0, 1.5}, Case{"W", 0, 16}, Case{"X", 0.5, 0.5},
                        Case{"X.", 0.5, 0.75}, Case{"", 3, 3}}) {
    SCOPED_TRACE(c.answer);
    TestRig rig;
    rig.state.last_duration = c.last_duration_before;
    // A measure count of 0 with first measure 1 enters no notes, whose durations could otherwise
    // overwrite the duration field checked below.
    rig.console.add_lines({c.answer, "2", "0", "1", "5", "1"});
    CreateTune(rig.session);
    EXPECT_EQ(rig.state.tune.shortest_note, c.shortest_note);
    EXPECT_EQ(rig.state.duration_field, c.answer);
  }
}

// Answers outside the limits get a short message and the same question again.
TEST(CreateTuneTest, RefusedAnswersAreAskedAgain) {
  // Limits are applied to the number as typed, before any rounding: 200.4 and 0.9 are refused
  // although they would round to 200 and 1. The first measure is held to 0 to 200, not to the
  // measure count, so 3 is accepted with a count of 2 and nothing is entered.
  TestRig rig;
  rig.console.add_lines({"X", ".", "E",                // shortest note 0, still 0, then E
                         "257", "256",                 // slots per measure
                         "201", "-1", "200.4", "2",    // measures
                         "0", "4", "3.5", "0.9", "3",  // voices
                         "9",                          // tempo: any number
                         "201", "-0.5", "3"});         // first measure, above the count
  CreateTune(rig.session);
  EXPECT_EQ(rig.console.output,
            "SHORTEST NOTE:SHORTEST NOTE MUST BE S, E, Q, H OR W\n"
            "SHORTEST NOTE:SHORTEST NOTE MUST BE S, E, Q, H OR W\n"
            "SHORTEST NOTE:"
            "HOW MANY OF THESE PER MEASURE? AT MOST 256 PER MEASURE\n"
            "HOW MANY OF THESE PER MEASURE? "
            "MEASURES: MEASURES ARE 0 TO 200\nMEASURES: MEASURES ARE 0 TO 200\n"
            "MEASURES: MEASURES ARE 0 TO 200\nMEASURES: "
            "HOW MANY VOICES? VOICES ARE 1 TO 3\nHOW MANY VOICES? VOICES ARE 1 TO 3\n"
            "HOW MANY VOICES? VOICES ARE 1 TO 3\nHOW MANY VOICES? VOICES ARE 1 TO 3\n"
            "HOW MANY VOICES? "
            "TEMPO (1 = FAST, 10 = SLOW): "
            "FIRST MEASURE? MEASURES ARE 0 TO 200\nFIRST MEASURE? MEASURES ARE 0 TO 200\n"
            "FIRST MEASURE? ");
  const Tune& tune = rig.state.tune;
  EXPECT_EQ(tune.shortest_note, 2);
  EXPECT_EQ(tune.slots_per_measure, 256);
  EXPECT_EQ(tune.measure_count, 2);
  EXPECT_EQ(tune.voice_count, 3);
  EXPECT_EQ(tune.tempo, 9);
}

TEST(CreateTuneTest, TempoDoesNotChangeTheAuditionSpeed) {
  TestRig rig;
  rig.state.PlaybackDelay = 150;  // as the last play command left it
  // One measure of one slot at tempo 1, filled by a rest: its single slot wait stays at 150, the
  // delay already in the state.
  rig.console.add_lines({"Q", "1", "1", "1", "1", "1", "R,Q", ""});
  CreateTune(rig.session);
  EXPECT_EQ(rig.port.events,
            (std::vector<std::string>{"out 159", "wait 3", "wait 150", "out 159"}));
}

}  // namespace
}  // namespace psgtune
