#include "panel/instruments/FP_XY_Schreiber.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Geometry.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "services/Translate.h"

namespace {
constexpr int kUnitChars = 10;

std::string CutUnit(const std::string& s) { return s.substr(0, kUnitChars); }

// The wall clock as a day number counted from 30 December 1899.
TDateTime NowAsDateTime() {
  auto since = timing::Time().WallClock().time_since_epoch();
  return std::chrono::duration<double>(since).count() / 86400.0 + 25569.0;
}
}  // namespace

TXYMarker::TXYMarker() { SetBounds(0, 0, 8, 8); }

void TXYMarker::Paint(TCanvas& canvas) {
  canvas.Pen = TPen{clBlack};
  canvas.Brush = TBrush{0x00FFFF};
  canvas.Ellipse(ClientRect());
}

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
    h->OnKeyDown = [this](THotkey* k) { HotkeyAction(k); };
    h->OnKeyUp = [this](THotkey* k) { HotkeyRelease(k); };
    Hotkeys.push_back(std::move(h));
  }
  HotkeyActions = std::make_unique<std::vector<std::string>>(
      std::vector<std::string>{" ---", "= RST", "= ADD", "= CPY", "= PRT"});
}

TFPXY::~TFPXY() {
  // The curve points into the buckets.
  for (auto& c : Chart.Curves) c->Points.clear();
}

void TFPXY::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 115);
  height = std::max(height, 92);
  TFP_Element::SetBounds(left, top, width, height);
  int fw = FrameWidth();
  Chart.SetBounds(fw, fw, std::max(0, Width() - 2 * fw), std::max(0, Height() - 2 * fw));
}

double TFPXY::ColumnToX(int i) const {
  int n = std::max(1, ColumnCount());
  return (XRangeHigh - XRangeLow) / n * i + XRangeLow;
}

int TFPXY::XToColumn(double x) const {
  if (std::isnan(x) || x < XRangeLow || x > XRangeHigh) return -1;
  int n = std::max(1, ColumnCount());
  double step = (XRangeHigh - XRangeLow) / n;
  if (step <= 0) return -1;
  long double c = RoundHalfEven(((long double)x - XRangeLow) / step);
  return c > 1e9L ? -1 : (int)c;
}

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

void TFPXY::RebuildCurve() {
  if (Chart.Curves.empty()) return;
  TKurve& k = *Chart.Curves[0];
  k.Points.clear();
  for (const ChartPoint* p : SetColumns)
    if (p) k.Points.push_back(p);
}

void TFPXY::PlotXYPoint(double x, double y) {
  int n = ColumnCount();
  if ((int)Buckets.size() != n) ResetXYPlot();
  int c = XToColumn(x);
  if (c < 0 || c >= n) return;
  ChartPoint& b = Buckets[(size_t)c];
  if (SetColumns[(size_t)c] && b.Y == y) return;
  b = ChartPoint{x, y};
  SetColumns[(size_t)c] = &b;
  RebuildCurve();
  Chart.RepaintPlot();
}

void TFPXY::MoveCursorMarker(double x, double y) {
  int column = Chart.Raster.XToPixel(x), row = Chart.Raster.YToPixel(y);
  int w = CursorMarker.Width(), h = CursorMarker.Height();
  CursorMarker.SetBounds(column - w / 2 + 2, row - h / 2 + 2, w, h);
}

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

void TFPXY::ApplyRanges() {
  Chart.SetZoomRange(XRangeLow, XRangeHigh, YRangeLow, YRangeHigh);
  Chart.PlotPanel.Invalidate();
  Chart.RepaintPlot();
  Chart.RepaintAxes();
}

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
    case 2: Chart.PrintPreview(); break;
    case 3: Chart.CopyChartToClipboard(); break;
    case 4: EditProperties(); break;
    default: break;
  }
}

void TFPXY::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {}

void TFPXY::SetHintergrundFarbe(TColor c) {
  TFP_Element::SetHintergrundFarbe(c);
  Chart.PlotPanel.SetColor(HintergrundFarbe);
  Chart.Raster.SetColor(HintergrundFarbe);
  Chart.YScale.SetColor(HintergrundFarbe);
  Chart.RepaintPlot();
}

