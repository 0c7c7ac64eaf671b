// The time-switch elements and their switching-time dialog: sorting, records, settings, the web
// form and its submissions, and the dialog's list editing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "panel/controls/DLG_WochenSchaltuhr.h"
#include "panel/controls/FP_Schaltuhr_taeglich.h"
#include "panel/controls/FP_Schaltuhr_woechentlich.h"
#include "services/Desktop.h"
#include "services/IniFile.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"
#include "support/SwitchTimes.h"
#include "support/EnvScope.h"
#include "support/StateScope.h"

namespace {

// Goes through the element's own EntryText, so the result depends on the list's order, on whether
// the switch is daily or weekly (weekday prefix), and on the language set at the moment of the
// call.
std::vector<std::string> Texts(const TTimeSwitch& t) {
  std::vector<std::string> out;
  for (const TSchaltZeit& e : t.SwitchTimes) out.push_back(t.EntryText(e));
  return out;
}

class TimeSwitchTest : public ::testing::Test {
protected:
  // Language 1 gives the English texts that the expectations spell out, such as "ON" and "Mo.";
  // the tests that compare texts rely on it.
  void SetUp() override { ProgramSettings().CurrentLanguage = 1; }
  StateScope state_;
  TimeZoneScope zone_{"UTC"};
};

TEST_F(TimeSwitchTest, SortingPutsDaysThenTimesThenOffBeforeOn) {
  TSwitchTimes list = {SwitchTime(8, 0, 0, true, 2), SwitchTime(8, 0, 0, false, 2),
                       SwitchTime(7, 0, 0, true, 3), SwitchTime(9, 0, 0, true, 1),
                       SwitchTime(6, 59, 59, false, 2)};
  SortSwitchTimes(list);
  std::vector<int> order;
  // Packs each entry into one number that sorts by day, then time, then action. The time part ends
  // at 86399 * 10 and the action adds at most 1, so neither can spill into the day's millions:
  // 06:59:59 off on day 2 becomes 2251990.
  for (const TSchaltZeit& e : list)
    order.push_back(e.Day * 1000000 + e.AsSeconds() * 10 + e.Action);
  // The 09:00 entry comes first although it has the latest time, because day 1 outranks the clock.
  // The two entries at 08:00 on day 2 differ only in their action, and the off entry (0) precedes
  // the on entry (1).
  EXPECT_EQ(order,
            (std::vector<int>{1000000 + 32400 * 10 + 1, 2000000 + 25199 * 10, 2000000 + 28800 * 10,
                              2000000 + 28800 * 10 + 1, 3000000 + 25200 * 10 + 1}));
  DeleteSwitchTime(list, 9);  // no such entry
  EXPECT_EQ(list.size(), 5u);
  TTagesSchaltuhr d;
  d.SwitchTimes = {SwitchTime(6, 5, 0, true)};
  TWochenSchaltuhr w;
  // Days count from 1 for Sunday, so 2 is Monday and 6 is Friday. The daily switch above leaves
  // the day out of its text.
  w.SwitchTimes = {SwitchTime(18, 0, 0, false, 6)};
  EXPECT_EQ(Texts(d), std::vector<std::string>{"06:05:00 ON"});
  EXPECT_EQ(Texts(w), std::vector<std::string>{"Fr. 18:00:00 OFF"});
  // Only the language changes here, not the entry, so the German text shows that EntryText builds
  // its words when it is called.
  ProgramSettings().CurrentLanguage = 0;
  EXPECT_EQ(Texts(w), std::vector<std::string>{"Fr. 18:00:00 ausschalten"});
}

TEST_F(TimeSwitchTest, RecordsKeepTheStoredOrderAndRefuseABrokenCount) {
  TWochenSchaltuhr a;
  a.SetBounds(0, 0, 150, 50);
  a.TextColor = 0x123456;
  a.Tag = 7;
  a.SwitchTimes = {SwitchTime(9, 0, 0, true, 3), SwitchTime(7, 0, 0, false, 2)};  // not sorted
  TMemoryStream ms;
  {
    TWriter w(ms);
    a.WriteElementData(ms, w);
  }
  TWochenSchaltuhr b;
  {
    TMemoryStream in(ms.Bytes());
    TReader r(in);
    b.ReadElementData(in, r, kNewestRecordVersion);
  }
  EXPECT_EQ(b.Width(), 150);
  EXPECT_EQ(b.TextColor, 0x123456);
  EXPECT_EQ(b.Tag, 7);
  ASSERT_EQ(b.SwitchTimes.size(), 2u);
  EXPECT_EQ(b.SwitchTimes[0].Hour, 9);
  EXPECT_EQ(b.SwitchTimes[1].Day, 2);
  // Nine raw bytes per entry at the end of the record.
  std::vector<uint8_t> bytes = ms.Bytes();
  // The tail must be the second entry as it was put in, 07:00:00 off on day 2. A sorted list would
  // have ended with the day 3 entry instead.
  std::vector<uint8_t> last(bytes.end() - 9, bytes.end());
  EXPECT_EQ(last, (std::vector<uint8_t>{7, 0, 0, 0, 0, 0, 2, 0, 0}));
  // A record cut inside its entries is a read error and leaves the list as it was.
  bytes.resize(bytes.size() - 5);
  // Cutting five bytes leaves the first entry whole and four bytes of the second. A reader that
  // filled the list while reading would therefore leave a changed list; the one entry set here
  // beforehand must survive the exception.
  TWochenSchaltuhr c;
  c.SwitchTimes = {SwitchTime(1, 1, 1, true, 1)};
  TMemoryStream in(bytes);
  TReader r(in);
  EXPECT_ANY_THROW(c.ReadElementData(in, r, kNewestRecordVersion));
  EXPECT_EQ(c.SwitchTimes.size(), 1u);
}

TEST_F(TimeSwitchTest, SettingsCarryEveryEntryAndTheWeeklyDay) {
  TWochenSchaltuhr w;
  w.ElementName = "WTi1";
  w.SwitchTimes = {SwitchTime(7, 30, 0, true, 2), SwitchTime(22, 0, 5, false, 6)};
  // The path names no existing file, so the object starts empty and all values below are read back
  // from this same object.
  TIniFile ini("/nonexistent/never.ini");
  w.SaveSettings(ini, "MAIN");
  EXPECT_EQ(ini.ReadInteger("MAIN.WTi1", "ActionCount", 0), 2);
  // The keys are numbered from 1: Day2 belongs to the second of the two entries, the one for
  // Friday (6).
  EXPECT_EQ(ini.ReadInteger("MAIN.WTi1", "Day2", 0), 6);
  TWochenSchaltuhr v;
  v.ElementName = "WTi1";
  // With true as its last argument LoadSettings only checks that the values can be read and leaves
  // the list alone; with false it fills the list.
  EXPECT_TRUE(v.LoadSettings(ini, "MAIN", true));
  EXPECT_TRUE(v.SwitchTimes.empty());
  EXPECT_TRUE(v.LoadSettings(ini, "MAIN", false));
  EXPECT_EQ(Texts(v), Texts(w));
  // One missing day key is enough to make the check fail for the weekly switch, even though
  // ActionCount and the other keys are still there.
  ini.DeleteKey("MAIN.WTi1", "Day2");
  EXPECT_FALSE(v.LoadSettings(ini, "MAIN", true));
  // The daily switch has no day keys and reads none.
  TTagesSchaltuhr d;
  // The same name leads to the same section, now without Day2, so success here shows that the
  // daily switch does not depend on that key.
  d.ElementName = "WTi1";
  EXPECT_TRUE(d.LoadSettings(ini, "MAIN", true));
  EXPECT_TRUE(d.LoadSettings(ini, "MAIN", false));
  EXPECT_EQ(Texts(d), (std::vector<std::string>{"07:30:00 ON", "22:00:05 OFF"}));
  // A file without the switch's list (the automatic file of a first start) keeps the list; an
  // empty stored list empties it.
  TIniFile empty("/nonexistent/never.ini");
  EXPECT_TRUE(d.LoadSettings(empty, "MAIN", false));
  EXPECT_EQ(Texts(d), (std::vector<std::string>{"07:30:00 ON", "22:00:05 OFF"}));
  empty.WriteInteger("MAIN.WTi1", "ActionCount", 0);
  EXPECT_TRUE(d.LoadSettings(empty, "MAIN", false));
  EXPECT_TRUE(d.SwitchTimes.empty());
}

TEST_F(TimeSwitchTest, WebSubmissionsReplaceTheListOrChangeNothing) {
  TTagesSchaltuhr d;
  d.SwitchTimes = {SwitchTime(1, 0, 0, true)};
  // Each line is one entry: hour, minute, second and action, parted by semicolons, with 1 for on
  // and 0 for off.
  EXPECT_TRUE(d.TakeWebSubmit("7;30;0;1\r\n22;0;0;0"));
  EXPECT_EQ(Texts(d), (std::vector<std::string>{"07:30:00 ON", "22:00:00 OFF"}));
  struct {
    const char* text;
    bool taken;
    std::vector<std::string> list;
  } daily[] = {
      {"25;0;0;1\r\n7;0;0;1", false, {"07:30:00 ON", "22:00:00 OFF"}},
      {"7;x;0;1", false, {"07:30:00 ON", "22:00:00 OFF"}},
      {"7;30;0\r\n 8 ; 0;;0;1 \r\n", true, {"08:00:00 ON"}},  // a short line gives no entry
      {"\r\n\r\n", true, {}},
  };
  // The cases run in order on one element, so the refused ones must still show the list of the
  // submission above. In the first, the good second line is dropped along with the bad hour 25. In
  // the third, blanks and the empty field are skipped, so " 8 ; 0;;0;1 " is read as 8, 0, 0, 1.
  // Blank lines alone count as a valid, empty list.
  for (const auto& c : daily) {
    EXPECT_EQ(d.TakeWebSubmit(c.text), c.taken) << c.text;
    EXPECT_EQ(Texts(d), c.list) << c.text;
  }
  TWochenSchaltuhr w;
  // The weekly form has the day before the action. Friday is submitted first but listed last, so
  // an accepted list is also sorted.
  EXPECT_TRUE(w.TakeWebSubmit("18;0;0;6;0\r\n7;0;0;2;1"));
  EXPECT_EQ(Texts(w), (std::vector<std::string>{"Mo. 07:00:00 ON", "Fr. 18:00:00 OFF"}));
  // 0 and 8 lie just outside the valid days 1 to 7.
  for (const char* bad : {"7;0;0;0;1", "7;0;0;8;1"}) {
    EXPECT_FALSE(w.TakeWebSubmit(bad)) << bad;
    EXPECT_EQ(w.SwitchTimes.size(), 2u);
  }
}

TEST_F(TimeSwitchTest, WebPageListsTheEntriesAndOffersThemForEditing) {
  TWochenSchaltuhr w;
  w.ElementName = "WTi1";
  w.SwitchTimes = {SwitchTime(7, 5, 0, true, 2)};
  THtmlLines lines;
  w.WriteHtmlPage(lines);
  // Takes the twelve lines before the closing form tag, so the test does not depend on what the
  // page writes above the entries.
  std::vector<std::string> tail(lines.end() - 13, lines.end() - 1);
  // The text area offers the entry as 7;5;0;2;1, the field order that TakeWebSubmit reads, without
  // the leading zeros of the readable line. Each field is a line of its own in the list.
  EXPECT_EQ(
      tail,
      (std::vector<std::string>{
          "Mo. 07:05:00 ON</BR>", "</BR>", "H;M;S;D;STAT</BR>", "<form action=\"/Submit\">",
          "<textarea name=\"" + FormFieldName(w) + "\" cols=\"20\" rows=\"10\" wrap=\"off\">", "7;",
          "5;", "0;", "2;", "1\r", "</textarea></BR>", "<input type=\"submit\" value=\"Send\">"}));
  EXPECT_EQ(lines.back(), "</form>");
}

TEST_F(TimeSwitchTest, DialogEditsACopyOfTheListSortedAndSelected) {
  TWochenUhr_Dlg d(true);
  d.Hour = 18;
  // The dialog's day index counts from 0 while an entry's Day counts from 1, so 5 is stored as 6.
  d.DayIndex = 5;  // Friday
  d.On = false;
  d.NeuBtn();
  d.Hour = 7;
  d.DayIndex = 1;  // Monday
  d.On = true;
  d.NeuBtn();
  EXPECT_EQ(d.Lines, (std::vector<std::string>{"Mo. 07:00:00 ON", "Fr. 18:00:00 OFF"}));
  EXPECT_EQ(d.ListIndex, 0);  // the new entry stays selected after sorting
  // Editing the selected entry moves it; it stays selected.
  d.Hour = 20;
  d.DayIndex = 6;
  d.EditorChanged();
  EXPECT_EQ(d.Lines, (std::vector<std::string>{"Fr. 18:00:00 OFF", "Sa. 20:00:00 ON"}));
  EXPECT_EQ(d.ListIndex, 1);
  // Clicking a line copies its entry back into the editor fields.
  d.ClickLine(0);
  EXPECT_EQ(d.Hour, 18);
  EXPECT_EQ(d.DayIndex, 5);
  EXPECT_FALSE(d.On);
  d.DeleteBtn();
  EXPECT_EQ(d.Lines, std::vector<std::string>{"Sa. 20:00:00 ON"});
  EXPECT_FALSE(d.DeleteEnabled);
  EXPECT_TRUE(d.DeleteAllEnabled);

  TScriptedDesktop desktop;
  std::vector<std::string> questions;
  bool answer = false;
  // The handler captures answer by reference, so setting it to true later changes the reply to the
  // next question without a new handler.
  desktop.OnPrompt = [&](const std::string& text, TUserPromptKind) {
    questions.push_back(text);
    return answer;
  };
  EXPECT_FALSE(d.DeleteAllBtn());
  answer = true;
  EXPECT_EQ(d.SwitchTimes.size(), 1u);
  EXPECT_TRUE(d.DeleteAllBtn());
  EXPECT_TRUE(d.Lines.empty());
  // The element takes the dialog's list on OK only, and re-arms.
  TWochenSchaltuhr w;
  w.SwitchTimes = {SwitchTime(6, 0, 0, true, 1)};
  // The callback plays the user: it gets the dialog that EditProperties opens, and its return
  // value is the dialog's result. Clearing the list here touches only the dialog's copy.
  desktop.SetDialog<TWochenUhr_Dlg>([](TWochenUhr_Dlg& m) {
    EXPECT_EQ(m.Lines, std::vector<std::string>{"Su. 06:00:00 ON"});
    EXPECT_EQ(m.HelpContext, 18215);
    m.SwitchTimes.clear();
    return mrCancel;
  });
  EXPECT_EQ(w.EditProperties(), mrCancel);
  EXPECT_EQ(w.SwitchTimes.size(), 1u);
  desktop.SetDialog<TWochenUhr_Dlg>([](TWochenUhr_Dlg& m) {
    m.Hour = 9;
    m.NeuBtn();
    m.Hint = "Pump";
    return mrOk;
  });
  EXPECT_EQ(w.EditProperties(), mrOk);
  EXPECT_EQ(w.SwitchTimes.size(), 2u);
  EXPECT_EQ(w.Hint(), "Pump");
  EXPECT_FALSE(d.DeleteAllEnabled);
  // Both delete-all calls asked, the refused one included, and the two EditProperties calls asked
  // nothing.
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions.back(), "Delete all times from list?");

  // The daily dialog has no weekday.
  TWochenUhr_Dlg daily(false);
  // A day index is set on purpose: the new entry must still get Day 0.
  daily.DayIndex = 3;
  daily.NeuBtn();
  EXPECT_EQ(daily.SwitchTimes[0].Day, 0);
  EXPECT_EQ(daily.Lines, std::vector<std::string>{"00:00:00 ON"});
}

}  // namespace
