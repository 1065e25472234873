/*
 * Records timed chip writes in a VGM file that is made complete again and again while it grows.
 * Writes, loop marks and time updates gather as commands in memory; complete() checks the limits,
 * has write_out() put them behind the earlier data with a new end mark, tag and header, then notes
 * the point reached. On a failure stop() takes the file back to that point.
 */
#include "platform/audio/vgm_writer.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace psgtune {
namespace {

// The commands gathered before they go to the file (and the file is made complete).
constexpr std::size_t kPendingBytes = std::size_t{1} << 20;

}  // namespace

Result<std::unique_ptr<VgmWriter>> VgmWriter::Open(const std::string& path, VgmChip chip,
                                                   WarningSink report) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Status::Error("cannot write VGM file " + path + ": " + std::strerror(errno));
  }
  std::unique_ptr<VgmWriter> writer(new VgmWriter(file, path, std::move(report), chip));
  writer->data_end_ = static_cast<long>(kVgmHeaderBytes);
  writer->commands_.start_from_power_up();
  // Gives stop() a complete state to go back to from the start. If this fails, the writer is still
  // returned and close() tells why.
  writer->complete();
  return writer;
}

VgmWriter::~VgmWriter() {
  if (!closed_) (void)close();
}

Status VgmWriter::close() {
  closed_ = true;
  // The latest moment seen may come from a write or a loop mark: after a write at sample 100 and a
  // loop marked at 250, the data ends at 250.
  update(last_sample_);
  if (file_ != nullptr) {
    const bool closed = std::fclose(file_) == 0;
    const int error = errno;
    // Cleared first, or stop() would close the same stream twice.
    file_ = nullptr;
    if (!closed) stop(error);
  }
  if (write_error_ != 0) return Status::Error(std::strerror(write_error_));
  return Status();
}

void VgmWriter::sync_to_frames(int frame_rate) {
  assert(frame_rate > 0 && commands_.samples() == 0);
  commands_.sync_to_frames(frame_rate);
}

void VgmWriter::write(const ChipWrite& write) {
  if (!recording()) return;
  last_sample_ = std::max(last_sample_, write.sample);
  commands_.write(write);
  if (commands_.pending().size() >= kPendingBytes) complete();
}

void VgmWriter::mark_loop(std::int64_t sample) {
  if (!recording()) return;
  last_sample_ = std::max(last_sample_, sample);
  commands_.mark_loop(sample);
}

void VgmWriter::update(std::int64_t sample) {
  if (!recording()) return;
  last_sample_ = std::max(last_sample_, sample);
  commands_.end_at(sample);
  complete();
}

void VgmWriter::complete() {
  // Checked before anything is written, so the file still stands at its last complete state when a
  // limit is passed.
  if (commands_.samples() > kVgmMostSamples ||
      VgmFileLength(commands_.length(), chip_) > kVgmMostBytes) {
    stop(EFBIG);
    return;
  }
  if (!write_out()) {
    stop(errno);
    return;
  }
  // Moved on once everything is written: write_out() may fail with data_end_ already advanced.
  complete_end_ = data_end_;
  complete_samples_ = commands_.samples();
}

std::vector<std::uint8_t> VgmWriter::header_for(long data_end, std::size_t tag_bytes,
                                                std::int64_t samples) const {
  VgmLayout layout{.data_end = static_cast<std::uint32_t>(data_end),
                   .gd3_bytes = static_cast<std::uint32_t>(tag_bytes),
                   .total_samples = static_cast<std::uint32_t>(samples),
                   .loop = std::nullopt,
                   .frame_rate = commands_.frame_rate()};
  const auto& loop = commands_.loop();
  // When stop() goes back to an earlier end, a loop marked after it would point past the data and
  // is left out; one exactly at the end stays.
  if (loop && kVgmHeaderBytes + loop->offset <= static_cast<std::uint64_t>(data_end)) {
    layout.loop = VgmLoopStart{static_cast<std::uint32_t>(kVgmHeaderBytes + loop->offset),
                               static_cast<std::uint32_t>(loop->sample)};
  }
  return VgmHeader(chip_, layout);
}

bool VgmWriter::write_out() {
  std::vector<std::uint8_t>& pending = commands_.pending();
  if (std::fseek(file_, data_end_, SEEK_SET) != 0) return false;
  if (!pending.empty() && std::fwrite(pending.data(), 1, pending.size(), file_) != pending.size()) {
    return false;
  }
  data_end_ += static_cast<long>(pending.size());
  pending.clear();
  // The end mark and the tag follow the data; the next commands go over them.
  const auto tag = VgmGd3Tag(chip_);
  if (std::fputc(kVgmEndOfData, file_) == EOF ||
      std::fwrite(tag.data(), 1, tag.size(), file_) != tag.size()) {
    return false;
  }
  // The header comes last because it holds the lengths of what was just written; the flush makes a
  // full disk show here, where complete() can react.
  const auto header = header_for(data_end_, tag.size(), commands_.samples());
  return std::fseek(file_, 0, SEEK_SET) == 0 &&
         std::fwrite(header.data(), 1, header.size(), file_) == header.size() &&
         std::fflush(file_) == 0;
}

// The end mark and the tag go back behind the data of the last complete file, over bytes the
// file already holds (so a full disk has room for them), and the file is cut behind them. A file
// never made complete is left empty; a device (/dev/full) is left as it is.
void VgmWriter::stop(int error) {
  // The first error is kept for close(). An errno of 0 would read as no failure, so EIO takes its
  // place.
  if (write_error_ == 0) write_error_ = error != 0 ? error : EIO;
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  std::error_code failed;
  if (std::filesystem::is_regular_file(path_, failed)) {
    const auto tag = VgmGd3Tag(chip_);
    const auto complete_size =
        complete_end_ == 0 ? 0 : static_cast<std::uintmax_t>(complete_end_) + 1 + tag.size();
    std::filesystem::resize_file(path_, complete_size, failed);
    std::FILE* file = complete_end_ == 0 ? nullptr : std::fopen(path_.c_str(), "r+b");
    if (file != nullptr) {
      const auto header = header_for(complete_end_, tag.size(), complete_samples_);
      std::fseek(file, complete_end_, SEEK_SET);
      std::fputc(kVgmEndOfData, file);
      std::fwrite(tag.data(), 1, tag.size(), file);
      std::fseek(file, 0, SEEK_SET);
      std::fwrite(header.data(), 1, header.size(), file);
      std::fclose(file);
    }
  }
  commands_.pending().clear();
  if (report_) report_("recording " + path_ + " stopped: " + std::strerror(error));
}

}  // namespace psgtune
