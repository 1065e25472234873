#include "tools/render/frame_stream_outputs.h"

#include <string>
#include <vector>

#include "formats/frame_stream.h"
#include "platform/setup/render_output_table.h"

namespace psgtune {

// The chip's writes of the playing become the stream, at the frame rate asked for (60 Hz when
// none is), and each frame stream output's form of it as the playing goes. Each file is begun
// now, so that one that cannot be written stops the render before the playing.
Status SetUpFrameStreams(RenderJob& job) {
  const RenderFileNames& names = job.request.files;
  if (!AsksForOutputFrom(names, RenderSource::kFrameStream)) return Status();
  std::vector<FrameStreamFile> files;
  for (const RenderOutput& output : kRenderOutputs) {
    const std::string& name = names.*output.name;
    if (output.source == RenderSource::kFrameStream && !name.empty()) {
      files.push_back({name, output.stream_form});
    }
  }
  const Result<SoundPort*> port = job.outputs.add_frame_streams(
      files, job.request.frame_rate.value_or(kNtscFrameRate), job.request.delay_unit_us);
  if (!port.ok()) return port.status();
  job.tool.port().add(**port);
  return Status();
}

}  // namespace psgtune
