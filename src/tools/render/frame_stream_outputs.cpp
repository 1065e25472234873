#include "tools/render/frame_stream_outputs.h"

#include <string>
#include <string_view>
#include <vector>

#include "formats/frame_stream.h"
#include "formats/psg_stream.h"
#include "tools/render/cartridge_output.h"
#include "tools/render/stem_port.h"

namespace psgtune {

bool AsksForFrameStream(const RenderRequest& request) {
  return !request.psg.empty() || !request.c_array.empty() || !request.asm_data.empty() ||
         !request.rom.empty();
}

std::vector<std::string> FrameStreamFiles(const RenderRequest& request) {
  std::vector<std::string> files;
  if (!request.psg.empty()) files.push_back(request.psg);
  if (!request.c_array.empty()) {
    const CArrayFiles c = CArrayFilesFor(request.c_array);
    files.push_back(c.source_path);
    files.push_back(c.header_path);
  }
  if (!request.asm_data.empty()) files.push_back(request.asm_data);
  if (!request.rom.empty()) files.push_back(request.rom);
  return files;
}

Status SetUpFrameStreams(RenderJob& job) {
  if (!AsksForFrameStream(job.request)) return Status();
  // Each file is begun now, so that one that cannot be written stops the render before the
  // playing.
  for (const std::string& name : FrameStreamFiles(job.request)) {
    if (Status begun = job.outputs.add_file(name, ""); !begun.ok()) return begun;
  }
  return Status();
}

void SetUpWriteRecord(RenderJob& job) {
  if (!AsksForFrameStream(job.request) && job.framed_mix == nullptr && job.framed_stems.empty()) {
    return;
  }
  job.tool.port().add(*job.outputs.add_write_record(job.request.delay_unit_us));
}

// The PSG stream of the chip's writes, at the frame rate asked for (60 Hz when none is), and its
// C and assembler forms.
namespace {

// The frames of a stem: the volume-on codes of every other voice turned into their volume-off
// codes, as StemPort does with the playing.
FramedWrites StemFrames(const FrameStream& mix, const ToneTables& tables, int voice) {
  struct Collect final : SoundPort {
    void write(std::uint8_t byte) override { bytes->push_back(byte); }
    void wait(std::int64_t) override {}
    std::vector<std::uint8_t>* bytes = nullptr;
  } collect;
  StemPort stem(tables, voice, collect);
  FramedWrites framed{{}, mix.loop_frame};
  framed.frames.resize(mix.frames.size());
  for (std::size_t f = 0; f < mix.frames.size(); ++f) {
    collect.bytes = &framed.frames[f];
    for (const std::uint8_t byte : mix.frames[f]) stem.write(byte);
  }
  return framed;
}

// Synced to frames: the frames played into the mix's recordings and into each stem's.
void PlayFramedRecordings(RenderJob& job, const FrameStream& frames) {
  const int passes = job.request.loops.value_or(1);
  if (job.framed_mix != nullptr) {
    job.outputs.play_frames(job.framed_mix, FramedWrites{frames.frames, frames.loop_frame}, passes);
  }
  for (std::size_t v = 0; v < job.framed_stems.size(); ++v) {
    job.outputs.play_frames(job.framed_stems[v],
                            StemFrames(frames, job.tool.state().tables, static_cast<int>(v) + 1),
                            passes);
  }
}

}  // namespace

Status WriteFrameStreams(RenderJob& job) {
  if (!AsksForFrameStream(job.request) && job.framed_mix == nullptr && job.framed_stems.empty()) {
    return Status();
  }
  const ChipWriteRecord& record = job.outputs.record();
  const int rate = job.request.frame_rate.value_or(kNtscFrameRate);
  const FrameStream frames =
      GroupIntoFrames(record.writes, rate, record.end_sample, record.loop_sample);
  PlayFramedRecordings(job, frames);
  if (!AsksForFrameStream(job.request)) return Status();
  const std::vector<std::uint8_t> stream = EncodePsgStream(frames);
  const std::string_view bytes(reinterpret_cast<const char*>(stream.data()), stream.size());
  if (!job.request.psg.empty()) {
    if (Status written = job.outputs.add_file(job.request.psg, bytes); !written.ok())
      return written;
  }
  if (!job.request.c_array.empty()) {
    const CArrayFiles names = CArrayFilesFor(job.request.c_array);
    const std::string header_name = names.header_path.substr(names.header_path.rfind('/') + 1);
    const CArraySource c = FormatCArray(stream, SymbolNameFor(names.source_path), header_name);
    if (Status written = job.outputs.add_file(names.header_path, c.header); !written.ok())
      return written;
    if (Status written = job.outputs.add_file(names.source_path, c.source); !written.ok())
      return written;
  }
  if (!job.request.asm_data.empty()) {
    const std::string text =
        FormatAsmData(stream, SymbolNameFor(job.request.asm_data), job.request.asm_syntax);
    if (Status written = job.outputs.add_file(job.request.asm_data, text); !written.ok()) {
      return written;
    }
  }
  if (!job.request.rom.empty()) {
    const Result<std::vector<std::uint8_t>> image = CartridgeFor(job.request, stream);
    if (!image.ok()) return image.status();
    const std::string_view image_bytes(reinterpret_cast<const char*>(image->data()), image->size());
    if (Status written = job.outputs.add_file(job.request.rom, image_bytes); !written.ok()) {
      return written;
    }
  }
  return Status();
}

}  // namespace psgtune
