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

// A size in the largest unit it is a whole number of: "16 MiB", "48 KiB", "1,000 bytes".
inline std::string SizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kBytesPerKiB = 1024;
  constexpr std::uint64_t kBytesPerMiB = 1024 * kBytesPerKiB;
  if (bytes % kBytesPerMiB == 0) return std::to_string(bytes / kBytesPerMiB) + " MiB";
  if (bytes % kBytesPerKiB == 0) return std::to_string(bytes / kBytesPerKiB) + " KiB";
  return GroupedDigits(bytes) + " bytes";
}

}  // namespace psgtune
