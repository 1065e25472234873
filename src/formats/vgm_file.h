// The VGM 1.51 file as bytes: its header, its commands (chip writes, waits, the end of data), the
// GD3 tag, and the arithmetic of waits kept to video frames. Pure: the writer that streams a
// recording to its file (platform/audio/vgm_writer.h) writes these bytes and rewrites the header
// as the recording grows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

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
// nearest sample. Converting the whole time every time keeps the waits from drifting.
std::int64_t VgmSampleAt(std::int64_t time_us);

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

// What the header tells players of the chip: its clock and its noise generator, the discrete
// TI part at 2 MHz unless told.
struct VgmChip {
  std::uint32_t clock_hz = 2'000'000;
  // The shift register bits whose XOR feeds back in white noise, and the register's width:
  // 0x0003 and 15 on the TI part, 0x0009 and 16 on the Sega one.
  std::uint16_t noise_feedback = 0x0003;
  std::uint8_t shift_register_width = 15;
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

// The GD3 tag that follows the end of data: the system "SN76489", the converter "psgtune".
std::vector<std::uint8_t> VgmGd3Tag();

}  // namespace psgtune
