#pragma once
// Locale-free decimal texts of floating-point values, rounded half away from zero on the exact
// binary value. Used by the number formats and the value helpers; never touches the C locale.
#include <string>

// "-123.45": `decimals` places, no exponent. The sign is written for every value below zero,
// also when it rounds to zero. `v` must be finite.
std::string FixedText(long double v, int decimals);
// "1.234E+03": `digits` significant digits (at least 1), at least two exponent digits.
std::string ScientificText(long double v, int digits);
// Shortest of fixed and scientific with `precision` significant digits, trailing zeros removed:
// fixed while -3 <= decimal exponent <= precision, else "1.5E-7" / "1E0020" (exponent sign only
// when negative, padded to `minExpDigits`). Non-finite values give "INF", "-INF", "NAN".
std::string GeneralText(long double v, int precision, int minExpDigits);
