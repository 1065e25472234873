#include "tools/render/frame_stream_outputs.h"

#include <string>
#include <string_view>
#include <vector>

#include "formats/frame_stream.h"
#include "formats/psg_stream.h"

namespace psgtune {

bool AsksForFrameStream(const RenderRequest& request) {
  return !request.psg.empty() || !request.c_array.empty() || !request.asm_data.empty();
}

// The chip's writes of the playing, recorded for the frame streams, which are made after it.
Status SetUpFrameStreams(RenderJob& job) {
  if (!AsksForFrameStream(job.request)) return Status();
  // Each file is begun now, so that one that cannot be written stops the render before the
  // playing.
  for (const std::string* name : {&job.request.psg, &job.request.c_array, &job.request.asm_data}) {
    if (name->empty()) continue;
    if (Status begun = job.outputs.add_file(*name, ""); !begun.ok()) return begun;
  }
  job.tool.port().add(*job.outputs.add_write_record(job.request.delay_unit_us));
  return Status();
}

// The PSG stream of the chip's writes, at the frame rate asked for (60 Hz when none is), and its
// C and assembler forms.
Status WriteFrameStreams(RenderJob& job) {
  if (!AsksForFrameStream(job.request)) return Status();
  const ChipWriteRecord& record = job.outputs.record();
  const int rate = job.request.frame_rate.value_or(kNtscFrameRate);
  const std::vector<std::uint8_t> stream =
      EncodePsgStream(GroupIntoFrames(record.writes, rate, record.end_sample, record.loop_sample));
  const std::string_view bytes(reinterpret_cast<const char*>(stream.data()), stream.size());
  if (!job.request.psg.empty()) {
    if (Status written = job.outputs.add_file(job.request.psg, bytes); !written.ok())
      return written;
  }
  if (!job.request.c_array.empty()) {
    const std::string text = FormatCArray(stream, SymbolNameFor(job.request.c_array));
    if (Status written = job.outputs.add_file(job.request.c_array, text); !written.ok())
      return written;
  }
  if (!job.request.asm_data.empty()) {
    const std::string text = FormatAsmData(stream, SymbolNameFor(job.request.asm_data));
    if (Status written = job.outputs.add_file(job.request.asm_data, text); !written.ok()) {
      return written;
    }
  }
  return Status();
}

}  // namespace psgtune
