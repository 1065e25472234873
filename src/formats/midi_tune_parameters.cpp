/*
 * Turns the parameters into one line of text and back, independent of the locale, each finite
 * value returning exactly except that -0 becomes 0.
 */
#include "formats/midi_tune_parameters.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace psgtune {

std::string TuneParametersText(const TuneParameters& parameters) {
  std::string text(kTuneParametersPrefix);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    char digits[32];
    // The shortest decimal form that reads back as the same single-precision number.
    const float value = parameters[i] == 0 ? 0.0f : parameters[i];  // -0 as 0
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    if (i > 0) text += ' ';
    // to_chars writes no terminating null, so its end pointer bounds the digits.
    text.append(digits, written.ptr);
  }
  return text;
}

std::optional<TuneParameters> ParseTuneParametersText(std::string_view text) {
  if (!text.starts_with(kTuneParametersPrefix)) return std::nullopt;
  text.remove_prefix(kTuneParametersPrefix.size());
  TuneParameters parameters{};
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i > 0) {
      // Exactly one space: from_chars skips no whitespace, so a second one fails as the next
      // number.
      if (!text.starts_with(' ')) return std::nullopt;
      text.remove_prefix(1);
    }
    const auto read = std::from_chars(text.data(), text.data() + text.size(), parameters[i]);
    // from_chars reads "inf" and "nan" without an error, hence the finite check; 1e39 fails as out
    // of range.
    if (read.ec != std::errc() || !std::isfinite(parameters[i])) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(read.ptr - text.data()));
  }
  // A sixth number or a trailing space refuses the whole text.
  if (!text.empty()) return std::nullopt;
  return parameters;
}

}  // namespace psgtune
