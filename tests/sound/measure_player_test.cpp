/*
 * Plays short measures into a recording port and compares the exact order of chip writes ("out")
 * and waits. A measure string holds all slots of voice 1, then all of voice 2, and so on, but is
 * played slot by slot: the voices are prepared in turn, those not silent are turned on together,
 * and the slot's wait follows. VoiceSilent in the state, indexed from 1, carries rests from slot
 * to slot and from call to call. PlayMeasure looks at the stop after a slot; AuditionMeasure
 * clears it first and silences the voices at the end.
 */
#include "sound/measure_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fakes.h"
#include "support/tunes.h"

namespace psgtune {
namespace {

using test_support::TestRig;
using Events = std::vector<std::string>;

using test_support::kHold;
using test_support::kRest;
using test_support::Note;

// A tune of `voices` voices and `slots` slots per measure, played at PlaybackDelay 200.
struct PlayerTest : ::testing::Test {
  // Changes the shape alone; PlaybackDelay and the VoiceSilent flags keep their values, so a test
  // can play several measures in a row.
  void SetShape(float voices, float slots) {
    rig.state.tune.voice_count = voices;
    rig.state.tune.slots_per_measure = slots;
  }
  TestRig rig;
};

TEST_F(PlayerTest, WorkedExample) {
  SetShape(2, 2);
  PlayMeasure(rig.session, std::string{Note(36), kHold, Note(12), kRest});
  // A tone value is the first byte's low four bits plus 16 times the second byte: 142 and 8 give
  // 14 + 128 = 142, while 168 and 35 give 8 + 560 = 568. Four times the value is two octaves
  // lower, which matches note 12 against note 36.
  EXPECT_EQ(rig.port.events, (Events{"out 159", "out 142", "out 8",     // voice 1, note 36
                                     "out 191", "out 168", "out 35",    // voice 2, note 12
                                     "out 150", "out 182", "wait 200",  // on together, end of slot
                                     "wait 6",                          // voice 1 holds
                                     "out 191", "wait 3",               // voice 2 rests
                                     "out 150", "wait 200"}));
  EXPECT_FALSE(rig.state.VoiceSilent[1]);
  EXPECT_TRUE(rig.state.VoiceSilent[2]);
}

TEST_F(PlayerTest, AllHoldSlotTurnsTheSoundingVoicesOnAgain) {
  SetShape(3, 1);
  rig.state.VoiceSilent[2] = true;
  PlayMeasure(rig.session, std::string{kHold, kHold, kHold});
  // Voice 2 is held too but was silent, so its turn-on, 182, is missing between 150 and 214.
  EXPECT_EQ(rig.port.events,
            (Events{"wait 6", "wait 6", "wait 6", "out 150", "out 214", "wait 200"}));
}

TEST_F(PlayerTest, ARestLastsThroughHoldsAcrossCalls) {
  SetShape(1, 2);
  PlayMeasure(rig.session, std::string{Note(36), kRest});
  rig.port.events.clear();
  PlayMeasure(rig.session, std::string{kHold, kHold});
  // No "out 150" appears: the rest left VoiceSilent set, and a hold does not clear it.
  EXPECT_EQ(rig.port.events, (Events{"wait 6", "wait 200", "wait 6", "wait 200"}));
}

TEST_F(PlayerTest, AHoldAtTheStartOfAMeasureTurnsTheVoiceOnEvenAfterSilencing) {
  SetShape(1, 1);
  PlayMeasure(rig.session, std::string{Note(36)});
  // Silencing writes to the chip but leaves VoiceSilent false, so the hold that follows makes the
  // old note sound again.
  SilenceAllVoices(rig.session);
  rig.port.events.clear();
  PlayMeasure(rig.session, std::string{kHold});
  EXPECT_EQ(rig.port.events, (Events{"wait 6", "out 150", "wait 200"}));
}

TEST_F(PlayerTest, EndOfSlotWaitIsTheWholePartOfThePlaybackDelay) {
  struct Case {
    float delay;
    Events events;
  };
  const Case cases[] = {
      {0, {"wait 6", "out 150"}},
      {-50, {"wait 6", "out 150"}},
      {0.9f, {"wait 6", "out 150"}},
      {125.75f, {"wait 6", "out 150", "wait 125"}},
      {3e38f, {"wait 6", "out 150", "wait 1152921504606846976"}},  // 2^60: no overflow
  };
  SetShape(1, 1);
  // A hold leaves VoiceSilent as it is, so one rig serves all cases with the same two leading
  // events. A delay whose whole part is zero or less gives no wait event at all, not a "wait 0".
  for (const auto& c : cases) {
    SCOPED_TRACE("delay " + std::to_string(c.delay));
    rig.port.events.clear();
    rig.state.PlaybackDelay = c.delay;
    PlayMeasure(rig.session, std::string{kHold});
    EXPECT_EQ(rig.port.events, c.events);
  }
}

TEST_F(PlayerTest, BytesBehindTheMeasureAreIgnored) {
  SetShape(1, 1);
  PlayMeasure(rig.session, std::string{Note(36), Note(12), Note(24)});
  EXPECT_EQ(rig.port.events, (Events{"out 159", "out 142", "out 8", "out 150", "wait 200"}));
}

TEST_F(PlayerTest, SlotsMissingFromAShortMeasurePlayAsRests) {
  SetShape(2, 2);
  PlayMeasure(rig.session,
              std::string{Note(36), kHold, Note(12)});  // voice 2's second slot is missing
  const Events second_slot{"wait 6", "out 191", "wait 3", "out 150", "wait 200"};
  // Guards the iterator arithmetic below, which would be undefined with fewer than five events.
  ASSERT_GE(rig.port.events.size(), second_slot.size());
  EXPECT_EQ(Events(rig.port.events.end() - 5, rig.port.events.end()), second_slot);

  rig.port.events.clear();
  PlayMeasure(rig.session, "");  // a measure never entered: silence
  EXPECT_EQ(rig.port.events, (Events{"out 159", "wait 3", "out 191", "wait 3", "wait 200",
                                     "out 159", "wait 3", "out 191", "wait 3", "wait 200"}));
}

TEST_F(PlayerTest, CodesNamingNoNotePlayAsRests) {
  SetShape(1, 1);
  for (const char code :
       {'\0', static_cast<char>(47), static_cast<char>(121), static_cast<char>(253)}) {
    SCOPED_TRACE("code " + std::to_string(static_cast<unsigned char>(code)));
    rig.port.events.clear();
    // The case before left this true, which would let the check below pass without the code under
    // test setting it.
    rig.state.VoiceSilent[1] = false;
    // The count form keeps '\0' as a measure of one byte; built from a C string it would be empty
    // and test a missing slot instead.
    PlayMeasure(rig.session, std::string(1, code));
    EXPECT_EQ(rig.port.events, (Events{"out 159", "wait 3", "wait 200"}));
    EXPECT_TRUE(rig.state.VoiceSilent[1]);
  }
}

TEST_F(PlayerTest, AFourthVoiceUsesChannelThreeAndLargerCountsStopThere) {
  SetShape(6, 1);  // voices 5 and 6 lie outside the volume tables and are not played
  // The fourth voice's bytes are voice 1's plus 96 (159 to 255, 142 to 238, 150 to 246), as
  // channels lie 32 apart; the second tone byte, 8, names no channel and stays the same.
  PlayMeasure(rig.session, std::string{kHold, kHold, kHold, Note(36), Note(36), Note(36)});
  EXPECT_EQ(rig.port.events, (Events{"wait 6", "wait 6", "wait 6", "out 255", "out 238", "out 8",
                                     "out 150", "out 182", "out 214", "out 246", "wait 200"}));
}

TEST_F(PlayerTest, NoSlotsOrNoVoices) {
  SetShape(3, 0);
  PlayMeasure(rig.session, std::string{Note(36), Note(36), Note(36)});
  EXPECT_TRUE(rig.port.events.empty());
  SetShape(0, 2);
  PlayMeasure(rig.session, std::string{Note(36), Note(36)});
  // Without voices the slots still take their time: two slots, two waits.
  EXPECT_EQ(rig.port.events, (Events{"wait 200", "wait 200"}));
}

TEST_F(PlayerTest, AStopEndsThePlayingAtTheEndOfItsSlot) {
  SetShape(1, 3);
  rig.stop.raised = true;  // asked for during the first slot
  PlayMeasure(rig.session, std::string{Note(36), Note(12), Note(24)});
  EXPECT_EQ(rig.port.events, (Events{"out 159", "out 142", "out 8", "out 150", "wait 200"}));
}

TEST_F(PlayerTest, AuditionForgetsAnEarlierStopAndSilencesAfterwards) {
  SetShape(2, 2);
  rig.stop.raised = true;
  AuditionMeasure(rig.session, std::string{Note(36), kHold});  // voice 2 is missing: rests
  // Both slots are heard, so the raised stop was cleared before playing; otherwise the events
  // would end after the first "wait 200". The last two writes are the silencing, one for each
  // voice.
  EXPECT_EQ(rig.port.events,
            (Events{"out 159", "out 142", "out 8", "out 191", "wait 3", "out 150", "wait 200",
                    "wait 6", "out 191", "wait 3", "out 150", "wait 200", "out 159", "out 191"}));
}

}  // namespace
}  // namespace psgtune
