// Everything outside the system, opened for one run as the command line options say: the
// console, the sound port (port log and chip outputs), file access and the playback stop.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/audio/fan_out_port.h"
#include "platform/file_access.h"
#include "platform/options.h"
#include "platform/playback_stop.h"

namespace psgtune {

class Platform {
 public:
  // Returns nullptr with `error` set when an output named on the command line cannot be opened.
  static std::unique_ptr<Platform> Open(const Options& options, std::string& error);

  Console& console() { return *console_; }
  SoundPort& port() { return port_; }
  FileAccess& files() { return *files_; }
  PlaybackStop& stop() { return *stop_; }

 private:
  Platform() = default;

  std::unique_ptr<Console> console_;
  std::unique_ptr<SoundPort> port_log_;
  std::unique_ptr<SoundPort> chip_output_;
  FanOutPort port_;
  std::unique_ptr<FileAccess> files_;
  std::unique_ptr<PlaybackStop> stop_;
};

}  // namespace psgtune
