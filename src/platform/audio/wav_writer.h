// A WAV file of the chip's sound (48 kHz, 16-bit, mono PCM), written as the sound is made.
// The header's sizes are brought up to date on every update_header() and when the writer is
// destroyed, so a run ended at any prompt leaves a playable file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/status.h"

namespace psgtune {

// The 16-bit samples as a WAV file holds them, low byte first, into `bytes` (twice as many). The
// writer's way on hosts that keep their numbers high byte first.
void PutLittleEndianSamples(std::span<const std::int16_t> samples, std::span<std::uint8_t> bytes);

class WavWriter {
 public:
  // Creates `path` and writes the header of an empty recording; why not when
  // the file cannot be created.
  static Result<std::unique_ptr<WavWriter>> Open(const std::string& path);

  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Appends samples to the recording.
  void append(std::span<const std::int16_t> samples);

  // Writes the header's sizes for the samples appended so far and flushes the file.
  void update_header();

  // Gives the recording one forward loop from sample `first` to sample `last` (both counted from
  // 0, `last` inclusive): a "smpl" chunk after the samples, written as the file is completed.
  void set_loop(std::int64_t first, std::int64_t last);

  // Completes and closes the file (nothing is written after it). Ok when every byte reached the
  // file; otherwise why the first write that failed did ("No space left on device").
  Status close();

 private:
  explicit WavWriter(std::FILE* file) : file_(file) {}
  // Notes the reason of the first failed write.
  void note_written(bool written);

  std::FILE* file_;
  std::int64_t samples_ = 0;
  std::vector<std::uint8_t> swapped_;  // the samples' bytes in file order, on big-endian hosts
  int write_error_ = 0;  // errno of the first failed write, 0 for none
  std::int64_t loop_first_ = -1;  // the loop's samples; -1: no loop
  std::int64_t loop_last_ = -1;
};

}  // namespace psgtune
