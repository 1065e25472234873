// The files of one render: recordings of the chip's timeline with no sound device (WAV, VGM),
// played as fast as the machine can, and files made whole from bytes (MIDI).
//
// Every file is written under a temporary name beside its own (StagedFile) and put in place by
// commit() only once all of them are complete, all or none. A render that fails, or is dropped
// before the commit, leaves no file under any of the names (an earlier file there stays as it
// was) and removes the folders it made. Each file keeps the rules of every written file: a
// symbolic link stays and the file it names is replaced; folders, write-protected files, what
// the real open refuses and anything but a regular file are refused before anything is written.
// Messages name the file and say why, "out/song.wav: No space left on device", for the caller to
// put after its own words.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/chip_write.h"
#include "platform/setup/options.h"
#include "platform/sound_port.h"
#include "platform/status.h"

namespace psgtune {

// How the recordings of a render keep time for the machines that play them.
struct RenderTiming {
  int frame_rate = 0;  // VGM synced to video frames of this rate (50 or 60 Hz); 0: exact times
};

// Why the files `files` of a render of `tune_file` cannot be asked for, in one line: one of them
// named twice (through a link, "./"), or one that is the tune file itself (through any link, a
// hard link too). Both are a command line that cannot run.
Status CheckRenderFiles(std::span<const std::string> files, const std::string& tune_file);

class RenderOutputs {
 public:
  // A write beyond the file size limit fails from now on, instead of ending the process, so that
  // it can be reported and what was begun removed.
  explicit RenderOutputs(RenderTiming timing = {});
  // Drops whatever was not committed.
  ~RenderOutputs();
  RenderOutputs(const RenderOutputs&) = delete;
  RenderOutputs& operator=(const RenderOutputs&) = delete;

  // A folder for some of the files (its parent must exist), made when there is none.
  Status add_folder(const std::string& path);

  // A timeline of delay units of `delay_unit_us` microseconds, as the editor's, recorded to
  // `wav` and to `vgm` (an empty name: not recorded), of the chip `chip`. The port it returns,
  // which the playing writes to, lives as long as this object.
  Result<SoundPort*> add_recording(const std::string& wav, const std::string& vgm,
                                   long delay_unit_us, const ChipChoice& chip = {});

  // A file that holds `bytes`, written now. Adding a file of the same name again rewrites it.
  Status add_file(const std::string& name, std::string_view bytes);

  // A timeline of delay units of `delay_unit_us` microseconds whose chip writes are recorded
  // (no sound is rendered), the power-up state first as the VGM file has it; its record() is
  // complete after the playing.
  SoundPort* add_write_record(long delay_unit_us);
  const ChipWriteRecord& record();

  // Loops (see TimelinePort): a loop begins now on every timeline; its first pass ends now; the
  // VGM files and write records take no more events, and another pass begins on the WAV files'
  // timelines.
  void mark_loop();
  // False for a loop of no length (players hang on one).
  bool end_first_pass();
  void repeat_loop_start();

  // Completes every recording (nothing may be played afterwards) and puts every file in place,
  // all or none (StagedFile::CommitAll). On a failure the earlier files are put back and the new
  // ones removed.
  Status commit();

 private:
  struct Recording;
  struct Staged;

  Result<Staged*> stage(const std::string& name);
  struct WriteRecorder;

  std::vector<std::unique_ptr<Staged>> staged_;
  std::vector<std::unique_ptr<Recording>> recordings_;
  std::vector<std::unique_ptr<FanOutPort>> fan_outs_;  // each feeds the recordings of one playing
  std::vector<std::string> folders_made_;
  RenderTiming timing_;
  std::unique_ptr<WriteRecorder> recorder_;
  bool repeating_ = false;
  bool committed_ = false;
};

}  // namespace psgtune
