#include "core/numbers.h"

#include <cctype>
#include <charconv>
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

std::string NumberText(float value) {
  std::string form = NumberForm(value);
  form.pop_back();
  if (form.front() == ' ') form.erase(0, 1);
  return form;
}

namespace {

// Whether the decimal number `text` (digits, a point, an exponent), too small or too large for
// a double, is too small: its exponent is negative, or it has none and nothing but zeros before
// its point.
bool IsTinyNumber(std::string_view text) {
  const auto exponent = text.find_first_of("eE");
  if (exponent != std::string_view::npos) {
    return exponent + 1 < text.size() && text[exponent + 1] == '-';
  }
  return text.substr(0, text.find('.')).find_first_not_of('0') == std::string_view::npos;
}

// Reads a decimal number as single precision, rounding as a conversion does: a number too small
// for a float gives 0 (or the nearest tiny float) and is a number all the same; one too large
// gives infinity. False when `first` to `last` is not a number in whole.
bool ReadFloat(const char* first, const char* last, float& value) {
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ptr != last) return false;
  if (result.ec != std::errc::result_out_of_range) return result.ec == std::errc();
  double wide = 0;
  const auto wide_result = std::from_chars(first, last, wide, std::chars_format::general);
  if (wide_result.ec == std::errc::result_out_of_range) {
    wide = IsTinyNumber(std::string_view(first, static_cast<std::size_t>(last - first)))
               ? 0
               : std::numeric_limits<double>::infinity();
  } else if (wide_result.ec != std::errc()) {
    return false;
  }
  value = static_cast<float>(wide);
  return true;
}

}  // namespace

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
  if (!ReadFloat(first, last, parsed) || !std::isfinite(parsed)) return false;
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
