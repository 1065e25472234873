#include "core/tune.h"

#include <gtest/gtest.h>

#include "support/tunes.h"

namespace psgtune {
namespace {

using test_support::kHold;
using test_support::kRest;
using test_support::Note;

Tune TwoVoices() {
  Tune tune;
  tune.slots_per_measure = 4;
  tune.voice_count = 2;
  tune.measure_count = 3;
  // Voice 1: a hold in the tune's first slot continues nothing; a note through its holds to a
  // rest; a hold after the rest is silent; a code naming no note rests; a note held across the
  // bar to the end. Voice 2: a note ended by the next note; measure 3 too short for voice 2.
  tune.measures[1] = {kHold, Note(40), kHold, kRest, Note(12), Note(13), kHold, kHold};
  tune.measures[2] = {kHold, static_cast<char>(30), Note(0), kHold, kHold, kHold, kHold, kRest};
  tune.measures[3] = {kHold, kHold, kHold, kHold, Note(72)};
  return tune;
}

TEST(TuneTest, TheNotesOfAVoiceAsThePlayerPlaysThem) {
  const Tune tune = TwoVoices();
  EXPECT_EQ(NotesOfVoice(tune, 1, 1, 3), (std::vector<VoiceNote>{{40, 1, 2}, {0, 6, 6}}));
  EXPECT_EQ(NotesOfVoice(tune, 2, 1, 3),
            (std::vector<VoiceNote>{{12, 0, 1}, {13, 1, 6}, {72, 8, 1}}));
  // From measure 2 on: voice 2's note 13 is still sounding and starts at slot 0; voice 1 rests
  // into it.
  EXPECT_EQ(NotesOfVoice(tune, 2, 2, 3), (std::vector<VoiceNote>{{13, 0, 3}, {72, 4, 1}}));
  EXPECT_EQ(NotesOfVoice(tune, 1, 2, 2), (std::vector<VoiceNote>{{0, 2, 2}}));
  EXPECT_TRUE(NotesOfVoice(tune, 1, 2, 1).empty());  // no measures
}

}  // namespace
}  // namespace psgtune
