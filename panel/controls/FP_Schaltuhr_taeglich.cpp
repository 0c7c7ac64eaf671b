/*
 * Runs a list of switching times against the clock, as a daily or a weekly switch depending on one
 * flag. `TickSchedule` has to be called regularly: it fires entries that have come due, and when
 * the weekday changes or the clock goes back it lets `RearmSchedule` work out the present state
 * from the whole list. Both rely on ascending entries and share the next index, the fired marks
 * and the time of the last tick. The dialog, the settings file and the web form replace the list
 * and then re-arm; reading a record replaces it without that step.
 */
#include "panel/controls/FP_Schaltuhr_taeglich.h"

#include <cctype>

#include "panel/controls/ClockTime.h"
#include "panel/controls/DLG_WochenSchaltuhr.h"
#include "panel/controls/FP_Schaltuhr.h"
#include "services/Desktop.h"
#include "services/FieldBinding.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

TTimeSwitch::TTimeSwitch(const TElementClass& row, bool weekly)
    : TFP_Element(row), weekly_(weekly) {
  SetBevelOuter(bvLowered);
  SetBevelWidth(2);
  SetHintergrundFarbe(0xC0C0C0);
  RuntimeEditable = true;
  SetBounds(Left(), Top(), 128, 48);
}

void TTimeSwitch::ReadNow(int weekday) {
  TClockNow now = ClockNow();
  // A fresh value clears the fields that are not set below. A daily switch uses day 0 here as it
  // does in entries from the settings file and the web form, so the day makes no difference
  // between them.
  NowTime = TSchaltZeit{};
  NowTime.Hour = (uint16_t)now.Hour;
  NowTime.Minute = (uint16_t)now.Minute;
  NowTime.Second = (uint16_t)now.Second;
  NowTime.Day = weekly_ ? (uint16_t)weekday : 0;
}

// Sets the state as if the switch had been running all along. With 06:00 on and 22:00 off, a call
// at 12:00 marks the first entry fired, leaves the state on and makes the second entry the next
// one.
void TTimeSwitch::RearmSchedule() {
  for (TSchaltZeit& e : SwitchTimes) e.Fired = 0;
  int weekday = ClockNow().Weekday;
  // Noted before the test for an empty list, so that a switch without entries does not re-arm
  // again at every tick.
  ArmedWeekday = weekday;
  if (SwitchTimes.empty()) return;
  ReadNow(weekday);
  LastTickTime = NowTime;
  NextIndex = 0;
  if (!CompareSwitchTimes(SwitchTimes.front(), NowTime)) {
    // Nothing has passed yet: the state the previous day (week) left.
    SwitchState = SwitchTimes.back().Action != 0;
    return;
  }
  for (size_t i = 0; i < SwitchTimes.size(); ++i) {
    // The index is set before the test, so it ends on the first entry still to come, or on the
    // last one when all have passed. That last one is marked fired, which holds the tick back
    // until the next re-arming.
    NextIndex = (int)i;
    TSchaltZeit& e = SwitchTimes[i];
    if (!CompareSwitchTimes(e, NowTime)) break;
    SwitchState = e.Action != 0;
    e.Fired = 1;
  }
}

void TTimeSwitch::TickSchedule() {
  // Each firing runs the tick again; in the same second that re-arms, which ends the loop.
  for (size_t round = 0; round <= SwitchTimes.size() + 1; ++round) {
    int weekday = ClockNow().Weekday;
    // A new day clears the fired marks; without this a daily switch would run through its list
    // only once.
    if (weekday != ArmedWeekday) RearmSchedule();
    if (SwitchTimes.empty()) return;
    ReadNow(weekday);
    // When the clock is set back, say from 10:00 to 09:00, entries already fired lie ahead again
    // and the state has to be worked out anew.
    if (CompareSwitchTimes(NowTime, LastTickTime)) RearmSchedule();
    LastTickTime = NowTime;
    // A record read in the meantime may have brought a shorter list, and the old index could then
    // point past its end.
    if (NextIndex < 0 || (size_t)NextIndex >= SwitchTimes.size()) NextIndex = 0;
    TSchaltZeit& e = SwitchTimes[(size_t)NextIndex];
    // The fired mark stops the ring after a full pass: with two entries the index returns to 0
    // after the second, finds that entry fired and waits for the next re-arming.
    if (e.Fired || (weekly_ && e.Day != weekday) || CompareSwitchTimes(NowTime, e)) return;
    SwitchState = e.Action != 0;
    e.Fired = 1;
    NextIndex = (NextIndex + 1) % (int)SwitchTimes.size();
  }
}

