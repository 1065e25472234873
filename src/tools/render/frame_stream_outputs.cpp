#include "tools/render/frame_stream_outputs.h"

#include <string>
#include <vector>

#include "formats/frame_stream.h"
#include "formats/psg_stream.h"
#include "platform/setup/render_output_table.h"

namespace psgtune {

// The chip's writes of the playing, recorded for the frame streams, which are made after it.
Status SetUpFrameStreams(RenderJob& job) {
  const RenderFileNames& files = job.request.files;
  if (!AsksForOutputFrom(files, RenderSource::kFrameStream)) return Status();
  // Each file is begun now, so that one that cannot be written stops the render before the
  // playing.
  for (const RenderOutput& output : kRenderOutputs) {
    const std::string& name = files.*output.name;
    if (output.source != RenderSource::kFrameStream || name.empty()) continue;
    if (Status begun = job.outputs.add_file(name, ""); !begun.ok()) return begun;
  }
  job.tool.port().add(*job.outputs.add_write_record(job.request.delay_unit_us));
  return Status();
}

// The PSG stream of the chip's writes, at the frame rate asked for (60 Hz when none is), in the
// form of each frame stream output.
Status WriteFrameStreams(RenderJob& job) {
  const RenderFileNames& files = job.request.files;
  if (!AsksForOutputFrom(files, RenderSource::kFrameStream)) return Status();
  const ChipWriteRecord& record = job.outputs.record();
  const int rate = job.request.frame_rate.value_or(kNtscFrameRate);
  const std::vector<std::uint8_t> stream =
      EncodePsgStream(GroupIntoFrames(record.writes, rate, record.end_sample, record.loop_sample));
  for (const RenderOutput& output : kRenderOutputs) {
    const std::string& name = files.*output.name;
    if (output.source != RenderSource::kFrameStream || name.empty()) continue;
    if (Status written = job.outputs.add_file(name, output.encode(stream, name)); !written.ok()) {
      return written;
    }
  }
  return Status();
}

}  // namespace psgtune
