/*
 * Plots y against x on an embedded chart, keeping at most one point per pixel column. PlotXYPoint
 * turns x into a column, stores the point in that column's bucket and rebuilds the curve, which
 * holds pointers into Buckets rather than copies. Buckets, SetColumns and the curve must therefore
 * be renewed together, which ResetXYPlot does. Changed ranges and units must also be handed to the
 * chart; the dialog, the settings loader and the record's final step each do so after storing the
 * values.
 */
#include "panel/instruments/FP_XY_Schreiber.h"

#include "panel/framework/ElementDialog.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Geometry.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "services/Translate.h"

namespace {
constexpr int kUnitChars = 10;

// Counts bytes; a unit of ten or fewer comes back unchanged.
std::string CutUnit(const std::string& s) { return s.substr(0, kUnitChars); }

// The wall clock as a day number counted from 30 December 1899.
TDateTime NowAsDateTime() {
  // 25569 is the day number of 1 January 1970, where the clock's count starts, and 86400 is the
  // seconds in a day. Noon on that day is 43200 seconds, giving 25569.5.
  auto since = timing::Time().WallClock().time_since_epoch();
  return std::chrono::duration<double>(since).count() / 86400.0 + 25569.0;
}
}  // namespace

TXYMarker::TXYMarker() { SetBounds(0, 0, 8, 8); }

void TXYMarker::Paint(TCanvas& canvas) {
  // Colours hold blue, green and red from the high byte down, so 0x00FFFF is full green plus full
  // red: yellow.
  canvas.Pen = TPen{clBlack};
  canvas.Brush = TBrush{0x00FFFF};
  canvas.Ellipse(ClientRect());
}

// Sets up the chart, marker, colours and hotkeys but leaves Buckets empty. The first PlotXYPoint
// sees that their number differs from the column count and calls ResetXYPlot.
TFPXY::TFPXY() : TFP_Element(Row) {
  SetBevelOuter(bvLowered);
  SetBevelWidth(1);
  // The chart.
  Chart.SetParent(this);
  Chart.OnZoomChanged = [] {};
  Chart.SetTimeMode(tmNone);
  Chart.Raster.NoZoom = true;
  Chart.AddCurve();
  Chart.SetBorderWidth(0);
  Chart.SetBevelOuter(bvNone);
  Chart.SetBevelInner(bvNone);
  Chart.SetColor(0xC0C0C0);
  Chart.SetStartZeit(NowAsDateTime());
  Chart.PreviewZoom = 0.5;
  Chart.PreviewZoomPos = 120;
  Chart.PrintCentred = true;
  Chart.PrinterIndex = -1;
  Chart.Curves[0]->Color = 0x0000FF;
  // The marker is a child of the plot panel, so its position is in the same pixels as the curve.
  CursorMarker.SetParent(&Chart.PlotPanel);
  SetBounds(Left(), Top(), 320, 192);
  Chart.YUnitLabel.SetCaption(YRangeUnit);
  Chart.XUnitLabel.SetCaption(XRangeUnit);
  Chart.SetZoomRange(XRangeLow, XRangeHigh, YRangeLow, YRangeHigh);
  CursorMarker.BringToFront();
  BackgroundFollowsPanel = false;
  SetHintergrundFarbe(0xFFFFFF);
  for (int i = 0; i < 10; ++i) {
    auto h = std::make_unique<THotkey>();
    // The handlers capture this element, so a hotkey must not outlive it; the Hotkeys list owns
    // them.
    h->OnKeyDown = [this](THotkey* k) { HotkeyAction(k); };
    h->OnKeyUp = [this](THotkey* k) { HotkeyRelease(k); };
    Hotkeys.push_back(std::move(h));
  }
  // The position in this list is the action number that HotkeyAction and HotkeyRelease test, so
  // the order must not change on its own.
  HotkeyActions = std::make_unique<std::vector<std::string>>(
      std::vector<std::string>{" ---", "= RST", "= ADD", "= CPY", "= PRT"});
}

TFPXY::~TFPXY() {
  // The curve points into the buckets.
  for (auto& c : Chart.Curves) c->Points.clear();
}

// Enforces a smallest size of 115 x 92 and fits the chart inside the frame: a frame of 1 at 320 x
// 192 leaves 318 x 190. Buckets are not touched here; a changed column count is noticed when the
// next point is plotted.
void TFPXY::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 115);
  height = std::max(height, 92);
  TFP_Element::SetBounds(left, top, width, height);
  int fw = FrameWidth();
  Chart.SetBounds(fw, fw, std::max(0, Width() - 2 * fw), std::max(0, Height() - 2 * fw));
}

