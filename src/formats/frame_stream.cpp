#include "formats/frame_stream.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>

#include "formats/vgm_file.h"

namespace psgtune {
namespace {

// Of a latch byte (chip_write.h): the attenuation bit, and its value for off.
constexpr std::uint8_t kAttenuationBit = 0x10;
constexpr std::uint8_t kAttenuationOff = 0x0F;
constexpr int kChannels = 4;

int ChannelOfLatch(std::uint8_t byte) { return (byte >> 5) & 0x03; }
bool IsVolume(std::uint8_t byte) { return IsChipLatch(byte) && (byte & kAttenuationBit) != 0; }
bool IsVolumeOn(std::uint8_t byte) { return (byte & kAttenuationOff) != kAttenuationOff; }

using frame_stream_detail::ChannelWrite;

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

}  // namespace

// A frame whose next frame is complete is gone through (the re-attack rule looks one frame
// ahead); so at most the frame being filled and the one before it wait, with writes moved on.
void FrameGrouper::settle(std::size_t complete_below, std::size_t count) {
  static const std::vector<ChannelWrite> kNone;
  for (;;) {
    const bool from_carried =
        carried_ && (pending_.empty() || carried_->index < pending_.front().index);
    if (!from_carried && pending_.empty()) return;
    const std::size_t f = from_carried ? carried_->index : pending_.front().index;
    if (f + 1 >= complete_below) return;
    PendingFrame frame;
    if (from_carried) {
      frame = std::move(*carried_);
    } else {
      frame = std::move(pending_.front());
      pending_.pop_front();
      if (carried_) {
        frame.writes.insert(frame.writes.begin(), carried_->writes.begin(), carried_->writes.end());
      }
    }
    carried_.reset();
    const std::vector<ChannelWrite>& next =
        !pending_.empty() && pending_.front().index == f + 1 ? pending_.front().writes : kNone;
    go_through(std::move(frame), next, f + 1 < count && loop_frame_ != f + 1);
  }
}

// The re-attack rule for one frame (GroupIntoFrames): from a channel's second volume change in
// it, its writes to the start of the next frame. A write moves on by at most kMostMoves frames,
// so the frames keep the timeline's pace.
void FrameGrouper::go_through(PendingFrame frame, const std::vector<ChannelWrite>& next,
                              bool can_move) {
  std::vector<bool> move(frame.writes.size(), false);
  for (int channel = 0; can_move && channel < kChannels; ++channel) {
    const std::size_t at =
        WhereToMoveOn(frame.writes, next, channel, heard_[static_cast<std::size_t>(channel)]);
    for (std::size_t i = at; i < frame.writes.size(); ++i) {
      move[i] = move[i] || frame.writes[i].channel == channel;
    }
  }
  std::vector<ChannelWrite> kept;
  std::vector<ChannelWrite> moved;
  for (std::size_t i = 0; i < frame.writes.size(); ++i) {
    if (move[i]) {
      moved.push_back(frame.writes[i]);
      ++moved.back().moves;
    } else {
      kept.push_back(frame.writes[i]);
    }
  }
  for (int channel = 0; channel < kChannels; ++channel) {
    auto& state = heard_[static_cast<std::size_t>(channel)];
    state = HeardAfter(kept, channel, state);
  }
  if (!kept.empty()) {
    frames_.frames.push_back({frame.index, frames_.bytes.size(), kept.size()});
    for (const ChannelWrite& write : kept) frames_.bytes.push_back(write.byte);
  }
  if (!moved.empty()) carried_ = PendingFrame{frame.index + 1, std::move(moved)};
}

void FrameGrouper::write(const ChipWrite& write) {
  std::size_t frame = static_cast<std::size_t>(VgmFrameOf(write.sample, rate_));
  if (IsChipLatch(write.byte)) {
    latched_ = ChannelOfLatch(write.byte);
    frame_of_latch_ = frame;
  } else {
    frame = frame_of_latch_;  // a data byte joins its latch's frame
  }
  last_sample_ = write.sample;
  settle(frame, std::numeric_limits<std::size_t>::max());
  if (pending_.empty() || pending_.back().index != frame) pending_.push_back({frame, {}});
  pending_.back().writes.push_back({write.byte, latched_, 0});
}

void FrameGrouper::loop_starts(std::int64_t sample) {
  loop_frame_ = static_cast<std::size_t>(VgmFrameOf(sample, rate_));
}

WrittenFrames FrameGrouper::finish(std::int64_t end_sample) {
  // The frames that cover the run up to its end; the last write's frame at least.
  std::int64_t count = end_sample > 0 ? VgmFrameOf(end_sample - 1, rate_) + 1 : 0;
  if (last_sample_) count = std::max(count, VgmFrameOf(*last_sample_, rate_) + 1);
  frames_.count = static_cast<std::size_t>(count);
  frames_.loop_frame = loop_frame_;
  settle(std::numeric_limits<std::size_t>::max(), frames_.count);
  return std::move(frames_);
}

WrittenFrames GroupIntoWrittenFrames(std::span<const ChipWrite> writes, int rate,
                                     std::int64_t end_sample,
                                     std::optional<std::int64_t> loop_sample) {
  assert(rate > 0);
  FrameGrouper grouper(rate);
  bool loop_told = false;
  for (const ChipWrite& write : writes) {
    if (loop_sample && !loop_told && write.sample >= *loop_sample) {
      grouper.loop_starts(*loop_sample);
      loop_told = true;
    }
    grouper.write(write);
  }
  if (loop_sample && !loop_told) grouper.loop_starts(*loop_sample);
  return grouper.finish(end_sample);
}

FrameStream GroupIntoFrames(std::span<const ChipWrite> writes, int rate, std::int64_t end_sample,
                            std::optional<std::int64_t> loop_sample) {
  return AllFrames(GroupIntoWrittenFrames(writes, rate, end_sample, loop_sample));
}

FrameStream AllFrames(const WrittenFrames& written) {
  FrameStream stream;
  stream.frames.resize(written.count);
  stream.loop_frame = written.loop_frame;
  for (const WrittenFrames::Frame& frame : written.frames) {
    if (frame.index < stream.frames.size()) {
      const auto bytes = written.bytes_of(frame);
      stream.frames[frame.index].assign(bytes.begin(), bytes.end());
    }
  }
  return stream;
}

WrittenFrames FramesThatWrite(const FrameStream& stream) {
  WrittenFrames written;
  written.count = stream.frames.size();
  written.loop_frame = stream.loop_frame;
  for (std::size_t f = 0; f < stream.frames.size(); ++f) {
    if (!stream.frames[f].empty()) written.add(f, stream.frames[f]);
  }
  return written;
}

}  // namespace psgtune
