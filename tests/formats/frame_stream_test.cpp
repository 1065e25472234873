#include "formats/frame_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/vgm_file.h"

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

// The re-attack rule as first written, over every frame of the run one after the other: the
// reference the frames that write are checked against.
std::vector<std::vector<std::uint8_t>> EveryFrameReference(const std::vector<ChipWrite>& writes,
                                                           int rate, std::int64_t end,
                                                           std::optional<std::size_t> loop) {
  struct W {
    std::uint8_t byte;
    int channel;
    int moves;
  };
  const auto is_volume = [](std::uint8_t b) { return (b & 0x90) == 0x90; };
  const auto on = [](std::uint8_t b) { return (b & 0x0F) != 0x0F; };
  std::int64_t count = end > 0 ? VgmFrameOf(end - 1, rate) + 1 : 0;
  if (!writes.empty()) count = std::max(count, VgmFrameOf(writes.back().sample, rate) + 1);
  std::vector<std::vector<W>> frames(static_cast<std::size_t>(count));
  std::size_t latch_frame = 0;
  int latched = 0;
  for (const ChipWrite& w : writes) {
    auto f = static_cast<std::size_t>(VgmFrameOf(w.sample, rate));
    if ((w.byte & 0x80) != 0) {
      latched = (w.byte >> 5) & 3;
      latch_frame = f;
    } else {
      f = latch_frame;
    }
    frames[f].push_back({w.byte, latched, 0});
  }
  const auto heard_after = [&](const std::vector<W>& frame, int channel, bool heard) {
    for (const W& w : frame) {
      if (w.channel == channel && is_volume(w.byte)) heard = on(w.byte);
    }
    return heard;
  };
  bool heard[4] = {};
  for (std::size_t f = 0; f < frames.size(); ++f) {
    std::vector<bool> move(frames[f].size(), false);
    const bool can_move = f + 1 < frames.size() && loop != f + 1;
    for (int channel = 0; can_move && channel < 4; ++channel) {
      bool h = heard[channel];
      int changes = 0;
      for (std::size_t i = 0; i < frames[f].size(); ++i) {
        const W& w = frames[f][i];
        if (w.channel != channel || !is_volume(w.byte) || on(w.byte) == h) continue;
        h = !h;
        if (++changes < 2 || w.moves >= 2) continue;
        bool moves = !h;
        if (h) {
          const std::vector<W> part(frames[f].begin() + static_cast<std::ptrdiff_t>(i),
                                    frames[f].end());
          const bool after = heard_after(part, channel, h);
          moves = std::none_of(frames[f + 1].begin(), frames[f + 1].end(), [&](const W& n) {
            return n.channel == channel && is_volume(n.byte) && on(n.byte) != after;
          });
        }
        if (moves) {
          for (std::size_t j = i; j < frames[f].size(); ++j) {
            move[j] = move[j] || frames[f][j].channel == channel;
          }
          break;
        }
      }
    }
    std::vector<W> kept;
    std::vector<W> moved;
    for (std::size_t i = 0; i < frames[f].size(); ++i) {
      (move[i] ? moved : kept).push_back(frames[f][i]);
      if (move[i]) ++moved.back().moves;
    }
    frames[f] = kept;
    for (int channel = 0; channel < 4; ++channel) {
      heard[channel] = heard_after(kept, channel, heard[channel]);
    }
    if (!moved.empty()) frames[f + 1].insert(frames[f + 1].begin(), moved.begin(), moved.end());
  }
  std::vector<std::vector<std::uint8_t>> bytes(frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    for (const W& w : frames[f]) bytes[f].push_back(w.byte);
  }
  return bytes;
}

// Only the frames that write are gone through, and they are the frames of the whole run: over
// runs of notes, breaks and re-attacks close together and far apart, with loops, at both rates.
TEST(FrameStream, TheFramesThatWriteAreTheFramesOfTheWholeRun) {
  std::uint32_t seed = 99;
  const auto next = [&](std::uint32_t range) {
    seed = seed * 1'103'515'245u + 12'345u;
    return (seed >> 8) % range;
  };
  for (int run = 0; run < 400; ++run) {
    const int rate = run % 2 == 0 ? 50 : 60;
    std::vector<ChipWrite> writes;
    std::int64_t sample = 0;
    const std::uint32_t count = next(80);
    for (std::uint32_t i = 0; i < count; ++i) {
      sample += next(5) == 0 ? next(20'000) : next(500);
      const int channel = static_cast<int>(next(4));
      const bool volume = next(2) == 0;
      const auto byte = static_cast<std::uint8_t>(
          0x80 | channel << 5 | (volume ? 0x10 | (next(2) == 0 ? 0x0F : 0x06) : next(16)));
      writes.push_back({sample, byte});
      if (!volume && next(2) == 0) writes.push_back({sample + next(90), std::uint8_t(next(64))});
    }
    std::optional<std::int64_t> loop;
    if (next(3) == 0 && !writes.empty())
      loop = writes[next(static_cast<std::uint32_t>(writes.size()))].sample;
    const std::int64_t end = sample + next(3) * next(30'000);
    const WrittenFrames written = GroupIntoWrittenFrames(writes, rate, end, loop);
    const auto reference = EveryFrameReference(
        writes, rate, end,
        loop ? std::optional<std::size_t>(static_cast<std::size_t>(VgmFrameOf(*loop, rate)))
             : std::nullopt);
    EXPECT_EQ(AllFrames(written).frames, reference) << "run " << run;
    for (const auto& frame : written.frames) EXPECT_GT(frame.size, 0u);
  }
}

}  // namespace
}  // namespace psgtune
