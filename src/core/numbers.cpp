#include "core/numbers.h"

#include <charconv>
#include <cctype>
#include <climits>
#include <cmath>
#include <limits>
#include <system_error>

namespace psgtune {

int RoundToWhole(float value) {
  if (std::isnan(value)) return 0;
  const float rounded = std::round(value);
  if (rounded >= static_cast<float>(INT_MAX)) return INT_MAX;
  if (rounded <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(rounded);
}

std::string NumberForm(float value) {
  if (value == 0) value = 0;  // -0 is written as 0
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(value));
  std::string out = value < 0 ? "-" : " ";
  out.append(digits, result.ptr);
  out += ' ';
  return out;
}

bool ParseNumber(const std::string& field, float& value) {
  std::size_t begin = field.find_first_not_of(' ');
  std::size_t end = field.find_last_not_of(' ');
  if (begin == std::string::npos) return false;
  const char* first = field.data() + begin;
  const char* last = field.data() + end + 1;
  bool negative = false;
  if (*first == '+' || *first == '-') {
    negative = *first == '-';
    ++first;
  }
  if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.')) {
    return false;
  }
  float parsed = 0;
  const auto result = std::from_chars(first, last, parsed, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed)) return false;
  value = negative ? -parsed : parsed;
  return true;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWith(std::string_view text, char c) { return !text.empty() && text.front() == c; }

std::size_t SkipDigits(std::string_view field, std::size_t at) {
  while (at < field.size() && IsDigit(field[at])) ++at;
  return at;
}

}  // namespace

double LeadingNumber(std::string_view field) {
  const bool negative = StartsWith(field, '-');
  const std::size_t begin = negative || StartsWith(field, '+') ? 1 : 0;
  std::size_t end = SkipDigits(field, begin);
  std::size_t digits = end - begin;
  if (end < field.size() && field[end] == '.') {
    const std::size_t fraction = end + 1;
    end = SkipDigits(field, fraction);
    digits += end - fraction;
  }
  if (digits == 0) return 0;
  bool exponent_negative = false;
  if (end < field.size() && (field[end] == 'E' || field[end] == 'e')) {
    std::size_t exponent = end + 1;
    const bool sign = exponent < field.size() && (field[exponent] == '+' || field[exponent] == '-');
    if (sign) ++exponent;
    if (exponent < field.size() && IsDigit(field[exponent])) {
      exponent_negative = sign && field[exponent - 1] == '-';
      end = SkipDigits(field, exponent);
    }
  }
  double value = 0;
  const auto result = std::from_chars(field.data() + begin, field.data() + end, value);
  if (result.ec == std::errc::result_out_of_range) {
    value = exponent_negative ? 0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

}  // namespace psgtune
