#include "formats/frame_stream.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "formats/vgm_file.h"

namespace psgtune {
namespace {

// The chip's command bytes: a latch byte 1cctdddd (cc the channel, t set for its attenuation,
// dddd 15 for off) or a data byte 0xdddddd for the register latched before it.
constexpr std::uint8_t kLatchBit = 0x80;
constexpr std::uint8_t kAttenuationBit = 0x10;
constexpr std::uint8_t kAttenuationOff = 0x0F;
constexpr int kChannels = 4;

bool IsLatch(std::uint8_t byte) { return (byte & kLatchBit) != 0; }
int ChannelOfLatch(std::uint8_t byte) { return (byte >> 5) & 0x03; }
bool IsVolume(std::uint8_t byte) { return IsLatch(byte) && (byte & kAttenuationBit) != 0; }
bool IsVolumeOn(std::uint8_t byte) { return (byte & kAttenuationOff) != kAttenuationOff; }

// One write of a frame with the channel it belongs to (a data byte: its latch's).
struct ChannelWrite {
  std::uint8_t byte;
  int channel;
  int moves = 0;  // frames it was moved on by
};

// The most frames a write moves on: a note shorter than a frame moved on with the break before
// it may move once more, so that it sounds.
constexpr int kMostMoves = 2;
using Frame = std::vector<ChannelWrite>;

// Whether `frame` changes the volume of `channel` from `heard`.
bool ChangesVolume(const Frame& frame, int channel, bool heard) {
  return std::any_of(frame.begin(), frame.end(), [&](const ChannelWrite& w) {
    return w.channel == channel && IsVolume(w.byte) && IsVolumeOn(w.byte) != heard;
  });
}

// Whether the channel sounds after `frame`, from `heard` before it.
bool HeardAfter(const Frame& frame, int channel, bool heard) {
  for (const ChannelWrite& w : frame) {
    if (w.channel == channel && IsVolume(w.byte)) heard = IsVolumeOn(w.byte);
  }
  return heard;
}

// Where the writes of `channel` in `frame` move on to the next frame, `next` (from `heard`, the
// state the frame before left): from its second volume change, or a later one, that may still
// move. A volume-on keeps its break only where the next frame leaves the voice alone, otherwise
// it stays (the note sounds without its break rather than not at all) and a volume-off after it
// moves, so that the note sounds for the frame; one that ends a note begun in the frame always
// moves. The frame's size where nothing moves.
std::size_t WhereToMoveOn(const Frame& frame, const Frame& next, int channel, bool heard) {
  int changes = 0;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    if (frame[i].channel != channel || !IsVolume(frame[i].byte)) continue;
    if (IsVolumeOn(frame[i].byte) == heard) continue;
    heard = !heard;
    if (++changes < 2 || frame[i].moves >= kMostMoves) continue;
    if (!heard) return i;
    const Frame part(frame.begin() + static_cast<std::ptrdiff_t>(i), frame.end());
    if (!ChangesVolume(next, channel, HeardAfter(part, channel, heard))) return i;
  }
  return frame.size();
}

// The re-attack rule (GroupIntoFrames): from a channel's second volume change in a frame, its
// writes to the start of the next frame. A write moves on by at most kMostMoves frames, so the
// frames keep the timeline's pace.
void KeepEveryAttack(std::vector<Frame>& frames, std::optional<std::size_t> loop_frame) {
  std::array<bool, kChannels> heard{};  // the power-up state: every channel off
  for (std::size_t f = 0; f < frames.size(); ++f) {
    Frame& frame = frames[f];
    std::vector<bool> move(frame.size(), false);
    const bool can_move = f + 1 < frames.size() && loop_frame != f + 1;
    for (int channel = 0; can_move && channel < kChannels; ++channel) {
      const std::size_t at =
          WhereToMoveOn(frame, frames[f + 1], channel, heard[static_cast<std::size_t>(channel)]);
      for (std::size_t i = at; i < frame.size(); ++i) {
        move[i] = move[i] || frame[i].channel == channel;
      }
    }
    Frame kept;
    Frame moved;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      if (move[i]) {
        moved.push_back(frame[i]);
        ++moved.back().moves;
      } else {
        kept.push_back(frame[i]);
      }
    }
    frame = std::move(kept);
    for (int channel = 0; channel < kChannels; ++channel) {
      auto& state = heard[static_cast<std::size_t>(channel)];
      state = HeardAfter(frame, channel, state);
    }
    if (!moved.empty()) frames[f + 1].insert(frames[f + 1].begin(), moved.begin(), moved.end());
  }
}

}  // namespace

FrameStream GroupIntoFrames(std::span<const ChipWrite> writes, int rate, std::int64_t end_sample,
                            std::optional<std::int64_t> loop_sample) {
  assert(rate > 0);
  FrameStream stream;
  // The frames that cover the run up to its end; the last write's frame at least.
  std::int64_t count = end_sample > 0 ? VgmFrameOf(end_sample - 1, rate) + 1 : 0;
  if (!writes.empty()) count = std::max(count, VgmFrameOf(writes.back().sample, rate) + 1);
  if (loop_sample) {
    stream.loop_frame = static_cast<std::size_t>(VgmFrameOf(*loop_sample, rate));
  }
  std::vector<Frame> frames(static_cast<std::size_t>(count));
  std::size_t frame_of_latch = 0;
  int latched = 0;
  for (const ChipWrite& write : writes) {
    std::size_t frame = static_cast<std::size_t>(VgmFrameOf(write.sample, rate));
    if (IsLatch(write.byte)) {
      latched = ChannelOfLatch(write.byte);
      frame_of_latch = frame;
    } else {
      frame = frame_of_latch;  // a data byte joins its latch's frame
    }
    frames[frame].push_back({write.byte, latched, 0});
  }
  KeepEveryAttack(frames, stream.loop_frame);
  stream.frames.resize(frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    for (const ChannelWrite& write : frames[f]) stream.frames[f].push_back(write.byte);
  }
  return stream;
}

}  // namespace psgtune
