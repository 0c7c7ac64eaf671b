#pragma once
// The alarm clock block: once per second it compares its element's alarm with the wall clock and
// latches "Q" high when the alarm time has passed since the last check (also across midnight).
// A falling edge on "|RST", the element's reset hotkey or Stop clear it; the latch is retained.
#include "blocks/panel/BT_Front.h"

class TSchaltUhr;

class TBTSchaltUhr : public TBTFront {
public:
  static const TBlockClass Row;
  TBTSchaltUhr();

  int TickCount = 0;
  bool LastReset = false;
  int LastCheck = 0;  // seconds since midnight of the last check
  bool Triggered = false;

  TSchaltUhr* Clock() const;
  void SimStart() override;
  void Calculate() override;
  void TimerTick() override;
  std::string GetHint() override;
  void StateFields(TStateFields& s) override;
};
