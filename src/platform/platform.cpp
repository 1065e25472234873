#include "platform/platform.h"

#include "platform/chip_output_setup.h"
#include "platform/console_setup.h"
#include "platform/audio/port_log.h"
#include "platform/os/posix_file_access.h"
#include "platform/os/signals.h"

namespace psgtune {

std::unique_ptr<Platform> Platform::Open(const Options& options, std::string& error) {
  std::unique_ptr<Platform> platform(new Platform());
  if (!options.port_log.empty()) {
    platform->port_log_ = PortLog::Open(options.port_log, error);
    if (!platform->port_log_) return nullptr;
    platform->port_.add(*platform->port_log_);
  }
  platform->chip_output_ = MakeChipOutput(options, error);
  if (!error.empty()) return nullptr;
  if (platform->chip_output_) platform->port_.add(*platform->chip_output_);
  platform->console_ = MakeConsole(options);
  platform->files_ = std::make_unique<PosixFileAccess>();
  platform->stop_ = std::make_unique<SignalStop>();
  return platform;
}

}  // namespace psgtune
