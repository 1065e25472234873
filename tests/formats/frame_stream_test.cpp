#include "formats/frame_stream.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace psgtune {
namespace {

TEST(FrameStream, WritesMoveToTheStartOfTheirFrameInOrder) {
  const std::vector<ChipWrite> writes = {{0, 0x9F},   {88, 0x80},  {176, 0x08},
                                         {734, 0x96}, {735, 0xBF}, {3000, 0x9F}};
  const FrameStream stream = GroupIntoFrames(writes, 60, 3675);  // 5 frames exactly
  ASSERT_EQ(stream.frames.size(), 5u);
  EXPECT_EQ(stream.frames[0], (std::vector<std::uint8_t>{0x9F, 0x80, 0x08, 0x96}));
  EXPECT_EQ(stream.frames[1], (std::vector<std::uint8_t>{0xBF}));
  EXPECT_TRUE(stream.frames[2].empty());
  EXPECT_TRUE(stream.frames[3].empty());
  EXPECT_EQ(stream.frames[4], (std::vector<std::uint8_t>{0x9F}));  // 3000 lies in frame 4
  EXPECT_FALSE(stream.loop_frame);
}

TEST(FrameStream, TheRunsLengthIsRoundedUpToWholeFrames) {
  EXPECT_EQ(GroupIntoFrames({}, 60, 736).frames.size(), 2u);  // one sample into frame 1
  EXPECT_EQ(GroupIntoFrames({}, 60, 735).frames.size(), 1u);
  EXPECT_EQ(GroupIntoFrames({}, 50, 0).frames.size(), 0u);
  const std::vector<ChipWrite> late = {{2000, 0x9F}};
  EXPECT_EQ(GroupIntoFrames(late, 50, 100).frames.size(), 3u);  // the write's frame counts
}

TEST(FrameStream, TheLoopBeginsAtTheFrameOfItsSample) {
  const std::vector<ChipWrite> writes = {{0, 0x9F}, {1000, 0xBF}};
  EXPECT_EQ(GroupIntoFrames(writes, 60, 2000, 1000).loop_frame, 1u);
  EXPECT_EQ(GroupIntoFrames(writes, 50, 2000, 881).loop_frame, 0u);
}

TEST(FrameStream, ADataByteStandsInItsLatchsFrame) {
  // Voice 1's latch at the end of frame 0, its data byte early in frame 1.
  const std::vector<ChipWrite> writes = {{0, 0x9F}, {730, 0x8E}, {740, 0x08}, {800, 0x96}};
  const FrameStream stream = GroupIntoFrames(writes, 60, 1470);
  EXPECT_EQ(stream.frames[0], (std::vector<std::uint8_t>{0x9F, 0x8E, 0x08}));
  EXPECT_EQ(stream.frames[1], (std::vector<std::uint8_t>{0x96}));
}

// Frames of 735 samples (60 Hz): voice 1 sounds in frame 0, its next note's volume-off and
// volume-on both fall in frame 1; frame 2 holds `next` (voice 2's volume-on, or more of voice 1).
struct ReattackCase {
  const char* what;
  std::vector<ChipWrite> next;
  std::optional<std::int64_t> loop_sample;
  std::vector<std::uint8_t> frame1;
  std::vector<std::uint8_t> frame2;
};

TEST(FrameStream, AReattackKeepsItsBreakWhereTheNextFrameHasRoom) {
  const std::vector<ReattackCase> cases = {
      {"moved: a break of one frame", {{1600, 0xB6}}, {}, {0x9F, 0x8E, 0x08, 0xBF}, {0x96, 0xB6}},
      {"kept: the next frame turns voice 1 off again",
       {{1600, 0x9F}},
       {},
       {0x9F, 0x8E, 0x08, 0x96, 0xBF},
       {0x9F}},
      {"kept: the next frame is the loop's first",
       {{1600, 0xB6}},
       1470,
       {0x9F, 0x8E, 0x08, 0x96, 0xBF},
       {0xB6}},
      {"moved: a hold's volume-on again is no change",
       {{1600, 0x96}},
       {},
       {0x9F, 0x8E, 0x08, 0xBF},
       {0x96, 0x96}},
  };
  for (const ReattackCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ChipWrite> writes = {
        {0, 0x8E},    {10, 0x08},  {20, 0x96},  // sounding in frame 0
        {800, 0x9F},  {810, 0x8E}, {820, 0x08},
        {1000, 0x96}, {1010, 0xBF}};  // voice 2's volume-off stays in frame 1
    writes.insert(writes.end(), c.next.begin(), c.next.end());
    const FrameStream stream = GroupIntoFrames(writes, 60, 2205, c.loop_sample);
    ASSERT_EQ(stream.frames.size(), 3u);
    EXPECT_EQ(stream.frames[1], c.frame1);
    EXPECT_EQ(stream.frames[2], c.frame2);
  }
}

TEST(FrameStream, ANoteWhoseBreakHasNoRoomStillSoundsForAFrame) {
  // Voice 1 sounding; in frame 1 its next note's off and on and that note's end; frame 2 turns
  // it on again: the on stays without its break, the off after it moves, so the note sounds
  // through frame 1; the note after it gets its break in frame 2.
  const std::vector<ChipWrite> writes = {{0, 0x96},    {800, 0x9F},  {810, 0x8C},
                                         {820, 0x08},  {900, 0x96},  {1400, 0x9F},
                                         {1410, 0x8D}, {1420, 0x08}, {1600, 0x96}};
  const FrameStream stream = GroupIntoFrames(writes, 60, 2940);
  EXPECT_EQ(stream.frames[1], (std::vector<std::uint8_t>{0x9F, 0x8C, 0x08, 0x96}));
  EXPECT_EQ(stream.frames[2], (std::vector<std::uint8_t>{0x9F, 0x8D, 0x08}));
  EXPECT_EQ(stream.frames[3], (std::vector<std::uint8_t>{0x96}));
}

TEST(FrameStream, ANoteShorterThanAFrameSoundsForOne) {
  // Voice 1 on and off again within frame 1: the volume-off moves to frame 2.
  const std::vector<ChipWrite> writes = {{800, 0x8E}, {810, 0x08}, {820, 0x96}, {1000, 0x9F}};
  const FrameStream stream = GroupIntoFrames(writes, 60, 2205);
  EXPECT_EQ(stream.frames[1], (std::vector<std::uint8_t>{0x8E, 0x08, 0x96}));
  EXPECT_EQ(stream.frames[2], (std::vector<std::uint8_t>{0x9F}));
}

}  // namespace
}  // namespace psgtune