// Gives the x value at which column i starts. With a range of -10 to 10 and 200 columns, column 50
// is 20 / 200 * 50 - 10 = -5. At least one column is assumed, which avoids dividing by zero on a
// panel without width.
double TFPXY::ColumnToX(int i) const {
  int n = std::max(1, ColumnCount());
  return (XRangeHigh - XRangeLow) / n * i + XRangeLow;
}

// The inverse of ColumnToX, rounded to the nearest column: with 200 columns over -10 to 10 the
// step is 0.1, so x = -4.98 gives 50.2 and thus column 50. The upper range end gives 200, one past
// the last column, so callers must check the result against the column count.
int TFPXY::XToColumn(double x) const {
  if (std::isnan(x) || x < XRangeLow || x > XRangeHigh) return -1;
  int n = std::max(1, ColumnCount());
  double step = (XRangeHigh - XRangeLow) / n;
  // An empty or reversed range has no usable step.
  if (step <= 0) return -1;
  long double c = RoundHalfEven(((long double)x - XRangeLow) / step);
  // Tested before the cast, since converting a value too large for int is undefined.
  return c > 1e9L ? -1 : (int)c;
}

// Empties the plot and sizes the buckets to the present panel width. The curve is cleared first
// because assigning Buckets can move or overwrite the points it refers to.
void TFPXY::ResetXYPlot() {
  for (auto& c : Chart.Curves) c->Points.clear();
  int n = ColumnCount();
  Buckets.assign((size_t)std::max(0, n), ChartPoint{});
  SetColumns.assign((size_t)std::max(0, n), nullptr);
  for (int i = 0; i < n; ++i) Buckets[(size_t)i] = ChartPoint{ColumnToX(i), 0};
  // Room for every column, so adding points never allocates.
  if (!Chart.Curves.empty()) Chart.Curves[0]->Points.reserve((size_t)std::max(0, n));
  Chart.Raster.ClearAnnotations();
  RebuildCurve();
  Chart.SetZoomRange(XRangeLow, XRangeHigh, YRangeLow, YRangeHigh);
  Chart.PlotPanel.Invalidate();
  Chart.RepaintPlot();
  Chart.RepaintAxes();
}

// Walks the columns from left to right, so the curve is ordered by x whatever order the points
// arrived in. Empty columns are skipped and the line joins their filled neighbours.
void TFPXY::RebuildCurve() {
  if (Chart.Curves.empty()) return;
  TKurve& k = *Chart.Curves[0];
  k.Points.clear();
  for (const ChartPoint* p : SetColumns)
    if (p) k.Points.push_back(p);
}

void TFPXY::PlotXYPoint(double x, double y) {
  int n = ColumnCount();
  // A changed panel width makes the old columns meaningless, so the points collected so far are
  // dropped.
  if ((int)Buckets.size() != n) ResetXYPlot();
  int c = XToColumn(x);
  if (c < 0 || c >= n) return;
  ChartPoint& b = Buckets[(size_t)c];
  // The same y in a filled column changes nothing and saves the rebuild and repaint. With 200
  // columns over -10 to 10, (-5, 1) followed by (-4.98, 1) keeps the first point, while (-4.98, 2)
  // replaces it.
  if (SetColumns[(size_t)c] && b.Y == y) return;
  b = ChartPoint{x, y};
  // The address stays valid until ResetXYPlot assigns Buckets again; nothing else resizes them.
  SetColumns[(size_t)c] = &b;
  RebuildCurve();
  Chart.RepaintPlot();
}

void TFPXY::MoveCursorMarker(double x, double y) {
  int column = Chart.Raster.XToPixel(x), row = Chart.Raster.YToPixel(y);
  int w = CursorMarker.Width(), h = CursorMarker.Height();
  // For the 8 x 8 marker, a point at pixel (100, 50) gives left 98 and top 48.
  CursorMarker.SetBounds(column - w / 2 + 2, row - h / 2 + 2, w, h);
}

// Both labels and both scales must change together, because the record's TextColor field reads
// only the y label's colour. The label fonts are copied, recoloured and set again, which keeps
// their other attributes.
void TFPXY::SetChartTextColor(TColor text) {
  TFont font = Chart.XUnitLabel.Font;
  font.Color = text;
  Chart.XUnitLabel.SetFont(font);
  font = Chart.YUnitLabel.Font;
  font.Color = text;
  Chart.YUnitLabel.SetFont(font);
  Chart.XScale.TextColor = text;
  Chart.YScale.TextColor = text;
}

// Leaves the buckets and the curve as they are; EditProperties follows it with ResetXYPlot to drop
// the old points.
void TFPXY::ApplyRanges() {
  Chart.SetZoomRange(XRangeLow, XRangeHigh, YRangeLow, YRangeHigh);
  Chart.PlotPanel.Invalidate();
  Chart.RepaintPlot();
  Chart.RepaintAxes();
}

