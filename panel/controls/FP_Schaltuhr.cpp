/*
 * Keeps, draws and edits one alarm time, held as a fraction of a day, together with a weekday
 * number from 0 to 7. Drawing, the settings file and the web form split that fraction into hour,
 * minute and second; the ways back from the file and the form join the parts again and keep the
 * old alarm when they form no time. Stored records carry the fraction itself, through the field
 * table that also feeds the properties dialog. The current time is read from the clock at each
 * paint and is not kept. No step here compares the two times.
 */
#include "panel/controls/FP_Schaltuhr.h"

#include <algorithm>
#include <cmath>

#include "core/GrundBT.h"
#include "panel/controls/ClockTime.h"
#include "panel/controls/InputDialogRows.h"
#include "services/FieldBinding.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

void PaintClockFace(TFP_Element& e, TCanvas& canvas) {
  // The qualified call paints the base part only. A plain `e.Paint` is virtual and would lead back
  // into the clock's own Paint, which calls this function, without end.
  e.TFP_Element::Paint(canvas);
  int f = e.FrameWidth();
  TRect inner{f, f, e.Width() - f, e.Height() - f};
  if (!e.GetBisteTransparent() && !e.BackgroundFollowsPanel)
    GradientRect(canvas, inner, e.HintergrundFarbe, RunState().GradientEnabled, true,
                 ScaleColor(e.HintergrundFarbe, 0.92));
  // Keeps text that is too long for a small element off the frame. A canvas that offers no extras
  // is drawn on without a clip.
  if (TCanvasExtras* x = CanvasExtras(canvas)) x->SetClipRect(inner);
  canvas.Brush.Style = TBrushStyle::bsClear;
}

