#pragma once
// The weekly time switch: the daily one with a weekday for every switching time.
#include "panel/controls/FP_Schaltuhr_taeglich.h"

class TWochenSchaltuhr : public TTimeSwitch {
public:
  static const TElementClass Row;
  TWochenSchaltuhr() : TTimeSwitch(Row, true) {}
};
