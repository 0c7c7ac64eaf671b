// The alarm clock and stopwatch blocks on a real board, on the manual time source started at a
// chosen wall time: when the alarm latches (also across midnight and on other weekdays), the
// resets, and the stopwatch's pauses, rounding and retained time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "PanelBoard.h"
#include "blocks/panel/BT_Schaltuhr.h"
#include "blocks/panel/BT_Stoppuhr.h"
#include "panel/controls/ClockTime.h"
#include "panel/controls/FP_Schaltuhr.h"
#include "panel/controls/FP_Stoppuhr.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "support/EnvScope.h"

namespace {

using timing::ManualTimeSource;
using timing::ScopedTimeSource;

// Monday 2024-01-01 00:00:00 UTC.
constexpr int64_t kMonday = 1704067200;

timing::WallTime At(int dayOffset, int h, int m, int s, int ms = 0) {
  return timing::WallTime(std::chrono::milliseconds(
      (kMonday + dayOffset * 86400LL + h * 3600 + m * 60 + s) * 1000 + ms));
}

struct AlarmRig {
  TimeZoneScope zone{"UTC"};
  ManualTimeSource time;
  ScopedTimeSource guard{time};
  PanelBoard b;
  TLevelSource& src = b.Source(1);
  TBTSchaltUhr& block = b.Add<TBTSchaltUhr>();
  TSchaltUhr& clock = b.Link<TSchaltUhr>(block);
  AlarmRig(timing::WallTime start, int h, int m, int s, int weekday = 0) {
    time.SetWallClock(start);
    double t = 0;
    EncodeDayTime(h, m, s, 0, t);
    clock.AlarmTime = t;
    clock.AlarmWeekday = weekday;
    b.Wire(src, 0, block, 0);
    b.Start();
    b.Step();
  }
  // Lets `seconds` pass in 50 ms ticks, as the simulation driver ticks.
  void Run(int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      time.AdvanceMs(50);
      block.TimerTick();
    }
  }
  bool Q() const { return Out(block, 0); }
};

TEST(AlarmBlock, LatchesOnceTheAlarmTimeHasPassed) {
  struct {
    const char* what;
    timing::WallTime start;
    int h, m, s, weekday;
    int seconds;  // run time
    bool fired;
  } cases[] = {
      {"before the alarm", At(0, 6, 59, 50), 7, 0, 0, 0, 9, false},
      {"reaches the alarm", At(0, 6, 59, 50), 7, 0, 0, 0, 11, true},
      {"started within the alarm's second", At(0, 7, 0, 0, 300), 7, 0, 0, 0, 30, false},
      {"midnight alarm after midnight", At(0, 23, 59, 58), 0, 0, 0, 0, 3, true},
      {"alarm just before midnight", At(0, 23, 59, 50), 23, 59, 55, 0, 15, true},
      {"Monday alarm on Sunday evening", At(-1, 23, 0, 0), 23, 30, 0, 2, 3600, false},
      {"Monday alarm on Monday", At(0, 6, 0, 0), 6, 0, 30, 2, 31, true},
      {"Tuesday alarm on Monday", At(0, 6, 0, 0), 6, 0, 30, 3, 31, false},
      // The checks of other days move on as well: the first check of the alarm's day does not
      // take the hours since the start for a passage of midnight.
      {"Monday 01:30 alarm, started Sunday 23:00", At(-1, 23, 0, 0), 1, 30, 0, 2, 7200, false},
      {"Monday 01:30 alarm, reached from Sunday", At(-1, 23, 0, 0), 1, 30, 0, 2, 9001, true},
  };
  for (const auto& c : cases) {
    AlarmRig r(c.start, c.h, c.m, c.s, c.weekday);
    EXPECT_FALSE(r.Q()) << c.what;
    r.Run(c.seconds);
    EXPECT_EQ(r.Q(), c.fired) << c.what;
    EXPECT_EQ(r.block.Triggered, c.fired) << c.what;
  }
}

