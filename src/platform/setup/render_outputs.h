// The files of one render: recordings of the chip's timeline with no sound device (WAV, VGM),
// played as fast as the machine can, the MIDI file of the tune, and the frame streams of the
// chip's writes (the PSG stream, its C and assembler forms), each written as the render goes.
//
// A render plays twice. First it measures (RenderPass::kMeasure): the same playing on timelines
// that render nothing and write nothing, which tells the length of every file before one is made
// (plan()), so that what a format cannot hold or the disk cannot take is refused at once. Then
// it writes (RenderPass::kWrite).
//
// Every file is written under a temporary name beside its own (StagedFile) and put in place by
// commit() only once all of them are complete, all or none. A render that fails, or is dropped
// before the commit, leaves no file under any of the names (an earlier file there stays as it
// was) and removes the folders it made. Each file keeps the rules of every written file: a
// symbolic link stays and the file it names is replaced; folders, write-protected files, what
// the real open refuses and anything but a regular file are refused before anything is written.
// What a render holds is a few mebibytes whatever its length: the files take their bytes as they
// are made. Messages name the file and say why, "out/song.wav: No space left on device", for the
// caller to put after its own words.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/midi_file.h"
#include "formats/psg_stream.h"
#include "platform/setup/options.h"
#include "platform/sound_port.h"
#include "platform/status.h"

namespace psgtune {

// How the recordings of a render keep time for the machines that play them.
struct RenderTiming {
  int frame_rate = 0;  // VGM synced to video frames of this rate (50 or 60 Hz); 0: exact times
};

enum class RenderPass {
  kMeasure,  // the lengths of the files, nothing made
  kWrite,    // the files
};

// What the measuring pass found: the length of every file, and of the PSG stream, which its C
// and assembler forms state first.
struct RenderPlan {
  struct File {
    std::string name;
    std::uint64_t bytes = 0;
  };
  std::vector<File> files;
  std::uint64_t psg_stream_bytes = 0;
};

// A file for the sound drivers of real machines: the PSG stream in one of its forms.
struct FrameStreamFile {
  std::string name;
  PsgStreamForm form;
};

// Why the files of `plan` do not fit the room on their file systems, all that land on one
// counted together, the earlier files of their names still there: a render that cannot be
// written, told before anything is.
Status CheckRenderRoom(const RenderPlan& plan);

class RenderOutputs {
 public:
  // A write beyond the file size limit fails from now on, instead of ending the process, so that
  // it can be reported and what was begun removed. Writing, `plan` is what the measuring pass
  // found.
  explicit RenderOutputs(RenderTiming timing = {}, RenderPass pass = RenderPass::kWrite,
                         RenderPlan plan = {});
  // Drops whatever was not committed.
  ~RenderOutputs();
  RenderOutputs(const RenderOutputs&) = delete;
  RenderOutputs& operator=(const RenderOutputs&) = delete;

  bool measuring() const { return pass_ == RenderPass::kMeasure; }

  // A folder for some of the files (its parent must exist), made when there is none (measuring,
  // nothing is made).
  Status add_folder(const std::string& path);

  // A timeline of delay units of `delay_unit_us` microseconds, as the editor's, recorded to
  // `wav` and to `vgm` (an empty name: not recorded), of the chip `chip`. The port it returns,
  // which the playing writes to, lives as long as this object.
  Result<SoundPort*> add_recording(const std::string& wav, const std::string& vgm,
                                   long delay_unit_us, const ChipChoice& chip = {});

  // The MIDI file `name` of `sequence`, written now.
  Status add_midi(const std::string& name, const MidiSequence& sequence);

  // A timeline of delay units of `delay_unit_us` microseconds whose chip writes, the power-up
  // state first as the VGM file has it, become the PSG stream of `rate` Hz frames and its forms
  // in `files` as the playing goes (no sound is rendered).
  Result<SoundPort*> add_frame_streams(std::span<const FrameStreamFile> files, int rate,
                                       long delay_unit_us);

  // Loops (see TimelinePort): a loop begins now on every timeline; its first pass ends now; the
  // VGM files and frame streams take no more events, and another pass begins on the WAV files'
  // timelines.
  void mark_loop();
  // False for a loop of no length (players hang on one).
  bool end_first_pass();
  void repeat_loop_start();
  // Measuring: `passes` more passes of the loop on the WAV files' timelines, counted rather than
  // played (each lasts as long as the first).
  void count_repeated_passes(int passes);

  // The first file whose write has failed, and why ("x.wav: File too large"); ok while every
  // file goes on. Cheap enough to ask after every slot.
  Status failure() const;

  // Measuring: the length of every file once the playing has ended. Why not, in one line, when
  // a format cannot hold its file: a WAV file of 4 GiB or more, a VGM file of 2^32 samples or
  // 4 GiB, a MIDI track of 4 GiB (a command line that cannot run).
  Result<RenderPlan> plan();

  // Writing: completes every file (nothing may be played afterwards) and puts every file in
  // place, all or none (StagedFile::CommitAll). On a failure the earlier files are put back and
  // the new ones removed.
  Status commit();

 private:
  struct Recording;
  struct Staged;
  struct FrameStreams;
  struct Measured;

  Result<Staged*> stage(const std::string& name);

  RenderTiming timing_;
  RenderPass pass_;
  RenderPlan plan_;
  std::vector<std::unique_ptr<Staged>> staged_;
  std::vector<std::unique_ptr<Recording>> recordings_;
  std::vector<std::unique_ptr<FanOutPort>> fan_outs_;  // each feeds the recordings of one playing
  std::unique_ptr<FrameStreams> frame_streams_;
  std::vector<Measured> measured_;  // measuring: the files whose length is known at once
  std::vector<std::string> folders_made_;
  bool loop_marked_ = false;
  int repeated_passes_ = 0;  // measuring: the passes counted
  bool repeating_ = false;
  bool committed_ = false;
};

}  // namespace psgtune
