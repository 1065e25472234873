// The tune file format: the writer's bytes, the reader's tolerance and its refusals.
#include "files/tune_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/tunes.h"

namespace psgtune {
namespace {

using test_support::MakeTune;

// Checks the tune file format from both directions. FormatTuneFile turns a tune into bytes, and
// ParseTuneFile reads bytes into a tune that already exists, replacing the parameters and measures
// 1 to the count, or nothing at all when it refuses. CheckTuneFileLimits tells beforehand whether
// a tune would load back the same, and SavesTheSame whether two tunes give the same file. An empty
// why() means success, so the tests compare it with "" or with the exact message.
TEST(FormatTuneFile, WritesTheExampleTuneByteForByte) {
  // Shortest note a quarter, 4 slots, 2 measures, 1 voice, tempo 5; measure 1 is a C of octave 3
  // (byte 87, "W") held for two slots, then a rest of two slots.
  const Tune tune = MakeTune(4, 4, 2, 1, 5, {"W\xff\xfe\xff", "W\xff\xff\xff"});
  EXPECT_EQ(FormatTuneFile(tune), " 4  4  2  1  5 \nW\xff\xfe\xff\nW\xff\xff\xff\n");
}

// Two measures are entered, but the count decides: 0 writes the header alone and 1 adds only
// "AAAA". Measure 0 is left out in both cases.
TEST(FormatTuneFile, WritesOnlyMeasuresOneToTheCount) {
  Tune tune = MakeTune(2, 8, 0, 3, 7, {"AAAA", "BBBB"});
  tune.measures[0] = "ZZZZ";
  EXPECT_EQ(FormatTuneFile(tune), " 2  8  0  3  7 \n");
  tune.measure_count = 1;
  EXPECT_EQ(FormatTuneFile(tune), " 2  8  1  3  7 \nAAAA\n");
}

TEST(FormatTuneFile, TuneAtStartUpIsFiveZeros) {
  EXPECT_EQ(FormatTuneFile(Tune{}), " 0  0  0  0  0 \n");
}

// An empty measure still gets its line feed, which keeps measure 3 on the right line. Short
// measures are not padded to the 8 bytes that 4 slots and 2 voices would take.
TEST(FormatTuneFile, UnenteredAndShortMeasuresGiveShortLines) {
  const Tune tune = MakeTune(4, 4, 3, 2, 5, {"W\xff\xfe\xff", "", "W\xff"});
  EXPECT_EQ(FormatTuneFile(tune), " 4  4  3  2  5 \nW\xff\xfe\xff\n\nW\xff\n");
}

TEST(FormatTuneFile, DottedSixteenthIsWrittenAsOnePointFive) {
  EXPECT_EQ(FormatTuneFile(MakeTune(1.5f, 16, 0, 3, 10, {})), " 1.5  16  0  3  10 \n");
}

TEST(TuneFileRoundTrip, ReadsBackTheSameParametersAndMeasures) {
  std::string every_byte;  // all bytes a measure line can carry, those above 127 included
  for (int b = 0; b < 256; ++b) {
    // A line feed would end the measure line. The carriage return may stay because byte 14 follows
    // it; only one at the end of the measure would be lost on reading.
    if (b != '\n') every_byte += static_cast<char>(b);
  }
  // Uses 256 slots, the largest number accepted, and a full measure for three voices of 3 * 256 =
  // 768 bytes.
  const Tune saved = MakeTune(1.5f, 256, 4, 3, 0.5f,
                              {"W\xff\xfe\xff", "", every_byte, std::string(3 * 256, '\xfe')});
  Tune loaded;
  ASSERT_EQ(ParseTuneFile(FormatTuneFile(saved), loaded).why(), "");
  EXPECT_EQ(loaded, saved);
  EXPECT_EQ(FormatTuneFile(loaded), FormatTuneFile(saved));
}

TEST(ParseTuneFile, FiveZerosSetEveryParameterToZeroAndReadNoMeasure) {
  Tune tune = MakeTune(4, 4, 2, 1, 5, {"AAAA", "BBBB"});
  ASSERT_EQ(ParseTuneFile(" 0  0  0  0  0 \n", tune).why(), "");
  // Default parameters with the old measures: a count of 0 reads no measure line, so the texts in
  // memory stay.
  Tune expected;
  expected.measures = tune.measures;
  EXPECT_EQ(tune, expected);
  EXPECT_EQ(tune.measures[1], "AAAA");
}

// The missing line end at the end of the text does no harm here, because reading stops after
// measure 2. Within the counted measures it would be refused.
TEST(ParseTuneFile, LinesAfterTheLastMeasureAreNotRead) {
  Tune tune;
  ASSERT_EQ(
      ParseTuneFile(" 4  4  2  1  5 \nAAAA\nBBBB\nCCCC\nrubbish without a line end", tune).why(),
      "");
  EXPECT_EQ(tune.measures[2], "BBBB");
  EXPECT_EQ(tune.measures[3], "");
}

// Only measures 1 to 3 are replaced; measure 0 and measures 4 to 8 keep what the tune held before.
TEST(ParseTuneFile, ShorterTuneLeavesHigherMeasuresAndMeasureZero) {
  std::vector<std::string> eight;
  for (char m = '1'; m <= '8'; ++m) eight.emplace_back(4, m);
  Tune tune = MakeTune(4, 4, 8, 1, 5, eight);
  tune.measures[0] = "0000";
  ASSERT_EQ(ParseTuneFile(" 2  2  3  1  9 \nAA\nBB\nCC\n", tune).why(), "");
  EXPECT_EQ(tune.measure_count, 3);
  EXPECT_EQ(tune.measures[0], "0000");
  EXPECT_EQ(tune.measures[3], "CC");
  // The vector counts from 0 and the measures from 1, hence m - 1.
  for (int m = 4; m <= 8; ++m) EXPECT_EQ(tune.measures[m], eight[m - 1]) << "measure " << m;
}

TEST(ParseTuneFile, ReadsCarriageReturnLineEndsPaddingAndAnyBlanks) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Every case must give the same tune. Its measure 2 is empty, so each text needs a line end of
  // its own for that measure, even where padding follows.
  const Case cases[] = {
      {"CR LF line ends", " 4  4  2  1  5 \r\nW\xff\xfe\xff\r\n\r\n"},
      {"Ctrl-Z padding",
       std::string(" 4  4  2  1  5 \nW\xff\xfe\xff\n\n") + std::string(100, '\x1a')},
      {"CR LF and padding", " 4  4  2  1  5 \r\nW\xff\xfe\xff\r\n\r\n\x1a"},
      {"one blank", "4 4 2 1 5\nW\xff\xfe\xff\n\n"},
      {"many blanks and tabs", "\t  4\t4     2  1\t 5   \nW\xff\xfe\xff\n\n"},
      {"other number spellings", " 4.0  +4  2e0  1  5.00 \nW\xff\xfe\xff\n\n"},
  };
  for (const auto& c : cases) {
    Tune tune;
    EXPECT_EQ(ParseTuneFile(c.bytes, tune).why(), "") << c.what;
    EXPECT_EQ(tune, MakeTune(4, 4, 2, 1, 5, {"W\xff\xfe\xff", ""})) << c.what;
  }
}

TEST(ParseTuneFile, KeepsControlBytesInsideMeasureLines) {
  // Only carriage returns right before the line feed belong to the line end.
  Tune tune;
  // Measure 1 has a carriage return in the middle, which stays. Measure 2 ends in two before the
  // line feed, and both are dropped, leaving "C".
  ASSERT_EQ(ParseTuneFile(" 4  4  2  1  5 \nA\r\x1a\t, \"B\x1a\nC\r\r\n", tune).why(), "");
  EXPECT_EQ(tune.measures[1], "A\r\x1a\t, \"B\x1a");
  EXPECT_EQ(tune.measures[2], "C");
  // What was read can be saved again: no measure keeps a carriage return at its end.
  EXPECT_EQ(CheckTuneFileLimits(tune).why(), "");
}

TEST(ParseTuneFile, RefusesWhatIsNotATuneFileAndChangesNothing) {
  struct Case {
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"", "THE FILE IS EMPTY"},
      {std::string(8, '\x1a'), "THE FILE IS EMPTY"},
      {" 0  0  0  0  0 ", "LINE 1: NO LINE END, THE FILE IS CUT SHORT"},
      {" 4  4  3  1  5 \nAAAA\nBBBB\n", "LINE 4: FILE ENDS BEFORE MEASURE 3 OF 3"},
      {" 4  4  2  1  5 \nAAAA\nBB", "LINE 3: NO LINE END, THE FILE IS CUT SHORT"},
      // Line ends of old Macintosh files: carriage returns alone.
      {" 4  4  2  1  5 \rAAAA\rBBBB\r",
       "LINE 1: THE LINE ENDS ARE CR ONLY; LF OR CR LF LINE ENDS ARE READ"},
      {" 4  4  2  1  5 \nAAAA\rBBBB\r",
       "LINE 2: THE LINE ENDS ARE CR ONLY; LF OR CR LF LINE ENDS ARE READ"},
      {" 4  4  2  1 \nAAAA\nBBBB\n", "LINE 1: EXPECTED 5 NUMBERS, FOUND 4"},
      {" 4  4  2  1  5  6 \nAAAA\nBBBB\n", "LINE 1: EXPECTED 5 NUMBERS, FOUND 6"},
      {"\n", "LINE 1: EXPECTED 5 NUMBERS, FOUND 0"},
      {" 4, 4, 2, 1, 5\nAAAA\nBBBB\n", "LINE 1: ITEM 1 IS NOT A NUMBER"},
      {" 4  4  TWO  1  5 \nAAAA\nBBBB\n", "LINE 1: ITEM 3 IS NOT A NUMBER"},
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "LINE 1: EXPECTED 5 NUMBERS, FOUND 1"},
      {" 4  4  500  1  5 \n", "LINE 1: MEASURE COUNT 500 IS NOT A WHOLE NUMBER FROM 0 TO 200"},
      {" 4  4  2.5  1  5 \nAAAA\nBBBB\nCCCC\n",
       "LINE 1: MEASURE COUNT 2.5 IS NOT A WHOLE NUMBER FROM 0 TO 200"},
      {" 4  4 -1  1  5 \n", "LINE 1: MEASURE COUNT -1 IS NOT A WHOLE NUMBER FROM 0 TO 200"},
      {" 4  4  2  5  5 \nAAAA\nBBBB\n", "LINE 1: VOICE COUNT 5 IS NOT FROM 0 TO 4"},
      {" 4  4  2 -1  5 \nAAAA\nBBBB\n", "LINE 1: VOICE COUNT -1 IS NOT FROM 0 TO 4"},
      {" 4  257  2  1  5 \nAAAA\nBBBB\n", "LINE 1: SLOTS PER MEASURE 257 IS NOT FROM 0 TO 256"},
  };
  // The reader works on a tune with contents of its own, so a refusal that had already stored a
  // parameter or a measure would show.
  const Tune before = MakeTune(2, 8, 3, 2, 7, {"X", "Y", "Z"});
  for (const auto& c : cases) {
    Tune tune = before;
    EXPECT_EQ(ParseTuneFile(c.bytes, tune).why(), c.error) << c.bytes;
    EXPECT_EQ(tune, before) << c.bytes;
  }
}

