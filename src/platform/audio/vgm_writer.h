// A VGM 1.51 file of the run: every byte written to the sound generator as a chip write, at its
// moment on the timeline, with the waits between them counted in 44,100 Hz samples. The file is
// made complete (end of data, GD3 tag, header) on every update() and when the writer is
// destroyed, so a run ended at any prompt leaves a playable file. The first write that fails
// (a full disk, a file size limit, /dev/full) stops the recording: it is reported once, and the
// file is left complete as the last update() that succeeded made it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace psgtune {

// VGM waits count samples at this rate.
inline constexpr std::int64_t kVgmSampleRate = 44'100;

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

// Appends the commands for a wait of `frames` whole frames: 0x62 (one 60 Hz frame), 0x63 (one
// 50 Hz frame), else 0x61 with a 16-bit count of whole frames' samples.
void AppendVgmFrameWait(std::vector<std::uint8_t>& commands, std::int64_t frames, int rate);

// Appends the commands for a wait of `samples` samples, in as few bytes as the short forms
// allow: 0x62 (735), 0x63 (882), 0x70-0x7F (1 to 16), else 0x61 with a 16-bit count.
void AppendVgmWait(std::vector<std::uint8_t>& commands, std::int64_t samples);

// What the header tells players of the chip: its clock and its noise generator, the discrete
// TI part at 2 MHz unless told.
struct VgmWriterOptions {
  std::uint32_t clock_hz = 2'000'000;
  // The shift register bits whose XOR feeds back in white noise, and the register's width:
  // 0x0003 and 15 on the TI part, 0x0009 and 16 on the Sega one.
  std::uint16_t noise_feedback = 0x0003;
  std::uint8_t shift_register_width = 15;
};

class VgmWriter {
 public:
  // Creates `path` and writes the header and the chip's power-up state (all volumes off, all
  // periods 0); why not when the file cannot be created. A write that fails later is reported to
  // `report` ("recording run.vgm stopped: No space left on device"), once.
  static Result<std::unique_ptr<VgmWriter>> Open(const std::string& path,
                                                 VgmWriterOptions options = {},
                                                 WarningSink report = {});

  ~VgmWriter();
  VgmWriter(const VgmWriter&) = delete;
  VgmWriter& operator=(const VgmWriter&) = delete;

  // Keeps the recording to the video frames of `frame_rate` Hz (before anything is recorded
  // after the power-up state): every write moves to the start of the frame in which it falls,
  // every wait is whole frames, the rate field holds the rate, and the end of the recording is
  // the end of its last frame.
  void sync_to_frames(int frame_rate);

  // Records `byte` written to the chip at `time_us` on the timeline; times never go back.
  void write(std::int64_t time_us, std::uint8_t byte);

  // Makes the next command, at `time_us`, the first of the loop that players repeat: the header
  // points at it and counts the samples from there to the end.
  void mark_loop(std::int64_t time_us);

  // Records the waits up to `time_us` and makes the file complete up to there.
  void update(std::int64_t time_us);

  // Completes and closes the file (nothing is recorded after it). Ok when every byte reached
  // the file; otherwise why the first write that failed did ("No space left on device").
  Status close();

  // False once a write has failed and the recording stopped, or the file was closed.
  bool recording() const { return file_ != nullptr; }

 private:
  VgmWriter(std::FILE* file, std::string path, WarningSink report, VgmWriterOptions options)
      : file_(file), path_(std::move(path)), report_(std::move(report)), options_(options) {}
  // The waits up to `time_us`; synced to frames, up to the start of its frame, or with
  // `to_frame_end` up to the start of the next frame unless it lies on a frame's start.
  void wait_until(std::int64_t time_us, bool to_frame_end);
  // Writes the commands recorded, the end mark, the tag and the header; false when a write failed.
  bool write_out();
  // The header of a file whose data ends at `data_end`, with `samples` in all.
  std::vector<std::uint8_t> header_for(long data_end, std::size_t tag_bytes,
                                       std::int64_t samples) const;
  // After the first failed write (`error` its errno): closes the file, puts it back as the last
  // update that succeeded left it, and reports why.
  void stop(int error);

  std::FILE* file_;  // null once the recording stopped
  std::string path_;
  WarningSink report_;
  VgmWriterOptions options_;
  std::vector<std::uint8_t> commands_;  // recorded but not yet in the file
  long data_end_ = 0;                   // where the next commands go in the file
  std::int64_t samples_ = 0;            // the samples of all waits recorded
  std::int64_t last_time_us_ = 0;
  int write_error_ = 0;  // errno of the first failed write, 0 for none
  bool closed_ = false;
  long complete_end_ = 0;              // the data's end when the file was last made complete
  std::int64_t complete_samples_ = 0;  // and its samples; 0 and 0 before the first time
  int frame_rate_ = 0;                 // 0: the waits keep the timeline's own times
  struct LoopMark {
    long data_offset;
    std::int64_t sample;
  };
  std::optional<LoopMark> loop_;
};

}  // namespace psgtune
