/*
 * Each test queues typed lines in a scripted console, asks one question and compares both the
 * result and the whole console output. Typed lines are not echoed there, so a prompt is followed
 * directly by the complaint about its answer, and then by the prompt again. SplitFields is the
 * exception: it works on plain strings and needs no rig.
 */
#include "core/dialogue.h"

#include <gtest/gtest.h>

#include "core/prompt_help.h"
#include "support/fakes.h"

namespace psgtune {
namespace {

using test_support::TestRig;

TEST(SplitFieldsTest, SplitsAtCommasTrimsBlanksAndFillsMissingFields) {
  using Fields = std::vector<std::string>;
  EXPECT_EQ(SplitFields("C3,Q", 2), (Fields{"C3", "Q"}));
  EXPECT_EQ(SplitFields("  C#3 ,\tQ. ", 2), (Fields{"C#3", "Q."}));
  EXPECT_EQ(SplitFields("Q", 2), (Fields{"Q", ""}));
  EXPECT_EQ(SplitFields("", 2), (Fields{"", ""}));
  // The caller gets exactly the number of fields it asked for: "C" is dropped here, just as a
  // missing field is filled with an empty string above.
  EXPECT_EQ(SplitFields("A,B,C", 2), (Fields{"A", "B"}));
  EXPECT_EQ(SplitFields(",E", 2), (Fields{"", "E"}));
  EXPECT_EQ(SplitFields("tune.tun", 1), (Fields{"tune.tun"}));
}

TEST(AskNumberTest, AsksAgainUntilANumberIsTyped) {
  TestRig rig;
  rig.console.add_lines({"five", "", "5"});
  EXPECT_EQ(AskNumber(rig.session, "MEASURES: "), 5);
  EXPECT_EQ(rig.console.output, "MEASURES: NOT A NUMBER\nMEASURES: NOT A NUMBER\nMEASURES: ");
}

TEST(AskNumberTest, HelpAnswersShowThePromptsHelp) {
  TestRig rig;
  rig.console.add_lines({"?", "help", " Help ", "HELP", "HELP ME", "??", "5"});
  EXPECT_EQ(AskNumber(rig.session, "MEASURES: "), 5);
  const std::string help = std::string(*NumberPromptHelp("MEASURES: ")) + "\n";
  EXPECT_EQ(rig.console.output, "MEASURES: " + help + "MEASURES: " + help + "MEASURES: " + help +
                                    "MEASURES: " + help + "MEASURES: NOT A NUMBER\n" +
                                    "MEASURES: NOT A NUMBER\nMEASURES: ");
}

TEST(AskNumberTest, HelpWithinLimitsAndWithoutHelpText) {
  TestRig rig;
  // Help is answered before the limits come into play; 300 then gets the limits message, and 200
  // passes because the upper limit is included.
  rig.console.add_lines({"?", "300", "200"});
  EXPECT_EQ(AskNumberWithin(rig.session, "WHICH MEASURE? ", 0, 200, "MEASURES ARE 0 TO 200"), 200);
  EXPECT_EQ(rig.console.output, "WHICH MEASURE? " +
                                    std::string(*NumberPromptHelp("WHICH MEASURE? ")) +
                                    "\nWHICH MEASURE? MEASURES ARE 0 TO 200\nWHICH MEASURE? ");
  // A prompt without help of its own takes "?" for what it is: not a number.
  TestRig other;
  other.console.add_lines({"?", "1"});
  EXPECT_EQ(AskNumber(other.session, "ANY NUMBER? "), 1);
  EXPECT_EQ(other.console.output, "ANY NUMBER? NOT A NUMBER\nANY NUMBER? ");
}

TEST(AskNumberTest, AsksAgainWhenOutsideTheLimits) {
  TestRig rig;
  rig.console.add_lines({"201", "-1", "200"});
  EXPECT_EQ(AskNumberWithin(rig.session, "MEASURES: ", 0, 200, "MEASURES ARE 0 TO 200"), 200);
  EXPECT_EQ(rig.console.output,
            "MEASURES: MEASURES ARE 0 TO 200\nMEASURES: MEASURES ARE 0 TO 200\nMEASURES: ");
}

TEST(AskLineTest, RefusesAnOverlongLineWhole) {
  TestRig rig;
  rig.console.add_lines(
      {std::string(kLongestAnswerLine + 1, 'C'), std::string(kLongestAnswerLine, 'C')});
  // The size alone would not tell a cut-off first line from the accepted second one; the output
  // check below does.
  EXPECT_EQ(AskLine(rig.session, "? ").size(), kLongestAnswerLine);
  EXPECT_EQ(rig.console.output, "? LINE TOO LONG\n? ");
}

TEST(AskLineTest, EndOfInputThrowsInputClosed) {
  TestRig rig;
  EXPECT_THROW(AskNumber(rig.session, "MAKE YOUR CHOICE: "), InputClosed);
}

}  // namespace
}  // namespace psgtune
