// A sound port that writes every event to a text file, a line each: "out N" for byte N written
// to port 80, "wait N" for one counted wait of N delay units.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/sound_port.h"

#include "platform/status.h"

namespace psgtune {

class PortLog final : public SoundPort {
 public:
  // Takes ownership of `file`, which must be open for writing.
  explicit PortLog(std::FILE* file) : file_(file) {}
  ~PortLog() override;
  PortLog(const PortLog&) = delete;
  PortLog& operator=(const PortLog&) = delete;

  // Opens `path` for writing; why not when it cannot be created.
  static Result<std::unique_ptr<PortLog>> Open(const std::string& path);

  void write(std::uint8_t byte) override;
  void wait(std::int64_t delay_units) override;
  void idle() override;

 private:
  std::FILE* file_;
};

}  // namespace psgtune