TEST(ParseTuneFile, RefusesRandomBytesAndChangesNothing) {
  // The fixed seed repeats the same bytes on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 generator(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  const Tune before = MakeTune(2, 8, 3, 2, 7, {"X", "Y", "Z"});
  for (int run = 0; run < 20; ++run) {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes += static_cast<char>(byte(generator));
    Tune tune = before;
    // Which message appears depends on the bytes, so the test asks only for some refusal.
    EXPECT_NE(ParseTuneFile(bytes, tune).why(), "");
    EXPECT_EQ(tune, before);
  }
}

// Whether a tune has unsaved changes is whether a save would write other bytes: measure 0 and the
// measures above the count are never saved.
TEST(SavesTheSame, ComparesWhatASaveWrites) {
  const Tune saved = MakeTune(4, 4, 2, 1, 5, {"W\xff\xfe\xff", "W\xff\xff\xff"});
  const struct {
    const char* change;
    // The lambdas capture nothing and therefore convert to plain function pointers.
    void (*apply)(Tune&);
    bool same;
  } kCases[] = {
      {"nothing", [](Tune&) {}, true},
      {"measure 0", [](Tune& t) { t.measures[0] = "X"; }, true},
      {"a measure above the count", [](Tune& t) { t.measures[3] = "X"; }, true},
      {"measure 2", [](Tune& t) { t.measures[2] = "W\xff"; }, false},
      {"the tempo", [](Tune& t) { t.tempo = 6; }, false},
      {"the measure count", [](Tune& t) { t.measure_count = 1; }, false},
  };
  for (const auto& c : kCases) {
    Tune changed = saved;
    c.apply(changed);
    EXPECT_EQ(SavesTheSame(changed, saved), c.same) << c.change;
    // Compares the written bytes as well, so that SavesTheSame cannot drift from what
    // FormatTuneFile writes.
    EXPECT_EQ(FormatTuneFile(changed) == FormatTuneFile(saved), c.same) << c.change;
  }
  Tune zero = saved;
  zero.tempo = 0;
  Tune negative_zero = saved;
  // Negative zero compares equal to zero and is written without a sign, so it does not count as a
  // change.
  negative_zero.tempo = -0.0f;
  EXPECT_TRUE(SavesTheSame(zero, negative_zero));  // both written as " 0 "
}

