#include "formats/midi_tune_parameters.h"

#include <gtest/gtest.h>

namespace psgtune {
namespace {

TEST(MidiTuneParametersTest, WritesTheShortestFormsAndReadsThemBack) {
  const TuneParameters parameters{1.5f, 16, 20, 3, 4.52f};
  EXPECT_EQ(TuneParametersText(parameters), "psgtune tune 1.5 16 20 3 4.52");
  EXPECT_EQ(ParseTuneParametersText("psgtune tune 1.5 16 20 3 4.52"), parameters);
  EXPECT_EQ(TuneParametersText({2, 8, 20, 3, -0.0f}), "psgtune tune 2 8 20 3 0");
}

TEST(MidiTuneParametersTest, AnyOtherTextIsNone) {
  for (const char* text :
       {"psgtune tune 1 16 20 3", "psgtune tune 1 16 20 3 4 5", "psgtune tune 1  16 20 3 4",
        "psgtune tune 1 16 20 3 x", "psgtune tune 1 16 20 3 inf", "Psgtune tune 1 16 20 3 4", ""}) {
    EXPECT_EQ(ParseTuneParametersText(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace psgtune
