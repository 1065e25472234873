/*
 * Answers the renderer's calls with zero samples, as many as the chip steps run so far amount to
 * at the output rate.
 */
#include "platform/chip_renderer.h"

namespace psgtune {

// Not built yet: silence at the right length.
struct ChipRenderer::Impl {
  std::int64_t steps = 0;
  std::int64_t samples = 0;
};

ChipRenderer::ChipRenderer() : impl_(std::make_unique<Impl>()) {}
ChipRenderer::~ChipRenderer() = default;
void ChipRenderer::reset() { *impl_ = Impl{}; }
void ChipRenderer::write(std::uint8_t) {}
void ChipRenderer::run(std::int64_t steps, std::vector<std::int16_t>& out) {
  impl_->steps += steps;
  // Taken from the total of steps, not this run's alone, so the fractions that division drops
  // never add up across calls.
  const std::int64_t due = impl_->steps * kOutputRate / kChipStepRate;
  out.insert(out.end(), static_cast<std::size_t>(due - impl_->samples), 0);
  impl_->samples = due;
}
void ChipRenderer::finish(std::vector<std::int16_t>&) {}

}  // namespace psgtune