TEST(CheckTuneFileLimits, RefusesTunesThatWouldNotLoadBackTheSame) {
  struct Case {
    Tune tune;
    std::string error;
  };
  // A line feed would split the measure, and the reader would drop a final carriage return,
  // turning "W\xff\r" into "W\xff". In the last case the two measures alone add up to
  // kLargestTuneFile, and the header and line ends take the file over it.
  const Case cases[] = {
      {MakeTune(4, 4, 2, 1, 5, {"W\xff", "W\n\xff"}), "MEASURE 2 HOLDS A LINE END (BYTE 10)"},
      {MakeTune(4, 4, 2, 1, 5, {"W\xff\r", "W"}), "MEASURE 1 ENDS IN A CARRIAGE RETURN (BYTE 13)"},
      {MakeTune(4, 4, 2.5f, 1, 5, {"A", "B", "C"}),
       "MEASURE COUNT 2.5 IS NOT A WHOLE NUMBER FROM 0 TO 200"},
      {MakeTune(4, 4, 2, 5, 5, {"A", "B"}), "VOICE COUNT 5 IS NOT FROM 0 TO 4"},
      {MakeTune(4, 300, 2, 1, 5, {"A", "B"}), "SLOTS PER MEASURE 300 IS NOT FROM 0 TO 256"},
      {MakeTune(4, 4, 2, 1, 5,
                {std::string(kLargestTuneFile / 2, 'A'), std::string(kLargestTuneFile / 2, 'B')}),
       "THE FILE WOULD BE LARGER THAN 16 MiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckTuneFileLimits(c.tune).why(), c.error);
}

TEST(CheckTuneFileLimits, LooksOnlyAtMeasuresThatAreWritten) {
  // The count is 1, so the line ends in measures 0 and 2 do not matter. The carriage return in
  // measure 1 is allowed because "B" follows it.
  Tune tune = MakeTune(4, 4, 1, 1, 5, {"A\rB", "line\nend"});
  tune.measures[0] = "\n";
  EXPECT_EQ(CheckTuneFileLimits(tune).why(), "");
}

}  // namespace
}  // namespace psgtune
