#include "platform/setup/render_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "formats/psg_stream.h"
#include "formats/vgm_file.h"
#include "formats/wav_file.h"
#include "platform/audio/timeline_port.h"
#include "platform/audio/vgm_writer.h"
#include "platform/audio/wav_writer.h"
#include "platform/chip/chip_renderer.h"
#include "platform/os/output_check.h"
#include "platform/os/posix_file_access.h"
#include "platform/os/signals.h"
#include "platform/setup/chip_choice.h"

namespace psgtune {
namespace {

// The frame streams' bytes are handed on to their files this many at a time, and a text form's
// lines reach its file this many at a time.
constexpr std::size_t kStreamPieceBytes = std::size_t{64} << 10;
constexpr std::size_t kFilePieceBytes = std::size_t{1} << 20;

Status Failed(const std::string& name, const std::string& why) {
  return Status::Error(name + ": " + why);
}

// Bytes as people read them: "4,305,024,112".
std::string Grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// A length of time as people read it: "27 h 3 min", "12 min 5 s".
std::string Duration(std::uint64_t seconds) {
  const std::uint64_t hours = seconds / 3600;
  const std::uint64_t minutes = seconds / 60 % 60;
  if (hours > 0) return Grouped(hours) + " h " + std::to_string(minutes) + " min";
  return std::to_string(minutes) + " min " + std::to_string(seconds % 60) + " s";
}

// A file written from its start to its end as its bytes come: the first write that fails is
// kept, and nothing more is written.
class StreamedFile {
 public:
  static Result<std::unique_ptr<StreamedFile>> Open(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return Status::Error(std::strerror(errno));
    return std::unique_ptr<StreamedFile>(new StreamedFile(file));
  }
  ~StreamedFile() { (void)close(); }
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  void put(const void* bytes, std::size_t count) {
    if (file_ == nullptr || error_ != 0 || count == 0) return;
    if (std::fwrite(bytes, 1, count, file_) != count) error_ = errno != 0 ? errno : EIO;
  }
  // 0 while every write went through, otherwise the errno of the first that failed.
  int error() const { return error_; }
  // Closes the file: its error, or the close's.
  int close() {
    if (file_ == nullptr) return error_;
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    return error_;
  }

 private:
  explicit StreamedFile(std::FILE* file) : file_(file) {}
  std::FILE* file_;
  int error_ = 0;
};

// The VGM commands of a timeline's chip writes, counted: the measuring pass's VGM file, which
// starts from the chip's power-up state as the writer's does.
struct VgmMeasure final : ChipWriteLog {
  explicit VgmMeasure(int frame_rate) : commands(frame_rate, true) {
    for (const std::uint8_t byte : kChipPowerUpWrites) commands.write({0, byte});
    commands.end_at(0);
  }
  void chip_write(const ChipWrite& write) override { commands.write(write); }
  void loop_starts(std::int64_t sample) override { commands.mark_loop(sample); }
  VgmCommandStream commands;
};

}  // namespace

// A file being written under its temporary name.
struct RenderOutputs::Staged {
  std::unique_ptr<StagedFile> file;
};

// One timeline recorded to one file: a WAV and a VGM file of the same playing each get their own
// timeline, driven by the same events, so that each failure names its file. A timeline that
// records only VGM renders no sound, nor does any timeline of the measuring pass.
struct RenderOutputs::Recording {
  std::string name;
  bool vgm;                             // a VGM file's timeline (it takes no repeated passes)
  std::int64_t clock_hz;                // the chip's clock, which sets a WAV file's samples
  std::unique_ptr<VgmMeasure> measure;  // measuring a VGM file: its commands counted
  std::unique_ptr<TimelinePort> port;
  FanOutPort* fan_out;  // the port the playing writes to, which feeds this timeline
};

// A length known as soon as the file is added (the MIDI file's), or why its format cannot hold
// it.
struct RenderOutputs::Measured {
  std::string name;
  std::uint64_t bytes;
  Status refused;
};

// The chip's writes become the PSG stream as they come, and its bytes its files: the stream
// itself, the C array and the assembler data (the text forms hold back a line at most).
struct RenderOutputs::FrameStreams final : ChipWriteLog {
  struct Text {
    std::string name;
    PsgStreamForm form;
    std::unique_ptr<StreamedFile> file;
    std::string out;  // lines not yet in the file
    std::optional<PsgStreamText> text;
  };

