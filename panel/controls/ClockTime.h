#pragma once
// The wall clock as the clock elements and their blocks read it: local date and time of the time
// source, never of the system clock directly, so tests and `quandrel-cli sim` set the day.
#include <string>

struct TClockNow {
  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  int Weekday = 1;  // 1 Sunday .. 7 Saturday
  // Seconds since midnight, milliseconds dropped.
  int SecondOfDay() const { return Hour * 3600 + Minute * 60 + Second; }
};

// The time source's wall clock in local time.
TClockNow ClockNow();
// The locale's short date / long time format of a clock reading.
std::string ClockDateText(const TClockNow& t);
std::string ClockTimeText(int hour, int minute, int second);
// The two-letter name of a weekday 1 (Sunday) .. 7 in the current language; empty otherwise.
std::string WeekdayAbbreviation(int day);

// A date-time value's time of day in whole parts (fractions of a day; milliseconds rounded).
void SplitDayTime(double dateTime, int& hour, int& minute, int& second, int& millisecond);
// The time of day of the parts; false (nothing set) when a part is outside its range.
bool EncodeDayTime(int hour, int minute, int second, int millisecond, double& dateTime);
