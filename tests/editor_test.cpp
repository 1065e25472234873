/*
 * Runs the menu loop on scripted choices and compares the complete output, so the number of menus
 * shows how many times the loop came round. Exactly -1 or the end of the input ends it; other
 * numbers are rounded and either run a command or bring the menu back.
 */
#include "editor.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace psgtune {
namespace {

using test_support::TestRig;

constexpr const char* kMenu =
    "OPTIONS:\n"
    " <1> CREATE NEW TUNE\n"
    " <2> PLAY TUNE\n"
    " <3> EDIT TUNE\n"
    " <4> SAVE TUNE TO FILE\n"
    " <5> LOAD TUNE FROM FILE\n"
    " <6> PRINT A TUNE\n"
    "MAKE YOUR CHOICE: ";

std::string Menus(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += kMenu;
  return out;
}

TEST(EditorTest, MinusOneEndsAtOnceWithoutPortOutput) {
  TestRig rig;
  rig.console.add_lines({"-1", "1"});
  RunEditor(rig.session);
  EXPECT_EQ(rig.console.output, Menus(1));
  EXPECT_TRUE(rig.port.events.empty());
  EXPECT_EQ(rig.console.input.size(), 1u);  // the line after -1 is never read
}

TEST(EditorTest, ChoicesNamingNoCommandShowTheMenuAgain) {
  TestRig rig;
  // -1.2 is not -1: it rounds to -1, which names no command. So do 0, 7, 255 and 1000.
  rig.console.add_lines({"0", "7", "-1.2", "255", "1000", "-7", "-1"});
  RunEditor(rig.session);
  EXPECT_EQ(rig.console.output, Menus(7));
}

TEST(EditorTest, AChoiceIsRoundedToItsCommand) {
  TestRig rig;
  // 1.4 runs the create command (its first question), 6.4 the listing (its header).
  rig.console.add_lines({"1.4"});
  // The input runs out at the create command's first question, and that too ends RunEditor
  // normally instead of letting an exception escape.
  RunEditor(rig.session);
  EXPECT_EQ(rig.console.output, Menus(1) + "SHORTEST NOTE:");

  TestRig listing;
  listing.console.add_lines({"6.4", "-1"});
  RunEditor(listing.session);
  EXPECT_EQ(listing.console.output,
            Menus(1) +
                "Shortest note :  0 \nNotes per measure :  0 \nNo. of measures :  0 \n"
                "No. of voices :  0 \n\n" +
                Menus(1));
}

TEST(EditorTest, EndOfInputEndsLikeMinusOne) {
  TestRig rig;
  rig.console.add_lines({"0"});
  RunEditor(rig.session);
  EXPECT_EQ(rig.console.output, Menus(2));
}

TEST(EditorTest, ANonNumberChoiceIsAskedAgain) {
  TestRig rig;
  rig.console.add_lines({"one", "-1"});
  RunEditor(rig.session);
  // Just the prompt line comes back, not the whole menu, because the number question repeats
  // itself before the loop sees an answer.
  EXPECT_EQ(rig.console.output, Menus(1) + "NOT A NUMBER\nMAKE YOUR CHOICE: ");
}

TEST(EditorTest, StartUpSetsThePlaybackDelay) {
  TestRig rig;
  // Zeroed first, so that the 200 checked below can come from nowhere but RunEditor.
  rig.state.PlaybackDelay = 0;
  rig.console.add_lines({"-1"});
  RunEditor(rig.session);
  EXPECT_EQ(rig.state.PlaybackDelay, 200);
}

}  // namespace
}  // namespace psgtune
