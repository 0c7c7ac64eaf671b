// The y(t) recorder's property dialog, element record, settings-file keys and web page.
#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/Iobt.h"
#include "panel/framework/WebPublish.h"
#include "panel/recorders/FP_Yt_Schreiber.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

// Caption of one channel's row, such as "Kanal 1"; callers pass the number counted from 1.
std::string Channel(int i) { return Translate("Kanal") + " " + std::to_string(i); }

}  // namespace

// ============================================================================ property dialog

int TFPGraf::EditProperties() {
  // The rows are made from the field tables and hold the typed values until Commit, so a cancelled
  // dialog changes nothing in the element.
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  // A new timebase is taken first, while the range, the window and the zoom are the old ones
  // (it clears the recording along them); the other rows follow in their order.
  TFieldRows<TFPGraf> timebase(*this, Fields());
  TFieldRows<TFPGraf> rows(*this, Fields());
  // Rows added through this helper come from ChartFields; rows.Add with a bare name takes them
  // from Fields.
  auto add = [&](const char* name) { rows.Add(s, ChartFields(), name); };
  s.AddCaptionProp(Translate("Bereich"));
  rows.Add(s, "YRangeLow");
  rows.Add(s, "YUnit");
  s.AddCaptionProp(Translate("Zeitbasis"));
  // Shown between the other rows but held in a group of its own: the order of Add calls sets the
  // place on the sheet, the group decides when the value is committed.
  timebase.Add(s, "TimebaseIndex");
  add("Display");
  add("TimeWindow");
  s.AddCaptionProp(Translate("Farbe"));
  for (const char* name : {"Color1", "Color2", "Color3", "Color4"}) add(name);
  s.AddCaptionProp(Translate("Stiftbreite"));
  // These are the dialog-only fields appended at the end of ChartFields, because the record's four
  // pen widths share the name "PenWidth" and cannot be told apart by it.
  for (const char* name : {"PenWidth1", "PenWidth2", "PenWidth3", "PenWidth4"}) add(name);
  s.AddCaptionProp(Translate("Farbe"));
  rows.Add(s, TFP_Element::Fields(), "Background");
  for (const char* name : {"GridColor", "ZeroLineColor", "TextColor"}) add(name);
  s.AddCaptionProp(Translate("Export"));
  add("ExportPrefix");
  add("OverwriteExport");
  s.AddCaptionProp(Translate("Import"));
  add("ImportFile");
  s.AddCaptionProp(Translate("Hotkeys"));
  AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, "SoftScroll");
  add("AutoZoom");
  rows.Add(s, "Hint");
  int result = d.ShowModal();
  if (result != mrOk) return result;
  // No row refuses: numbers read as far as they go.
  timebase.Commit();
  // Must come before ZoomReset, which takes the Y range and the time window from the element.
  rows.Commit();
  Chart.YUnitLabel.SetCaption(YUnit);
  ZoomReset();
  return result;
}

// ============================================================================ element record

namespace {
// Range and time-window texts: the element's number format; a typed text reads as far as it is
// a number (0 when it is none).
std::string ShownValue(const TFieldValue& v) {
  return TFP_Element::FormatValue((Extended)FieldFloat(v));
}
// Reports success for any text, which is why EditProperties can commit without asking whether a
// row refused.
bool ParsedValue(const std::string& text, TFieldValue& out) {
  out = TFP_Element::ParseValue(text);
  return true;
}
}  // namespace

