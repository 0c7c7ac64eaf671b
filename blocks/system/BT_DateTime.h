#pragma once
// The wall clock in a circuit: the date and time-of-day blocks, and the slow pulse generator that
// follows the program's 50 ms timer instead of the step rate.
#include <string>

#include "core/BlockClass.h"
#include "core/GrundBT.h"
#include "services/FieldBinding.h"

// Date: "DOW" (1 = Sunday .. 7 = Saturday), "D", "M", "Y" and the short date text on "$".
class TBTSysDate : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTSysDate();
  std::string DateText;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
};

// Time of day: "ms", "S", "M", "H" and the long time text on "$".
class TBTSysTime : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTSysTime();
  std::string TimeText;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
};

// Toggles every Interval ticks of 50 ms: a period of Interval x 100 ms.
class TBTTaktgeber : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTTaktgeber();
  bool Phase = false;
  int Interval = 1;  // 1..9999
  int TickCount = 0;
  void TimerTick() override;
  void Calculate() override;
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;
  static const TFieldTable<TBTTaktgeber>& Fields();
};

// The wall clock of the time source, broken down in local time.
struct TLocalClock {
  int Year, Month, Day, DayOfWeek;  // DayOfWeek 1 = Sunday
  int Hour, Minute, Second, Millisecond;
};
TLocalClock LocalClockNow();
