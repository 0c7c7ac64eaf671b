/*
 * Formats a step count with integer arithmetic; the one-argument form only fetches the locale's
 * separator.
 */
#include "app/StepRate.h"

#include "platform/Locale.h"

std::string StepRateText(int steps) { return StepRateText(steps, LocaleInfo().DecimalSeparator); }

std::string StepRateText(int steps, char decimalSeparator) {
  if (steps < 10000) return std::to_string(steps) + " Hz";
  // 12345 gives 123 tenths, shown as 12.3 kHz.
  long long tenths = ((long long)steps + 50) / 100;
  return std::to_string(tenths / 10) + decimalSeparator + std::to_string(tenths % 10) + " kHz";
}
