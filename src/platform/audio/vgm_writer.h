// A VGM 1.51 file of the run: every byte written to the sound generator as a chip write, at its
// moment on the timeline, with the waits between them counted in 44,100 Hz samples. The file is
// made complete (end of data, GD3 tag, header) on every update() and when the writer is
// destroyed, so a run ended at any prompt leaves a playable file. The first write that fails
// (a full disk, a file size limit, /dev/full) stops the recording: it is reported once, and the
// file is left complete as the last update() that succeeded made it.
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

class VgmWriter {
 public:
  // Creates `path` and writes the header and the chip's power-up state (all volumes off, all
  // periods 0); why not when the file cannot be created. A write that fails later is reported to
  // `report` ("recording run.vgm stopped: No space left on device"), once.
  static Result<std::unique_ptr<VgmWriter>> Open(const std::string& path,
                                                 WarningSink report = {});

  ~VgmWriter();
  VgmWriter(const VgmWriter&) = delete;
  VgmWriter& operator=(const VgmWriter&) = delete;

  // Records `byte` written to the chip at `time_us` on the timeline; times never go back.
  void write(std::int64_t time_us, std::uint8_t byte);

  // Records the waits up to `time_us` and makes the file complete up to there.
  void update(std::int64_t time_us);

  // False once a write has failed and the recording stopped.
  bool recording() const { return file_ != nullptr; }

 private:
  VgmWriter(std::FILE* file, std::string path, WarningSink report)
      : file_(file), path_(std::move(path)), report_(std::move(report)) {}
  void wait_until(std::int64_t time_us);
  // Writes the commands recorded, the end mark, the tag and the header; false when a write failed.
  bool write_out();
  // After the first failed write (`error` its errno): closes the file, puts it back as the last
  // update that succeeded left it, and reports why.
  void stop(int error);

  std::FILE* file_;  // null once the recording stopped
  std::string path_;
  WarningSink report_;
  std::vector<std::uint8_t> commands_;  // recorded but not yet in the file
  long data_end_ = 0;                   // where the next commands go in the file
  std::int64_t samples_ = 0;            // the samples of all waits recorded
  std::int64_t last_time_us_ = 0;
  long complete_end_ = 0;               // the data's end when the file was last made complete
  std::int64_t complete_samples_ = 0;   // and its samples; 0 and 0 before the first time
};

}  // namespace psgtune
