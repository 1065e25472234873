#include "formats/frame_stream.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace psgtune
