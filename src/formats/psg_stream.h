// The PSG stream format of 8-bit sound drivers that run once per video frame, and the same
// stream as data for programs (a C array, assembler data lines).
//
// One byte per chip write: latch bytes (1cctdddd) as written; data bytes as 01dddddd, bit 6 set,
// since bytes below 64 are the stream's control bytes (the chip ignores bit 6 of a data byte).
// Control bytes: 0x38 + n ends the frame and waits n more frames (n from 0 to 7; a longer wait
// repeats it), 0x01 marks where the loop begins, 0x00 ends the data. No header.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/frame_stream.h"

namespace psgtune {

inline constexpr std::uint8_t kPsgEndOfData = 0x00;
inline constexpr std::uint8_t kPsgLoopStart = 0x01;
inline constexpr std::uint8_t kPsgEndOfFrame = 0x38;  // + n: and n more frames to wait
inline constexpr int kPsgLongestExtraWait = 7;
inline constexpr std::uint8_t kPsgDataBit = 0x40;  // set in every data byte of the stream

// The stream of `stream`'s frames, each ended by its control byte, the loop mark before the loop
// frame's writes, the end of data last.
std::vector<std::uint8_t> EncodePsgStream(const FrameStream& stream);

// The same stream made as the writes come, frame by frame: what it holds is the frame being
// gathered, never the run. The bytes gather in bytes() for the caller to take as it likes;
// counting only, they are counted and not kept. Fed the writes of GroupIntoFrames, the loop's
// sample and the end, it makes EncodePsgStream's bytes of its frames.
class PsgStreamEncoder {
 public:
  explicit PsgStreamEncoder(int rate, bool counting_only = false)
      : rate_(rate), counting_only_(counting_only) {}

  // A chip write; its sample never lies before the last one's.
  void write(const ChipWrite& write);
  // The loop begins in the frame of `sample` (before or after that frame's first writes).
  void loop_starts(std::int64_t sample);
  // The run ends at `end_sample` (its frames rounded up to whole ones): the last frames' ends
  // and the end of data. Nothing may follow.
  void finish(std::int64_t end_sample);

  std::vector<std::uint8_t>& bytes() { return bytes_; }
  // All bytes made so far, taken or not.
  std::uint64_t length() const { return length_; }

 private:
  // Ends the gathered frame and the empty ones after it up to frame `next`.
  void close_frames_before(std::int64_t next);
  void put(std::uint8_t byte);

  int rate_;
  bool counting_only_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t length_ = 0;
  std::int64_t frame_ = 0;                  // the frame being gathered
  bool frame_loops_ = false;                // the loop begins with it
  std::vector<std::uint8_t> frame_bytes_;   // its writes, as the stream holds them
  std::optional<std::int64_t> loop_frame_;  // a loop frame not reached by a write yet
  std::int64_t last_write_frame_ = -1;
};

// The forms a stream is written in: its own bytes, and as data for programs, a C array
// (FormatCArray) or assembler data (FormatAsmData).
enum class PsgStreamForm { kBytes, kCArray, kAsmData };

// The C array or the assembler data (not kBytes) of a stream of `length` bytes named `name`,
// made a piece at a time into `out`: the head at once, then the lines as the bytes come, the end
// with finish(). It holds back at most one line.
class PsgStreamText {
 public:
  PsgStreamText(PsgStreamForm form, std::string_view name, std::uint64_t length, std::string& out);
  void add(std::span<const std::uint8_t> bytes);
  void finish();

 private:
  void put_line(bool more_follow);

  PsgStreamForm form_;
  std::string& out_;
  std::vector<std::uint8_t> line_;
};

// The length of a stream of `length` bytes named `name` written in `form`.
std::uint64_t PsgStreamFormLength(PsgStreamForm form, std::string_view name, std::uint64_t length);

// The C identifier a file's name gives its data: the name without folder and extension, every
// character that cannot stand in an identifier made "_", and "_" in front of a leading digit
// ("music/level-1.h" gives "level_1").
std::string SymbolNameFor(std::string_view path);

// `bytes` as C source: "const unsigned char NAME[] = {...};" with the length constant
// "NAME_length" ("#define"d, so it can size other arrays), sixteen bytes a line.
std::string FormatCArray(std::span<const std::uint8_t> bytes, std::string_view name);

// `bytes` as assembler data: a label "NAME:" and ".db" lines of sixteen bytes, and the length
// as "NAME_length = N" (the ".db" / "label:" syntax of the usual Z80 and 6502 assemblers).
std::string FormatAsmData(std::span<const std::uint8_t> bytes, std::string_view name);

}  // namespace psgtune
