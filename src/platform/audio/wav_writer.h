// A WAV file of the chip's sound (48 kHz, 16-bit, mono PCM), written as the sound is made.
// The header's sizes are brought up to date on every update_header() and when the writer is
// destroyed, so a run ended at any prompt leaves a playable file. The first write that fails
// (a full disk, a file size limit, /dev/full) stops the recording: it is reported once, and the
// file is left as a valid recording of the samples that reached it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "platform/status.h"

namespace psgtune {

class WavWriter {
 public:
  // Creates `path` and writes the header of an empty recording; why not when the file cannot be
  // created. A write that fails later is reported to `report` ("recording rec.wav stopped: No
  // space left on device"), once.
  static Result<std::unique_ptr<WavWriter>> Open(const std::string& path,
                                                 WarningSink report = {});

  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Appends samples to the recording; nothing once it has stopped.
  void append(std::span<const std::int16_t> samples);

  // Writes the header's sizes for the samples appended so far and flushes the file.
  void update_header();

  // False once a write has failed and the recording stopped.
  bool recording() const { return file_ != nullptr; }

 private:
  WavWriter(std::FILE* file, std::string path, WarningSink report)
      : file_(file), path_(std::move(path)), report_(std::move(report)) {}
  // After the first failed write (`error` its errno): closes the file, cuts it to the whole
  // samples it holds with a header that counts them, and reports why.
  void stop(int error);

  std::FILE* file_;  // null once the recording stopped
  std::string path_;
  WarningSink report_;
  std::int64_t samples_ = 0;
};

}  // namespace psgtune
