// quandrel-cli on simulated time: the alarm clocks, day and week timers of a project read the
// simulated wall clock that --start-time sets, and the step rate the system-information block
// reports is counted on the clock the run is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/ClassRegistration.h"
#include "app/HeadlessProject.h"
#include "blocks/panel/BT_StrInfo.h"
#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "panel/controls/ClockTime.h"
#include "panel/controls/FP_Schaltuhr.h"
#include "panel/controls/FP_Schaltuhr_taeglich.h"
#include "panel/framework/Design.h"
#include "services/ValueStream.h"
#include "support/BoardRig.h"
#include "support/CliRun.h"
#include "support/TempDir.h"
#include "support/SwitchTimes.h"

namespace {

struct SimClockCli : ::testing::Test {
  void SetUp() override {
    RegisterAllClasses();
    // Local time is UTC here and in the program the test starts.
    setenv("TZ", "UTC", 1);
  }
  std::string Path(const std::string& name) const { return tmp.File(name); }
  CliRun Cli(const std::vector<std::string>& args) {
    return RunProgram(QD_CLI_PATH, args, tmp.Path());
  }
  // A run of `steps` steps of 500 ms from the local time `start`.
  CliRun Run(const std::string& file, int steps, const std::string& start,
             const std::string& stepMs = "500") {
    return Cli(
        {"sim", Path(file), std::to_string(steps), "--step-time", stepMs, "--start-time", start});
  }
  TempDir tmp;
};

// A panel-bound block of `cls` with its element on the project's panel.
template <class E>
E& AddWithElement(HeadlessProject& p, const char* cls, int x) {
  auto* block = dynamic_cast<TIOBauteil*>(CircuitClasses().Create(cls).release());
  PlaceBlock(p.Board, block, x, 100);
  TFP_Element& e = p.Panel.RootDesign->CreateElement(block->ElementClassName);
  e.ElementName = block->DesignatorPrefix + std::to_string(block->Number);
  e.Design = p.Panel.RootDesign.get();
  block->SetElement(&e);
  e.Block = block;
  return dynamic_cast<E&>(e);
}

}  // namespace

// Three alarm clocks: 07:00:00 every day, 07:00:00 on Tuesdays (weekday 3), 00:00:00 every day.
// Each fires at its own time and day, whether the panel remembers its last settings or not (no
// settings file exists yet).
TEST_F(SimClockCli, AlarmClocksFireAtTheirOwnTimeAndWeekday) {
  for (bool autoSave : {false, true}) {
    SCOPED_TRACE(autoSave ? "automatic settings" : "presets");
    {
      HeadlessProject p;
      p.Panel.AutoSave = autoSave;
      struct {
        int hour, day;
      } alarms[] = {{7, 0}, {7, 3}, {0, 0}};
      int x = 100;
      for (auto a : alarms) {
        TSchaltUhr& c = AddWithElement<TSchaltUhr>(p, "TBTSchaltUhr", x);
        x += 300;
        ASSERT_TRUE(EncodeDayTime(a.hour, 0, 0, 0, c.AlarmTime));
        c.AlarmWeekday = a.day;
      }
      ASSERT_TRUE(p.Save(Path("alarms.prj"))) << p.Error;
    }
    struct Case {
      const char* start;
      const char* out;
    } cases[] = {
        // Monday: only the daily 07:00 alarm, in the tick of 07:00:00 (the fifth step).
        {"2024-03-04T06:59:58", "MAIN.Ti1 5\nMAIN.Ti2 0\nMAIN.Ti3 0\n"},
        // Sunday night: only the midnight alarm; the Tuesday one waits for its day.
        {"2024-03-03T23:59:58", "MAIN.Ti1 0\nMAIN.Ti2 0\nMAIN.Ti3 5\n"},
        // Tuesday morning: both 07:00 alarms.
        {"2024-03-05T06:59:58", "MAIN.Ti1 5\nMAIN.Ti2 5\nMAIN.Ti3 0\n"},
        // Monday noon: none.
        {"2024-03-04T12:00:00", "MAIN.Ti1 0\nMAIN.Ti2 0\nMAIN.Ti3 0\n"},
    };
    for (const Case& c : cases) {
      CliRun r = Run("alarms.prj", 8, c.start);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, c.out) << c.start;
    }
    // Four steps end at 07:00:00, before the tick that sees it.
    EXPECT_EQ(Run("alarms.prj", 3, "2024-03-05T06:59:58").out,
              "MAIN.Ti1 0\nMAIN.Ti2 0\nMAIN.Ti3 0\n");
  }
}

