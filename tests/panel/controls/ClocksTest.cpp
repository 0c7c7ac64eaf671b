// The alarm clock and stopwatch elements: their time texts, records of old and new files,
// settings, the alarm's web form and its submissions, and what they paint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "panel/controls/ClockTime.h"
#include "panel/controls/FP_Schaltuhr.h"
#include "panel/controls/FP_Stoppuhr.h"
#include "support/ElementCanvas.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/RecordBytes.h"
#include "support/EnvScope.h"
#include "support/StateScope.h"

namespace {

using timing::ManualTimeSource;
using timing::ScopedTimeSource;

class ClocksTest : public ::testing::Test {
protected:
  // Weekday names, captions and the scripted field names below are the German ones, so the
  // language is fixed. The UTC zone keeps the painted times independent of the machine.
  void SetUp() override { ProgramSettings().CurrentLanguage = 0; }
  StateScope state_;
  TimeZoneScope zone_{"UTC"};
};

// A time that EncodeDayTime refuses is reported as a failed expectation, so a mistyped value in a
// test does not go unnoticed.
double DayTime(int h, int m, int s) {
  double t = 0;
  EXPECT_TRUE(EncodeDayTime(h, m, s, 0, t));
  return t;
}

TEST_F(ClocksTest, StopwatchTextShowsMillisecondsOnlyWhileStopped) {
  // One million ticks per second, so a tick is a microsecond and 456'000 ticks are 456
  // milliseconds.
  ManualTimeSource time(1'000'000);
  ScopedTimeSource guard(time);
  TStopUhr w;
  EXPECT_EQ(w.Width(), 128);
  EXPECT_EQ(w.Height(), 32);
  EXPECT_EQ(w.TimeText, "00:00:00:000");
  w.CurrentTicks = (3600 + 2 * 60 + 3) * 1'000'000LL + 456'000;
  EXPECT_EQ(w.FormatStopwatchTime(), "01:02:03:456");
  w.IsRunning = true;
  // While the watch runs, only the tenths are kept and the last two digits read 0: 456 becomes
  // 400.
  EXPECT_EQ(w.FormatStopwatchTime(), "01:02:03:400");
  // A counter start far from 0 changes nothing: only the difference counts.
  w.StartTicks = 5'000'000'000'000LL;
  // 999 ticks are 0.999 milliseconds, which is cut off to 0 and not rounded up.
  w.CurrentTicks = w.StartTicks + 999;
  w.IsRunning = false;
  EXPECT_EQ(w.FormatStopwatchTime(), "00:00:00:000");
}

TEST_F(ClocksTest, StopwatchStopsItselfAt99Hours) {
  // Here a tick is one millisecond, so 98 hours plus 3599 seconds gives 98:59:59:000.
  ManualTimeSource time(1000);
  ScopedTimeSource guard(time);
  TStopUhr w;
  int stops = 0;
  w.OnStop = [&] { ++stops; };
  w.CurrentTicks = 98LL * 3600 * 1000 + 3599 * 1000;
  EXPECT_EQ(w.FormatStopwatchTime(), "98:59:59:000");
  EXPECT_EQ(stops, 0);
  w.CurrentTicks = 99LL * 3600 * 1000;
  // Formatting has a side effect: on reaching 99 hours it calls OnStop, and still returns the full
  // text.
  EXPECT_EQ(w.FormatStopwatchTime(), "99:00:00:000");
  EXPECT_EQ(stops, 1);
}

TEST_F(ClocksTest, StopwatchCommandsReachTheBlockOnlyWhenAssigned) {
  TStopUhr w;
  std::string seen;
  w.MenuClick(1);  // nothing assigned: nothing happens
  w.OnStart = [&] { seen += "R"; };
  w.OnStop = [&] { seen += "S"; };
  w.OnReset = [&] { seen += "0"; };
  // Five commands in all leave four letters: tags 1, 2 and 3 start, stop and reset, tag 0 does
  // nothing, and the hotkey below resets once more through action 3.
  for (int tag : {1, 2, 3, 0}) w.MenuClick(tag);
  ASSERT_EQ(w.Hotkeys.size(), 10u);
  w.Hotkeys[0]->Key = 'R';
  w.Hotkeys[0]->Action = 3;
  w.HotkeyDown('R', 0);
  EXPECT_EQ(seen, "RS00");
  auto items = w.PopupMenuItems();
  ASSERT_EQ(items.size(), 4u);
  // The separator takes index 2, so the reset entry is at index 3.
  EXPECT_EQ(items[2].Caption, "-");
  EXPECT_EQ(items[3].Tag, 3);
}

TEST_F(ClocksTest, RecordsRoundTripAndOldAlarmRecordsHaveNoWeekday) {
  TSchaltUhr a;
  a.SetBounds(0, 0, 200, 60);
  // The three colours differ from one another, so fields read in the wrong order would be noticed.
  a.TimeColor = 0x112233;
  a.AlarmColor = 0x445566;
  a.SetHintergrundFarbe(0x778899);
  a.AlarmTime = DayTime(7, 30, 15);
  a.AlarmWeekday = 3;
  TSchaltUhr b;
  ReadElement(b, ElementRecord(a), kNewestRecordVersion);
  EXPECT_EQ(b.Width(), 200);
  EXPECT_EQ(b.Height(), 60);
  EXPECT_EQ(b.TimeColor, 0x112233);
  EXPECT_EQ(b.AlarmColor, 0x445566);
  EXPECT_EQ(b.HintergrundFarbe, 0x778899);
  EXPECT_EQ(b.AlarmTime, a.AlarmTime);
  EXPECT_EQ(b.AlarmWeekday, 3);
  // Comparing the written bytes also covers the fields that are not checked one by one above.
  EXPECT_EQ(ElementRecord(b), ElementRecord(a));

  TSchaltUhr old;
  // Starts at 5 to show that reading a version 1 record, which has no weekday, sets the day to 0
  // instead of leaving the old one. The same version number has to be used for writing and
  // reading.
  old.AlarmWeekday = 5;
  ReadElement(old, Written([&](TWriter& w) { WriteRecord(a, w, 1); }), 1);
  EXPECT_EQ(old.AlarmWeekday, 0);
  EXPECT_EQ(old.AlarmTime, a.AlarmTime);

  TStopUhr s;
  s.SetBounds(0, 0, 150, 40);
  s.TextColor = 0xFF;
  s.SetHintergrundFarbe(0xABCDEF);
  TStopUhr t;
  ReadElement(t, ElementRecord(s), kNewestRecordVersion);
  EXPECT_EQ(t.Width(), 150);
  EXPECT_EQ(t.TextColor, 0xFF);
  EXPECT_EQ(t.HintergrundFarbe, 0xABCDEF);
  EXPECT_EQ(ElementRecord(t), ElementRecord(s));
}

TEST_F(ClocksTest, AlarmWebSubmitsChangeOnePartAndRefuseBadValues) {
  TSchaltUhr a;
  a.AlarmTime = DayTime(6, 15, 45);
  // The cases build on one another, because the same element takes them all: M30 turns 06:15:45
  // into 06:30:45, and D3 then keeps that time. The letter picks the part and the number is its
  // new value. Hour 24, day 8, a missing or unreadable number and an unknown letter are refused
  // and change nothing.
  struct {
    const char* text;
    bool taken;
    int h, m, s, day;
  } cases[] = {
      {"M30", true, 6, 30, 45, 0}, {"D3", true, 6, 30, 45, 3},   {"H23", true, 23, 30, 45, 3},
      {"S0", true, 23, 30, 0, 3},  {"H24", false, 23, 30, 0, 3}, {"D8", false, 23, 30, 0, 3},
      {"Mx", false, 23, 30, 0, 3}, {"X5", false, 23, 30, 0, 3},  {"M", false, 23, 30, 0, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(a.TakeWebSubmit(c.text), c.taken) << c.text;
    int h, m, s, ms;
    SplitDayTime(a.AlarmTime, h, m, s, ms);
    // Packs the three parts into one number for a single comparison: 06:30:45 becomes 63045.
    EXPECT_EQ(h * 10000 + m * 100 + s, c.h * 10000 + c.m * 100 + c.s) << c.text;
    EXPECT_EQ(a.AlarmWeekday, c.day) << c.text;
  }
}

TEST_F(ClocksTest, AlarmWebPageOffersTheListsWithTheCurrentValuesSelected) {
  TSchaltUhr a;
  a.ElementName = "Ti1";
  a.AlarmTime = DayTime(7, 5, 0);
  a.AlarmWeekday = 2;
  THtmlLines lines;
  a.WriteHtmlPage(lines);
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  // The option values have the form that TakeWebSubmit accepts, a letter and a number, so a chosen
  // entry can be submitted as it stands.
  EXPECT_TRUE(has("<option VALUE=\"H7\"selected>7"));
  EXPECT_TRUE(has("<option VALUE=\"H8\">8"));
  EXPECT_TRUE(has("<option VALUE=\"M5\"selected>5"));
  EXPECT_TRUE(has("<option VALUE=\"S0\"selected>0"));
  // Day 0 means daily and the weekdays count from Sunday as 1, so 2 is Monday.
  EXPECT_TRUE(has("<option VALUE=\"D2\"selected>Montag"));
  EXPECT_TRUE(has("<option VALUE=\"D0\">T\xE4glich"));
  EXPECT_TRUE(has(":<select name=\"" + FormFieldName(a) + "\">"));
  EXPECT_TRUE(has("-<select name=\"" + FormFieldName(a) + "\">"));
  EXPECT_TRUE(has("</select></BR></BR>"));
  EXPECT_EQ(lines.back(), "</form>");
  // Counts only lines that are exactly this tag. The fourth list ends in the longer line checked
  // above, so three are left.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("</select>")), 3);
  // Not editable at run time: no form.
  a.RuntimeEditable = false;
  lines.clear();
  a.WriteHtmlPage(lines);
  EXPECT_FALSE(has("</form>"));
}

TEST_F(ClocksTest, AlarmSettingsNeedAllFourKeysAndKeepTheAlarmOnBadValues) {
  TSchaltUhr a;
  a.ElementName = "Ti1";
  a.AlarmTime = DayTime(21, 45, 10);
  a.AlarmWeekday = 7;
  // The folder does not exist, so the values read back below come from the object's memory and not
  // from a file.
  TIniFile ini("/nonexistent/never.ini");
  a.SaveSettings(ini, "MAIN");
  EXPECT_EQ(ini.ReadInteger("MAIN.Ti1", "Hour", -1), 21);
  EXPECT_EQ(ini.ReadInteger("MAIN.Ti1", "Day", -1), 7);
  TSchaltUhr b;
  b.ElementName = "Ti1";
  EXPECT_TRUE(b.LoadSettings(ini, "MAIN", true));
  EXPECT_EQ(b.AlarmWeekday, 0);  // a check reads nothing
  EXPECT_TRUE(b.LoadSettings(ini, "MAIN", false));
  EXPECT_EQ(b.AlarmTime, a.AlarmTime);
  EXPECT_EQ(b.AlarmWeekday, 7);
  // An hour of 25 does not make loading fail: the call returns true and the alarm stays at
  // 21:45:10.
  ini.WriteInteger("MAIN.Ti1", "Hour", 25);
  EXPECT_TRUE(b.LoadSettings(ini, "MAIN", false));
  EXPECT_EQ(b.AlarmTime, a.AlarmTime);
  // With one of the four keys gone the check reports false. Loading from settings without any of
  // them, as below, still returns true.
  ini.DeleteKey("MAIN.Ti1", "Second");
  EXPECT_FALSE(b.LoadSettings(ini, "MAIN", true));
  // A file without the clock's alarm (the automatic file of a first start) keeps the alarm.
  TIniFile empty("/nonexistent/never.ini");
  EXPECT_TRUE(b.LoadSettings(empty, "MAIN", false));
  EXPECT_EQ(b.AlarmTime, a.AlarmTime);
  EXPECT_EQ(b.AlarmWeekday, 7);
}

TEST_F(ClocksTest, AlarmPaintsTheWeekdayOnlyWhenOneIsSet) {
  // Monday 2024-01-01 09:08:07.
  ManualTimeSource time(ManualTimeSource::kDefaultFrequency,
                        timing::WallTime(std::chrono::seconds(1704099600 + 8 * 60 + 7)));
  ScopedTimeSource guard(time);
  TSchaltUhr a;
  a.AlarmTime = DayTime(6, 30, 0);
  // Paints on a recording canvas and returns the drawn texts in drawing order. Other drawing calls
  // are left out.
  auto texts = [&] {
    ElementCanvas c;
    a.Paint(c);
    std::vector<std::string> t;
    for (const auto& call : c.Calls)
      if (call.Op == "Text") t.push_back(call.Text);
    // The clip to the inner area is undone before the next element paints.
    EXPECT_EQ(c.Calls.back().Op, "ResetClip");
    return t;
  };
  // The alarm's day is 0, so no weekday stands before its time; the one shown belongs to the
  // current date.
  EXPECT_EQ(texts(), (std::vector<std::string>{"06:30:00", "Mo, ", "09:08:07"}));
  a.AlarmWeekday = 1;
  ProgramSettings().CurrentLanguage = 2;
  // Day 1 is Sunday, so "Di" is the French dimanche here and not the German Dienstag. Monday
  // changes from "Mo" to "Lu" in the same way.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Di, ", "06:30:00", "Lu, ", "09:08:07"}));
}

TEST_F(ClocksTest, AlarmDialogAppliesOnOkOnly) {
  TSchaltUhr a;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The answers are matched by field name. Cancelling must leave the alarm at 0, the value of a
  // new element.
  dlg.SetDayTime("Zeit", 5, 4, 3).SetIndex("Wochentag", 6).Cancel();
  a.EditProperties();
  EXPECT_EQ(a.AlarmTime, 0.0);
  // The same answers are scripted again for the second showing, so the button is the only
  // difference between the two runs.
  dlg.SetDayTime("Zeit", 5, 4, 3).SetIndex("Wochentag", 6).Ok();
  EXPECT_EQ(a.EditProperties(), mrOk);
  EXPECT_EQ(a.AlarmTime, DayTime(5, 4, 3));
  EXPECT_EQ(a.AlarmWeekday, 6);
  EXPECT_EQ(dlg.LastShown().Caption, "Wecker");
}

}  // namespace
