// The VGM 1.51 file as bytes: its header, its commands (chip writes, waits, the end of data), the
// GD3 tag, and the arithmetic of waits kept to video frames. Pure: the writer that streams a
// recording to its file (platform/audio/vgm_writer.h) writes these bytes and rewrites the header
// as the recording grows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/chip_write.h"

namespace psgtune {

// VGM waits count samples at this rate.
inline constexpr std::int64_t kVgmSampleRate = 44'100;

// The header's length: the commands begin behind it.
inline constexpr std::uint32_t kVgmHeaderBytes = 0x40;

// The command that ends the data; the GD3 tag follows it.
inline constexpr std::uint8_t kVgmEndOfData = 0x66;

// The model's power-up state: volumes 15 (off) on all four channels, the three tone periods and
// the noise register 0. Players and sound drivers assume states of their own, so a recording
// starts by setting it.
inline constexpr std::array<std::uint8_t, 11> kChipPowerUpWrites = {
    0x9F, 0xBF, 0xDF, 0xFF, 0x80, 0x00, 0xA0, 0x00, 0xC0, 0x00, 0xE0};

// The VGM sample at which a moment `time_us` microseconds into the timeline falls, to the
// nearest sample. Converting the whole time every time keeps the waits from drifting; no time a
// timeline holds overflows on the way.
std::int64_t VgmSampleAt(std::int64_t time_us);

// The most samples a file counts: its sample fields are 32 bits.
inline constexpr std::int64_t kVgmMostSamples = 0xFFFFFFFF;
// The longest file: its offsets are 32 bits.
inline constexpr std::uint64_t kVgmMostBytes = 0xFFFFFFFF;

// With waits of whole video frames (50 or 60 Hz): frame n starts at sample
// round(n x 44,100 / rate), and a sample belongs to the last frame that starts at or before it.
std::int64_t VgmFrameStart(std::int64_t frame, int rate);
std::int64_t VgmFrameOf(std::int64_t sample, int rate);

// Appends the command that writes `byte` to the chip.
void AppendVgmChipWrite(std::vector<std::uint8_t>& commands, std::uint8_t byte);

// Appends the commands for a wait of `frames` whole frames: 0x62 (one 60 Hz frame), 0x63 (one
// 50 Hz frame), else 0x61 with a 16-bit count of whole frames' samples.
void AppendVgmFrameWait(std::vector<std::uint8_t>& commands, std::int64_t frames, int rate);

// Appends the commands for a wait of `samples` samples, in as few bytes as the short forms
// allow: 0x62 (735), 0x63 (882), 0x70-0x7F (1 to 16), else 0x61 with a 16-bit count.
void AppendVgmWait(std::vector<std::uint8_t>& commands, std::int64_t samples);

// The bytes AppendVgmFrameWait and AppendVgmWait append, counted without appending them.
std::uint64_t VgmFrameWaitLength(std::int64_t frames, int rate);
std::uint64_t VgmWaitLength(std::int64_t samples);

// Where the loop begins among the commands: its first command's place counted from the first
// command, and its first sample.
struct VgmCommandLoop {
  std::uint64_t offset = 0;
  std::int64_t sample = 0;
};

// The commands of a recording as it goes: each chip write at its sample, the waits before it,
// where the loop begins. Synced to video frames, every write moves to the start of the frame it
// falls in and every wait is whole frames. The commands gather in pending(), for the caller to
// take as it likes; counting only, nothing gathers and the waits are counted, not made, so that
// a run of any length is measured in the time of its writes.
class VgmCommandStream {
 public:
  // `frame_rate` 0: the waits keep the timeline's own samples.
  explicit VgmCommandStream(int frame_rate = 0, bool counting_only = false)
      : frame_rate_(frame_rate), counting_only_(counting_only) {}

  // Keeps the waits to video frames of `frame_rate` Hz from now on; only before any wait.
  void sync_to_frames(int frame_rate) { frame_rate_ = frame_rate; }
  // The start of every recording: the chip's power-up state (kChipPowerUpWrites) at sample 0.
  void start_from_power_up();
  // Records `write`; its sample never lies before the last one recorded.
  void write(const ChipWrite& write);
  // Makes the next command, at `sample`, the first of the loop.
  void mark_loop(std::int64_t sample);
  // The waits up to `sample`, the end of the recording so far: synced to frames, up to the end of
  // the frame it falls in (the start of the next one, unless it starts there).
  void end_at(std::int64_t sample);

  // The commands not taken yet.
  std::vector<std::uint8_t>& pending() { return pending_; }
  // All commands' bytes so far, taken or not, and their samples.
  std::uint64_t length() const { return length_; }
  std::int64_t samples() const { return samples_; }
  const std::optional<VgmCommandLoop>& loop() const { return loop_; }
  int frame_rate() const { return frame_rate_; }

 private:
  void wait_until(std::int64_t sample, bool to_frame_end);
  void add_wait(std::int64_t samples_or_frames, bool frames);

  int frame_rate_;
  bool counting_only_;
  std::vector<std::uint8_t> pending_;
  std::uint64_t length_ = 0;
  std::int64_t samples_ = 0;      // the samples of all waits recorded
  std::int64_t last_sample_ = 0;  // the latest sample recorded
  std::optional<VgmCommandLoop> loop_;
};

// What the header tells players of the chip: its clock (always given) and its noise generator,
// the discrete TI part's unless told.
struct VgmChip {
  std::uint32_t clock_hz = 0;
  // The shift register bits whose XOR feeds back in white noise, and the register's width:
  // 0x0003 and 15 on the TI part, 0x0009 and 16 on the Sega one.
  std::uint16_t noise_feedback = 0x0003;
  std::uint8_t shift_register_width = 15;
  // What the GD3 tag names: the track (empty: none) and the system the chip stands in.
  std::string title;
  std::string system = "SN76489";
};

// Where a loop begins: its first command's place in the file and its first sample.
struct VgmLoopStart {
  std::uint32_t data_offset = 0;
  std::uint32_t sample = 0;
};

// What the header says of a file.
struct VgmLayout {
  std::uint32_t data_end = kVgmHeaderBytes;  // where the end of data stands, the tag behind it
  std::uint32_t gd3_bytes = 0;               // the tag's length
  std::uint32_t total_samples = 0;           // the samples of all waits
  std::optional<VgmLoopStart> loop;          // none: the file plays once
  int frame_rate = 0;                        // the video frame rate the waits keep to; 0: none
};

// The header of a file of `chip` laid out as `layout` says.
std::vector<std::uint8_t> VgmHeader(const VgmChip& chip, const VgmLayout& layout);

// The GD3 tag that follows the end of data: the chip's title and system (in English; UTF-8 text
// becomes UTF-16, a byte that is no UTF-8 U+FFFD), the converter "psgtune".
std::vector<std::uint8_t> VgmGd3Tag(const VgmChip& chip = {});

// The file's length for `command_bytes` of commands: the header, the commands, the end of data
// and the tag of `chip`.
std::uint64_t VgmFileLength(std::uint64_t command_bytes, const VgmChip& chip);

}  // namespace psgtune
