#include "tools/roll/roll_layout.h"

#include <gtest/gtest.h>

#include "sound/tone_tables.h"
#include "support/tunes.h"

namespace psgtune {
namespace {

using test_support::kHold;
using test_support::kRest;
using test_support::Note;

State StateOf(float slots, float measures, float voices, long chip_clock = kSystemChipClock) {
  State state;
  BuildToneTables(state, chip_clock);
  state.tune.shortest_note = 4;
  state.tune.slots_per_measure = slots;
  state.tune.measure_count = measures;
  state.tune.voice_count = voices;
  state.tune.tempo = 1;
  return state;
}

PianoRoll Roll(const State& state, MeasureRange measures, std::optional<int> loop = {}) {
  return LayOutRoll(state, {measures, loop, "song.tun"});
}

TEST(RollLayoutTest, ANoteSpansItsHoldsAndEndsAtARestANoteOrTheEnd) {
  State state = StateOf(4, 2, 1);
  // A hold in the tune's first slot continues nothing; a hold after a rest stays silent; a code
  // that names no note and a slot missing from a short measure rest, as the player plays them.
  state.tune.measures[1] = {kHold, Note(40), kHold, kRest};
  state.tune.measures[2] = {kHold, Note(38), static_cast<char>(30), Note(40)};
  state.tune.measures[3] = {Note(38)};  // beyond the measure count
  const PianoRoll roll = Roll(state, {1, 2});
  // Rows 41 (top) to 37: note 40 is row 1, note 38 row 3.
  EXPECT_EQ(roll.notes,
            (std::vector<RollNote>{{0, 1, 1, 2, false}, {0, 3, 5, 1, false}, {0, 1, 7, 1, false}}));
  EXPECT_EQ(roll.measures, (std::vector<RollMeasure>{{1, 0, 4}, {2, 4, 4}}));
  EXPECT_EQ(roll.columns(), 8);

  state.tune.measures[1] = {kHold, Note(40), kHold, kHold};
  state.tune.measures[2] = {kHold, kHold, kHold};  // short: the fourth slot rests
  EXPECT_EQ(Roll(state, {1, 2}).notes, (std::vector<RollNote>{{0, 1, 1, 6, false}}));
}

TEST(RollLayoutTest, ANoteHeldIntoTheFirstMeasureDrawnStartsAtItsFirstColumn) {
  State state = StateOf(2, 3, 2);
  state.tune.measures[1] = {Note(30), kRest, kRest, Note(20)};
  state.tune.measures[2] = {kHold, Note(31), kHold, kHold};
  state.tune.measures[3] = {kHold, kHold, kHold, Note(22)};
  const PianoRoll roll = Roll(state, {2, 3});
  // Voice 1 rests into measure 2; voice 2 holds note 20 into it. Rows 32 to 19. The voices are
  // drawn from the last, so that the first is seen where they meet.
  EXPECT_EQ(roll.notes, (std::vector<RollNote>{
                            {1, 12, 0, 3, false}, {1, 10, 3, 1, false}, {0, 1, 1, 3, false}}));
  EXPECT_EQ(roll.rows.front().ascii_name, "F 2");  // note 32, the F of 349 Hz
  EXPECT_EQ(roll.rows.front().scientific_name, "F4");
  EXPECT_EQ(roll.rows.back().ascii_name, "E 1");  // note 19
}

TEST(RollLayoutTest, TheRowsRunFromANoteAboveTheHighestToOneBelowTheLowest) {
  State state = StateOf(2, 1, 2);
  state.tune.measures[1] = {Note(40), Note(72), Note(0), kHold};
  PianoRoll roll = Roll(state, {1, 1});
  ASSERT_EQ(roll.rows.size(), 73u);  // within note indexes 0 to 72: no row beyond them
  EXPECT_EQ(roll.rows[0].name, "A 6");
  EXPECT_EQ(roll.rows[32].name, "C\u266f3");  // note 40
  EXPECT_EQ(roll.rows[32].ascii_name, "C#3");
  EXPECT_EQ(roll.rows[32].scientific_name, "C#5");
  EXPECT_TRUE(roll.rows[32].black_key);
  EXPECT_FALSE(roll.rows[32].shaded);
  EXPECT_TRUE(roll.rows[33].shaded);  // note 39, C 3
  EXPECT_FALSE(roll.rows[33].black_key);

  state.tune.measures[1] = {Note(40), Note(41), Note(43), kHold};
  roll = Roll(state, {1, 1});
  ASSERT_EQ(roll.rows.size(), 6u);
  EXPECT_EQ(roll.rows.front().ascii_name, "F 3");  // 44
  EXPECT_EQ(roll.rows.back().ascii_name, "C 3");   // 39

  // Nothing to draw: the octave of C 3 to C 4, for no voice and for voices that only rest.
  state.tune.measures[1] = {kRest, kHold, kRest, kRest};
  for (const float voices : {0.0f, 2.0f}) {
    state.tune.voice_count = voices;
    roll = Roll(state, {1, 1});
    ASSERT_EQ(roll.rows.size(), 13u);
    EXPECT_EQ(roll.rows.front().ascii_name, "C 4");
    EXPECT_EQ(roll.rows.back().ascii_name, "C 3");
    EXPECT_TRUE(roll.notes.empty());
    EXPECT_EQ(roll.voices.size(), static_cast<std::size_t>(voices));
  }
}

TEST(RollLayoutTest, TheNotesTheChipPlaysAtItsLowestPitchAreMarked) {
  for (const long clock : {kSystemChipClock, 3579545L}) {
    State state = StateOf(4, 1, 1, clock);
    state.tune.measures[1] = {Note(0), Note(1), Note(2), Note(11)};
    const PianoRoll roll = Roll(state, {1, 1});
    std::vector<bool> marked;
    for (const RollNote& note : roll.notes) marked.push_back(note.lowest_pitch);
    const bool at_2_mhz = clock == kSystemChipClock;
    EXPECT_EQ(marked, (std::vector<bool>{true, true, !at_2_mhz, !at_2_mhz}));
    EXPECT_EQ(roll.rows.back().lowest_pitch, true);  // note 0
    EXPECT_EQ(roll.lowest_pitch_meaning,
              at_2_mhz ? "A 0 and A\u266f0 play at 61.1 Hz, the chip's lowest pitch at 2 MHz"
                       : "A 0 to G\u266f0 play at 109.3 Hz, the chip's lowest pitch at "
                         "3.579545 MHz");
  }
  // Below about 1.8 MHz every note fits: nothing is marked and nothing said.
  EXPECT_EQ(Roll(StateOf(1, 1, 1, 1000000), {1, 1}).lowest_pitch_meaning, "");
}

TEST(RollLayoutTest, TheVoicesTheMeasuresTheLoopAndTheTitle) {
  State state = StateOf(2, 4, 4);
  const PianoRoll roll = Roll(state, {2, 4}, 3);
  ASSERT_EQ(roll.voices.size(), 4u);
  EXPECT_EQ(roll.voices[0].name, "Soprano");
  EXPECT_EQ(roll.voices[3].letter, 'X');
  EXPECT_EQ(roll.measures, (std::vector<RollMeasure>{{2, 0, 2}, {3, 2, 2}, {4, 4, 2}}));
  EXPECT_EQ(roll.loop_measure, 1u);
  EXPECT_EQ(roll.loop_meaning, "the loop begins at measure 3");
  EXPECT_EQ(roll.title, "song.tun");

  // The length is the play command's playing of the measures drawn: at tempo 1 three measures
  // of 2 slots that rest in 4 voices take 6 x (4 x 5 + 50) delay units and 4 x 2 to silence.
  EXPECT_EQ(roll.subtitle, "tempo 1, 0.4 s, measures 2 to 4");
  EXPECT_EQ(Roll(state, {3, 3}).subtitle, "tempo 1, 0.1 s, measure 3");
  state.tune.measure_count = 0;
  EXPECT_EQ(Roll(state, {1, 0}).subtitle, "tempo 1, no measures");
  EXPECT_TRUE(Roll(state, {1, 0}).measures.empty());
}

TEST(RollLayoutTest, OddParametersOfALoadedFile) {
  // No slots in a measure: measures of no columns.
  State state = StateOf(0, 2, 1);
  EXPECT_EQ(Roll(state, {1, 2}).measures, (std::vector<RollMeasure>{{1, 0, 0}, {2, 0, 0}}));
  state.tune.slots_per_measure = -3;
  EXPECT_EQ(Roll(state, {1, 2}).columns(), 0);
  // A tempo far above what the play command takes: the length as info tells it, its count
  // stopped at the largest it holds.
  state = StateOf(1, 1, 1);
  state.tune.tempo = 1e30f;
  const std::string subtitle = Roll(state, {1, 1}).subtitle;
  EXPECT_EQ(subtitle.substr(0, 13), "tempo 1e+30, ") << subtitle;
  EXPECT_GT(std::stod(subtitle.substr(13)), 1e15) << subtitle;
  EXPECT_EQ(subtitle.substr(subtitle.size() - 13), " s, measure 1") << subtitle;
}

}  // namespace
}  // namespace psgtune
