// A VGM 1.51 file of the run: every byte written to the sound generator as a chip write, at its
// moment on the timeline, with the waits between them counted in 44,100 Hz samples. The file is
// made complete (end of data, GD3 tag, header) on every update() and when the writer is
// destroyed, so a run ended at any prompt leaves a playable file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace psgtune {

// VGM waits count samples at this rate.
inline constexpr std::int64_t kVgmSampleRate = 44'100;

// The VGM sample at which a moment `time_us` microseconds into the timeline falls, to the
// nearest sample. Converting the whole time every time keeps the waits from drifting.
std::int64_t VgmSampleAt(std::int64_t time_us);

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
  // periods 0); why not when the file cannot be created.
  static Result<std::unique_ptr<VgmWriter>> Open(const std::string& path,
                                                 VgmWriterOptions options = {});

  ~VgmWriter();
  VgmWriter(const VgmWriter&) = delete;
  VgmWriter& operator=(const VgmWriter&) = delete;

  // Records `byte` written to the chip at `time_us` on the timeline; times never go back.
  void write(std::int64_t time_us, std::uint8_t byte);

  // Records the waits up to `time_us` and makes the file complete up to there.
  void update(std::int64_t time_us);

  // Completes and closes the file (nothing is recorded after it). Ok when every byte reached
  // the file; otherwise why the first write that failed did ("No space left on device").
  Status close();

 private:
  VgmWriter(std::FILE* file, VgmWriterOptions options) : file_(file), options_(options) {}
  void wait_until(std::int64_t time_us);
  // Notes the reason of the first failed write.
  void note_written(bool written);

  std::FILE* file_;
  VgmWriterOptions options_;
  std::vector<std::uint8_t> commands_;  // recorded but not yet in the file
  long data_end_ = 0;                   // where the next commands go in the file
  std::int64_t samples_ = 0;            // the samples of all waits recorded
  std::int64_t last_time_us_ = 0;
  int write_error_ = 0;  // errno of the first failed write, 0 for none
};

}  // namespace psgtune
