#include "sound/tone_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "sound/measure_player.h"
#include "support/fakes.h"

namespace psgtune {
namespace {

using test_support::TestRig;

struct ToneRow {
  int note_index;
  float frequency;
  int divisor_high;
  int divisor_low;
};

// Rows with the divisor 62500 / frequency rounded to the nearest whole number; note indexes 0
// and 1 need more than the 10-bit period and get the longest, 1023 (63, 15).
constexpr ToneRow kToneRows[] = {
    {0, 55.00f, 63, 15},   {1, 58.27f, 63, 15},  {2, 61.74f, 63, 4},   {12, 110.00f, 35, 8},
    {24, 220.00f, 17, 12}, {35, 415.30f, 9, 6},  {36, 440.00f, 8, 14}, {46, 783.99f, 5, 0},
    {48, 880.00f, 4, 7},   {62, 1975.53f, 2, 0}, {72, 3520.00f, 1, 2},
};

TEST(ToneTablesTest, RowsOfTheTable) {
  TestRig rig;
  const ToneTables& tables = rig.state.tables;
  for (const auto& row : kToneRows) {
    SCOPED_TRACE("note index " + std::to_string(row.note_index));
    const auto n = static_cast<std::size_t>(row.note_index);
    EXPECT_NEAR(tables.NoteFrequency[n], row.frequency, 0.05f);  // repeated multiplication drifts
    EXPECT_EQ(tables.DivisorHigh[n], row.divisor_high);
    EXPECT_EQ(tables.DivisorLow[n], row.divisor_low);
  }
}

// The datasheet's 10-bit tone period, worked out by hand for named notes at 2 MHz: the period
// N = 2,000,000 / 32 / frequency to the nearest whole number, written as its low 4 bits (the
// latch byte) and its high 6 bits (the data byte); beyond 10 bits, the longest, 1023.
TEST(ToneTablesTest, EveryPeriodFitsTheTenBitRegister) {
  struct NamedNote {
    const char* name;
    int note_index;
    int period;  // the datasheet's N
    int high;    // N >> 4, the data byte's six bits
    int low;     // N & 15, the latch byte's four
  };
  const NamedNote notes[] = {
      {"A 0, 55 Hz: 1136.4, more than 10 bits", 0, 1023, 0x3F, 0xF},
      {"B 0, 61.74 Hz: 1012.4", 2, 1012, 0x3F, 0x4},
      {"A 1, 110 Hz: 568.2", 12, 568, 0x23, 0x8},
      {"A 3, 440 Hz: 142.0", 36, 142, 0x08, 0xE},
      {"C 4, 523.25 Hz: 119.4", 39, 119, 0x07, 0x7},
      {"A 6, 3520 Hz: 17.8", 72, 18, 0x01, 0x2},
  };
  TestRig rig;
  for (const NamedNote& note : notes) {
    SCOPED_TRACE(note.name);
    const auto n = static_cast<std::size_t>(note.note_index);
    ASSERT_EQ(note.high * 16 + note.low, note.period);  // the table above adds up
    EXPECT_EQ(rig.state.tables.DivisorHigh[n], note.high);
    EXPECT_EQ(rig.state.tables.DivisorLow[n], note.low);
  }
}

// The chips of real machines run at other clocks: the divisor is the nearest whole number to
// clock / 32 / the note's frequency (here from 55 x 2^(n/12) in double precision, which gives
// the same whole numbers at these clocks), limited to the 10-bit period.
TEST(ToneTablesTest, DivisorsAtOtherClocks) {
  for (const long clock : {500'000L, 2'000'000L, 3'546'893L, 3'579'545L, 4'000'000L, 4'500'000L}) {
    TestRig rig;
    BuildToneTables(rig.state, clock);
    EXPECT_EQ(rig.state.tables.chip_clock, clock);
    for (int n = 0; n < kNoteCount; ++n) {
      const double ideal = static_cast<double>(clock) / 32 / (55 * std::pow(2.0, n / 12.0));
      const long expected = std::min(std::lround(ideal), 1023L);
      const auto i = static_cast<std::size_t>(n);
      EXPECT_EQ(rig.state.tables.DivisorHigh[i] * 16 + rig.state.tables.DivisorLow[i], expected)
          << "note index " << n << " at " << clock << " Hz";
    }
  }
}

TEST(ToneTablesTest, TheNotesBelowTheChipsRangeDependOnTheClock) {
  const auto lowest = [](int count) {
    std::vector<int> notes(static_cast<std::size_t>(count));
    std::iota(notes.begin(), notes.end(), 0);
    return notes;
  };
  EXPECT_EQ(NotesBelowTheChipsRange(2'000'000), lowest(2));
  EXPECT_EQ(NotesBelowTheChipsRange(3'579'545), lowest(12));  // the whole lowest octave
  EXPECT_EQ(NotesBelowTheChipsRange(3'546'893), lowest(12));
  EXPECT_EQ(NotesBelowTheChipsRange(4'000'000), lowest(14));
  EXPECT_EQ(NotesBelowTheChipsRange(4'500'000), lowest(16));
  EXPECT_EQ(NotesBelowTheChipsRange(1'850'000), lowest(1));
  EXPECT_TRUE(NotesBelowTheChipsRange(1'800'000).empty());
  EXPECT_TRUE(NotesBelowTheChipsRange(500'000).empty());
}

TEST(ToneTablesTest, VolumeCodesAndStartUpDelay) {
  TestRig rig;
  rig.state.PlaybackDelay = 7;
  BuildToneTables(rig.state);
  const auto& off = rig.state.tables.VolumeOffCode;
  const auto& on = rig.state.tables.VolumeOnCode;
  EXPECT_EQ((std::array<int, 4>{off[1], off[2], off[3], off[4]}),
            (std::array<int, 4>{159, 191, 223, 255}));
  EXPECT_EQ((std::array<int, 4>{on[1], on[2], on[3], on[4]}),
            (std::array<int, 4>{150, 182, 214, 246}));
  EXPECT_EQ(rig.state.PlaybackDelay, 200);
  EXPECT_TRUE(rig.port.events.empty());
}

struct NoteBytes {
  int voice;
  int note_index;
  std::vector<int> latch_and_data;
};

// One note slot of one voice in a one-slot tune: off code, latch byte, data byte, on code.
TEST(ToneTablesTest, ToneBytesOfANote) {
  const NoteBytes cases[] = {
      {1, 36, {142, 8}},     {3, 36, {206, 8}}, {2, 12, {168, 35}},
      {1, 2, {128 + 4, 63}}, {1, 0, {143, 63}},  // the longest period, not the unmasked 71
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("voice " + std::to_string(c.voice) + " note " + std::to_string(c.note_index));
    TestRig rig;
    rig.state.tune.voice_count = static_cast<float>(c.voice);
    rig.state.tune.slots_per_measure = 1;
    std::string measure(static_cast<std::size_t>(c.voice - 1), static_cast<char>(kHoldCode));
    measure += static_cast<char>(kNoteCodeBase + c.note_index);
    PlayMeasure(rig.session, measure);
    const auto bytes = rig.port.bytes();
    const auto v = static_cast<std::size_t>(c.voice);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], rig.state.tables.VolumeOffCode[v]);
    EXPECT_EQ(std::vector<int>(bytes.begin() + 1, bytes.begin() + 3), c.latch_and_data);
  }
}

struct SilenceCase {
  float voice_count;
  std::vector<std::string> events;
};

TEST(SilenceAllVoicesTest, WritesTheOffCodeOfEachVoiceInOrder) {
  const SilenceCase cases[] = {
      {3, {"out 159", "out 191", "out 223"}},
      {1, {"out 159"}},
      {0, {}},
      {-2, {}},
      {4, {"out 159", "out 191", "out 223", "out 255"}},
      {9, {"out 159", "out 191", "out 223", "out 255"}},  // the volume tables end at voice 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("voice count " + std::to_string(c.voice_count));
    TestRig rig;
    rig.state.tune.voice_count = c.voice_count;
    rig.state.VoiceSilent[2] = true;
    SilenceAllVoices(rig.session);
    EXPECT_EQ(rig.port.events, c.events);
    EXPECT_TRUE(rig.state.VoiceSilent[2]);  // the flags are left as they are
    EXPECT_FALSE(rig.state.VoiceSilent[1]);
  }
}

}  // namespace
}  // namespace psgtune