  FrameStreams(int rate, bool counting) : encoder(rate, counting) {}

  void chip_write(const ChipWrite& write) override {
    encoder.write(write);
    if (encoder.bytes().size() >= kStreamPieceBytes) hand_on(false);
  }
  void loop_starts(std::int64_t sample) override { encoder.loop_starts(sample); }

  // The stream's bytes made so far to the files; the text forms' lines when a piece has gathered
  // or with `all`.
  void hand_on(bool all) {
    std::vector<std::uint8_t>& bytes = encoder.bytes();
    if (psg) psg->put(bytes.data(), bytes.size());
    for (const auto& form : texts) {
      form->text->add(bytes);
      if (all || form->out.size() >= kFilePieceBytes) {
        form->file->put(form->out.data(), form->out.size());
        form->out.clear();
      }
    }
    bytes.clear();
  }

  // The end of the run, the stream's end of data and the text forms' ends; 0 or the first errno
  // of a file.
  void finish() {
    encoder.finish(VgmSampleAt(port->now_us()));
    hand_on(true);
    for (const auto& form : texts) {
      form->text->finish();
      form->file->put(form->out.data(), form->out.size());
      form->out.clear();
    }
  }

  // The first file whose write failed: its name and errno, or an empty name.
  std::pair<std::string, int> failure() const {
    if (psg && psg->error() != 0) return {psg_name, psg->error()};
    for (const auto& form : texts) {
      if (form->file->error() != 0) return {form->name, form->file->error()};
    }
    return {{}, 0};
  }

  PsgStreamEncoder encoder;
  std::string psg_name;
  std::unique_ptr<StreamedFile> psg;
  std::vector<std::unique_ptr<Text>> texts;
  std::vector<FrameStreamFile> files;
  std::unique_ptr<TimelinePort> port;
  FanOutPort fan_out;
};

Status CheckRenderRoom(const RenderPlan& plan) {
  std::vector<PlannedFile> files;
  for (const RenderPlan::File& file : plan.files) files.push_back({file.name, file.bytes});
  if (Status room = CheckRoom(files); !room.ok()) return Status::Usage(room.why());
  return Status();
}

RenderOutputs::RenderOutputs(RenderTiming timing, RenderPass pass, RenderPlan plan)
    : timing_(timing), pass_(pass), plan_(std::move(plan)) {
  TakeFileSizeLimitAsError();
}

RenderOutputs::~RenderOutputs() {
  frame_streams_.reset();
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
  if (measuring()) return Status();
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
    const bool is_vgm = name == &vgm;
    auto recording = std::make_unique<Recording>(
        Recording{*name, is_vgm, ChipModelOf(chip).clock_hz, nullptr, nullptr, both.get()});
    TimelineOutputs outputs;
    if (measuring()) {
      if (is_vgm) {
        recording->measure = std::make_unique<VgmMeasure>(timing_.frame_rate);
        outputs.log = recording->measure.get();
      }
    } else {
      const Result<Staged*> staged = stage(*name);
      if (!staged.ok()) return staged.status();
      const std::string& path = (*staged)->file->path();
      if (!is_vgm) {
        auto writer = WavWriter::Open(path);
        if (!writer.ok()) return Failed(*name, writer.why());
        outputs.wav = std::move(writer).value();
      } else {
        auto writer = VgmWriter::Open(path, VgmChipOf(chip));
        if (!writer.ok()) return Failed(*name, writer.why());
        if (timing_.frame_rate > 0) (*writer)->sync_to_frames(timing_.frame_rate);
        outputs.vgm = std::move(writer).value();
      }
    }
    recording->port =
        std::make_unique<TimelinePort>(delay_unit_us, std::move(outputs), ChipModelOf(chip));
    both->add(*recording->port);
    recordings_.push_back(std::move(recording));
  }
  fan_outs_.push_back(std::move(both));
  return static_cast<SoundPort*>(fan_outs_.back().get());
}

