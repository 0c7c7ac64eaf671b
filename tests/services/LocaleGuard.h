#pragma once
// Sets the decimal separator and date/time patterns for one test and restores them afterwards.
#include "platform/Locale.h"

class LocaleGuard {
public:
  explicit LocaleGuard(char sep, std::string time = "%H:%M:%S", std::string date = "%d.%m.%Y")
      : saved_(LocaleInfo()) {
    TLocaleInfo i;
    i.DecimalSeparator = sep;
    i.LongTimeFormat = std::move(time);
    i.ShortDateFormat = std::move(date);
    SetLocaleInfo(i);
  }
  ~LocaleGuard() { SetLocaleInfo(saved_); }

private:
  TLocaleInfo saved_;
};
