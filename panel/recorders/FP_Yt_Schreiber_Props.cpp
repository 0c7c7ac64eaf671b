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

std::string Channel(int i) { return Translate("Kanal") + " " + std::to_string(i); }

}  // namespace

// ============================================================================ property dialog

int TFPGraf::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  std::string low = FormatValue(YRangeLow), high = FormatValue(YRangeHigh);
  std::string unit = YUnit;
  int timebase = TimebaseIndex;
  int mode = std::clamp<int>((int)Chart.TimeMode - 1, 0, 1);
  std::string window = FormatValue(TimeWindow);
  std::array<TColor, 4> colors;
  std::array<int, 4> pens;
  for (int i = 0; i < 4; ++i) {
    colors[(size_t)i] = Chart.Curves[(size_t)i]->Color;
    pens[(size_t)i] = Chart.Curves[(size_t)i]->PenWidth;
  }
  TColor back = HintergrundFarbe, grid = Chart.Raster.GridColor, zero = Chart.Raster.ZeroLineColor;
  TColor text = Chart.YUnitLabel.Font.Color;
  std::string prefix = ExportPrefix, import = ImportFile, hint = Hint();
  bool overwrite = OverwriteExport, soft = Chart.SoftScroll, autoZoom = Chart.AutoZoom;

  s.AddCaptionProp(Translate("Bereich"));
  s.AddRangeProp(Translate("Bereich"), low, high);
  s.AddEditProp(Translate("Einheit"), unit, 10, 64);
  s.AddCaptionProp(Translate("Zeitbasis"));
  std::vector<std::string> names;
  for (const TTimebase& t : TimebaseTable) names.push_back(t.Name);
  s.AddComboProp(Translate("Abtastrate"), timebase, names, 120);
  s.AddComboProp(Translate("Anzeige"), mode,
                 {ByLanguage("Relativ", "Relative", "Relatif"), ByLanguage("Absolut", "Absolute", "Absolu")}, 120);
  s.AddEditProp(Translate("Zeitfenster") + " [s]", window, 10, 64);
  s.AddCaptionProp(Translate("Farbe"));
  for (int i = 0; i < 4; ++i) s.AddColorProp(Channel(i + 1), colors[(size_t)i]);
  s.AddCaptionProp(Translate("Stiftbreite"));
  for (int i = 0; i < 4; ++i) s.AddSpinProp(Channel(i + 1), pens[(size_t)i], 0, 10, 64);
  s.AddCaptionProp(Translate("Farbe"));
  s.AddColorProp(Translate("Hintergrund"), back);
  s.AddColorProp(Translate("Raster"), grid);
  s.AddColorProp(Translate("Nulllinien"), zero);
  s.AddColorProp(Translate("Text"), text);
  s.AddCaptionProp(Translate("Export"));
  s.AddEditProp(Translate("Dateipr\xE4" "fix"), prefix, 0, 120);
  s.AddCheckProp(Translate("Datei \xFC" "berschreiben"), overwrite);
  s.AddCaptionProp(Translate("Import"));
  s.AddFileProp(Translate("Datei"), import, 0, 200, "Graph (*.GRF)|*.GRF", "GRF");
  s.AddCaptionProp(Translate("Hotkeys"));
  AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  s.AddCheckProp("Soft-Scrolling", soft);
  s.AddCheckProp("Auto-Zoom", autoZoom);
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 200);
  int result = d.ShowModal();
  if (result != mrOk) return result;

  Chart.SetTimeMode((TTimeMode)(mode + 1));
  if (timebase != TimebaseIndex) {
    TimebaseIndex = timebase;
    ApplyTimebase();
  }
  YUnit = unit.substr(0, 10);
  YRangeLow = (double)ParseValue(low);
  YRangeHigh = (double)ParseValue(high);
  TimeWindow = (double)ParseValue(window);
  for (int i = 0; i < 4; ++i) {
    Chart.Curves[(size_t)i]->Color = colors[(size_t)i];
    Chart.Curves[(size_t)i]->PenWidth = pens[(size_t)i];
  }
  SetHintergrundFarbe(back);
  Chart.Raster.GridColor = grid;
  Chart.Raster.ZeroLineColor = zero;
  ApplyTextColor(text);
  ExportPrefix = prefix;
  ImportFile = import;
  OverwriteExport = overwrite;
  Chart.SoftScroll = soft;
  Chart.AutoZoom = autoZoom;
  SetHint(hint);
  Chart.YUnitLabel.SetCaption(YUnit);
  ZoomReset();
  return result;
}

// ============================================================================ element record