Status RenderOutputs::add_midi(const std::string& name, const MidiSequence& sequence) {
  if (measuring()) {
    Measured measured{name, MidiFileLength(sequence), Status()};
    const std::vector<std::uint64_t> tracks = MidiTrackLengths(sequence);
    for (std::size_t t = 0; t < tracks.size() && measured.refused.ok(); ++t) {
      if (tracks[t] > kMidiLongestTrack) {
        measured.refused = Status::Usage(
            name + ": its track " + std::to_string(t + 1) + " would be " + Grouped(tracks[t]) +
            " bytes, and a MIDI track holds less than 4 GiB (its length is 32 bits)");
      }
    }
    measured_.push_back(std::move(measured));
    return Status();
  }
  const Result<Staged*> staged = stage(name);
  if (!staged.ok()) return staged.status();
  auto file = StreamedFile::Open((*staged)->file->path());
  if (!file.ok()) return Failed(name, file.why());
  EncodeMidiFile(sequence, kFilePieceBytes,
                 [&](std::string_view piece) { (*file)->put(piece.data(), piece.size()); });
  if (const int error = (*file)->close(); error != 0) return Failed(name, std::strerror(error));
  return Status();
}

Result<SoundPort*> RenderOutputs::add_frame_streams(std::span<const FrameStreamFile> files,
                                                    int rate, long delay_unit_us) {
  auto streams = std::make_unique<FrameStreams>(rate, measuring());
  streams->files.assign(files.begin(), files.end());
  for (const FrameStreamFile& wanted : files) {
    if (measuring()) continue;
    const Result<Staged*> staged = stage(wanted.name);
    if (!staged.ok()) return staged.status();
    auto file = StreamedFile::Open((*staged)->file->path());
    if (!file.ok()) return Failed(wanted.name, file.why());
    if (wanted.form == PsgStreamForm::kBytes) {
      streams->psg_name = wanted.name;
      streams->psg = std::move(file).value();
      continue;
    }
    auto text = std::make_unique<FrameStreams::Text>(
        FrameStreams::Text{wanted.name, wanted.form, std::move(file).value(), {}, std::nullopt});
    text->text.emplace(wanted.form, SymbolNameFor(wanted.name), plan_.psg_stream_bytes, text->out);
    streams->texts.push_back(std::move(text));
  }
  // The stream starts from the chip's power-up state, as the VGM file does.
  for (const std::uint8_t byte : kChipPowerUpWrites) streams->chip_write({0, byte});
  TimelineOutputs outputs;
  outputs.log = streams.get();
  streams->port = std::make_unique<TimelinePort>(delay_unit_us, std::move(outputs));
  streams->fan_out.add(*streams->port);
  frame_streams_ = std::move(streams);
  return static_cast<SoundPort*>(&frame_streams_->fan_out);
}

void RenderOutputs::mark_loop() {
  loop_marked_ = true;
  for (const auto& recording : recordings_) recording->port->mark_loop();
  if (frame_streams_) frame_streams_->port->mark_loop();
}

bool RenderOutputs::end_first_pass() {
  bool lasts = false;
  for (const auto& recording : recordings_) lasts = recording->port->end_first_pass() || lasts;
  if (frame_streams_) lasts = frame_streams_->port->end_first_pass() || lasts;
  loop_marked_ = lasts;
  return lasts;
}

void RenderOutputs::repeat_loop_start() {
  if (!repeating_) {
    // The VGM files loop in their players and the frame streams in their drivers: they hold one
    // pass, and the playing goes on to the WAV files alone.
    repeating_ = true;
    if (frame_streams_) frame_streams_->fan_out.remove(*frame_streams_->port);
    for (const auto& recording : recordings_) {
      if (recording->vgm) recording->fan_out->remove(*recording->port);
    }
  }
  for (const auto& recording : recordings_) {
    if (!recording->vgm) recording->port->repeat_loop_start();
  }
}

void RenderOutputs::count_repeated_passes(int passes) { repeated_passes_ = passes; }

