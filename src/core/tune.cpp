#include "core/tune.h"

namespace psgtune {

std::optional<std::uint8_t> SlotCodeAt(std::string_view measure, int slots_per_measure, int voice,
                                       int slot) {
  // Positions count from 1: (v - 1) * slots per measure + j.
  const long long position =
      static_cast<long long>(voice - 1) * slots_per_measure + static_cast<long long>(slot);
  if (position < 1 || position > static_cast<long long>(measure.size())) return std::nullopt;
  return static_cast<std::uint8_t>(measure[static_cast<std::size_t>(position - 1)]);
}

std::size_t LargestFileOf(const MeasureStore& store) {
  std::size_t size = kLongestParameterLine;
  for (const std::string& measure : store) size += measure.size() + 1;
  return size;
}

}  // namespace psgtune
