#pragma once
// One switching time of a time switch: at h:m:s (on `day`, for the weekly switch) the output goes
// on or off.
#include <cstdint>

#include "panel/controls/Schaltzeiten.h"

inline TSchaltZeit SwitchTime(int h, int m, int s, bool on, int day = 0) {
  TSchaltZeit e;
  e.Hour = (uint16_t)h;
  e.Minute = (uint16_t)m;
  e.Second = (uint16_t)s;
  e.Day = (uint16_t)day;
  e.Action = on ? 1 : 0;
  return e;
}