TEST(AlarmBlock, StaysHighUntilAResetEdgeTheHotkeyOrStop) {
  AlarmRig r(At(0, 7, 59, 59), 8, 0, 0);
  r.Run(2);
  ASSERT_TRUE(r.Q());
  r.Run(3600);
  EXPECT_TRUE(r.Q());
  r.src.Levels[0] = true;
  r.b.Step();
  EXPECT_TRUE(r.Q());  // a rising edge does nothing
  r.src.Levels[0] = false;
  r.b.Step();
  EXPECT_FALSE(r.Q());
  // The alarm lies behind: nothing fires again today.
  r.Run(60);
  EXPECT_FALSE(r.Q());

  AlarmRig h(At(0, 7, 59, 59), 8, 0, 0);
  h.Run(2);
  ASSERT_TRUE(h.Q());
  h.clock.Hotkeys[0]->Key = 'X';
  h.clock.Hotkeys[0]->Action = 1;
  h.clock.HotkeyDown('X', 0);
  EXPECT_FALSE(h.Q());

  // The latch survives Stop and Start through the retained state; Stop itself clears it.
  AlarmRig s(At(0, 7, 59, 59), 8, 0, 0);
  s.Run(2);
  TIniFile ini("/nonexistent/state.ini");
  s.b.Stop(ini);
  EXPECT_FALSE(s.Q());
  s.b.Start(ini);
  EXPECT_TRUE(s.Q());
  EXPECT_NE(s.block.GetHint().find("\r08:00:00"), std::string::npos);
  s.clock.AlarmWeekday = 2;
  EXPECT_NE(s.block.GetHint().find("\rMo. 08:00:00"), std::string::npos);
}

struct WatchRig {
  ManualTimeSource time{1'000'000};
  ScopedTimeSource guard{time};
  PanelBoard b;
  TLevelSource& src = b.Source(3);
  TBTStopUhr& block = b.Add<TBTStopUhr>();
  TStopUhr& watch = b.Link<TStopUhr>(block);
  WatchRig() {
    for (int i = 0; i < 3; ++i) b.Wire(src, i, block, i);
    b.Start();
    b.Step();
  }
  // A pulse on input 0 (run), 1 (stop) or 2 (reset): high for a step, then low.
  void Pulse(int input) {
    src.Levels[(size_t)input] = true;
    b.Step();
    src.Levels[(size_t)input] = false;
    b.Step();
  }
  Extended T() const { return block.Outputs[0].Value.Get(); }
  std::string Text() const { return block.Outputs[1].StrValue.str(); }
};

TEST(StopwatchBlock, PausesDoNotCountAndAStopRoundsToMilliseconds) {
  WatchRig r;
  r.Pulse(0);
  EXPECT_TRUE(r.watch.IsRunning);
  r.time.AdvanceCounts(2'345'600);
  r.b.Step();
  EXPECT_NEAR((double)r.T(), 2.3456, 1e-9);
  EXPECT_EQ(r.Text(), "00:00:02:300");
  r.Pulse(1);
  EXPECT_FALSE(r.watch.IsRunning);
  r.time.AdvanceSeconds(50);  // the pause
  r.b.Step();
  r.Pulse(0);
  r.time.AdvanceSeconds(1.0);
  r.Pulse(1);
  EXPECT_EQ(r.T(), std::nearbyint(3.3456L * 1000) / 1000);
  EXPECT_EQ(r.Text(), "00:00:03:345");  // the text drops what is below a millisecond
  // The element's commands go through the block.
  r.watch.MenuClick(3);
  EXPECT_EQ(r.T(), 0);
  EXPECT_EQ(r.Text(), "00:00:00:000");
  EXPECT_EQ(r.watch.TimeText, "00:00:00:000");
}

TEST(StopwatchBlock, TheTimeSurvivesStopAndStart) {
  WatchRig r;
  r.Pulse(0);
  r.time.AdvanceCounts(12'345'000);
  r.Pulse(1);
  TIniFile ini("/nonexistent/state.ini");
  r.b.Stop(ini);
  EXPECT_EQ(r.watch.TimeText, "00:00:00:000");
  r.time.AdvanceSeconds(100);
  r.b.Start(ini);
  EXPECT_EQ(r.T(), std::nearbyint(12.345L * 1000) / 1000);
  EXPECT_EQ(r.Text(), "00:00:12:345");
  EXPECT_FALSE(r.watch.IsRunning);

  // Saved while running, it runs on from the restored time; more than 32 bits of counts.
  WatchRig w;
  w.Pulse(0);
  w.time.AdvanceSeconds(5000);
  w.b.Step();
  TIniFile ini2("/nonexistent/state2.ini");
  w.b.Stop(ini2);
  w.b.Start(ini2);
  EXPECT_TRUE(w.watch.IsRunning);
  w.time.AdvanceSeconds(1);
  w.b.Step();
  EXPECT_NEAR((double)w.T(), 5001.0, 0.01);
  EXPECT_EQ(w.Text(), "01:23:21:000");
}

}  // namespace
