#include "entry/pitch_parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/fakes.h"

namespace psgtune {
namespace {

using test_support::TestRig;

struct PitchCase {
  const char* pitch;
  float reference;
  int note_value;
};

void PrintTo(const PitchCase& c, std::ostream* out) {
  *out << c.pitch << " with reference " << c.reference;
}

class PitchParserTest : public ::testing::TestWithParam<PitchCase> {};

// Parsing for voice 2 with the given reference gives the note value, its slot code, and makes
// the value the voice's new reference.
TEST_P(PitchParserTest, GivesNoteValueSlotCodeAndNewReference) {
  const PitchCase& c = GetParam();
  TestRig rig;
  rig.state.current_voice = 2;
  rig.state.ReferenceNote[2] = c.reference;
  EXPECT_EQ(NoteValueOf(c.pitch, c.reference), c.note_value);
  EXPECT_EQ(ParsePitch(rig.state, c.pitch), kNoteCodeBase + c.note_value);
  EXPECT_EQ(rig.state.ReferenceNote[2], static_cast<float>(c.note_value));
  EXPECT_EQ(rig.state.ReferenceNote[1], 0);  // other voices untouched
}

// Reference 39 is the C of octave 3.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, PitchParserTest,
    ::testing::Values(PitchCase{"C#3", 0, 40}, PitchCase{"C#3", 60, 40}, PitchCase{"B\\2", 39, 25},
                      PitchCase{"G#5", 0, 71}, PitchCase{"A0", 39, 0}, PitchCase{"A\\1", 0, 11},
                      PitchCase{"E#1", 0, 20}, PitchCase{"E", 39, 43}, PitchCase{"F", 39, 44},
                      PitchCase{"F#", 39, 33}, PitchCase{"G", 39, 34}, PitchCase{"C6", 39, 39},
                      PitchCase{"C3#", 39, 39}, PitchCase{"G", 3, 10}, PitchCase{"C#", 0, 4}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, PitchParserTest,
    ::testing::Values(PitchCase{"C##3", 0, 40},  // only the second character is a sign
                      PitchCase{"C32", 0, 27},   // only the last character is an octave digit
                      PitchCase{"C9", 39, 39},   // 9 is no octave digit: placed
                      PitchCase{"B#1", 0, 15},   // octaves begin at A
                      PitchCase{"C\\1", 0, 14}, PitchCase{"A", 72, 72},  // the highest note, placed
                      PitchCase{"D", 45, 41},                            // 4 below: not raised
                      PitchCase{"A", 6, 0},       // exactly 6 below stays below
                      PitchCase{"H", 0, 12},      // letters after G go through the same arithmetic
                      PitchCase{"c", 0, 66},      // a lower-case c
                      PitchCase{"Q", 39, 42},     // Q gives 30, placed near 39
                      PitchCase{"2C", 39, 42},    // a digit gives a negative step (-30), placed
                      PitchCase{"C5", 72, 63}));  // an octave digit ignores the reference

TEST(PitchParserRefusalTest, NoteOutsideTheToneTablesIsRefusedAndKeepsTheReference) {
  for (const PitchCase& c : {PitchCase{"A\\0", 0, -1},  // a flat A of octave 0
                             PitchCase{"C", 71, 75},    // placed above a high reference
                             PitchCase{"c3", 0, 102},   // a lower-case letter with an octave
                             PitchCase{"a5", 30, 122}}) {
    SCOPED_TRACE(c.pitch);
    TestRig rig;
    rig.state.current_voice = 1;
    rig.state.ReferenceNote[1] = c.reference;
    EXPECT_EQ(NoteValueOf(c.pitch, c.reference), c.note_value);
    EXPECT_EQ(ParsePitch(rig.state, c.pitch), std::nullopt);
    EXPECT_EQ(rig.state.ReferenceNote[1], c.reference);
  }
}

TEST(PitchParserRefusalTest, EmptyFieldHasNoNote) {
  TestRig rig;
  rig.state.current_voice = 1;
  rig.state.ReferenceNote[1] = 39;
  EXPECT_EQ(NoteValueOf("", 39), std::nullopt);
  EXPECT_EQ(ParsePitch(rig.state, ""), std::nullopt);
  EXPECT_EQ(rig.state.ReferenceNote[1], 39);
}

TEST(PitchParserTest, AnAOfOctaveZeroLeavesTheVoiceWithoutReference) {
  TestRig rig;
  rig.state.current_voice = 3;
  rig.state.ReferenceNote[3] = 50;
  EXPECT_EQ(ParsePitch(rig.state, "A0"), kNoteCodeBase);
  EXPECT_EQ(rig.state.ReferenceNote[3], 0);
  // Without a reference C stays in octave 0.
  EXPECT_EQ(ParsePitch(rig.state, "C"), kNoteCodeBase + 3);
}

}  // namespace
}  // namespace psgtune