TSchaltUhr::TSchaltUhr() : TFP_Element(Row) {
  SetBevelOuter(bvLowered);
  SetBevelWidth(2);
  SetHintergrundFarbe(0xC0C0C0);
  RuntimeEditable = true;
  // The position in this list is the value of `AlarmWeekday`, so the order must stay. \xE4 is the
  // a-umlaut as a single byte; the escape ends before the g, which is no hex digit.
  WeekdayNames.push_back(Translate("T\xE4glich"));
  for (const char* day :
       {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"})
    WeekdayNames.push_back(Translate(day));
  MakeHotkeys(5, {" ---", "= RST"}, [this](THotkey* k) {
    if (k->Action == 1 && OnReset) OnReset();
  });
  SetBounds(Left(), Top(), 128, 48);
}

void TSchaltUhr::InvalidateTimeLine() {
  // Covers the upper half inside the frame: with height 48 and a frame of 2 it runs from 2 to 23,
  // which leaves out the alarm text that Paint starts at 24.
  int f = FrameWidth();
  InvalidateRect(TRect{f, f, Width() - f, Height() / 2 - 1});
}

void TSchaltUhr::Paint(TCanvas& canvas) {
  PaintClockFace(*this, canvas);
  int f = FrameWidth(), h = Height();
  canvas.Font = TFont{};
  canvas.Font.Name = "Arial";
  // Both lines share the inner height less 4 pixels: height 48 and a frame of 2 give (48 - 4 - 4)
  // / 2 = 20. The day then starts at 2 + 8 + 2 = 12 and the time at 2 + 8 + 34 + 2 = 46, so both
  // times stand in one column however wide the day's name is.
  canvas.Font.Height = (h - 2 * f - 4) / 2;
  int x1 = f + h / 6 + 2;
  int x2 = f + h / 6 + (int)std::lround(canvas.Font.Height * 1.7) + 2;
  int ah, am, as, ams;
  SplitDayTime(AlarmTime, ah, am, as, ams);
  canvas.Font.Color = AlarmColor;
  if (AlarmWeekday > 0) canvas.TextOut(x1, h / 2, WeekdayAbbreviation(AlarmWeekday) + ", ");
  canvas.TextOut(x2, h / 2, ClockTimeText(ah, am, as));
  TClockNow now = ClockNow();
  canvas.Font.Color = TimeColor;
  canvas.TextOut(x1, f + 2, WeekdayAbbreviation(now.Weekday) + ", ");
  canvas.TextOut(x2, f + 2, ClockTimeText(now.Hour, now.Minute, now.Second));
  // The clip set by `PaintClockFace` has to go, or later drawing on this canvas would be cut to
  // the inner area of this element.
  if (TCanvasExtras* x = CanvasExtras(canvas)) x->ResetClip();
}

const TFieldTable<TSchaltUhr>& TSchaltUhr::Fields() {
  using F = TFieldOf<TSchaltUhr>;
  // Built on the first call and shared by all clocks, so the weekday row has no names here;
  // `EditProperties` hands in those of its element. The clamp fits the size into 16 bits: 40000 is
  // stored as 32767 and does not wrap to -25536.
  static const TFieldTable<TSchaltUhr> table{
      {
          F::RawInt16("Width",
                      [](const TSchaltUhr& e) { return std::clamp(e.Width(), -32768, 32767); }),
          F::RawInt16("Height",
                      [](const TSchaltUhr& e) { return std::clamp(e.Height(), -32768, 32767); }),
          F::RawColour("TimeColor", &TSchaltUhr::TimeColor).ColourRow("Zeit"),
          F::RawColour("HintergrundFarbe", [](const TSchaltUhr& e) { return e.HintergrundFarbe; }),
          F::RawColour("AlarmColor", &TSchaltUhr::AlarmColor).ColourRow("Alarm"),
          F::RawDouble("AlarmTime", &TSchaltUhr::AlarmTime).DayTimeRow("Zeit"),
          // The entries are the weekday names of the element's language.
          F::Integer("AlarmWeekday", &TSchaltUhr::AlarmWeekday)
              .Since(2)
              .ComboRow("Wochentag", std::vector<std::string_view>{}, 120)
              .RowSets<int>([](TSchaltUhr& e, int day) { e.AlarmWeekday = std::clamp(day, 0, 7); }),
      },
      CheckStagedElementSize,
      [](TSchaltUhr& e, const TStagedFields& staged) {
        // Width, height and background have only getters in the table, so the values read are
        // staged and reach the element here, through its setters.
        e.SetBounds(e.Left(), e.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        e.SetHintergrundFarbe((TColor)staged.Int("HintergrundFarbe"));
        // A broken stored weekday would index past the names.
        if (e.AlarmWeekday < 0 || e.AlarmWeekday > 7) e.AlarmWeekday = 0;
        e.Invalidate();
      }};
  return table;
}

void TSchaltUhr::RecordFields(TRecordFields& f) {
  // Base fields come first, then the clock's own; this order is the layout of the record and must
  // not change.
  TFP_Element::RecordFields(f);
  f.Fields(*this, Fields());
  if (f.Reading() && !f.Since(2)) AlarmWeekday = 0;  // absent in old records
}

int TSchaltUhr::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TSchaltUhr> rows(*this, Fields());
  s.AddCaptionProp(Translate("Alarm"));
  rows.Add(s, "AlarmTime");
  rows.Add(s, "AlarmWeekday", WeekdayNames);
  s.AddCaptionProp(Translate("Farbe"));
  rows.Add(s, "TimeColor");
  rows.Add(s, "AlarmColor");
  if (OffersBackgroundRow()) rows.Add(s, TFP_Element::Fields(), "Background");
  AddHotkeyAndOptionRows(rows, *this, s);
  int result = d.ShowModal();
  // `Commit` runs on OK alone; any other result leaves the edited rows unused.
  if (result == mrOk) rows.Commit();
  Invalidate();
  return result;
}

void TSchaltUhr::SaveSettings(TIniFile& ini, const std::string& prefix) {
  std::string section = SettingsSection(prefix);
  int h, m, s, ms;
  // Milliseconds are not written: an alarm of 0.25 becomes 6, 0 and 0. The four keys are those
  // that the check in `LoadSettings` asks for.
  SplitDayTime(AlarmTime, h, m, s, ms);
  ini.WriteInteger(section, "Hour", h);
  ini.WriteInteger(section, "Minute", m);
  ini.WriteInteger(section, "Second", s);
  ini.WriteInteger(section, "Day", AlarmWeekday);
}

bool TSchaltUhr::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  // The check changes nothing and tells whether all four keys exist. A real load returns true in
  // every case, also when the alarm is kept.
  if (checkOnly) {
    for (const char* key : {"Hour", "Minute", "Second", "Day"})
      if (!ini.ValueExists(section, key)) return false;
    return true;
  }
  // A file that holds no alarm for this clock remembers none: the alarm stays (it does not fall
  // back to 00:00:00 every day).
  if (!LoadSettings(ini, prefix, true)) return true;
  double t;
  int day = ini.ReadInteger(section, "Day", 0);
  // A value that is no part of a time keeps the alarm as it was.
  if (EncodeDayTime(ini.ReadInteger(section, "Hour", 0), ini.ReadInteger(section, "Minute", 0),
                    ini.ReadInteger(section, "Second", 0), 0, t) &&
      day >= 0 && day <= 7) {
    // Time and weekday are taken together or not at all: a good time with Day 9 changes neither.
    AlarmTime = t;
    AlarmWeekday = day;
  }
  Invalidate();
  return true;
}

void TSchaltUhr::WriteHtmlPage(THtmlLines& lines) {
  if (!RuntimeEditable) {
    WriteHtmlTitleRow(lines);
    WriteHtmlImageMap(*this, lines, {});
    return;
  }
  WriteHtmlTitleRow(lines);
  lines.push_back("</BR>");
  lines.push_back(HtmlEscape(Translate("Alarm") + " (H:M:S-" + Translate("Wochentag") + ")"));
  lines.push_back("<form action=\"" + ProgramSettings().WebLinkPrefix + "/Submit\">");
  // All four lists carry this one field name, so the letter in front of each value tells them
  // apart: 7:30:00 on Mondays gives H7, M30, S0 and D2.
  std::string field = HtmlEscape(FormFieldName(*this));
  int h, m, s, ms;
  SplitDayTime(AlarmTime, h, m, s, ms);
  struct TList {
    const char* Open;
    char Key;
    int Count, Current;
    const char* Close;
  };
  const TList lists[] = {{"", 'H', 24, h, "</select>"},
                         {":", 'M', 60, m, "</select>"},
                         {":", 'S', 60, s, "</select>"},
                         {"-", 'D', 8, AlarmWeekday, "</select></BR></BR>"}};
  for (const TList& l : lists) {
    lines.push_back(std::string(l.Open) + "<select name=\"" + field + "\">");
    for (int i = 0; i < l.Count; ++i) {
      std::string text = l.Key == 'D' ? WeekdayNames[(size_t)i] : std::to_string(i);
      lines.push_back("<option VALUE=\"" + std::string(1, l.Key) + std::to_string(i) + "\"" +
                      (i == l.Current ? "selected" : "") + ">" + text);
    }
    lines.push_back(l.Close);
  }
  lines.push_back("<input type=\"submit\" value=\"" + Translate("Absenden") + "\">");
  lines.push_back("</form>");
}

bool TSchaltUhr::TakeWebSubmit(const std::string& text) {
  if (text.size() < 2) return false;
  int value = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    // The limit is tested before each further digit, so the value stays at or below 1000 * 10 + 9
    // = 10009 and cannot overflow. Signs and blanks are refused.
    if (text[i] < '0' || text[i] > '9' || value > 1000) return false;
    value = value * 10 + (text[i] - '0');
  }
  int h, m, s, ms;
  // One call carries one part, and the others come from the present alarm: M30 turns 07:15:00 into
  // 07:30:00. A form that changes several parts therefore passes through alarm times in between.
  SplitDayTime(AlarmTime, h, m, s, ms);
  switch (text[0]) {
    case 'D':
      if (value > 7) return false;
      AlarmWeekday = value;
      break;
    case 'H': h = value; break;
    case 'M': m = value; break;
    case 'S': s = value; break;
    default: return false;
  }
  double t;
  if (!EncodeDayTime(h, m, s, ms, t)) return false;
  AlarmTime = t;
  Invalidate();
  return true;
}
