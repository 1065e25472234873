// The system's numbers: single precision, rounded to whole numbers where they count, index or
// address, and written in one number output form on the Console and in tune files.
#pragma once

#include <string>

namespace psgtune {

// Rounds to the nearest whole number, halves away from zero. Values beyond the range of int
// (and NaN, as 0) are clamped, so the result can always be compared against a limit.
int RoundToWhole(float value);

// The number output form: a minus sign for a negative value or a blank otherwise, the value in
// its shortest decimal form (5, 1.5, 0.1), then one blank. Measure 5 is " 5 "; 0 and -0 are " 0 ".
std::string NumberForm(float value);

// Reads a number field: optional blanks, an optional sign, a decimal number (1, -1.2, .5, 2e3).
// Returns false for anything else, an empty field and a value that is not finite included.
bool ParseNumber(const std::string& field, float& value);

}  // namespace psgtune