// Handles the actions that take effect on key down. Action 4, printing, waits for HotkeyRelease,
// and adding a point does nothing while OnAdd is unset.
void TFPXY::HotkeyAction(THotkey* hotkey) {
  if (!hotkey) return;
  switch (hotkey->Action) {
    case 1: ResetXYPlot(); break;
    case 2:
      if (OnAdd) OnAdd(*this, hotkey);
      break;
    case 3: Chart.CopyChartToClipboard(); break;
    default: break;
  }
}

void TFPXY::HotkeyRelease(THotkey* hotkey) {
  if (hotkey && hotkey->Action == 4) Chart.Print();
}

// The tags are what MenuClick switches on. They do not follow the menu order, so entries can be
// moved as long as each keeps its tag.
std::vector<TFPXY::TMenuItem> TFPXY::PopupMenuItems() const {
  return {{"Reset", 1},
          {"-", 0},
          {Translate("Eigenschaften") + "...", 4},
          {"-", 0},
          {ByLanguage("Drucken...", "Print...", "Imprimer..."), 2},
          {ByLanguage("Zwischenablage", "Clipboard", "Presse-papiers"), 3}};
}

void TFPXY::MenuClick(int tag) {
  switch (tag) {
    case 1: ResetXYPlot(); break;
    // The menu opens the print preview, whereas the hotkey prints directly.
    case 2: Chart.PrintPreview(); break;
    case 3: Chart.CopyChartToClipboard(); break;
    case 4: EditProperties(); break;
    default: break;
  }
}

void TFPXY::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {}

// The base stores the colour first; the chart parts then take the stored HintergrundFarbe, so they
// match the element.
void TFPXY::SetHintergrundFarbe(TColor c) {
  TFP_Element::SetHintergrundFarbe(c);
  Chart.PlotPanel.SetColor(HintergrundFarbe);
  Chart.Raster.SetColor(HintergrundFarbe);
  Chart.YScale.SetColor(HintergrundFarbe);
  Chart.RepaintPlot();
}

namespace {
// A range end as the dialog shows it; the text it takes is rounded to the record's 6-byte real.
TField<TFPXY> ShownRange(TField<TFPXY> f) {
  // One row edits both ends of a range, which is why only the low fields are wrapped here. The
  // parser returns true for every text, so this step rejects no input.
  return std::move(
      f.Shown([](const TFieldValue& v) { return TFP_Element::FormatValue(FieldFloat(v)); },
              [](const std::string& text, TFieldValue& out) {
                out = RoundToReal48((double)TFP_Element::ParseValue(text));
                return true;
              }));
}
}  // namespace

const TFieldTable<TFPXY>& TFPXY::Fields() {
  using F = TFieldOf<TFPXY>;
  using T = TFPXY;
  // Built once, in a lambda, so that the chart's print fields can be appended after the element's
  // own before the table becomes constant.
  static const TFieldTable<TFPXY> table = [] {
    TFieldTable<TFPXY> t{
        {
            ClientWidthField<T>(),
            ClientHeightField<T>(),
            ShownRange(F::RawReal48("YRangeLow", &T::YRangeLow).RangeRow("Bereich", "YRangeHigh")),
            F::RawReal48("YRangeHigh", &T::YRangeHigh),
            F::ShortString("YRangeUnit", kUnitChars, &T::YRangeUnit)
                .TextRow("Einheit", kUnitChars, 64)
                .RowSets<std::string>(
                    [](T& t, const std::string& u) { t.YRangeUnit = CutUnit(u); }),
            ShownRange(F::RawReal48("XRangeLow", &T::XRangeLow).RangeRow("Bereich", "XRangeHigh")),
            F::RawReal48("XRangeHigh", &T::XRangeHigh),
            F::ShortString("XRangeUnit", kUnitChars, &T::XRangeUnit)
                .TextRow("Einheit", kUnitChars, 64)
                .RowSets<std::string>(
                    [](T& t, const std::string& u) { t.XRangeUnit = CutUnit(u); }),
            F::Integer(
                "GridColor", [](const T& t) { return (int32_t)t.Chart.Raster.GridColor; },
                [](T& t, int32_t c) { t.Chart.Raster.GridColor = (TColor)c; })
                .Since(40)
                .ColourRow("Raster"),
            F::Integer(
                "ZeroLineColor", [](const T& t) { return (int32_t)t.Chart.Raster.ZeroLineColor; },
                [](T& t, int32_t c) { t.Chart.Raster.ZeroLineColor = (TColor)c; })
                .Since(40)
                .ColourRow("Nulllinien"),
            F::Integer(
                "TextColor", [](const T& t) { return (int32_t)t.Chart.YUnitLabel.Font.Color; },
                [](T& t, int32_t c) { t.SetChartTextColor((TColor)c); })
                .Since(40)
                .ColourRow("Text"),
            // The dialog's hint row is narrower than the other elements'.
            F::DialogOnly("HintRow", &T::Hint, &T::SetHint).TextRow("Hinweistext", 0, 140),
        },
        CheckStagedClientSize,
        [](T& t, const TStagedFields& s) {
          // The range and unit fields write plain members, so the chart learns of them only here,
          // once all the values are in. The staged client size is applied last.
          t.Chart.YUnitLabel.SetCaption(t.YRangeUnit);
          t.Chart.XUnitLabel.SetCaption(t.XRangeUnit);
          t.Chart.SetZoomRange(t.XRangeLow, t.XRangeHigh, t.YRangeLow, t.YRangeHigh);
          SetStagedClientSize(t, s);
        }};
    for (TField<TFPXY>& f : ChartPrintFields<TFPXY>()) t.List.push_back(std::move(f));
    return t;
  }();
  return table;
}

