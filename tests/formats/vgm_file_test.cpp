// The VGM encoder's commands, frame arithmetic and header, against the bytes the format's
// description gives.
#include "formats/vgm_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace psgtune {
namespace {

struct WaitCase {
  std::int64_t samples;
  std::vector<std::uint8_t> commands;
};

TEST(VgmWaitTest, UsesTheShortestFormsAndSplitsLongWaits) {
  const WaitCase cases[] = {
      {0, {}},
      {1, {0x70}},
      {16, {0x7F}},
      {17, {0x7F, 0x70}},
      {32, {0x7F, 0x7F}},
      {33, {0x61, 33, 0}},
      {734, {0x61, 0xDE, 0x02}},
      {735, {0x62}},
      {882, {0x63}},
      {9173, {0x61, 0xD5, 0x23}},
      {65535, {0x61, 0xFF, 0xFF}},
      {65536, {0x61, 0xFF, 0xFF, 0x70}},
      {65535 + 735, {0x61, 0xFF, 0xFF, 0x62}},
      {3 * 65535 + 100, {0x61, 0xFF, 0xFF, 0x61, 0xFF, 0xFF, 0x61, 0xFF, 0xFF, 0x61, 100, 0}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> commands;
    AppendVgmWait(commands, c.samples);
    EXPECT_EQ(commands, c.commands) << c.samples << " samples";
  }
}

// Synced to frames every wait is whole frames, also where one 0x61 cannot hold it: 89 frames of
// 735 samples (65,415) at 60 Hz, 74 of 882 (65,268) at 50 Hz.
TEST(VgmWaitTest, FrameWaitsAreWholeFrames) {
  struct Case {
    std::int64_t frames;
    int rate;
    std::vector<std::uint8_t> commands;
  };
  const Case cases[] = {
      {0, 60, {}},
      {1, 60, {0x62}},
      {1, 50, {0x63}},
      {2, 60, {0x61, 0xBE, 0x05}},  // 1,470
      {89, 60, {0x61, 0x87, 0xFF}},
      {90, 60, {0x61, 0x87, 0xFF, 0x62}},
      {100, 50, {0x61, 0xF4, 0xFE, 0x61, 0x94, 0x59}},  // 74 frames, then 26 (22,932)
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> commands;
    AppendVgmFrameWait(commands, c.frames, c.rate);
    EXPECT_EQ(commands, c.commands) << c.frames << " frames at " << c.rate << " Hz";
  }
  EXPECT_EQ(VgmFrameStart(3, 60), 2205);
  EXPECT_EQ(VgmFrameOf(2204, 60), 2);
  EXPECT_EQ(VgmFrameOf(2205, 60), 3);
}

TEST(VgmWaitTest, TimeConvertsToTheNearestSample) {
  EXPECT_EQ(VgmSampleAt(0), 0);
  EXPECT_EQ(VgmSampleAt(2'000), 88);   // 88.2
  EXPECT_EQ(VgmSampleAt(6'000), 265);  // 264.6
  EXPECT_EQ(VgmSampleAt(1'000'000), 44'100);
  EXPECT_EQ(VgmSampleAt(3'600'000'000), 158'760'000);
}

TEST(VgmFrames, FramesStartOnTheirRoundedSample) {
  // 60 Hz frames are 735 samples, 50 Hz frames 882: whole numbers, so every start is exact.
  EXPECT_EQ(VgmFrameStart(1, 60), 735);
  EXPECT_EQ(VgmFrameStart(3, 50), 2646);
  // A sample belongs to the frame that starts at or before it.
  struct Case {
    std::int64_t sample;
    int rate;
    std::int64_t frame;
  };
  const Case cases[] = {{0, 60, 0},       {734, 60, 0},    {735, 60, 1}, {1469, 60, 1},
                        {1470, 60, 2},    {881, 50, 0},    {882, 50, 1}, {44'099, 60, 59},
                        {44'100, 60, 60}, {44'100, 50, 50}};
  for (const auto& c : cases) {
    EXPECT_EQ(VgmFrameOf(c.sample, c.rate), c.frame) << c.sample << " at " << c.rate;
  }
}

// The header's fields where the format's description puts them, each offset counted from its own
// field.
TEST(VgmHeader, FieldsStandWhereTheFormatPutsThem) {
  const VgmChip sega{.clock_hz = 3'579'545, .noise_feedback = 0x0009, .shift_register_width = 16};
  const VgmLayout layout{.data_end = 0x50,
                         .gd3_bytes = 0x30,
                         .total_samples = 44'100,
                         .loop = VgmLoopStart{.data_offset = 0x46, .sample = 735},
                         .frame_rate = 60};
  const std::vector<std::uint8_t> header = VgmHeader(sega, layout);
  ASSERT_EQ(header.size(), 0x40u);
  const auto field = [&](std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
      value = value << 8 | header[at + static_cast<std::size_t>(i)];
    return value;
  };
  EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "Vgm ");
  EXPECT_EQ(field(0x04, 4), 0x50u + 1 + 0x30 - 4);  // the file's length less 4
  EXPECT_EQ(field(0x08, 4), 0x151u);                // version 1.51
  EXPECT_EQ(field(0x0C, 4), 3'579'545u);
  EXPECT_EQ(field(0x14, 4), 0x51u - 0x14);  // the tag behind the end of data
  EXPECT_EQ(field(0x18, 4), 44'100u);
  EXPECT_EQ(field(0x1C, 4), 0x46u - 0x1C);
  EXPECT_EQ(field(0x20, 4), 44'100u - 735);  // the loop's samples
  EXPECT_EQ(field(0x24, 4), 60u);
  EXPECT_EQ(field(0x28, 2), 0x0009u);
  EXPECT_EQ(field(0x2A, 1), 16u);
  EXPECT_EQ(field(0x2B, 1), 0u);
  EXPECT_EQ(field(0x34, 4), 0x40u - 0x34);  // the commands behind the header
  // No loop: both loop fields 0.
  const auto once = VgmHeader({}, VgmLayout{});
  EXPECT_EQ(once[0x1C] | once[0x20], 0);
  EXPECT_EQ(once[0x0C] | once[0x0D] << 8 | once[0x0E] << 16, 2'000'000);
}

TEST(VgmHeader, TheTagNamesTheChipAndTheConverter) {
  const std::vector<std::uint8_t> tag = VgmGd3Tag();
  ASSERT_GE(tag.size(), 12u);
  EXPECT_EQ(std::string(tag.begin(), tag.begin() + 4), "Gd3 ");
  EXPECT_EQ(tag[5], 0x01);  // version 1.00
  // Eleven strings of UTF-16 with their ends: "SN76489" (7) and "psgtune" (7), nine empty.
  EXPECT_EQ(tag[8], 2 * (7 + 7 + 11));
  EXPECT_EQ(tag.size(), 12u + tag[8]);
}

}  // namespace
}  // namespace psgtune
