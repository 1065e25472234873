#include "platform/audio/timeline_port.h"

#include <algorithm>

namespace psgtune {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
// The chip's counters step every 8 us (125 kHz).
constexpr std::int64_t kMicrosecondsPerStep = kMicrosecondsPerSecond / kChipStepRate;
static_assert(kMicrosecondsPerStep * kChipStepRate == kMicrosecondsPerSecond);
// Long waits are rendered and handed on in pieces of this length, so that the device is fed
// steadily and never more than a piece runs ahead of the lead.
constexpr std::int64_t kRenderPieceUs = 5'000;

}  // namespace

TimelinePort::TimelinePort(long delay_unit_us, TimelineOutputs outputs)
    : delay_unit_us_(delay_unit_us),
      wav_(std::move(outputs.wav)),
      vgm_(std::move(outputs.vgm)),
      open_device_(std::move(outputs.open_device)),
      clock_(std::move(outputs.clock)),
      lead_samples_(outputs.lead_samples) {}

TimelinePort::~TimelinePort() {
  if (!finished_) (void)finish();
}

Status TimelinePort::finish() {
  finished_ = true;
  if (wav_ || pacer_) {
    renderer_.finish(samples_);
    deliver();
  }
  Status status;
  if (wav_) status = wav_->close();
  if (vgm_) {
    vgm_->update(time_us_);
    Status vgm_status = vgm_->close();
    if (status.ok()) status = std::move(vgm_status);
  }
  return status;
}

void TimelinePort::write(std::uint8_t byte) {
  start_sound();
  renderer_.write(byte);
  if (vgm_) vgm_->write(time_us_, byte);
  advance(kPortWriteDelayUnits * delay_unit_us_);
}

void TimelinePort::wait(std::int64_t delay_units) {
  if (delay_units < 1) return;
  start_sound();
  advance(delay_units * delay_unit_us_);
}

void TimelinePort::idle() {
  if (wav_) wav_->update_header();
  if (vgm_) vgm_->update(time_us_);
  if (pacer_) pacer_->idle();
}

// The device is opened when the editor first plays, so the menu alone never opens audio.
void TimelinePort::start_sound() {
  if (started_) return;
  started_ = true;
  if (open_device_ && clock_) device_ = open_device_(*clock_);
  if (device_) pacer_.emplace(*device_, *clock_, lead_samples_);
}

void TimelinePort::advance(std::int64_t microseconds) {
  const std::int64_t end_us = time_us_ + microseconds;
  if (!wav_ && !pacer_) {  // nothing to hear: the VGM needs only the times
    time_us_ = end_us;
    return;
  }
  while (time_us_ < end_us) {
    time_us_ = std::min(end_us, time_us_ + kRenderPieceUs);
    // Whole steps from the start of the run, so that no rounding adds up.
    const std::int64_t due = time_us_ / kMicrosecondsPerStep;
    renderer_.run(due - steps_, samples_);
    steps_ = due;
    deliver();
  }
}

void TimelinePort::deliver() {
  if (wav_) wav_->append(samples_);
  if (pacer_) pacer_->play(samples_);
  samples_.clear();
}

}  // namespace psgtune