const TElementFields* TFPXY::ClassFields() const { return ElementFields<TFPXY>(); }

int TFPXY::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TFPXY> rows(*this, Fields());
  s.AddCaptionProp(Translate("Bereich") + " X");
  rows.Add(s, "XRangeLow");
  rows.Add(s, "XRangeUnit");
  s.AddCaptionProp(Translate("Bereich") + " Y");
  rows.Add(s, "YRangeLow");
  rows.Add(s, "YRangeUnit");
  s.AddCaptionProp(Translate("Farbe"));
  // The new background reaches the chart at once, not only at the next colour change.
  rows.Add(s, TFP_Element::Fields(), "Background");
  rows.Add(s, "GridColor");
  rows.Add(s, "ZeroLineColor");
  rows.Add(s, "TextColor");
  s.AddCaptionProp(Translate("Hotkeys"));
  AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, "HintRow");
  int result = d.ShowModal();
  // On cancel or a failed commit the plotted points stay. After a successful commit they are
  // cleared, because a new x range changes which column a value belongs to.
  if (result != mrOk || !rows.Commit()) return result;
  Chart.XUnitLabel.SetCaption(XRangeUnit);
  Chart.YUnitLabel.SetCaption(YRangeUnit);
  ApplyRanges();
  ResetXYPlot();
  Invalidate();
  return result;
}

// Writes only ranges and units; the colours are not part of these settings. The key names must
// match the list checked in LoadSettings.
void TFPXY::SaveSettings(TIniFile& ini, const std::string& prefix) {
  std::string s = SettingsSection(prefix);
  ini.WriteFloat(s, "yRangeLow", YRangeLow);
  ini.WriteFloat(s, "yRangeHigh", YRangeHigh);
  ini.WriteString(s, "yRangeUnit", YRangeUnit);
  ini.WriteFloat(s, "xRangeLow", XRangeLow);
  ini.WriteFloat(s, "xRangeHigh", XRangeHigh);
  ini.WriteString(s, "xRangeUnit", XRangeUnit);
}

// With checkOnly set, this returns whether all six keys exist and changes nothing. Otherwise a
// missing key keeps the current value.
bool TFPXY::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string s = SettingsSection(prefix);
  if (checkOnly) {
    for (const char* k :
         {"yRangeLow", "yRangeHigh", "yRangeUnit", "xRangeLow", "xRangeHigh", "xRangeUnit"})
      if (!ini.ValueExists(s, k)) return false;
    return true;
  }
  // Rounding to the 6-byte real keeps the value in memory equal to what the record can hold; units
  // are cut to ten bytes for the same reason.
  YRangeLow = RoundToReal48(ini.ReadFloat(s, "yRangeLow", YRangeLow));
  YRangeHigh = RoundToReal48(ini.ReadFloat(s, "yRangeHigh", YRangeHigh));
  YRangeUnit = CutUnit(ini.ReadString(s, "yRangeUnit", YRangeUnit));
  XRangeLow = RoundToReal48(ini.ReadFloat(s, "xRangeLow", XRangeLow));
  XRangeHigh = RoundToReal48(ini.ReadFloat(s, "xRangeHigh", XRangeHigh));
  XRangeUnit = CutUnit(ini.ReadString(s, "xRangeUnit", XRangeUnit));
  Chart.YUnitLabel.SetCaption(YRangeUnit);
  Chart.XUnitLabel.SetCaption(XRangeUnit);
  ApplyRanges();
  return true;
}