// The fields every record has; older records end after them.
const TFieldTable<TFPGraf>& TFPGraf::Fields() {
  using F = TFieldOf<TFPGraf>;
  using T = TFPGraf;
  // One table for two uses: RecordFields hands it to the record, EditProperties picks rows from it
  // by name. Moving an entry therefore concerns the record, not the dialog's layout. The shift by
  // 6 for old timebase indexes comes from TimebaseTable, where 100 ms is entry 6: an old 0 means
  // 6, an old 3 means 9 (1 s).
  static const TFieldTable<TFPGraf> table{
      {
          ClientWidthField<T>(),
          ClientHeightField<T>(),
          // The stored interval stays until the next run takes the timebase's (so a resave keeps
          // it): set after the timebase.
          F::RawReal48("SampleInterval", [](const T& t) { return t.SampleInterval; }),
          F::RawReal48("YRangeLow", &T::YRangeLow)
              .RangeRow("Bereich", "YRangeHigh")
              .Shown(ShownValue, ParsedValue),
          F::RawReal48("YRangeHigh", &T::YRangeHigh),
          F::ShortString("YUnit", 10, &T::YUnit,
                         [](T& t, const std::string& unit) {
                           // Cut to the field's ten characters, the same limit LoadSettings
                           // applies, with the axis label kept in step.
                           t.YUnit = unit.substr(0, 10);
                           t.Chart.YUnitLabel.SetCaption(t.YUnit);
                         })
              .TextRow("Einheit", 10, 64),
          F::RawByte(
              "SoftScroll", [](const T& t) { return t.Chart.SoftScroll; },
              [](T& t, bool on) { t.Chart.SoftScroll = on; })
              .CheckRow("Soft-Scrolling")
              .Verbatim(),
          // Records before version 3 counted the timebase from 100 ms.
          F::RawInt16("TimebaseIndex", &T::TimebaseIndex,
                      [](T& t, int index) { t.TimebaseIndex = (int16_t)index; })
              .InRange(TRange::Wrap16())
              .StoredAs(
                  [](int64_t index, uint8_t version) { return version < 3 ? index - 6 : index; },
                  [](int64_t index, uint8_t version) { return version < 3 ? index + 6 : index; })
              .ComboRow(
                  "Abtastrate",
                  [] {
                    // Names in table order, so the chosen row number can be used directly as
                    // TimebaseIndex.
                    std::vector<std::string> names;
                    for (const TTimebase& t : TimebaseTable) names.push_back(t.Name);
                    return names;
                  },
                  120)
              .RowSets<int>([](T& t, int index) {
                // An unchanged choice must stop here: ApplyTimebase clears the recording, so
                // confirming the dialog for another setting would otherwise lose it.
                if (index == t.TimebaseIndex) return;
                t.TimebaseIndex = index;
                t.ApplyTimebase();
              }),
          // The dialog's own width of the hint.
          F::DialogOnly("Hint", &TFP_Element::Hint, &TFP_Element::SetHint)
              .TextRow("Hinweistext", 0, 200),
      },
      CheckStagedClientSize,
      [](T& t, const TStagedFields& s) {
        // ApplyTimebase overwrites SampleInterval with the table's value, so the stored one goes
        // in afterwards. A record with index 6 and 0.25 s passes through 0.1 s and ends at 0.25 s.
        t.ApplyTimebase();
        t.SampleInterval = (double)FieldFloat(*s.Find("SampleInterval"));
        SetStagedClientSize(t, s);
      }};
  return table;
}

// The order of the calls is the record's order: the base element's fields, then the recorder's
// basic ones, then the chart's, which carry a minimum version of 40.
void TFPGraf::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  f.Fields(*this, Fields());
  // Older records end here; the zoom follows the ranges either way.
  f.Fields(*this, ChartFields());
}

