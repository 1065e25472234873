#include "platform/audio/port_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace psgtune {
namespace {

// The longest line the log writes ("wait " and a 64-bit count), with its line end.
constexpr std::uintmax_t kLongestLine = 32;

// The length of the file `path` up to and with its last line end, at most kLongestLine back from
// its end (the whole file when it ends in one).
std::uintmax_t WholeLinesLength(const std::string& path, std::uintmax_t size) {
  const std::uintmax_t from = size > kLongestLine ? size - kLongestLine : 0;
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (in.gcount() <= 0) return size;  // unreadable: better left whole than cut blindly
  const auto end = tail.rfind('\n', static_cast<std::size_t>(in.gcount()) - 1);
  return end == std::string::npos ? from : from + end + 1;
}

}  // namespace

PortLog::~PortLog() {
  if (file_ != nullptr && std::fclose(file_) != 0) {
    file_ = nullptr;
    stop(errno);
  }
}

Result<std::unique_ptr<PortLog>> PortLog::Open(const std::string& path, WarningSink report) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Status::Error("cannot write port log " + path + ": " + std::strerror(errno));
  }
  return std::make_unique<PortLog>(file, path, std::move(report));
}

void PortLog::write(std::uint8_t byte) {
  if (file_ != nullptr && std::fprintf(file_, "out %u\n", unsigned{byte}) < 0) stop(errno);
}

void PortLog::wait(std::int64_t delay_units) {
  if (file_ != nullptr &&
      std::fprintf(file_, "wait %lld\n", static_cast<long long>(delay_units)) < 0) {
    stop(errno);
  }
}

// Flushed whenever the editor waits for an answer, so the log is complete up to that point
// even if the program is ended there.
void PortLog::idle() {
  if (file_ != nullptr && std::fflush(file_) != 0) stop(errno);
}

void PortLog::stop(int error) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  std::error_code failed;
  const auto size = std::filesystem::file_size(path_, failed);
  if (!failed && size > 0 && std::filesystem::is_regular_file(path_, failed)) {
    std::filesystem::resize_file(path_, WholeLinesLength(path_, size), failed);
  }
  if (report_) report_("recording " + path_ + " stopped: " + std::strerror(error));
}

}  // namespace psgtune
