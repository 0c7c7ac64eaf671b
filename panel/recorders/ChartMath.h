#pragma once
// Pixel mapping rules shared by the parts of the recorder chart.
#include <cmath>
#include <string>

#include "services/DecimalText.h"
#include "services/Formats.h"

// Screen mappings: an unrounded position beyond these bounds gives the sentinels.
inline constexpr long double kPixelBound = 2147482647.0L;
inline constexpr int kXSentinel = 2147482646;
inline constexpr int kYSentinel = 2147482647;
// Print mappings truncate; a magnitude that reaches this becomes it.
inline constexpr int kPrintSentinel = 2147483647;

inline bool OutOfPixelRange(long double v) { return !(v < kPixelBound && v > -kPixelBound); }

inline int PrintCoord(long double v) {
  if (!(std::fabs(v) < 2147483647.0L)) return kPrintSentinel;
  return (int)v;  // truncation toward zero
}

// General format with `precision` significant digits and at least `digits` exponent digits, in
// the locale's decimal separator.
inline std::string ChartNumber(long double v, int digits, int precision = 4) {
  return LocalizeDecimalSeparator(GeneralText(v, precision, digits));
}
