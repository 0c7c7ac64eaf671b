#pragma once
// The user's number and time conventions. Read once from the environment (never through
// setlocale, which Qt changes), settable so that tests run under either decimal separator.
#include <string>

struct TLocaleInfo {
  char DecimalSeparator = '.';
  // strftime-style patterns (numeric conversions: %H %I %M %S %p %d %e %m %y %Y %T %R %D %F %r %%).
  std::string LongTimeFormat = "%H:%M:%S";
  std::string ShortDateFormat = "%d.%m.%Y";
};

// The conventions in use: the system's until SetLocaleInfo is called.
const TLocaleInfo& LocaleInfo();
void SetLocaleInfo(const TLocaleInfo& info);
// The conventions of the environment's locale (LC_ALL / LC_NUMERIC / LC_TIME / LANG).
TLocaleInfo SystemLocaleInfo();

// Writes a date and time by one of the patterns above (unknown conversions stay as written).
std::string FormatDateTimePattern(const std::string& pattern, int year, int month, int day,
                                  int hour, int minute, int second);