void TTimeSwitch::InvalidateInner() {
  int f = FrameWidth();
  // Both text lines are included, since the date changes along with the time at midnight.
  InvalidateRect(TRect{f, f, Width() - f, Height() - f});
}

void TTimeSwitch::Paint(TCanvas& canvas) {
  PaintClockFace(*this, canvas);
  int f = FrameWidth(), h = Height();
  canvas.Font = TFont{};
  canvas.Font.Name = "Arial";
  canvas.Font.Height = (h - 2 * f - 4) / 2;
  canvas.Font.Color = TextColor;
  TClockNow now = ClockNow();
  canvas.TextOut(f + h / 6 + 2, f + 2, ClockDateText(now));
  // Only date and time are drawn; the switch state does not show on this face.
  canvas.TextOut(f + h / 6 + 2, h / 2, ClockTimeText(now.Hour, now.Minute, now.Second));
  if (TCanvasExtras* x = CanvasExtras(canvas)) x->ResetClip();
}

const TFieldTable<TTimeSwitch>& TTimeSwitch::Fields() {
  using F = TFieldOf<TTimeSwitch>;
  static const TFieldTable<TTimeSwitch> table{
      {
          F::RawInt16("Width",
                      [](const TTimeSwitch& e) { return std::clamp(e.Width(), -32768, 32767); }),
          F::RawInt16("Height",
                      [](const TTimeSwitch& e) { return std::clamp(e.Height(), -32768, 32767); }),
          F::RawColour("TextColor", &TTimeSwitch::TextColor),
          F::RawColour("HintergrundFarbe", [](const TTimeSwitch& e) { return e.HintergrundFarbe; }),
          F::Integer("Tag", &TTimeSwitch::Tag),
      },
      CheckStagedElementSize,
      [](TTimeSwitch& e, const TStagedFields& staged) {
        // The table reads size and background through getters only, so their stored values are
        // applied here.
        e.SetBounds(e.Left(), e.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        e.SetHintergrundFarbe((TColor)staged.Int("HintergrundFarbe"));
        e.Invalidate();
      }};
  return table;
}

void TTimeSwitch::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  f.Fields(*this, Fields());
  int32_t count = (int32_t)SwitchTimes.size();
  // A count is read before its entries: each entry's bytes must be there, so a broken count
  // ends in a read error, never in a huge list.
  f.Integer("ActionCount", count, TRange::Check(0, 1 << 20));
  // Entries gather in a list of their own, and the present one is replaced only after the last
  // entry has been read.
  TSwitchTimes read;
  for (int32_t i = 0; i < count; ++i) {
    TSchaltZeit e = f.Reading() ? TSchaltZeit{} : SwitchTimes[(size_t)i];
    // One loop both reads and writes. The values pass through int variables, filled from the entry
    // for writing and put back into its narrower fields after reading.
    int hour = e.Hour, minute = e.Minute, second = e.Second, day = e.Day, action = e.Action;
    f.RawInt16("Hour", hour);
    f.RawInt16("Minute", minute);
    f.RawInt16("Second", second);
    // The day is part of the record for a daily switch too, unlike in the settings file and the
    // web form. Leaving it out would shift all the fields after it.
    f.RawInt16("Day", day);
    f.RawByte("Action", action);
    if (!f.Reading()) continue;
    e.Hour = (uint16_t)hour;
    e.Minute = (uint16_t)minute;
    e.Second = (uint16_t)second;
    e.Day = (uint16_t)day;
    e.Action = (uint8_t)action;
    read.push_back(e);
  }
  if (f.Reading()) SwitchTimes = std::move(read);  // as stored, not sorted again
}