Status RenderOutputs::failure() const {
  for (const auto& recording : recordings_) {
    if (const int error = recording->port->failure(); error != 0) {
      return Failed(recording->name, std::strerror(error));
    }
  }
  if (frame_streams_) {
    if (const auto [name, error] = frame_streams_->failure(); error != 0) {
      return Failed(name, std::strerror(error));
    }
  }
  return Status();
}

// Each timeline's time is the length of its file: a WAV file's samples, a VGM file's waits.
Result<RenderPlan> RenderOutputs::plan() {
  RenderPlan plan;
  for (const auto& recording : recordings_) {
    std::int64_t time_us = recording->port->now_us();
    if (!recording->vgm) {
      if (loop_marked_) time_us += repeated_passes_ * (time_us - recording->port->loop_start_us());
      const auto samples =
          static_cast<std::uint64_t>(TimelineSamples(time_us, recording->clock_hz));
      const std::uint64_t bytes = WavFileLength(samples, loop_marked_);
      if (bytes > kWavMostBytes) {
        return Status::Usage(
            recording->name + " would be " + Grouped(bytes) + " bytes (" +
            Duration(samples / kOutputRate) +
            " at 48 kHz), and a WAV file holds less than 4 GiB with its chunks (" +
            Duration((kWavMostBytes - kWavHeaderBytes) / kWavBytesPerSample / kOutputRate) + ")");
      }
      plan.files.push_back({recording->name, bytes});
      continue;
    }
    VgmCommandStream& commands = recording->measure->commands;
    commands.end_at(VgmSampleAt(time_us));
    const auto samples = static_cast<std::uint64_t>(commands.samples());
    if (commands.samples() > kVgmMostSamples) {
      return Status::Usage(recording->name + " would count " + Grouped(samples) + " samples (" +
                           Duration(samples / kVgmSampleRate) +
                           "), and a VGM file counts fewer than 2^32 samples (" +
                           Duration(kVgmMostSamples / kVgmSampleRate) + " at 44,100 Hz)");
    }
    const std::uint64_t bytes = VgmFileLength(commands.length());
    if (bytes > kVgmMostBytes) {
      return Status::Usage(
          recording->name + " would be " + Grouped(bytes) +
          " bytes, and a VGM file holds less than 4 GiB (its offsets are 32 bits)");
    }
    plan.files.push_back({recording->name, bytes});
  }
  for (const Measured& measured : measured_) {
    if (!measured.refused.ok()) return measured.refused;
    plan.files.push_back({measured.name, measured.bytes});
  }
  if (frame_streams_) {
    frame_streams_->finish();
    plan.psg_stream_bytes = frame_streams_->encoder.length();
    for (const FrameStreamFile& file : frame_streams_->files) {
      plan.files.push_back({file.name, PsgStreamFormLength(file.form, SymbolNameFor(file.name),
                                                           plan.psg_stream_bytes)});
    }
  }
  return plan;
}

Status RenderOutputs::commit() {
  for (const auto& recording : recordings_) {
    if (Status finished = recording->port->finish(); !finished.ok()) {
      return Failed(recording->name, finished.why());
    }
  }
  if (frame_streams_) {
    frame_streams_->finish();
    if (const auto [name, error] = frame_streams_->failure(); error != 0) {
      return Failed(name, std::strerror(error));
    }
    for (const auto& form : frame_streams_->texts) {
      if (const int error = form->file->close(); error != 0) {
        return Failed(form->name, std::strerror(error));
      }
    }
    if (frame_streams_->psg) {
      if (const int error = frame_streams_->psg->close(); error != 0) {
        return Failed(frame_streams_->psg_name, std::strerror(error));
      }
    }
    if (frame_streams_->encoder.length() != plan_.psg_stream_bytes) {
      return Status::Error("the PSG stream came out " + Grouped(frame_streams_->encoder.length()) +
                           " bytes long, not the " + Grouped(plan_.psg_stream_bytes) +
                           " its forms were begun for");
    }
  }
  std::vector<StagedFile*> files;
  for (const auto& staged : staged_) files.push_back(staged->file.get());
  if (Status placed = StagedFile::CommitAll(files); !placed.ok()) return placed;
  committed_ = true;
  return Status();
}

}  // namespace psgtune
