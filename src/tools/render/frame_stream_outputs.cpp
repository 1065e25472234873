#include "tools/render/frame_stream_outputs.h"

#include "formats/frame_stream.h"

namespace psgtune {

bool AsksForFrameStream(const RenderRequest& request) {
  return !request.psg.empty() || !request.c_array.empty() || !request.asm_data.empty();
}

// The chip's writes of the playing become the stream, at the frame rate asked for (60 Hz when
// none is), and its forms as the playing goes. Each file is begun now, so that one that cannot be
// written stops the render before the playing.
Status SetUpFrameStreams(RenderJob& job) {
  if (!AsksForFrameStream(job.request)) return Status();
  const FrameStreamFiles files{job.request.psg, job.request.c_array, job.request.asm_data};
  const Result<SoundPort*> port = job.outputs.add_frame_streams(
      files, job.request.frame_rate.value_or(kNtscFrameRate), job.request.delay_unit_us);
  if (!port.ok()) return port.status();
  job.tool.port().add(**port);
  return Status();
}

}  // namespace psgtune
