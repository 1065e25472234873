#include "entry/duration_parser.h"

#include <gtest/gtest.h>

#include <ostream>

namespace psgtune {
namespace {

struct DurationCase {
  const char* field;
  float before;  // the last duration the parser starts from
  float after;
};

void PrintTo(const DurationCase& c, std::ostream* out) {
  *out << "\"" << c.field << "\" from " << c.before;
}

class DurationParserTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationParserTest, SetsTheLastDurationInSixteenths) {
  const DurationCase& c = GetParam();
  float last_duration = c.before;
  ParseDuration(c.field, last_duration);
  EXPECT_EQ(last_duration, c.after);
}

INSTANTIATE_TEST_SUITE_P(Letters, DurationParserTest,
                         ::testing::Values(DurationCase{"S", 7, 1}, DurationCase{"E", 7, 2},
                                           DurationCase{"Q", 7, 4}, DurationCase{"H", 7, 8},
                                           DurationCase{"W", 7, 16}, DurationCase{"S.", 7, 1.5},
                                           DurationCase{"E.", 7, 3}, DurationCase{"Q.", 7, 6},
                                           DurationCase{"H.", 7, 12}, DurationCase{"W.", 7, 24}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DurationParserTest,
    ::testing::Values(DurationCase{"Q..", 0, 6},  // the dot counts once
                      DurationCase{"QQ", 0, 4},   // only first and last character matter
                      DurationCase{"Q5", 0, 4},
                      DurationCase{"Q.X", 0, 4},  // the dot must be the last character
                      DurationCase{".", 2, 3},    // a dot alone scales what is there
                      DurationCase{"X.", 0.5, 0.75},
                      DurationCase{"q", 2, 2},  // only capitals are letters
                      DurationCase{"X", 0.25, 0.25}, DurationCase{"", 5, 5}));

}  // namespace
}  // namespace psgtune
