// The render tool's files for the sound drivers of real machines: the PSG stream and its C and
// assembler forms, made from a record of the chip's writes after the playing.
#pragma once

#include "platform/status.h"
#include "tools/render/render_job.h"

namespace psgtune {

// Whether the request names a PSG stream, a C array or assembler data.
bool AsksForFrameStream(const RenderRequest& request);

// Before the playing: begins each file (so one that cannot be written stops the render first)
// and records the chip's writes of the playing.
Status SetUpFrameStreams(RenderJob& job);

// After the playing: the stream at the frame rate asked for (60 Hz when none is) into its files.
Status WriteFrameStreams(RenderJob& job);

}  // namespace psgtune
