// The render tool's files for the sound drivers of real machines: the PSG stream and its C and
// assembler forms, made from a record of the chip's writes after the playing.
#pragma once

#include <string>
#include <vector>

#include "platform/status.h"
#include "tools/render/render_job.h"

namespace psgtune {

// Whether the request names a PSG stream, a C array or assembler data.
bool AsksForFrameStream(const RenderRequest& request);

// The files the frame streams write: the PSG stream, the C array's source and header, the
// assembler data, the cartridge image.
std::vector<std::string> FrameStreamFiles(const RenderRequest& request);

// Before the playing: begins each file (so one that cannot be written stops the render first).
Status SetUpFrameStreams(RenderJob& job);

// Before the playing, once every output is set up: records the chip's writes of the playing for
// the frame streams and the recordings synced to frames, when there are any.
void SetUpWriteRecord(RenderJob& job);

// After the playing: the writes in frames at the frame rate asked for (60 Hz when none is), as
// GroupIntoFrames lays them out; the stream into its files, and, synced to frames, the frames
// played into the WAV and VGM recordings and the stems.
Status WriteFrameStreams(RenderJob& job);

}  // namespace psgtune
