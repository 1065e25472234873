#include "platform/setup/tool_setup.h"

#include "platform/os/posix_file_access.h"
#include "platform/os/signals.h"

namespace psgtune {

std::unique_ptr<FileAccess> MakeFileAccess() { return std::make_unique<PosixFileAccess>(); }

std::unique_ptr<PlaybackStop> MakeSignalStop() {
  InstallSignalHandlers();
  return std::make_unique<SignalStop>();
}

int StoppingSignal() { return StopSignal(); }

}  // namespace psgtune