void TFPXY::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  int w = std::clamp(ClientWidth(), 0, 32767), h = std::clamp(ClientHeight(), 0, 32767);
  double yl = YRangeLow, yh = YRangeHigh, xl = XRangeLow, xh = XRangeHigh;
  std::string yu = YRangeUnit, xu = XRangeUnit;
  f.RawInt16("ClientWidth", w);
  f.RawInt16("ClientHeight", h);
  CheckElementSize(f, w, h);
  f.RawReal48("YRangeLow", yl);
  f.RawReal48("YRangeHigh", yh);
  f.ShortString("YRangeUnit", yu, kUnitChars);
  f.RawReal48("XRangeLow", xl);
  f.RawReal48("XRangeHigh", xh);
  f.ShortString("XRangeUnit", xu, kUnitChars);
  if (f.Reading()) {
    YRangeLow = yl, YRangeHigh = yh, XRangeLow = xl, XRangeHigh = xh;
    YRangeUnit = yu, XRangeUnit = xu;
    Chart.YUnitLabel.SetCaption(YRangeUnit);
    Chart.XUnitLabel.SetCaption(XRangeUnit);
    Chart.SetZoomRange(XRangeLow, XRangeHigh, YRangeLow, YRangeHigh);
    SetBounds(Left(), Top(), w, h);
  }
  if (!f.Since(40)) return;
  int32_t grid = Chart.Raster.GridColor, zero = Chart.Raster.ZeroLineColor, text = Chart.YUnitLabel.Font.Color;
  int32_t pox = Chart.PrintOffset.X, poy = Chart.PrintOffset.Y, vox = Chart.PreviewOffset.X,
          voy = Chart.PreviewOffset.Y;
  int32_t zoomPos = Chart.PreviewZoomPos, printer = Chart.PrinterIndex, orientation = Chart.PrintOrientation;
  Extended zoom = Chart.PreviewZoom;
  std::string headline = Chart.Headline;
  bool mono = Chart.PrintMono, centred = Chart.PrintCentred, background = Chart.PrintBackground;
  std::vector<std::string> comments = Chart.CommentLines;
  f.Integer("GridColor", grid);
  f.Integer("ZeroLineColor", zero);
  f.Integer("TextColor", text);
  f.Integer("PrintOffset.X", pox);
  f.Integer("PrintOffset.Y", poy);
  f.Integer("PreviewOffset.X", vox);
  f.Integer("PreviewOffset.Y", voy);
  f.Integer("PreviewZoomPos", zoomPos);
  f.Float("PreviewZoom", zoom);
  f.String("Headline", headline);
  f.Boolean("PrintMono", mono);
  f.Boolean("PrintCentred", centred);
  f.Boolean("PrintBackground", background);
  f.Integer("PrinterIndex", printer);
  f.Integer("PrintOrientation", orientation);
  f.Lines("CommentLines", comments);
  if (!f.Reading()) return;
  Chart.Raster.GridColor = grid;
  Chart.Raster.ZeroLineColor = zero;
  SetChartTextColor(text);
  Chart.PrintOffset = TPoint{pox, poy};
  Chart.PreviewOffset = TPoint{vox, voy};
  Chart.PreviewZoomPos = zoomPos;
  Chart.PreviewZoom = (double)zoom;
  Chart.Headline = headline;
  Chart.PrintMono = mono;
  Chart.PrintCentred = centred;
  Chart.PrintBackground = background;
  Chart.PrinterIndex = printer;
  Chart.PrintOrientation = orientation;
  Chart.CommentLines = comments;
}

int TFPXY::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  std::string xl = FormatValue(XRangeLow), xh = FormatValue(XRangeHigh), yl = FormatValue(YRangeLow),
              yh = FormatValue(YRangeHigh);
  std::string xu = XRangeUnit, yu = YRangeUnit, hint = Hint();
  TColor back = HintergrundFarbe, grid = Chart.Raster.GridColor, zero = Chart.Raster.ZeroLineColor,
         text = Chart.YUnitLabel.Font.Color;
  s.AddCaptionProp(Translate("Bereich") + " X");
  s.AddRangeProp(Translate("Bereich"), xl, xh);
  s.AddEditProp(Translate("Einheit"), xu, kUnitChars, 64);
  s.AddCaptionProp(Translate("Bereich") + " Y");
  s.AddRangeProp(Translate("Bereich"), yl, yh);
  s.AddEditProp(Translate("Einheit"), yu, kUnitChars, 64);
  s.AddCaptionProp(Translate("Farbe"));
  s.AddColorProp(Translate("Hintergrund"), back);
  s.AddColorProp(Translate("Raster"), grid);
  s.AddColorProp(Translate("Nulllinien"), zero);
  s.AddColorProp(Translate("Text"), text);
  s.AddCaptionProp(Translate("Hotkeys"));
  AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 140);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  SetHint(hint);
  // The new background reaches the chart at once, not only at the next colour change.
  SetHintergrundFarbe(back);
  Chart.Raster.GridColor = grid;
  Chart.Raster.ZeroLineColor = zero;
  XRangeUnit = CutUnit(xu);
  YRangeUnit = CutUnit(yu);
  XRangeLow = RoundToReal48((double)ParseValue(xl));
  XRangeHigh = RoundToReal48((double)ParseValue(xh));
  YRangeLow = RoundToReal48((double)ParseValue(yl));
  YRangeHigh = RoundToReal48((double)ParseValue(yh));
  SetChartTextColor(text);
  Chart.XUnitLabel.SetCaption(XRangeUnit);
  Chart.YUnitLabel.SetCaption(YRangeUnit);
  ApplyRanges();
  ResetXYPlot();
  Invalidate();
  return result;
}

void TFPXY::SaveSettings(TIniFile& ini, const std::string& prefix) {
  std::string s = SettingsSection(prefix);
  ini.WriteFloat(s, "yRangeLow", YRangeLow);
  ini.WriteFloat(s, "yRangeHigh", YRangeHigh);
  ini.WriteString(s, "yRangeUnit", YRangeUnit);
  ini.WriteFloat(s, "xRangeLow", XRangeLow);
  ini.WriteFloat(s, "xRangeHigh", XRangeHigh);
  ini.WriteString(s, "xRangeUnit", XRangeUnit);
}

bool TFPXY::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string s = SettingsSection(prefix);
  if (checkOnly) {
    for (const char* k : {"yRangeLow", "yRangeHigh", "yRangeUnit", "xRangeLow", "xRangeHigh", "xRangeUnit"})
      if (!ini.ValueExists(s, k)) return false;
    return true;
  }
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
