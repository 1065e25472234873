// What the command-line tools (render, list, info, tones) use of the outside world beside their
// console (console_setup.h) and the render's files (render_outputs.h), assembled from the wings.
#pragma once

#include <memory>

#include "platform/file_access.h"
#include "platform/playback_stop.h"

namespace psgtune {

// The real file system, as the editor's save and load commands use it.
std::unique_ptr<FileAccess> MakeFileAccess();

// A stop raised by SIGINT, SIGHUP and SIGTERM (their handlers installed for the whole process),
// so that a long playing ends at the end of its slot and the tool can clean up.
std::unique_ptr<PlaybackStop> MakeSignalStop();

// The signal that raised that stop (SIGHUP or SIGTERM before SIGINT), 0 for none.
int StoppingSignal();

}  // namespace psgtune