// The fields of version 40 on.
const TFieldTable<TFPGraf>& TFPGraf::ChartFields() {
  using F = TFieldOf<TFPGraf>;
  using T = TFPGraf;
  // The table is static and serves all recorders, so the accessors capture only the curve's index
  // and the member, and look the curve up in the element they are given.
  auto curve = [](std::string_view name, size_t i, int TKurve::*m) {
    return F::Integer(
        name, [i, m](const T& t) { return (int32_t)(t.Chart.Curves[i].get()->*m); },
        [i, m](T& t, int32_t v) { t.Chart.Curves[i].get()->*m = v; });
  };
  // The record names the four pen widths alike; the dialog's rows of them have names of their own.
  auto penRow = [](std::string_view name, size_t i) {
    // The caption is a function rather than a fixed text because the table is built only once,
    // while Channel translates on each call. Index 0 is shown as channel 1.
    return F::DialogOnly(
               name, [i](const T& t) { return t.Chart.Curves[i]->PenWidth; },
               [i](T& t, int v) { t.Chart.Curves[i]->PenWidth = v; })
        .SpinRow("Kanal", 0, 10, 64)
        .CaptionFrom([i] { return Channel((int)i + 1); });
  };
  // Unlike the pen widths, each colour has a name of its own, so one field can serve both the
  // record and the dialog.
  auto colour = [](std::string_view name, size_t i) {
    return F::Integer(
               name, [i](const T& t) { return (int32_t)t.Chart.Curves[i]->Color; },
               [i](T& t, int32_t v) { t.Chart.Curves[i]->Color = (TColor)v; })
        .ColourRow("Kanal")
        .CaptionFrom([i] { return Channel((int)i + 1); });
  };
  // Built once by a lambda, as the list is put together in steps: the literal entries, the print
  // fields, TimeWindow, the version pass, and last the dialog-only entries.
  static const TFieldTable<TFPGraf> table = [&] {
    TFieldTable<TFPGraf> t{
        {
            F::Boolean(
                "AutoZoom", [](const T& t) { return t.Chart.AutoZoom; },
                [](T& t, bool on) { t.Chart.AutoZoom = on; })
                .CheckRow("Auto-Zoom")
                .Verbatim(),
            colour("Color1", 0),
            colour("Color2", 1),
            colour("Color3", 2),
            colour("Color4", 3),
            F::Integer(
                "GridColor", [](const T& t) { return (int32_t)t.Chart.Raster.GridColor; },
                [](T& t, int32_t c) { t.Chart.Raster.GridColor = (TColor)c; })
                .ColourRow("Raster"),
            F::Integer(
                "ZeroLineColor", [](const T& t) { return (int32_t)t.Chart.Raster.ZeroLineColor; },
                [](T& t, int32_t c) { t.Chart.Raster.ZeroLineColor = (TColor)c; })
                .ColourRow("Nulllinien"),
            F::Integer(
                "TextColor", [](const T& t) { return (int32_t)t.Chart.YUnitLabel.Font.Color; },
                [](T& t, int32_t c) { t.ApplyTextColor((TColor)c); })
                .ColourRow("Text"),
            curve("PenWidth", 0, &TKurve::PenWidth),
            curve("PenWidth", 1, &TKurve::PenWidth),
            curve("PenWidth", 2, &TKurve::PenWidth),
            curve("PenWidth", 3, &TKurve::PenWidth),
            F::String("ExportPrefix", &T::ExportPrefix)
                .TextRow("Dateipr\xE4"
                         "fix",
                         0, 120),
            // The dialog takes the file as chosen; a record's is looked for in the data folders.
            F::String("ImportFile", &T::ImportFile,
                      [](T& t, const std::string& file) {
                        // An empty name is kept as it is, without a search.
                        t.ImportFile = file.empty() ? file : FindDataFile(file);
                      })
                .FileRow("Datei", 0, 200, "Graph (*.GRF)|*.GRF", "GRF")
                .RowSets<std::string>([](T& t, const std::string& file) { t.ImportFile = file; }),
            F::Boolean("OverwriteExport", &T::OverwriteExport)
                .CheckRow("Datei \xFC"
                          "berschreiben"),
            F::Boolean("BedienteilSichtbar", &T::BedienteilSichtbar, &T::SetBedienteilSichtbar),
            F::Integer(
                "TimeMode", [](const T& t) { return (int32_t)t.Chart.TimeMode; },
                [](T& t, int32_t mode) { t.Chart.SetTimeMode((TTimeMode)mode); })
                .Check(0, 2),
        },
        {},
        [](T& t, const TStagedFields&) { t.ZoomReset(); }};
    // The print fields take their place in the record here, after "TimeMode" and ahead of
    // "TimeWindow"; keep that order when adding fields.
    for (TField<TFPGraf>& f : ChartPrintFields<TFPGraf>()) t.List.push_back(std::move(f));
    // Came in one version after its neighbours, so it is marked 41: a record of version 40 has no
    // such value and the element keeps its own.
    t.List.push_back(F::Float("TimeWindow", &T::TimeWindow)
                         .Since(41)
                         .IntRow("Zeitfenster", 64, 10)
                         .Suffix(" [s]")
                         .Shown(ShownValue, ParsedValue));
    // Raises every entry so far to at least version 40. The maximum keeps a later mark, so
    // "TimeWindow" stays at 41. Stored fields have to be appended before this loop to be covered
    // by it.
    for (TField<TFPGraf>& f : t.List) f.Since(std::max<int>(f.SinceVersion, 40));
    for (size_t i = 0; i < 4; ++i) {
      static constexpr std::string_view kPenRows[] = {"PenWidth1", "PenWidth2", "PenWidth3",
                                                      "PenWidth4"};
      // Entry 0 becomes the row "PenWidth1" and edits curve 0. The names are literals, so views of
      // them stay valid as long as the static table.
      t.List.push_back(penRow(kPenRows[i], i));
    }
    // The display's choice: relative or absolute time (a record without a mode shows relative).
    t.List.push_back(
        F::DialogOnly(
            "Display", [](const T& t) { return std::clamp<int>((int)t.Chart.TimeMode - 1, 0, 1); },
            [](T& t, int mode) { t.Chart.SetTimeMode((TTimeMode)(mode + 1)); })
            .ComboRow(
                "Anzeige",
                [] {
                  // Choice 0 stands for time mode 1 and choice 1 for mode 2. A chart in mode 0
                  // would give -1, which is clamped to 0 and so shows as relative.
                  return std::vector<std::string>{ByLanguage("Relativ", "Relative", "Relatif"),
                                                  ByLanguage("Absolut", "Absolute", "Absolu")};
                },
                120));
    return t;
  }();
  return table;
}

