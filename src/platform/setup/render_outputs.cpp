#include "platform/setup/render_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/audio/timeline_port.h"
#include "platform/audio/vgm_writer.h"
#include "platform/os/output_check.h"
#include "platform/os/posix_file_access.h"
#include "platform/os/signals.h"
#include "platform/setup/chip_choice.h"

namespace psgtune {

// A file being written under its temporary name.
struct RenderOutputs::Staged {
  std::unique_ptr<StagedFile> file;
};

// One timeline recorded to one file: a WAV and a VGM file of the same playing each get their own
// timeline, driven by the same events, so that each failure names its file. A timeline that
// records only VGM renders no sound.
struct RenderOutputs::Recording {
  std::string name;
  std::unique_ptr<TimelinePort> port;
  bool vgm;             // a VGM file's timeline (it takes no repeated passes)
  FanOutPort* fan_out;  // the port the playing writes to, which feeds this timeline
};

// A timeline that records the chip's writes with their VGM samples.
struct RenderOutputs::WriteRecorder final : ChipWriteLog {
  void chip_write(const ChipWrite& write) override { record.writes.push_back(write); }
  void loop_starts(std::int64_t sample) override { record.loop_sample = sample; }

  ChipWriteRecord record;
  std::unique_ptr<TimelinePort> port;
  FanOutPort fan_out;
};

namespace {

Status Failed(const std::string& name, const std::string& why) {
  return Status::Error(name + ": " + why);
}

// Writes all of `bytes` to the file `path`, which exists.
Status WriteWhole(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return Status::Error(std::strerror(errno));
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int error = written ? 0 : errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (!written && error == 0) error = EIO;
  return error == 0 ? Status() : Status::Error(std::strerror(error));
}

}  // namespace

Status CheckRenderFiles(std::span<const std::string> files, const std::string& tune_file) {
  if (Status distinct = CheckOutputsDistinct(files); !distinct.ok()) return distinct;
  const std::string inputs[] = {tune_file};
  return CheckOutputsAreNotInputs(files, inputs);
}

RenderOutputs::RenderOutputs(RenderTiming timing) : timing_(timing) { TakeFileSizeLimitAsError(); }

RenderOutputs::~RenderOutputs() {
  recorder_.reset();
  fan_outs_.clear();
  recordings_.clear();  // the recordings close their files before these are removed
  staged_.clear();
  if (!committed_) {
    for (auto folder = folders_made_.rbegin(); folder != folders_made_.rend(); ++folder) {
      RemoveEmptyFolder(*folder);
    }
  }
}

Status RenderOutputs::add_folder(const std::string& path) {
  const Result<bool> made = MakeFolder(path);
  if (!made.ok()) return Failed(path, made.why());
  if (*made) folders_made_.push_back(path);
  return Status();
}

Result<RenderOutputs::Staged*> RenderOutputs::stage(const std::string& name) {
  auto file = StagedFile::Create(name);
  if (!file.ok()) return Failed(name, file.why());
  staged_.push_back(std::make_unique<Staged>(Staged{std::move(file).value()}));
  return staged_.back().get();
}

Result<SoundPort*> RenderOutputs::add_recording(const std::string& wav, const std::string& vgm,
                                                long delay_unit_us, const ChipChoice& chip) {
  auto both = std::make_unique<FanOutPort>();
  for (const std::string* name : {&wav, &vgm}) {
    if (name->empty()) continue;
    const Result<Staged*> staged = stage(*name);
    if (!staged.ok()) return staged.status();
    const std::string& path = (*staged)->file->path();
    TimelineOutputs outputs;
    if (name == &wav) {
      auto writer = WavWriter::Open(path);
      if (!writer.ok()) return Failed(*name, writer.why());
      outputs.wav = std::move(writer).value();
    } else {
      auto writer = VgmWriter::Open(path, VgmChipOf(chip));
      if (!writer.ok()) return Failed(*name, writer.why());
      if (timing_.frame_rate > 0) (*writer)->sync_to_frames(timing_.frame_rate);
      outputs.vgm = std::move(writer).value();
    }
    auto port =
        std::make_unique<TimelinePort>(delay_unit_us, std::move(outputs), ChipModelOf(chip));
    both->add(*port);
    recordings_.push_back(
        std::make_unique<Recording>(Recording{*name, std::move(port), name == &vgm, both.get()}));
  }
  fan_outs_.push_back(std::move(both));
  return static_cast<SoundPort*>(fan_outs_.back().get());
}

Status RenderOutputs::add_file(const std::string& name, std::string_view bytes) {
  Staged* file = nullptr;
  for (const auto& staged : staged_) {
    if (staged->file->target() == name) file = staged.get();
  }
  if (file == nullptr) {
    const Result<Staged*> staged = stage(name);
    if (!staged.ok()) return staged.status();
    file = *staged;
  }
  if (Status written = WriteWhole(file->file->path(), bytes); !written.ok()) {
    return Failed(name, written.why());
  }
  return Status();
}

SoundPort* RenderOutputs::add_write_record(long delay_unit_us) {
  recorder_ = std::make_unique<WriteRecorder>();
  // The stream starts from the chip's power-up state, as the VGM file does.
  for (const std::uint8_t byte : kChipPowerUpWrites) recorder_->record.writes.push_back({0, byte});
  TimelineOutputs outputs;
  outputs.log = recorder_.get();
  recorder_->port = std::make_unique<TimelinePort>(delay_unit_us, std::move(outputs));
  recorder_->fan_out.add(*recorder_->port);
  return &recorder_->fan_out;
}

const ChipWriteRecord& RenderOutputs::record() {
  recorder_->record.end_sample = VgmSampleAt(recorder_->port->now_us());
  return recorder_->record;
}

void RenderOutputs::mark_loop() {
  for (const auto& recording : recordings_) recording->port->mark_loop();
  if (recorder_) recorder_->port->mark_loop();
}

bool RenderOutputs::end_first_pass() {
  bool lasts = false;
  for (const auto& recording : recordings_) lasts = recording->port->end_first_pass() || lasts;
  if (recorder_) lasts = recorder_->port->end_first_pass() || lasts;
  return lasts;
}

void RenderOutputs::repeat_loop_start() {
  if (!repeating_) {
    // The VGM files loop in their players and the frame streams in their drivers: they hold one
    // pass, and the playing goes on to the WAV files alone.
    repeating_ = true;
    if (recorder_) recorder_->fan_out.remove(*recorder_->port);
    for (const auto& recording : recordings_) {
      if (recording->vgm) recording->fan_out->remove(*recording->port);
    }
  }
  for (const auto& recording : recordings_) {
    if (!recording->vgm) recording->port->repeat_loop_start();
  }
}

Status RenderOutputs::commit() {
  for (const auto& recording : recordings_) {
    if (Status finished = recording->port->finish(); !finished.ok()) {
      return Failed(recording->name, finished.why());
    }
  }
  std::vector<StagedFile*> files;
  for (const auto& staged : staged_) files.push_back(staged->file.get());
  if (Status placed = StagedFile::CommitAll(files); !placed.ok()) return placed;
  committed_ = true;
  return Status();
}

}  // namespace psgtune
