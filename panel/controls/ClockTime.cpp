/*
 * Reads the time source as local calendar parts, formats such parts by locale or language, and
 * converts between a date-time number and its time of day. Splitting and encoding both count
 * 86400000 milliseconds to the day, so splitting an encoded time gives the same parts back.
 */
#include "panel/controls/ClockTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/Locale.h"
#include "platform/TimeSource.h"
#include "services/Translate.h"

TClockNow ClockNow() {
  using namespace std::chrono;
  timing::WallTime wall = timing::Time().WallClock();
  auto ms = duration_cast<milliseconds>(wall.time_since_epoch()).count();
  // Rounds down before 1970 too, where plain division would round towards zero: -1 ms gives second
  // -1, and Millisecond becomes 999 instead of negative.
  time_t secs = (time_t)(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  TClockNow t;
  t.Year = tm.tm_year + 1900;
  t.Month = tm.tm_mon + 1;
  t.Day = tm.tm_mday;
  t.Hour = tm.tm_hour;
  t.Minute = tm.tm_min;
  // tm_sec may be 60 in a leap second; the clock then stays at 59.
  t.Second = std::min(tm.tm_sec, 59);
  t.Millisecond = (int)(ms - (int64_t)secs * 1000);
  t.Weekday = tm.tm_wday + 1;
  return t;
}

std::string ClockDateText(const TClockNow& t) {
  return FormatDateTimePattern(LocaleInfo().ShortDateFormat, t.Year, t.Month, t.Day, t.Hour,
                               t.Minute, t.Second);
}

std::string ClockTimeText(int hour, int minute, int second) {
  return FormatDateTimePattern(LocaleInfo().LongTimeFormat, 1899, 12, 30, hour, minute, second);
}

std::string WeekdayAbbreviation(int day) {
  static const char* const kNames[3][7] = {{"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
                                           {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"},
                                           {"Di", "Lu", "Ma", "Me", "Je", "Ve", "Sa"}};
  if (day < 1 || day > 7) return "";
  int lang = ProgramSettings().CurrentLanguage <= 2 ? ProgramSettings().CurrentLanguage : 0;
  return kNames[lang][day - 1];
}

void SplitDayTime(double dateTime, int& hour, int& minute, int& second, int& millisecond) {
  double frac = dateTime - std::floor(dateTime);
  // Infinity and NaN have no fraction and count as midnight.
  if (!std::isfinite(frac)) frac = 0;
  long long ms = std::llround(frac * 86400000.0);
  // Rounding can reach the next midnight: 23:59:59.9997 gives 86400000, which would split into
  // hour 24, so it stays at 23:59:59.999.
  if (ms >= 86400000) ms = 86399999;
  hour = (int)(ms / 3600000);
  minute = (int)(ms / 60000 % 60);
  second = (int)(ms / 1000 % 60);
  millisecond = (int)(ms % 1000);
}

bool EncodeDayTime(int hour, int minute, int second, int millisecond, double& dateTime) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999)
    return false;
  dateTime = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
  return true;
}