// ============================================================================ settings file

void TFPGraf::SaveSettings(TIniFile& ini, const std::string& prefix) {
  // Writes settings only, not the recorded samples. The seven keys are repeated in LoadSettings,
  // both in its check list and in its reads, so a new key has to be added in all three places.
  const std::string sec = SettingsSection(prefix);
  ini.WriteFloat(sec, "yRangeLow", YRangeLow);
  ini.WriteFloat(sec, "yRangeHigh", YRangeHigh);
  ini.WriteString(sec, "yRangeUnit", YUnit);
  ini.WriteInteger(sec, "TimebaseIndex", TimebaseIndex);
  ini.WriteBool(sec, "Softscroll", Chart.SoftScroll);
  ini.WriteBool(sec, "Autozoom", Chart.AutoZoom);
  ini.WriteBool(sec, "Controls", BedienteilSichtbar);
}

// With `checkOnly` the element stays unchanged and the result tells whether all seven keys are
// present; a single missing one gives false.
bool TFPGraf::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string sec = SettingsSection(prefix);
  if (checkOnly) {
    for (const char* k : {"yRangeLow", "yRangeHigh", "yRangeUnit", "TimebaseIndex", "Softscroll",
                          "Autozoom", "Controls"})
      if (!ini.ValueExists(sec, k)) return false;
    return true;
  }
  // The flag holds for one load: it is cleared here, so the next call applies the settings again.
  if (LoadedFromFile) {
    // A recording imported at preparation is not overridden.
    LoadedFromFile = false;
    return true;
  }
  // Each read passes the current value as its default, so a missing key leaves that setting alone.
  YRangeLow = ini.ReadFloat(sec, "yRangeLow", YRangeLow);
  YRangeHigh = ini.ReadFloat(sec, "yRangeHigh", YRangeHigh);
  YUnit = ini.ReadString(sec, "yRangeUnit", YUnit).substr(0, 10);
  TimebaseIndex = ini.ReadInteger(sec, "TimebaseIndex", TimebaseIndex);
  Chart.SoftScroll = ini.ReadBool(sec, "Softscroll", Chart.SoftScroll);
  Chart.AutoZoom = ini.ReadBool(sec, "Autozoom", Chart.AutoZoom);
  // Goes through the setter because the chart's height and the toggle button's glyph depend on the
  // flag.
  SetBedienteilSichtbar(ini.ReadBool(sec, "Controls", BedienteilSichtbar));
  // Follows the range reads because clearing the recording zooms to YRangeLow and YRangeHigh.
  // Loading settings thus empties the chart unless it is playing.
  ApplyTimebase();
  Chart.YUnitLabel.SetCaption(YUnit);
  // Needed even after ApplyTimebase, which sets no range while playing or with an index outside
  // the table. X stays where it is.
  Chart.SetZoomRange((double)Chart.Raster.XLow, (double)Chart.Raster.XHigh, YRangeLow, YRangeHigh);
  RepaintAll();
  return true;
}

// ============================================================================ web page

void TFPGraf::WriteHtmlExtra(THtmlLines& lines) {
  // Turns a control's own rectangle into the element's coordinates: a 15 x 15 button whose corner
  // lies at (3, 150) becomes 3, 150, 18, 165.
  auto area = [&](int action, const TPanelControl& c, const std::string& title) {
    TPoint o = c.ClientToAncestor(TPoint{0, 0}, this);
    return HtmlAreaRect(*this, action, TRect{o.X, o.Y, o.X + c.Width(), o.Y + c.Height()}, title);
  };
  THtmlLines areas;
  // With the bar hidden its buttons get no areas, since the chart takes up their place in the
  // picture.
  if (BedienteilSichtbar) {
    TYT_Control& b = ControlBar;
    // Web action codes, not button tags: recording is 6 here but command 1 in ControlButtonClick.
    // HandleWebAction maps them back, so both lists must change together.
    const std::pair<TChartButton*, int> codes[] = {
        {&b.SB_Start, 6},     {&b.SB_Stop, 7},       {&b.SB_Play, 13},      {&b.SB_ZoomPlus, 4},
        {&b.SB_ZoomMinus, 5}, {&b.sb_ZoomReset, 3},  {&b.SB_ZoomAll, 11},   {&b.sb_PagePlus, 10},
        {&b.sb_PageMinus, 9}, {&b.sb_ZoomXPlus, 14}, {&b.sb_ZoomXMinus, 15}};
    for (const auto& [button, code] : codes)
      if (button->Visible()) areas.push_back(area(code, *button, button->Hint()));
  }
  areas.push_back(area(16, ToggleButton, ToggleButton.Hint()));
  // The whole element comes last: where areas of an HTML image map overlap, the first one listed
  // wins, so the buttons stay clickable.
  areas.push_back(area(1, *this, Hint()));
  WriteHtmlImageMap(*this, lines, areas);
}

