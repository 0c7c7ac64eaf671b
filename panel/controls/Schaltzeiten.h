#pragma once
// Switching times of the time switches: one entry switches on or off at a time of day, on every
// day (Day 0) or on one weekday (1 Sunday .. 7 Saturday). Lists are kept sorted by day, then
// time, an OFF entry before an ON entry of the same moment.
#include <cstdint>
#include <string>
#include <vector>

struct TSchaltZeit {
  uint16_t Hour = 0, Minute = 0, Second = 0;
  uint16_t Day = 0;
  uint8_t Action = 0;    // 1 on, 0 off
  uint8_t Selected = 0;  // the entry selected in the dialog's list (not stored, not copied)
  uint8_t Fired = 0;     // switched since the schedule was last armed (not stored, not copied)

  // Copies hour, minute, second, day and action.
  void Assign(const TSchaltZeit& source);
  // Seconds since midnight (the time of day; stored values beyond a day compare as they stand).
  int AsSeconds() const { return Hour * 3600 + Minute * 60 + Second; }
};

using TSwitchTimes = std::vector<TSchaltZeit>;

// True when a sorts before b: earlier day, else earlier time; at the same day and time exactly
// when a switches off.
bool CompareSwitchTimes(const TSchaltZeit& a, const TSchaltZeit& b);
void SortSwitchTimes(TSwitchTimes& list);
// Removes the entry at `index` when there is one.
void DeleteSwitchTime(TSwitchTimes& list, size_t index);
// "einschalten" / "ausschalten" in German, "ON" / "OFF" otherwise.
std::string SwitchActionText(const TSchaltZeit& entry);
// The day's two letters (empty for Day 0).
std::string SwitchDayAbbreviation(const TSchaltZeit& entry);