// A day timer 06:00:01 on, 22:00:00 off and a week timer Monday 06:00:01 on, Friday 18:00:00
// off, started on Monday 05:59:58: both start off (the last entry's state) and switch on in the
// first tick after 06:00:01, at 500 ms and at 50 ms steps, and the day timer off again at night.
TEST_F(SimClockCli, DayAndWeekTimersSwitchAtTheirTimes) {
  for (bool autoSave : {false, true}) {
    SCOPED_TRACE(autoSave ? "automatic settings" : "presets");
    {
      HeadlessProject p;
      p.Panel.AutoSave = autoSave;
      auto& day = AddWithElement<TTimeSwitch>(p, "TBTTagesSchaltuhr", 100);
      day.SwitchTimes = {SwitchTime(6, 0, 1, true, 0), SwitchTime(22, 0, 0, false, 0)};
      auto& week = AddWithElement<TTimeSwitch>(p, "TBTWochenSchaltuhr", 400);
      week.SwitchTimes = {SwitchTime(6, 0, 1, true, 2), SwitchTime(18, 0, 0, false, 6)};
      ASSERT_TRUE(p.Save(Path("timers.prj"))) << p.Error;
    }
    struct Case {
      int steps;
      const char* stepMs;
      const char* start;
      const char* out;
    } cases[] = {
        {1, "500", "2024-03-04T05:59:58", "MAIN.DTi1 0\nMAIN.WTi1 0\n"},
        // The tick of 06:00:01 does not switch yet (the entry is due once its second is over).
        {7, "500", "2024-03-04T05:59:58", "MAIN.DTi1 0\nMAIN.WTi1 0\n"},
        {9, "500", "2024-03-04T05:59:58", "MAIN.DTi1 5\nMAIN.WTi1 5\n"},
        {120, "500", "2024-03-04T05:59:58", "MAIN.DTi1 5\nMAIN.WTi1 5\n"},
        {90, "50", "2024-03-04T05:59:58", "MAIN.DTi1 5\nMAIN.WTi1 5\n"},
        // On Tuesday the week timer stays on; the day timer goes off after 22:00:00.
        {9, "500", "2024-03-05T21:59:58", "MAIN.DTi1 0\nMAIN.WTi1 5\n"},
        {5, "500", "2024-03-05T21:59:58", "MAIN.DTi1 5\nMAIN.WTi1 5\n"},
        // Friday evening the week timer goes off.
        {9, "500", "2024-03-08T17:59:59", "MAIN.DTi1 5\nMAIN.WTi1 0\n"},
    };
    for (const Case& c : cases) {
      CliRun r = Run("timers.prj", c.steps, c.start, c.stepMs);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, c.out) << c.start << ", " << c.steps << " steps of " << c.stepMs << " ms";
    }
  }
}

// "QD - SimFreq" is the number of steps in the last second of the run's clock: on simulated
// time the steps a simulated second holds.
TEST_F(SimClockCli, TheStepRateIsCountedOnTheRunsClock) {
  const int simFreq = (int)(std::find(TBTStrInfo::ItemNames().begin(),
                                      TBTStrInfo::ItemNames().end(), "QD - SimFreq") -
                            TBTStrInfo::ItemNames().begin());
  ASSERT_LT(simFreq, TBTStrInfo::ItemCount);
  TPlatine board;
  auto* info = new TBTStrInfo;
  info->Item = simFreq;
  PlaceBlock(board, info, 400, 100);
  const std::string line = info->StateSection("MAIN");
  TMemoryStream s;
  {
    TWriter w(s, kClipboardBufferSize);
    board.SaveCircuit(s, w, false);
  }
  std::vector<uint8_t> bytes = s.Bytes();
  std::ofstream(Path("rate.qdc"), std::ios::binary)
      .write((const char*)bytes.data(), (std::streamsize)bytes.size());
  struct Case {
    int steps;
    const char* stepMs;
    const char* rate;
  } cases[] = {
      {10, "50", "0"},    // not a second yet
      {30, "50", "20"},   // 20 steps a second
      {45, "100", "10"},  // 10
      {2500, "0.5", "2000"},
  };
  for (const Case& c : cases) {
    CliRun r = Cli({"sim", Path("rate.qdc"), std::to_string(c.steps), "--step-time", c.stepMs});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, line + " 0 " + c.rate + "\n") << c.steps << " steps of " << c.stepMs << " ms";
  }
}