void TFPGraf::WriteHtmlPage(THtmlLines& lines) {
  WriteHtmlTitleRow(lines);
  lines.push_back("</BR>");
  lines.push_back("<form action=\"" + ProgramSettings().WebLinkPrefix + "/Submit\">");
  const TChartCombo& combo = ControlBar.TB_Combo;
  // One and a half times the combo's width on the panel, halves rounded to even: 75 becomes 112
  // px. The select's name identifies this element in the submitted form.
  lines.push_back("<select style=\"width:" + std::to_string(RoundHalfEven(combo.Width() * 1.5L)) +
                  "px;\" name=\"" + HtmlEscape(FormFieldName(*this)) + "\">");
  // Option values are "T" and the index, the form that ApplyWebSubmit reads back.
  for (size_t i = 0; i < combo.Items.size(); ++i)
    lines.push_back("<option VALUE=\"T" + std::to_string(i) +
                    ((int)i == combo.ItemIndex ? "\"selected>" : "\">") +
                    HtmlEscape(combo.Items[i]));
  // Without a valid selection the text beside the list is empty, which avoids reading outside
  // Items.
  std::string shown = combo.ItemIndex >= 0 && combo.ItemIndex < (int)combo.Items.size()
                          ? combo.Items[(size_t)combo.ItemIndex]
                          : std::string();
  lines.push_back("</select> " + HtmlEscape(shown) + "</BR>");
  lines.push_back("</BR>");
  lines.push_back("<input type=\"submit\" value=\"" + HtmlEscape(Translate("Absenden")) + "\">");
  lines.push_back("</form>");
}

// Translates a web action code to the matching bar button and runs that button's tag, so a click
// on the page takes the same path as one on the panel. Code 16 has no command number and toggles
// the bar directly.
void TFPGraf::HandleWebAction(int code) {
  TYT_Control& b = ControlBar;
  TChartButton* button = nullptr;
  switch (code) {
    case 3: button = &b.sb_ZoomReset; break;
    case 4: button = &b.SB_ZoomPlus; break;
    case 5: button = &b.SB_ZoomMinus; break;
    case 6: button = &b.SB_Start; break;
    case 7: button = &b.SB_Stop; break;
    case 9: button = &b.sb_PageMinus; break;
    case 10: button = &b.sb_PagePlus; break;
    case 11: button = &b.SB_ZoomAll; break;
    case 13: button = &b.SB_Play; break;
    case 14: button = &b.sb_ZoomXPlus; break;
    case 15: button = &b.sb_ZoomXMinus; break;
    case 16: ToggleControlBar(); return;
    default: return TFP_Element::HandleWebAction(code);  // 1: a new snapshot
  }
  ControlButtonClick(button->Tag);
}

// Takes the "T" values of the page's list: "T3" selects entry 3, 10 ms. Text that does not begin
// with "T" is ignored.
void TFPGraf::ApplyWebSubmit(const std::string& text) {
  if (text.empty() || text[0] != 'T') return;
  int64_t index = 0;
  const std::string rest = text.substr(1);
  char* end = nullptr;
  long v = std::strtol(rest.c_str(), &end, 10);
  // The number counts only if it runs to the end of the text, so "T5x" leaves the index at 0.
  if (!rest.empty() && end && *end == 0) index = v;
  // Out of range falls back to the first entry, as "T99" does; a number too large for strtol comes
  // back as its limit and ends here too.
  if (index < 0 || index >= (int64_t)ControlBar.TB_Combo.Items.size()) index = 0;
  ControlBar.TB_Combo.UserSelect((int)index);
  Invalidate();
}
