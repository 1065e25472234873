// A sound port that writes every event to a text file, a line each: "out N" for byte N written
// to port 80, "wait N" for one counted wait of N delay units. The first write that fails stops
// the log: it is reported once, and the file is cut behind its last whole line.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/sound_port.h"
#include "platform/status.h"

namespace psgtune {

class PortLog final : public SoundPort {
 public:
  // Takes ownership of `file`, which must be open for writing `path`; a write that fails is
  // reported to `report` ("recording port.log stopped: No space left on device"), once.
  PortLog(std::FILE* file, std::string path, WarningSink report)
      : file_(file), path_(std::move(path)), report_(std::move(report)) {}
  ~PortLog() override;
  PortLog(const PortLog&) = delete;
  PortLog& operator=(const PortLog&) = delete;

  // Opens `path` for writing; why not when it cannot be created.
  static Result<std::unique_ptr<PortLog>> Open(const std::string& path, WarningSink report = {});

  void write(std::uint8_t byte) override;
  void wait(std::int64_t delay_units) override;
  void idle() override;

 private:
  // After the first failed write (`error` its errno): closes the file, cuts it behind its last
  // whole line and reports why.
  void stop(int error);

  std::FILE* file_;  // null once the log stopped
  std::string path_;
  WarningSink report_;
};

}  // namespace psgtune
