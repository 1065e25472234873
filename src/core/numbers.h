// The system's numbers: single precision, rounded to whole numbers where they count, index or
// address, and written in one number output form on the Console and in tune files.
#pragma once

#include <string>
#include <string_view>

namespace psgtune {

// Rounds to the nearest whole number, halves away from zero. Values beyond the range of int
// (and NaN, as 0) are clamped, so the result can always be compared against a limit.
int RoundToWhole(float value);

// The number output form: a minus sign for a negative value or a blank otherwise, the value in
// its shortest decimal form (5, 1.5, 0.1), then one blank. Measure 5 is " 5 "; 0 and -0 are " 0 ".
std::string NumberForm(float value);

// The number output form without the blanks around it, for messages: 4, 1.5, -3, 1e+30.
std::string NumberText(float value);

// Reads a number field: optional blanks, an optional sign, a decimal number (1, -1.2, .5, 2e3).
// Returns false for anything else, an empty field and a value that is not finite included.
bool ParseNumber(const std::string& field, float& value);

// The number a field begins with (sign, digits, decimal point, exponent: "3X" gives 3), 0 when it
// begins with none. A number too large for a double comes back infinite, one too small as 0.
double LeadingNumber(std::string_view field);

}  // namespace psgtune
