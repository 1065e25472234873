// The chip writes of a run as the sound driver of a real machine plays them: once per video
// frame (50 or 60 Hz), every write of a frame at the frame's start. Frame n starts at VGM sample
// round(n * 44,100 / rate); a write belongs to the frame in which its VGM sample falls (the
// frame arithmetic of formats/vgm_file.h, which a VGM file synced to frames keeps too).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "formats/chip_write.h"

namespace psgtune {

// The frame rates of the machines that carry the chip: 50 Hz PAL, 60 Hz NTSC.
inline constexpr int kPalFrameRate = 50;
inline constexpr int kNtscFrameRate = 60;

// A run as frames: the bytes each frame writes, in order, and where a loop begins.
struct FrameStream {
  std::vector<std::vector<std::uint8_t>> frames;  // frames[n]: written at the start of frame n
  std::optional<std::size_t> loop_frame;          // the first frame of the loop, if any
};

// The same run holding only the frames that write: a run of hours has millions of frames, most
// of them empty, and what it holds is then in proportion to its writes (their bytes one after
// the other, and a place in them for each frame).
struct WrittenFrames {
  struct Frame {
    std::size_t index;
    std::size_t first;  // its bytes: bytes[first] on, never none
    std::size_t size;
  };
  std::vector<Frame> frames;  // in order of their index
  std::vector<std::uint8_t> bytes;
  std::size_t count = 0;  // the frames of the run, empty ones included
  std::optional<std::size_t> loop_frame;

  std::span<const std::uint8_t> bytes_of(const Frame& frame) const {
    return std::span(bytes).subspan(frame.first, frame.size);
  }
  // Frame `index` (after the last one's) writes `frame_bytes` (some).
  void add(std::size_t index, std::span<const std::uint8_t> frame_bytes) {
    frames.push_back({index, bytes.size(), frame_bytes.size()});
    bytes.insert(bytes.end(), frame_bytes.begin(), frame_bytes.end());
  }
};

// The one run as the other.
FrameStream AllFrames(const WrittenFrames& written);
WrittenFrames FramesThatWrite(const FrameStream& stream);

// Groups `writes` (in time order) into the frames of `rate` that cover the run up to
// `end_sample` (its length in VGM samples, rounded up to whole frames), so that a run's silence
// at its end keeps its frames. `loop_sample`, when given, makes its frame the loop's first.
// Two rules keep the music a driver plays from the frames whole:
// - A data byte stands in the frame of the byte before it, its latch: a driver that starts a
//   frame with a data byte would send it to whatever register was latched last.
// - Every re-attack is heard: where a voice's volume changes twice in one frame (off, then on
//   again for its next note; or on, then off, a note shorter than the frame), the second change
//   and the voice's writes after it move to the start of the next frame, so the break (or the
//   note) lasts one frame. A volume-on stays where it is when the next frame changes that
//   voice's volume itself (a slot shorter than two frames): the note then sounds without its
//   break rather than not at all. Nothing moves into the loop's first frame, nor by more than
//   one frame: the frames keep the timeline's pace.
FrameStream GroupIntoFrames(std::span<const ChipWrite> writes, int rate, std::int64_t end_sample,
                            std::optional<std::int64_t> loop_sample = std::nullopt);

// The same frames, only those that write, made in the time and memory of the writes alone.
WrittenFrames GroupIntoWrittenFrames(std::span<const ChipWrite> writes, int rate,
                                     std::int64_t end_sample,
                                     std::optional<std::int64_t> loop_sample = std::nullopt);

namespace frame_stream_detail {
// One write of a frame with the channel it belongs to (a data byte: its latch's).
struct ChannelWrite {
  std::uint8_t byte;
  int channel;
  int moves = 0;  // frames it was moved on by
};
}  // namespace frame_stream_detail

// GroupIntoWrittenFrames as the writes come, holding the frames that write and no record of the
// writes: what it waits to go through is the frame being filled and the one before it.
class FrameGrouper {
 public:
  explicit FrameGrouper(int rate) : rate_(rate) {}

  // A chip write; its sample never lies before the last one's.
  void write(const ChipWrite& write);
  // The loop begins in the frame of `sample`, told before the writes at or after it.
  void loop_starts(std::int64_t sample);
  // The run ends at `end_sample`: its frames. Nothing may follow.
  WrittenFrames finish(std::int64_t end_sample);

 private:
  using ChannelWrite = frame_stream_detail::ChannelWrite;
  struct PendingFrame {
    std::size_t index;
    std::vector<ChannelWrite> writes;
  };

  void settle(std::size_t complete_below, std::size_t count);
  void go_through(PendingFrame frame, const std::vector<ChannelWrite>& next, bool can_move);

  int rate_;
  std::deque<PendingFrame> pending_;     // frames with writes not yet gone through, in order
  std::optional<PendingFrame> carried_;  // writes moved on to the start of carried_->index
  std::array<bool, 4> heard_{};          // each channel's volume as the frames gone through left it
  WrittenFrames frames_;
  std::optional<std::size_t> loop_frame_;
  std::size_t frame_of_latch_ = 0;
  int latched_ = 0;
  std::optional<std::int64_t> last_sample_;
};

}  // namespace psgtune
