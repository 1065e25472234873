/*
 * Pins how numbers cross between text and float, and how a float becomes a whole number.
 * NumberForm writes, ParseNumber reads and RoundToWhole rounds; the tests share no state, and the
 * two tables run row by row, with the streamed value naming a row that fails.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/tune.h"

namespace psgtune {
namespace {

TEST(NumberFormTest, WritesSignOrBlankShortestDigitsAndBlank) {
  const struct {
    float value;
    const char* form;
  } kCases[] = {
      {5, " 5 "},     {0, " 0 "},      {-0.0f, " 0 "},   {-1, "-1 "},    {1.5f, " 1.5 "},
      {200, " 200 "}, {0.1f, " 0.1 "}, {-2.5f, "-2.5 "}, {125, " 125 "}, {1e10f, " 1e+10 "},
  };
  // Negative zero must print like zero, with a blank in the sign's place, so the sign bit alone
  // cannot decide the sign.
  for (const auto& c : kCases) EXPECT_EQ(NumberForm(c.value), c.form) << c.value;
}

// The parameter line's room (kLongestParameterLine) counts on no number form above 16 characters.
TEST(NumberFormTest, IsNeverLongerThanTheLongestForm) {
  // A float needs at most nine significant digits to be told from its neighbours: sign 1, digits
  // 9, point 1, exponent such as e-38 4 and closing blank 1 make 16.
  constexpr float kLongest[] = {-std::numeric_limits<float>::max(),
                                -std::numeric_limits<float>::min(),
                                -std::numeric_limits<float>::denorm_min(),
                                -1.17549421e-38f,
                                -123456.789f,
                                -0.000123456789f,
                                -3.40282e37f};
  for (const float value : kLongest) {
    EXPECT_LE(NumberForm(value).size(), kLongestNumberForm) << NumberForm(value);
  }
}

TEST(RoundToWholeTest, RoundsHalvesAwayFromZeroAndClamps) {
  EXPECT_EQ(RoundToWhole(1.4f), 1);
  EXPECT_EQ(RoundToWhole(1.5f), 2);
  EXPECT_EQ(RoundToWhole(-1.2f), -1);
  EXPECT_EQ(RoundToWhole(-0.5f), -1);
  EXPECT_EQ(RoundToWhole(6.4f), 6);
  // Converting a float outside int's range is undefined in C++, so such values stop at the int
  // limits and NaN gives 0.
  EXPECT_EQ(RoundToWhole(1e20f), std::numeric_limits<int>::max());
  EXPECT_EQ(RoundToWhole(-1e20f), std::numeric_limits<int>::min());
  EXPECT_EQ(RoundToWhole(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(ParseNumberTest, AcceptsDecimalNumbersOnly) {
  const struct {
    const char* field;
    bool ok;
    float value;
  } kCases[] = {
      {"1", true, 1},
      {"-1", true, -1},
      {"1.4", true, 1.4f},
      {"+3", true, 3},
      {".5", true, 0.5f},
      {" 7 ", true, 7},
      {"2e2", true, 200},
      {"-0.3", true, -0.3f},
      {"", false, 0},
      {"  ", false, 0},
      {"X", false, 0},
      {"5X", false, 0},
      {"1,2", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"-", false, 0},
      {"1e99", false, 0},
      {"--1", false, 0},
      {"0x10", false, 0},
      // Too small for single precision (and for a double): still numbers, rounding to 0.
      {"1e-50", true, 0},
      {"-1e-50", true, 0},
      {"1e-400", true, 0},
      {"1e-40", true, 1e-40f},
      {"0.000000000000000000000000000000000000000000000000001", true, 0},
      {"1e39", false, 0},
      {"1e400", false, 0},
  };
  // Overflow and underflow differ: 1e39 exceeds the largest float, about 3.4e38, and is refused,
  // while 1e-50 is accepted as 0.
  for (const auto& c : kCases) {
    float value = -99;
    EXPECT_EQ(ParseNumber(c.field, value), c.ok) << '"' << c.field << '"';
    // The value is compared just for accepted fields; what a refused field leaves in it is not
    // pinned.
    if (c.ok) {
      EXPECT_FLOAT_EQ(value, c.value) << c.field;
    }
  }
}

}  // namespace
}  // namespace psgtune