void TFPGraf::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  int w = ClientWidth(), h = ClientHeight();
  double interval = SampleInterval, low = YRangeLow, high = YRangeHigh;
  std::string unit = YUnit;
  int soft = Chart.SoftScroll ? 1 : 0;
  // Records before version 3 counted the timebase from 100 ms.
  int index = TimebaseIndex;
  if (f.Writing() && f.Version() < 3) index -= 6;
  f.RawInt16("ClientWidth", w);
  f.RawInt16("ClientHeight", h);
  CheckElementSize(f, w, h);
  f.RawReal48("SampleInterval", interval);
  f.RawReal48("YRangeLow", low);
  f.RawReal48("YRangeHigh", high);
  f.ShortString("YUnit", unit, 10);
  f.RawByte("SoftScroll", soft);
  f.RawInt16("TimebaseIndex", index, TRange::Wrap16());
  if (f.Reading()) {
    if (f.Version() < 3) index += 6;
    YUnit = unit;
    Chart.YUnitLabel.SetCaption(unit);
    YRangeLow = low;
    YRangeHigh = high;
    Chart.SoftScroll = soft != 0;
    TimebaseIndex = (int16_t)index;
    ApplyTimebase();
    // The stored interval stays until the next run takes the timebase's (so a resave keeps it).
    SampleInterval = interval;
    SetBounds(Left(), Top(), w, h);
  }
  // Older records end here; the zoom follows the ranges either way.
  f.Fields(*this, ChartFields());
}

// The fields of version 40 on.
const TFieldTable<TFPGraf>& TFPGraf::ChartFields() {
  using F = TFieldOf<TFPGraf>;
  using T = TFPGraf;
  auto curve = [](std::string_view name, size_t i, int TKurve::*m) {
    return F::Integer(name, [i, m](const T& t) { return (int32_t)(t.Chart.Curves[i].get()->*m); },
                      [i, m](T& t, int32_t v) { t.Chart.Curves[i].get()->*m = v; });
  };
  auto colour = [](std::string_view name, size_t i) {
    return F::Integer(name, [i](const T& t) { return (int32_t)t.Chart.Curves[i]->Color; },
                      [i](T& t, int32_t v) { t.Chart.Curves[i]->Color = (TColor)v; });
  };
  static const TFieldTable<TFPGraf> table = [&] {
    TFieldTable<TFPGraf> t{
        {
            F::Boolean("AutoZoom", [](const T& t) { return t.Chart.AutoZoom; },
                       [](T& t, bool on) { t.Chart.AutoZoom = on; }),
            colour("Color1", 0), colour("Color2", 1), colour("Color3", 2), colour("Color4", 3),
            F::Integer("GridColor", [](const T& t) { return (int32_t)t.Chart.Raster.GridColor; },
                       [](T& t, int32_t c) { t.Chart.Raster.GridColor = (TColor)c; }),
            F::Integer("ZeroLineColor", [](const T& t) { return (int32_t)t.Chart.Raster.ZeroLineColor; },
                       [](T& t, int32_t c) { t.Chart.Raster.ZeroLineColor = (TColor)c; }),
            F::Integer("TextColor", [](const T& t) { return (int32_t)t.Chart.YUnitLabel.Font.Color; },
                       [](T& t, int32_t c) { t.ApplyTextColor((TColor)c); }),
            curve("PenWidth", 0, &TKurve::PenWidth), curve("PenWidth", 1, &TKurve::PenWidth),
            curve("PenWidth", 2, &TKurve::PenWidth), curve("PenWidth", 3, &TKurve::PenWidth),
            F::String("ExportPrefix", &T::ExportPrefix),
            F::String("ImportFile", &T::ImportFile,
                      [](T& t, const std::string& file) { t.ImportFile = file.empty() ? file : FindDataFile(file); }),
            F::Boolean("OverwriteExport", &T::OverwriteExport),
            F::Boolean("BedienteilSichtbar", &T::BedienteilSichtbar, &T::SetBedienteilSichtbar),
            F::Integer("TimeMode", [](const T& t) { return (int32_t)t.Chart.TimeMode; },
                       [](T& t, int32_t mode) { t.Chart.SetTimeMode((TTimeMode)mode); })
                .Check(0, 2),
        },
        {},
        [](T& t, const TStagedFields&) { t.ZoomReset(); }};
    for (TField<TFPGraf>& f : ChartPrintFields<TFPGraf>()) t.List.push_back(std::move(f));
    t.List.push_back(F::Float("TimeWindow", &T::TimeWindow).Since(41));
    for (TField<TFPGraf>& f : t.List) f.Since(std::max<int>(f.SinceVersion, 40));
    return t;
  }();
  return table;
}

// ============================================================================ settings file

void TFPGraf::SaveSettings(TIniFile& ini, const std::string& prefix) {
  const std::string sec = SettingsSection(prefix);
  ini.WriteFloat(sec, "yRangeLow", YRangeLow);
  ini.WriteFloat(sec, "yRangeHigh", YRangeHigh);
  ini.WriteString(sec, "yRangeUnit", YUnit);
  ini.WriteInteger(sec, "TimebaseIndex", TimebaseIndex);
  ini.WriteBool(sec, "Softscroll", Chart.SoftScroll);
  ini.WriteBool(sec, "Autozoom", Chart.AutoZoom);
  ini.WriteBool(sec, "Controls", BedienteilSichtbar);
}