int TTimeSwitch::EditProperties() {
  TWochenUhr_Dlg d(weekly_);
  d.Caption = Hint();
  d.HelpContext = HelpContext();
  d.CharColor = TextColor;
  d.BackColor = HintergrundFarbe;
  // The dialog works on copies, so a cancelled edit leaves the running schedule as it was.
  for (const TSchaltZeit& e : SwitchTimes) {
    TSchaltZeit copy;
    copy.Assign(e);
    d.SwitchTimes.push_back(copy);
  }
  d.Hint = Hint();
  d.Editable = RuntimeEditable;
  d.ShowEditable = userEdit;
  d.RefreshList();
  int result = Desktop().RunDialog(d, mrCancel);
  if (result == mrOk) {
    RuntimeEditable = d.Editable;
    SetHint(d.Hint);
    TextColor = d.CharColor;
    SetHintergrundFarbe(d.BackColor);
    SwitchTimes.clear();
    for (const TSchaltZeit& e : d.SwitchTimes) {
      TSchaltZeit copy;
      copy.Assign(e);
      SwitchTimes.push_back(copy);
    }
    // The next index belongs to the old list, and the state has to follow the new one at once.
    RearmSchedule();
  }
  Invalidate();
  return result;
}

void TTimeSwitch::SaveSettings(TIniFile& ini, const std::string& prefix) {
  std::string section = SettingsSection(prefix);
  ini.WriteInteger(section, "ActionCount", (int32_t)SwitchTimes.size());
  for (size_t i = 0; i < SwitchTimes.size(); ++i) {
    const TSchaltZeit& e = SwitchTimes[i];
    // Keys are numbered from 1, so the second entry is written as Hour2, Minute2 and so on. Keys
    // left by a longer list are not deleted here; the count keeps `LoadSettings` from reading
    // them.
    std::string n = std::to_string(i + 1);
    ini.WriteInteger(section, "Hour" + n, e.Hour);
    ini.WriteInteger(section, "Minute" + n, e.Minute);
    ini.WriteInteger(section, "Second" + n, e.Second);
    if (weekly_) ini.WriteInteger(section, "Day" + n, e.Day);
    ini.WriteBool(section, "Action" + n, e.Action != 0);
  }
}

bool TTimeSwitch::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  if (checkOnly) {
    if (!ini.ValueExists(section, "ActionCount")) return false;
    int count = ini.ReadInteger(section, "ActionCount", 0);
    // Each entry must be complete: with a count of 2, a weekly switch needs 1 + 2 * 5 = 11 keys
    // and a daily one 1 + 2 * 4 = 9.
    for (int i = 1; i <= count; ++i) {
      std::string n = std::to_string(i);
      for (const char* key : {"Hour", "Minute", "Second", "Day", "Action"}) {
        if (!weekly_ && std::string(key) == "Day") continue;
        if (!ini.ValueExists(section, key + n)) return false;
      }
    }
    return true;
  }
  // A file that holds no list for this switch (written before it existed, or the automatic file
  // of a first start) remembers none: the list stays, it is not emptied.
  if (!ini.ValueExists(section, "ActionCount")) return true;
  // A stored count of 0 does empty the list, unlike a missing count. A key missing from an entry
  // reads as 0, or as off for the action.
  SwitchTimes.clear();
  int count = ini.ReadInteger(section, "ActionCount", 0);
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    TSchaltZeit e;
    e.Hour = (uint16_t)ini.ReadInteger(section, "Hour" + n, 0);
    e.Minute = (uint16_t)ini.ReadInteger(section, "Minute" + n, 0);
    e.Second = (uint16_t)ini.ReadInteger(section, "Second" + n, 0);
    e.Day = weekly_ ? (uint16_t)ini.ReadInteger(section, "Day" + n, 0) : 0;
    e.Action = ini.ReadBool(section, "Action" + n, false) ? 1 : 0;
    SwitchTimes.push_back(e);
  }
  // The state itself is not in the settings; it follows from the loaded list and the present time.
  RearmSchedule();
  Invalidate();
  return true;
}

std::string TTimeSwitch::EntryText(const TSchaltZeit& e) const {
  return (weekly_ ? SwitchDayAbbreviation(e) + ". " : "") +
         ClockTimeText(e.Hour, e.Minute, e.Second) + " " + SwitchActionText(e);
}

