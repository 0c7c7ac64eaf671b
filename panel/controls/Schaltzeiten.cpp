#include "panel/controls/Schaltzeiten.h"

#include <cstddef>
#include <utility>

#include "panel/controls/ClockTime.h"
#include "services/Translate.h"

void TSchaltZeit::Assign(const TSchaltZeit& source) {
  Hour = source.Hour;
  Minute = source.Minute;
  Second = source.Second;
  Day = source.Day;
  Action = source.Action;
}

bool CompareSwitchTimes(const TSchaltZeit& a, const TSchaltZeit& b) {
  if (a.Day != b.Day) return a.Day < b.Day;
  if (a.AsSeconds() != b.AsSeconds()) return a.AsSeconds() < b.AsSeconds();
  return a.Action == 0;
}

void SortSwitchTimes(TSwitchTimes& list) {
  // The exchange sort of the stored lists: with the OFF-first rule it is not a strict order, so
  // a library sort could order equal entries differently.
  for (size_t i = 0; i + 1 < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j)
      if (CompareSwitchTimes(list[j], list[i])) std::swap(list[i], list[j]);
}

void DeleteSwitchTime(TSwitchTimes& list, size_t index) {
  if (index < list.size()) list.erase(list.begin() + (std::ptrdiff_t)index);
}

std::string SwitchActionText(const TSchaltZeit& entry) {
  if (ProgramSettings().CurrentLanguage == 0) return entry.Action ? "einschalten" : "ausschalten";
  return entry.Action ? "ON" : "OFF";
}

std::string SwitchDayAbbreviation(const TSchaltZeit& entry) {
  return WeekdayAbbreviation(entry.Day);
}
