#include "formats/svg_roll.h"

#include <gtest/gtest.h>

namespace psgtune {
namespace {

constexpr RollColour kRed{0xd7, 0x00, 0x00};
constexpr RollColour kBlue{0x00, 0x87, 0xd7};

PianoRoll TwoVoices() {
  PianoRoll roll;
  roll.title = "song.tun";
  roll.subtitle = "tempo 4";
  for (const char* name : {"D 3", "C 3", "B 3"}) roll.rows.push_back({name, name, "X", false});
  roll.rows[1].shaded = true;
  roll.voices = {{"Soprano", 'S', kRed}, {"Alto", 'A', kBlue}};
  roll.measures = {{5, 0, 4}, {6, 4, 4}};
  roll.notes = {{1, 2, 0, 3, false}, {0, 0, 2, 4, false}, {0, 1, 7, 1, true}};
  return roll;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(SvgRollTest, EveryNoteIsOneRectangleWhereTheGeometrySays) {
  const std::string svg = SvgOfRoll(TwoVoices(), {10, 6});
  // The alto's note of 3 slots in the bottom row from column 0, then the soprano's two.
  EXPECT_NE(svg.find("<g fill=\"#0087d7\">\n"
                     "<rect x=\"72\" y=\"76\" width=\"29\" height=\"5\"/>\n"
                     "</g>\n"
                     "<g fill=\"#d70000\">\n"
                     "<rect x=\"92\" y=\"64\" width=\"39\" height=\"5\"/>\n"
                     "<rect x=\"142\" y=\"70\" width=\"9\" height=\"5\" stroke=\"#000000\" "
                     "stroke-width=\"2\"/>\n"
                     "</g>\n"),
            std::string::npos)
      << svg;
  // The shaded row across the grid; the measure lines and the closing one.
  EXPECT_NE(svg.find("<rect x=\"72\" y=\"70\" width=\"80\" height=\"6\" fill=\"#e4e4e4\"/>"),
            std::string::npos);
  for (const char* x : {"72", "112", "152"}) {
    EXPECT_NE(svg.find("<rect x=\"" + std::string(x) +
                       "\" y=\"64\" width=\"1\" height=\"18\" fill=\"#9e9e9e\"/>"),
              std::string::npos)
        << x;
  }
  // 480 wide at the least; the grid (18 high) between the header and two lines of legend.
  EXPECT_NE(svg.find("width=\"480\" height=\"138\" viewBox=\"0 0 480 138\""), std::string::npos);
  EXPECT_NE(svg.find("font-family=\"sans-serif\""), std::string::npos);
}

TEST(SvgRollTest, TheLegendNamesTheVoicesTheMarkedNotesAndTheLoop) {
  PianoRoll roll = TwoVoices();
  roll.lowest_pitch_meaning = "low";
  roll.loop_meaning = "the loop";
  std::string svg = SvgOfRoll(roll);
  for (const char* line : {">Soprano</text>", ">Alto</text>", ">low</text>"}) {
    EXPECT_EQ(Count(svg, line), 1u) << line;
  }
  EXPECT_EQ(Count(svg, "the loop"), 0u);
  EXPECT_EQ(Count(svg, "#ff8700"), 0u);

  roll.loop_measure = 1;
  roll.notes.back().lowest_pitch = false;
  svg = SvgOfRoll(roll);
  EXPECT_EQ(Count(svg, ">low</text>"), 0u);  // no note is marked
  EXPECT_EQ(Count(svg, ">the loop</text>"), 1u);
  // The mark stands on the pixel columns either side of measure 6's line (72 + 4 x 12).
  EXPECT_NE(svg.find("<rect x=\"119\" y=\"42\" width=\"2\" height=\"58\" fill=\"#ff8700\"/>"),
            std::string::npos);
}

TEST(SvgRollTest, NarrowMeasuresAreNumberedEveryFewMeasures) {
  PianoRoll roll = TwoVoices();
  roll.measures.clear();
  for (int m = 1; m <= 12; ++m) roll.measures.push_back({m, m - 1, 1});
  roll.notes.clear();
  const auto numbered = [&](const RollCell& cell) {
    const std::string svg = SvgOfRoll(roll, cell);
    std::string numbers;
    for (int m = 1; m <= 12; ++m) {
      if (svg.find(">" + std::to_string(m) + "</text>") != std::string::npos) {
        numbers += std::to_string(m) + " ";
      }
    }
    return numbers;
  };
  EXPECT_EQ(numbered({30, 12}), "1 2 3 4 5 6 7 8 9 10 11 12 ");
  EXPECT_EQ(numbered({14, 12}), "1 3 5 7 9 11 ");
  EXPECT_EQ(numbered({12, 12}), "1 6 11 ");
  EXPECT_EQ(numbered({2, 12}), "1 ");
}

TEST(SvgRollTest, TextIsAlwaysWellFormedXml) {
  PianoRoll roll = TwoVoices();
  // Markup, a control character, bytes that are no UTF-8, a surrogate, U+FFFF; and a character
  // that is fine.
  roll.title = "a<b>&\"c\x1b\xff\xed\xa0\x80\xef\xbf\xbf\u266f.tun";
  const std::string svg = SvgOfRoll(roll);
  const std::string replaced = "\xef\xbf\xbd";
  const std::string expected = "a&lt;b&gt;&amp;&quot;c" + replaced + replaced + replaced +
                               replaced + replaced + replaced + replaced + replaced + "\u266f.tun";
  EXPECT_EQ(Count(svg, ">" + expected + "</"), 2u);  // the <title> and the heading
}

}  // namespace
}  // namespace psgtune
