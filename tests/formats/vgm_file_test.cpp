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
  VgmChip sega;
  sega.clock_hz = 3'579'545;
  sega.noise_feedback = 0x0009;
  sega.shift_register_width = 16;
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
  // No loop: both loop fields 0. The noise of the discrete TI part unless told: taps 0x0003 of a
  // 15-bit register.
  const auto once = VgmHeader(VgmChip{}, VgmLayout{});
  EXPECT_EQ(once[0x1C] | once[0x20], 0);
  EXPECT_EQ(once[0x28], 0x03);
  EXPECT_EQ(once[0x2A], 15);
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

// The lengths counted without the commands are the commands' lengths, at every boundary of the
// short forms, the frame waits and the 16-bit waits.
TEST(VgmCommands, WaitLengthsAreTheLengthsOfTheWaits) {
  std::vector<std::int64_t> counts;
  for (std::int64_t n = 0; n <= 1000; ++n) counts.push_back(n);
  for (const std::int64_t base : {65'535LL, 131'070LL, 1'000'000LL}) {
    for (std::int64_t d = -40; d <= 40; ++d) counts.push_back(base + d);
    for (const std::int64_t frame : {735LL, 882LL}) counts.push_back(base + frame);
  }
  for (const std::int64_t n : counts) {
    std::vector<std::uint8_t> waits;
    AppendVgmWait(waits, n);
    EXPECT_EQ(VgmWaitLength(n), waits.size()) << n << " samples";
    for (const int rate : {50, 60}) {
      std::vector<std::uint8_t> frames;
      AppendVgmFrameWait(frames, n, rate);
      EXPECT_EQ(VgmFrameWaitLength(n, rate), frames.size()) << n << " frames at " << rate;
    }
  }
}

// A moment as late as a timeline reaches: the whole tune of 200 measures of 256 slots at a
// delay unit of a second is 2.6e14 us, whose product with 44,100 passes 2^63.
TEST(VgmCommands, SamplesOfTheLatestMomentsDoNotOverflow) {
  EXPECT_EQ(VgmSampleAt(209'149'120'000'000), 209'149'120LL * 44'100);
  EXPECT_EQ(VgmSampleAt(257'228'806'000'000 + 11), 257'228'806LL * 44'100);
  EXPECT_EQ(VgmSampleAt(257'228'806'000'000 + 12), 257'228'806LL * 44'100 + 1);
  EXPECT_EQ(VgmSampleAt(std::int64_t{1} << 62),
            ((std::int64_t{1} << 62) / 1'000'000) * 44'100 +
                ((std::int64_t{1} << 62) % 1'000'000 * 44'100 + 500'000) / 1'000'000);
}

// The stream counting only measures what the stream making the commands makes: their length,
// samples and loop, with and without frames.
TEST(VgmCommands, CountingMeasuresWhatTheCommandsAre) {
  for (const int rate : {0, 50, 60}) {
    VgmCommandStream made(rate);
    VgmCommandStream counted(rate, true);
    std::vector<std::uint8_t> all;
    std::int64_t sample = 0;
    for (int i = 0; i < 3000; ++i) {
      sample += (i * 7919) % 97 == 0 ? 200'000 : (i * 31) % 1500;
      if (i == 1200) {
        made.mark_loop(sample);
        counted.mark_loop(sample);
      }
      for (VgmCommandStream* stream : {&made, &counted}) {
        stream->write({sample, static_cast<std::uint8_t>(i)});
      }
      all.insert(all.end(), made.pending().begin(), made.pending().end());
      made.pending().clear();
    }
    made.end_at(sample + 100);
    counted.end_at(sample + 100);
    all.insert(all.end(), made.pending().begin(), made.pending().end());
    EXPECT_TRUE(counted.pending().empty());
    EXPECT_EQ(made.length(), all.size()) << rate;
    EXPECT_EQ(counted.length(), made.length()) << rate;
    EXPECT_EQ(counted.samples(), made.samples()) << rate;
    ASSERT_TRUE(made.loop() && counted.loop());
    EXPECT_EQ(counted.loop()->offset, made.loop()->offset);
    EXPECT_EQ(counted.loop()->sample, made.loop()->sample);
  }
}

// The eleven strings of a tag, each as its UTF-16 code units.
std::vector<std::u16string> TagStrings(const std::vector<std::uint8_t>& tag) {
  std::vector<std::u16string> strings(1);
  for (std::size_t at = 12; at + 1 < tag.size(); at += 2) {
    const auto unit = static_cast<char16_t>(tag[at] | tag[at + 1] << 8);
    if (unit == 0) {
      strings.emplace_back();
    } else {
      strings.back() += unit;
    }
  }
  strings.pop_back();
  return strings;
}

TEST(VgmHeader, TheTagNamesTheTrackAndTheSystem) {
  VgmChip chip;
  chip.title = "Fr\xC3\xA8re Jacques \xF0\x9D\x84\x9E";  // è and the G clef, beyond 16 bits
  chip.system = "Sega Master System";
  const auto strings = TagStrings(VgmGd3Tag(chip));
  ASSERT_EQ(strings.size(), 11u);
  EXPECT_EQ(strings[0], u"Fr\u00E8re Jacques \U0001D11E");
  EXPECT_EQ(strings[4], u"Sega Master System");
  EXPECT_EQ(strings[9], u"psgtune");
  chip.title = "bad \xFF end \xC3";  // bytes that are no UTF-8
  EXPECT_EQ(TagStrings(VgmGd3Tag(chip))[0], u"bad \uFFFD end \uFFFD");
}

}  // namespace
}  // namespace psgtune
