#pragma once
// Keeps the conventions in use (decimal separator, date and time formats) and puts them back when
// the scope ends; the constructors with an argument put other conventions in use meanwhile.
#include <functional>
#include <string>
#include <utility>

#include "platform/Locale.h"

class LocaleScope {
public:
  LocaleScope() : saved_(LocaleInfo()) {}
  // These conventions while the scope lives.
  explicit LocaleScope(const TLocaleInfo& info) : LocaleScope() { SetLocaleInfo(info); }
  // The conventions before the scope, changed by `change`.
  explicit LocaleScope(const std::function<void(TLocaleInfo&)>& change) : LocaleScope() {
    TLocaleInfo info = saved_;
    change(info);
    SetLocaleInfo(info);
  }
  ~LocaleScope() { SetLocaleInfo(saved_); }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

private:
  TLocaleInfo saved_;
};

// The defaults with this decimal separator and these date and time patterns.
class LocaleGuard : public LocaleScope {
public:
  explicit LocaleGuard(char sep, std::string time = "%H:%M:%S", std::string date = "%d.%m.%Y")
      : LocaleScope(Conventions(sep, std::move(time), std::move(date))) {}

private:
  static TLocaleInfo Conventions(char sep, std::string time, std::string date) {
    TLocaleInfo i;
    i.DecimalSeparator = sep;
    i.LongTimeFormat = std::move(time);
    i.ShortDateFormat = std::move(date);
    return i;
  }
};
