// Numbers as the messages of every format and file check write them for people to read.
#pragma once

#include <cstdint>
#include <string>

namespace psgtune {

// The digits in groups of three: "4,305,024,112" for 4305024112.
inline std::string GroupedDigits(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace psgtune
