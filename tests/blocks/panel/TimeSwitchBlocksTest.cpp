// The time-switch blocks on a real board, on the manual time source started at a chosen wall
// time: the state at the start, switching in the first tick after a time, new days and weeks,
// and a clock that is set back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include "PanelBoard.h"
#include "blocks/panel/BT_TagesSchaltuhr.h"
#include "panel/controls/FP_Schaltuhr_taeglich.h"
#include "panel/controls/FP_Schaltuhr_woechentlich.h"
#include "platform/TimeSource.h"
#include "support/SwitchTimes.h"
#include "support/EnvScope.h"

namespace {

using timing::ManualTimeSource;
using timing::ScopedTimeSource;

// Monday 2024-01-01 00:00:00 UTC; day 2 is Wednesday, day 5 Saturday, day 6 Sunday.
constexpr int64_t kMonday = 1704067200;

timing::WallTime At(int day, int h, int m, int s) {
  return timing::WallTime(std::chrono::seconds(kMonday + day * 86400LL + h * 3600 + m * 60 + s));
}

template <class Block, class Element>
struct SwitchRig {
  ManualTimeSource time;
  ScopedTimeSource guard{time};
  PanelBoard b;
  Block& block = b.Add<Block>();
  Element& element = b.Link<Element>(block);
  TimeZoneScope zone{"UTC"};
  SwitchRig(timing::WallTime start, std::initializer_list<TSchaltZeit> entries) {
    time.SetWallClock(start);
    element.SwitchTimes = entries;
    SortSwitchTimes(element.SwitchTimes);
    b.Start();
    b.Step();
  }
  // Lets `seconds` pass in 50 ms ticks.
  void Run(int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      time.AdvanceMs(50);
      block.TimerTick();
    }
  }
  bool Q() const { return Out(block, 0); }
};
using DailyRig = SwitchRig<TBTTagesSchaltuhr, TTagesSchaltuhr>;
using WeeklyRig = SwitchRig<TBTWochenSchaltuhr, TWochenSchaltuhr>;

TEST(TimeSwitchBlock, DailyListFollowsTheLatestPassedTime) {
  DailyRig r(At(0, 12, 0, 0), {SwitchTime(22, 0, 0, false), SwitchTime(6, 0, 0, true)});
  EXPECT_EQ(r.block.DesignatorPrefix, "DTi");
  EXPECT_TRUE(r.Q());  // 06:00 ON has passed
  r.time.SetWallClock(At(0, 21, 59, 58));
  r.Run(2);  // 22:00:00: not yet due
  EXPECT_TRUE(r.Q());
  r.Run(1);  // 22:00:01
  EXPECT_FALSE(r.Q());
  // After midnight the last entry's state holds until 06:00.
  r.time.SetWallClock(At(1, 0, 0, 30));
  r.Run(1);
  EXPECT_FALSE(r.Q());
  r.time.SetWallClock(At(1, 5, 59, 59));
  r.Run(2);
  EXPECT_TRUE(r.Q());
}

TEST(TimeSwitchBlock, StartStatesOfDailyAndWeeklyLists) {
  struct {
    const char* what;
    int day, h;
    std::initializer_list<TSchaltZeit> entries;
    bool q;
  } daily[] = {
      {"before the first: the last entry's state",
       0,
       5,
       {SwitchTime(6, 0, 0, true), SwitchTime(22, 0, 0, false)},
       false},
      {"all passed: the last entry's state",
       0,
       23,
       {SwitchTime(6, 0, 0, true), SwitchTime(22, 0, 0, false)},
       false},
      {"ON wins at the same time",
       0,
       9,
       {SwitchTime(8, 0, 0, true), SwitchTime(8, 0, 0, false)},
       true},
      {"empty list: off", 0, 9, {}, false},
  };
  for (const auto& c : daily) {
    DailyRig r(At(c.day, c.h, 0, 0), c.entries);
    EXPECT_EQ(r.Q(), c.q) << c.what;
  }
  // Monday 07:00 ON, Friday 18:00 OFF.
  struct {
    const char* what;
    int day;
    bool q;
  } weekly[] = {{"Wednesday", 2, true}, {"Saturday", 5, false}, {"Sunday", 6, false}};
  for (const auto& c : weekly) {
    WeeklyRig r(At(c.day, 12, 0, 0),
                {SwitchTime(7, 0, 0, true, 2), SwitchTime(18, 0, 0, false, 6)});
    EXPECT_EQ(r.Q(), c.q) << c.what;
  }
}

TEST(TimeSwitchBlock, WeeklyEntriesSwitchOnlyOnTheirDay) {
  // Sunday 23:59:58; Monday 00:00:00 ON is the first entry of the week.
  WeeklyRig r(At(6, 23, 59, 58), {SwitchTime(0, 0, 0, true, 2), SwitchTime(0, 0, 5, false, 3)});
  EXPECT_FALSE(r.Q());
  r.Run(2);  // Monday 00:00:00: a new day re-arms; the entry is not yet due
  EXPECT_FALSE(r.Q());
  r.Run(1);
  EXPECT_TRUE(r.Q());
  r.Run(10);  // Tuesday's entry does not fire on Monday
  EXPECT_TRUE(r.Q());
}

TEST(TimeSwitchBlock, AClockSetBackReArmsFromTheNewTime) {
  DailyRig r(At(0, 10, 0, 0), {SwitchTime(9, 30, 0, true), SwitchTime(10, 30, 0, false)});
  EXPECT_TRUE(r.Q());
  r.Run(1801);
  EXPECT_FALSE(r.Q());  // 10:30:01 passed
  r.time.SetWallClock(At(0, 9, 45, 0));
  r.Run(1);
  EXPECT_TRUE(r.Q());
  r.Run(60 * 15);  // 10:00: still on
  EXPECT_TRUE(r.Q());
  // An edit through the web re-arms at once.
  EXPECT_TRUE(r.element.TakeWebSubmit("7;0;0;0\r\n"));
  r.Run(1);
  EXPECT_FALSE(r.Q());
}

}  // namespace
