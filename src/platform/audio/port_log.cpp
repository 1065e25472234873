#include "platform/audio/port_log.h"

#include <cerrno>
#include <cstring>

namespace psgtune {

PortLog::~PortLog() { std::fclose(file_); }

Result<std::unique_ptr<PortLog>> PortLog::Open(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Status::Error("cannot write port log " + path + ": " + std::strerror(errno));
  }
  return std::make_unique<PortLog>(file);
}

void PortLog::write(std::uint8_t byte) { std::fprintf(file_, "out %u\n", unsigned{byte}); }

void PortLog::wait(std::int64_t delay_units) {
  std::fprintf(file_, "wait %lld\n", static_cast<long long>(delay_units));
}

// Flushed whenever the editor waits for an answer, so the log is complete up to that point
// even if the program is ended there.
void PortLog::idle() { std::fflush(file_); }

}  // namespace psgtune