bool TFPGraf::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  const std::string sec = SettingsSection(prefix);
  if (checkOnly) {
    for (const char* k : {"yRangeLow", "yRangeHigh", "yRangeUnit", "TimebaseIndex", "Softscroll", "Autozoom", "Controls"})
      if (!ini.ValueExists(sec, k)) return false;
    return true;
  }
  if (LoadedFromFile) {
    // A recording imported at preparation is not overridden.
    LoadedFromFile = false;
    return true;
  }
  YRangeLow = ini.ReadFloat(sec, "yRangeLow", YRangeLow);
  YRangeHigh = ini.ReadFloat(sec, "yRangeHigh", YRangeHigh);
  YUnit = ini.ReadString(sec, "yRangeUnit", YUnit).substr(0, 10);
  TimebaseIndex = ini.ReadInteger(sec, "TimebaseIndex", TimebaseIndex);
  Chart.SoftScroll = ini.ReadBool(sec, "Softscroll", Chart.SoftScroll);
  Chart.AutoZoom = ini.ReadBool(sec, "Autozoom", Chart.AutoZoom);
  SetBedienteilSichtbar(ini.ReadBool(sec, "Controls", BedienteilSichtbar));
  ApplyTimebase();
  Chart.YUnitLabel.SetCaption(YUnit);
  Chart.SetZoomRange((double)Chart.Raster.XLow, (double)Chart.Raster.XHigh, YRangeLow, YRangeHigh);
  RepaintAll();
  return true;
}

// ============================================================================ web page

void TFPGraf::WriteHtmlExtra(THtmlLines& lines) {
  auto area = [&](int action, const TPanelControl& c, const std::string& title) {
    TPoint o = c.ClientToAncestor(TPoint{0, 0}, this);
    return HtmlAreaRect(*this, action, TRect{o.X, o.Y, o.X + c.Width(), o.Y + c.Height()}, title);
  };
  THtmlLines areas;
  if (BedienteilSichtbar) {
    TYT_Control& b = ControlBar;
    const std::pair<TChartButton*, int> codes[] = {
        {&b.SB_Start, 6},  {&b.SB_Stop, 7},       {&b.SB_Play, 13},    {&b.SB_ZoomPlus, 4},
        {&b.SB_ZoomMinus, 5}, {&b.sb_ZoomReset, 3}, {&b.SB_ZoomAll, 11}, {&b.sb_PagePlus, 10},
        {&b.sb_PageMinus, 9}, {&b.sb_ZoomXPlus, 14}, {&b.sb_ZoomXMinus, 15}};
    for (const auto& [button, code] : codes)
      if (button->Visible()) areas.push_back(area(code, *button, button->Hint()));
  }
  areas.push_back(area(16, ToggleButton, ToggleButton.Hint()));
  areas.push_back(area(1, *this, Hint()));
  WriteHtmlImageMap(*this, lines, areas);
}

void TFPGraf::WriteHtmlPage(THtmlLines& lines) {
  WriteHtmlTitleRow(lines);
  lines.push_back("</BR>");
  lines.push_back("<form action=\"" + WebLinkPrefix + "/Submit\">");
  const TChartCombo& combo = ControlBar.TB_Combo;
  lines.push_back("<select style=\"width:" + std::to_string(RoundHalfEven(combo.Width() * 1.5L)) + "px;\" name=\"" +
                  HtmlEscape(FormFieldName(*this)) + "\">");
  for (size_t i = 0; i < combo.Items.size(); ++i)
    lines.push_back("<option VALUE=\"T" + std::to_string(i) + ((int)i == combo.ItemIndex ? "\"selected>" : "\">") +
                    HtmlEscape(combo.Items[i]));
  std::string shown = combo.ItemIndex >= 0 && combo.ItemIndex < (int)combo.Items.size()
                          ? combo.Items[(size_t)combo.ItemIndex]
                          : std::string();
  lines.push_back("</select> " + HtmlEscape(shown) + "</BR>");
  lines.push_back("</BR>");
  lines.push_back("<input type=\"submit\" value=\"" + HtmlEscape(Translate("Absenden")) + "\">");
  lines.push_back("</form>");
}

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

void TFPGraf::ApplyWebSubmit(const std::string& text) {
  if (text.empty() || text[0] != 'T') return;
  int64_t index = 0;
  const std::string rest = text.substr(1);
  char* end = nullptr;
  long v = std::strtol(rest.c_str(), &end, 10);
  if (!rest.empty() && end && *end == 0) index = v;
  if (index < 0 || index >= (int64_t)ControlBar.TB_Combo.Items.size()) index = 0;
  ControlBar.TB_Combo.UserSelect((int)index);
  Invalidate();
}
