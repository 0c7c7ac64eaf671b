#pragma once
// The time-switch blocks: at the start they arm their element's schedule, once per second (every
// 20th tick) they tick it, and "Q" follows the element's switching state.
#include "blocks/panel/BT_Front.h"

class TTimeSwitch;

class TBTTimeSwitch : public TBTFront {
public:
  int TickCount = 0;

  TTimeSwitch* Switch() const;
  void SimStart() override;
  void Calculate() override {}
  void TimerTick() override;

protected:
  explicit TBTTimeSwitch(const TBlockClass& row);
};

class TBTTagesSchaltuhr : public TBTTimeSwitch {
public:
  static const TBlockClass Row;
  TBTTagesSchaltuhr() : TBTTimeSwitch(Row) {}
};

class TBTWochenSchaltuhr : public TBTTimeSwitch {
public:
  static const TBlockClass Row;
  TBTWochenSchaltuhr() : TBTTimeSwitch(Row) {}
};