void TTimeSwitch::WriteHtmlPage(THtmlLines& lines) {
  if (!RuntimeEditable) {
    WriteHtmlTitleRow(lines);
    WriteHtmlImageMap(*this, lines, {});
    return;
  }
  WriteHtmlTitleRow(lines);
  lines.push_back("</BR>");
  for (const TSchaltZeit& e : SwitchTimes) lines.push_back(HtmlEscape(EntryText(e)) + "</BR>");
  lines.push_back("</BR>");
  lines.push_back(weekly_ ? "H;M;S;D;STAT</BR>" : "H;M;S;STAT</BR>");
  lines.push_back("<form action=\"" + ProgramSettings().WebLinkPrefix + "/Submit\">");
  lines.push_back("<textarea name=\"" + HtmlEscape(FormFieldName(*this)) +
                  "\" cols=\"20\" rows=\"10\" wrap=\"off\">");
  // Writes the form that `TakeWebSubmit` reads: Monday 06:30:00 on is 6;30;0;2;1 in a weekly
  // switch and 6;30;0;1 in a daily one. The carriage return ends the entry.
  for (const TSchaltZeit& e : SwitchTimes) {
    lines.push_back(std::to_string(e.Hour) + ";");
    lines.push_back(std::to_string(e.Minute) + ";");
    lines.push_back(std::to_string(e.Second) + ";");
    if (weekly_) lines.push_back(std::to_string(e.Day) + ";");
    lines.push_back(std::string(e.Action ? "1" : "0") + "\r");
  }
  lines.push_back("</textarea></BR>");
  lines.push_back("<input type=\"submit\" value=\"" + Translate("Absenden") + "\">");
  lines.push_back("</form>");
}

namespace {

// Cuts blanks and control characters, line feeds included, from both ends. The cast matters where
// char is signed: a byte such as 0xE4 would be negative there and be cut as well.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (unsigned char)s[b] <= ' ') ++b;
  while (e > b && (unsigned char)s[e - 1] <= ' ') --e;
  return s.substr(b, e - b);
}

// A whole decimal number, optionally signed; false for anything else.
bool ParseInt(const std::string& text, int& value) {
  std::string t = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    // The test comes before the multiplication, so the largest result is 1000000009, which fits an
    // int. `value` is written only on success.
    if (!std::isdigit((unsigned char)t[i]) || v > 100000000) return false;
    v = v * 10 + (t[i] - '0');
  }
  value = (int)(negative ? -v : v);
  return true;
}

}  // namespace

// Takes the whole text or nothing. A line with the wrong number of fields is skipped, but one with
// the right number and a bad value refuses the submission, and the old list stays. A text without
// any usable line empties the list.
bool TTimeSwitch::TakeWebSubmit(const std::string& text) {
  // Lines end at a carriage return, which takes the character after it (the line feed) along.
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (!current.empty()) lines.push_back(current);
      current.clear();
      ++i;
      continue;
    }
    current += text[i];
  }
  if (!current.empty()) lines.push_back(current);
  size_t wanted = weekly_ ? 5 : 4;
  TSwitchTimes entries;
  for (const std::string& line : lines) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t semi; (semi = line.find(';', start)) != std::string::npos; start = semi + 1) {
      // Empty pieces do not count, so 6;;30;0;1 still has four fields.
      std::string piece = Trim(line.substr(start, semi - start));
      if (!piece.empty()) fields.push_back(piece);
    }
    // The rest after the last semicolon is added only if there is one, so a closing semicolon does
    // no harm. It is not trimmed here; `ParseInt` does that.
    if (start < line.size()) fields.push_back(line.substr(start));
    if (fields.size() != wanted) continue;
    int v[5] = {0, 0, 0, 0, 0};
    for (size_t k = 0; k < wanted; ++k)
      if (!ParseInt(fields[k], v[k])) return false;
    // The action is the last field, at index 3 for a daily switch and 4 for a weekly one. Index 3
    // is therefore a day only in the weekly form.
    int day = weekly_ ? v[3] : 0, action = v[wanted - 1];
    if (v[0] < 0 || v[0] > 23 || v[1] < 0 || v[1] > 59 || v[2] < 0 || v[2] > 59) return false;
    if (weekly_ && (day < 1 || day > 7)) return false;
    TSchaltZeit e;
    e.Hour = (uint16_t)v[0];
    e.Minute = (uint16_t)v[1];
    e.Second = (uint16_t)v[2];
    e.Day = (uint16_t)day;
    e.Action = action != 0 ? 1 : 0;
    entries.push_back(e);
  }
  SwitchTimes = std::move(entries);
  // Lines may come in any order, so sorting has to precede the re-arming, which stops at the first
  // entry still to come.
  SortSwitchTimes(SwitchTimes);
  RearmSchedule();
  Invalidate();
  return true;
}
