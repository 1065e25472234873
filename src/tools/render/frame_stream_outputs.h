// The render tool's files for the sound drivers of real machines (the outputs of source
// kFrameStream: the PSG stream and its C and assembler forms), made from the chip's writes as the
// playing goes.
#pragma once

#include "platform/status.h"
#include "tools/render/render_job.h"

namespace psgtune {

// Before the playing: begins each file (so one that cannot be written stops the render first)
// and takes the chip's writes of the playing into the stream.
Status SetUpFrameStreams(RenderJob& job);

}  // namespace psgtune
