/*
 * Runs a four-channel strip chart: samples are appended to one deque per channel, and the curves
 * hold pointers into those deques, thinned to about one point per pixel column of the X range in
 * view. Samples enter through AddPoint, AdvanceView then moves the visible range along, and a zoom
 * change reported by the chart makes RebuildCurves choose the points anew. Buttons and the pop-up
 * menu share one set of numbered commands; starting and stopping goes out through OnRecord, OnPlay
 * and OnStop. Because of the pointers, curves must be emptied before their samples go.
 */
#include "panel/recorders/FP_Yt_Schreiber.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Geometry.h"
#include "platform/TimeSource.h"
#include "services/Desktop.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

constexpr int kToggleSize = 15;
constexpr TColor kChannelColors[4] = {0x0000FF, 0xFF0000, 0x008000, 0xFF00FF};
// The position in this list is the action number that HotkeyAction and HotkeyRelease switch on (5
// is "= PRT"), so an entry cannot move without changing those cases.
const char* const kHotkeyActions[] = {" ---",  "= REC", "= STP", "= PLY", "= CPY",
                                      "= PRT", "= ZM+", "= ZM-", "= ZMA", "= ZMR",
                                      "= SC+", "= SC-", "= TB+", "= TB-"};

// Rounds time / interval to the nearest sample number: 1.26 s at 0.1 s gives 13. Quotients beyond
// 4e18 either way are held at half the int64 limit, which leaves callers room to add or subtract
// without overflow; the negated comparison also catches NaN.
int64_t SampleIndex(long double time, double interval) {
  long double v = time / interval;
  if (!(v < 4e18L)) return std::numeric_limits<int64_t>::max() / 2;
  if (!(v > -4e18L)) return std::numeric_limits<int64_t>::min() / 2;
  return RoundHalfEven(v);
}

}  // namespace

// ============================================================================ construction

TFPGraf::TFPGraf() : TFP_Element(Row) {
  BuildPopupMenu();
  SetBevelOuter(bvLowered);
  SetBevelWidth(1);

  ControlBar.SetParent(this);
  for (TChartButton* b : ControlBar.Buttons())
    b->OnClick = [this](TChartButton& s) { ControlButtonClick(s.Tag); };
  // Filled in table order, so the combo's item index and TimebaseIndex mean the same entry.
  for (const TTimebase& t : TimebaseTable) ControlBar.TB_Combo.Items.push_back(t.Name);
  ControlBar.TB_Combo.OnChange = [this] { TimebaseComboChange(); };

  Chart.SetParent(this);
  Chart.SetTimeMode(tmZeit);
  Chart.SetBorderWidth(0);
  Chart.SetBevelInner(bvNone);
  Chart.SetBevelOuter(bvNone);
  Chart.AutoZoom = false;
  Chart.OnZoomChanged = [this] { RebuildCurves(); };
  Chart.Raster.OnCursor = [this] { CursorReadout(); };
  {
    // 25569 is the day number of 1970-01-01 counted from 1899-12-30; a clock at 129600 s after
    // that epoch gives 25569 + 1.5 = 25570.5.
    auto now = timing::Time().WallClock();
    double secs = std::chrono::duration<double>(now.time_since_epoch()).count();
    Chart.SetStartZeit(25569.0 + secs / 86400.0);  // days since 1899-12-30
  }
  Chart.PreviewZoom = 0.5;
  Chart.PreviewZoomPos = 120;
  Chart.PrintCentred = true;
  Chart.PrinterIndex = -1;

  for (int c = 0; c < kChannels; ++c) Chart.AddCurve().Color = kChannelColors[c];
  SampleInterval = 0.1;
  TimebaseIndex = 0;
  Chart.Raster.SetRange(Chart.Raster.XLow, Chart.Raster.XHigh, YRangeLow, YRangeHigh);
  Chart.YUnitLabel.SetCaption(YUnit);

  ToggleButton.SetParent(this);
  ToggleButton.SetShowHint(false);
  ToggleButton.OnClick = [this](TChartButton&) { ToggleControlBar(); };
  SetBounds(Left(), Top(), 320, 192);
  AdvanceView(1);
  SetBedienteilSichtbar(true);

  SampleTimer.Precise = true;

  SetHintergrundFarbe(0xFFFFFF);
  ShowControlBarHints();

  HotkeyActions = std::make_unique<std::vector<std::string>>(std::begin(kHotkeyActions),
                                                             std::end(kHotkeyActions));
  for (int i = 0; i < 10; ++i) {
    auto hk = std::make_unique<THotkey>();
    // The action is read from the hotkey when it fires, so assigning another one needs no new
    // handler.
    hk->OnKeyDown = [this](THotkey* h) { HotkeyAction(h->Action); };
    hk->OnKeyUp = [this](THotkey* h) { HotkeyRelease(h->Action); };
    Hotkeys.push_back(std::move(hk));
  }
}

// The timer stops first so that no tick meets a half-destroyed element; then the curves drop their
// pointers into Channels.
TFPGraf::~TFPGraf() {
  SampleTimer.SetEnabled(false);
  for (auto& c : Chart.Curves) c->Points.clear();
}

// The tags are the command numbers of ControlButtonClick, which PopupClick passes them to; 0 is
// kept for separators. Captions are fixed in the language current at this call.
void TFPGraf::BuildPopupMenu() {
  PopupMenu.clear();
  auto item = [this](const char* de, const char* en, const char* fr, int tag) {
    PopupMenu.push_back(TRecorderMenuItem{ByLanguage(de, en, fr), tag});
  };
  auto sep = [this] { PopupMenu.push_back(TRecorderMenuItem{"-", 0}); };
  item("Aufnahme", "Record", "Record", 1);
  item("Wiedergabe", "Play", "Play", 13);
  item("Stop", "Stop", "Stop", 2);
  sep();
  item("Einstellungen...", "Settings...", "Setup...", 9);
  sep();
  item("Zoom alles", "Zoom all", "Zoomer tout", 5);
  item("Zoom reset", "Zoom reset", "Zoom reset", 14);
  sep();
  item("Laden...", "Load...", "Charger...", 8);
  item("Speichern...", "Save...", "Sauver...", 7);
  item("Drucken...", "Print...", "Imprimer...", 6);
  item("Zwischenablage", "Clipboard", "Presse-papiers", 10);
}

TRecorderMenuItem* TFPGraf::MenuItem(int tag) {
  for (auto& i : PopupMenu)
    if (i.Tag == tag) return &i;
  return nullptr;
}

void TFPGraf::PopupOpening() {
  // "Zoom reset" with the separator before it, "Laden..." with the separator before it.
  for (size_t i = 0; i < PopupMenu.size(); ++i) {
    int tag = PopupMenu[i].Tag;
    if (tag == 14 || tag == 8) {
      PopupMenu[i].Enabled = !Running;
      // In the menu as built this applies to "Laden..." only: the entry ahead of "Zoom reset" is
      // "Zoom alles", whose tag is not 0, so it keeps its state.
      if (i > 0 && PopupMenu[i - 1].Tag == 0) PopupMenu[i - 1].Enabled = !Running;
    }
  }
}

void TFPGraf::ShowControlBarHints() {
  TYT_Control& b = ControlBar;
  b.TB_Combo.SetHint(Translate("Abtastrate"));
  b.TB_Combo.SetShowHint(true);
  if (ProgramSettings().CurrentLanguage == 1) {
    b.SB_Start.SetHint("Record");
    b.SB_Stop.SetHint("Stop");
    b.SB_Play.SetHint("Play");
    b.SB_Load.SetHint("Load");
    b.SB_Save.SetHint("Save");
    b.SB_Print.SetHint("Print");
    b.SB_Clipboard.SetHint("Clipboard");
    b.SB_YRange.SetHint(Translate("Eigenschaften"));
    b.SB_ZoomAll.SetHint("Zoom all");
    b.SB_ZoomPlus.SetHint("Zoom +");
    b.SB_ZoomMinus.SetHint("Zoom -");
    b.sb_PagePlus.SetHint("Next page");
    b.sb_PageMinus.SetHint("Previous page");
  } else if (ProgramSettings().CurrentLanguage == 2) {
    b.SB_Start.SetHint("Rec");
    b.SB_Stop.SetHint("Stop");
    b.SB_Play.SetHint("Play");
    b.SB_Load.SetHint("Charger");
    b.SB_Save.SetHint("Sauver");
    b.SB_Print.SetHint("Imprimer");
    b.SB_Clipboard.SetHint("Presse-papiers");
    b.SB_YRange.SetHint(Translate("Eigenschaften"));
    b.SB_ZoomAll.SetHint("Zoomer tout");
    b.SB_ZoomPlus.SetHint("Zoomer +");
    b.SB_ZoomMinus.SetHint("Zoomer -");
    b.sb_ZoomReset.SetHint("Zoomer reset");
    b.sb_PagePlus.SetHint("Prochaine suivante");
    // The literal is split after each \xE9 because a hex escape swallows all hex digits that
    // follow; the "c" and "de" would otherwise become part of it.
    b.sb_PageMinus.SetHint(
        "Prochaine pr\xE9"
        "c\xE9"
        "dente");
  }
}

// ============================================================================ layout

void TFPGraf::SetBounds(int left, int top, int width, int height) {
  // Two bar heights are the least, so that some chart remains above a visible control bar.
  width = std::max(width, TYT_Control::kSpeedbarWidth);
  height = std::max(height, 2 * TYT_Control::kSpeedbarHeight);
  TFP_Element::SetBounds(left, top, width, height);
  Layout();
}

// The control bar gets its place at the bottom even while hidden; only the chart's height depends
// on BedienteilSichtbar. The toggle button's bottom edge ends one pixel above the chart's (16 up,
// 15 high).
void TFPGraf::Layout() {
  const int fw = FrameWidth();
  const int w = std::max(0, Width() - 2 * fw), h = std::max(0, Height() - 2 * fw);
  const int bar = BedienteilSichtbar ? TYT_Control::kSpeedbarHeight : 0;
  ControlBar.SetBounds(fw, fw + h - TYT_Control::kSpeedbarHeight, w, TYT_Control::kSpeedbarHeight);
  Chart.SetBounds(fw, fw, w, std::max(0, h - bar));
  ToggleButton.SetBounds(fw + 1, fw + Chart.Height() - 16, kToggleSize, kToggleSize);
}

// The flag must be set before Layout, which reads it. The toggle button is raised last so that
// neither the chart nor the bar covers it.
void TFPGraf::SetBedienteilSichtbar(bool visible) {
  BedienteilSichtbar = visible;
  ControlBar.SetVisible(visible);
  ControlBar.BringToFront();
  ToggleButton.Caption.assign(1, visible ? 'v' : '^');  // glyph 1 visible, glyph 0 hidden
  Layout();
  ToggleButton.BringToFront();
  ToggleButton.Invalidate();
}

void TFPGraf::SetHintergrundFarbe(TColor c) {
  TFP_Element::SetHintergrundFarbe(c);
  Chart.SetBackColor(c);
}

void TFPGraf::RepaintAll() {
  Chart.RepaintPlot();
  Chart.RepaintAxes();
}

// The record's "TextColor" field reads the colour back from YUnitLabel alone, so labels and scales
// have to be changed together here.
void TFPGraf::ApplyTextColor(TColor c) {
  Chart.YUnitLabel.Font.Color = c;
  Chart.YUnitLabel.Invalidate();
  Chart.XUnitLabel.Font.Color = c;
  Chart.XUnitLabel.Invalidate();
  Chart.XScale.TextColor = c;
  Chart.YScale.TextColor = c;
}

// ============================================================================ recording

void TFPGraf::ClearRecording() {
  // Curves first: their points are pointers into the deques emptied next.
  for (auto& c : Chart.Curves) c->Points.clear();
  // Swapping with a fresh deque gives the memory back, which clear() need not do.
  for (auto& ch : Channels) std::deque<ChartPoint>().swap(ch);
  Chart.Raster.ClearAnnotations();
  double xl = TimeWindow > 0 ? 0 : (double)Chart.Raster.XLow;
  double xh = TimeWindow > 0 ? TimeWindow : (double)Chart.Raster.XHigh;
  // Puts the configured Y range back; AdvanceView below takes Y from the raster and sets only X
  // anew.
  Chart.SetZoomRange(xl, xh, YRangeLow, YRangeHigh);
  AdvanceView(1);
  RepaintAll();
}

// Appending to a deque leaves references to older points valid, so the curves' pointers survive.
// The point that reaches kChannelLimit is still stored, then OnStop is called; at 0.1 s that is
// after 72000 samples, or two hours.
void TFPGraf::AddPoint(int channel, double time, double value) {
  if (channel < 0 || channel >= kChannels) return;
  auto& ch = Channels[(size_t)channel];
  ch.push_back(ChartPoint{time, value});
  if (ch.size() >= kChannelLimit && OnStop) OnStop();
}

int64_t TFPGraf::FirstVisibleSample() const {
  return SampleIndex(Chart.Raster.XLow, SampleInterval);
}
int64_t TFPGraf::LastVisibleSample() const {
  return SampleIndex(Chart.Raster.XHigh, SampleInterval);
}

// Moves the view to the end of the longest channel. That end is computed from the sample count
// times SampleInterval, not read from the points' own times.
void TFPGraf::AdvanceView(int n) {
  if (Chart.AutoZoom) {
    ZoomAll();
    return;
  }
  size_t m = 0;
  for (const auto& ch : Channels) m = std::max(m, ch.size());
  const double t = SampleInterval * (double)m;
  const double yl = (double)Chart.Raster.YLow, yh = (double)Chart.Raster.YHigh;
  if (TimeWindow > 0) {
    Chart.SetZoomRange(t - TimeWindow, t, yl, yh);
    int64_t now = timing::Time().Counter();
    double since = (double)timing::CountsToSeconds(now - LastRepaint);
    int w = std::max(1, Chart.PlotPanel.Width());
    // Painting is held back until one pixel column's worth of time has passed: a 10 s window on
    // 500 pixels repaints at most every 20 ms. The range itself is set on each call.
    if (since >= TimeWindow / w) {
      Chart.RepaintPlot();
      Chart.XScale.Invalidate();
      LastRepaint = now;
    }
    return;
  }
  // One sample per pixel column: 500 samples at 0.1 s on a 300 pixel raster show 20 s to 49.9 s.
  // Scrolling starts with the second sample, as RebuildCurves draws no channel with fewer.
  Chart.SetZoomRange(t - SampleInterval * Chart.Raster.Width(), t - SampleInterval, yl, yh);
  if (m >= 2) {
    Chart.ScrollBy(n);
  } else {
    Chart.RepaintPlot();
    Chart.XScale.Invalidate();
  }
}

void TFPGraf::RebuildCurves() {
  const long double xl = Chart.Raster.XLow, xh = Chart.Raster.XHigh;
  const int width = std::max(1, Chart.Raster.Width());
  for (int c = 0; c < kChannels; ++c) {
    const auto& ch = Channels[(size_t)c];
    const int64_t count = (int64_t)ch.size();
    if (count <= 1) continue;
    auto& pts = Chart.Curves[(size_t)c]->Points;
    pts.clear();
    int64_t first = std::max<int64_t>(0, FirstVisibleSample());
    int64_t last = std::min<int64_t>(LastVisibleSample(), count - 1);
    if (first >= last) continue;
    // Samples per pixel column, at least 1: 100 s at 0.1 s on 250 pixels gives 4, so every fourth
    // sample is taken.
    long double d = ((xh - xl) / SampleInterval) / width;
    if (d < 1) d = 1;
    // Starts one sample before the view, where there is one, so that the line enters from the left
    // edge.
    int64_t i = first > 0 ? first - 1 : first;
    int64_t k = 0;
    pts.reserve((size_t)std::min<int64_t>(count, (int64_t)(width * 2 + 4)));
    do {
      pts.push_back(&ch[(size_t)i]);
      ++k;
      // Computed from `first` each time, so rounding errors do not add up: with d = 2.5 the
      // offsets are 2, 5, 8, 10.
      i = first + RoundHalfEven(k * d);
    } while (i <= last);
    // `i` is now the first step past the view; its point carries the line on to the right edge.
    if (i <= count - 1) pts.push_back(&ch[(size_t)i]);
  }
}

void TFPGraf::ZoomAll() {
  // A running chart ignores the command; with AutoZoom on, AdvanceView relies on this call for its
  // range.
  if (Running && !Chart.AutoZoom) return;
  double xmin = 1e30, xmax = -1e30, ymin = 1e30, ymax = -1e30;
  for (const auto& ch : Channels)
    for (const ChartPoint& p : ch) {
      xmin = std::min(xmin, p.X);
      xmax = std::max(xmax, p.X);
      ymin = std::min(ymin, p.Y);
      ymax = std::max(ymax, p.Y);
    }
  // A flat line would give a Y range of zero height; a constant 5 is shown from -99995 to 100005.
  if (ymin == ymax) {
    ymin -= 100000;
    ymax += 100000;
  }
  Chart.SetZoomRange(xmin, xmax, ymin, ymax);
  RepaintAll();
}

void TFPGraf::ZoomReset() {
  double xl = TimeWindow > 0 ? 0 : (double)Chart.Raster.XLow;
  double xh = TimeWindow > 0 ? TimeWindow : (double)Chart.Raster.XHigh;
  Chart.SetZoomRange(xl, xh, YRangeLow, YRangeHigh);
  RepaintAll();
}

// Moves on by one full width, 10..20 s becoming 20..30 s, and returns Y to the configured range,
// which drops a Y zoom. The recording's end is not a limit.
void TFPGraf::PageForward() {
  double xl = (double)Chart.Raster.XLow, xh = (double)Chart.Raster.XHigh;
  Chart.SetZoomRange(xh, xh + (xh - xl), YRangeLow, YRangeHigh);
  Chart.RepaintPlot();
  Chart.XScale.Invalidate();
}

void TFPGraf::PageBack() {
  double xl = (double)Chart.Raster.XLow, xh = (double)Chart.Raster.XHigh;
  Chart.SetZoomRange(xl - (xh - xl), xl, YRangeLow, YRangeHigh);
  Chart.RepaintPlot();
  Chart.XScale.Invalidate();
}

void TFPGraf::CursorReadout() {
  ControlBar.xPosLabel.SetCaption(Chart.Raster.XReadout);
  ControlBar.yPosLabel.SetCaption(Chart.Raster.YReadout + " " + YUnit);
}

// An index outside the table leaves interval, recording and combo untouched. Otherwise SetInterval
// also clears the recording unless it is being played.
void TFPGraf::ApplyTimebase() {
  if (TimebaseIndex < 0 || TimebaseIndex > 19) return;
  SetInterval(TimebaseTable[TimebaseIndex].Seconds);
  ControlBar.TB_Combo.SetItemIndex(TimebaseIndex);
}

// A running recorder is stopped and started again to take up the new interval. `wasPlaying` is
// saved first because SetRecordingState(false) resets Playing.
void TFPGraf::SetInterval(double seconds) {
  SampleInterval = seconds;
  if (OnIntervalChanged) OnIntervalChanged();
  if (!Playing) ClearRecording();
  if (Running) {
    bool wasPlaying = Playing;
    if (OnStop) OnStop();
    if (wasPlaying) {
      if (OnPlay) OnPlay();
    } else if (OnRecord) {
      OnRecord();
    }
  }
}

// Playing has to be set before a start is announced here, since the cursor line's visibility is
// taken from it; a stop clears it.
void TFPGraf::SetRecordingState(bool running) {
  Running = running;
  Chart.AxisLocked = running;
  Chart.Raster.Locked = running;
  Chart.XUnitLabel.SetVisible(!running);
  ControlBar.xPosLabel.SetCaption("");
  ControlBar.yPosLabel.SetCaption("");
  ControlBar.TB_Combo.SetEnabled(!running);
  if (!running) Playing = false;
  Chart.CursorLine.SetVisible(Playing);
}

// Only notes the choice; interval and recording stay as they are until ApplyTimebase runs.
void TFPGraf::TimebaseComboChange() { TimebaseIndex = ControlBar.TB_Combo.ItemIndex; }

// ============================================================================ commands

void TFPGraf::ControlButtonClick(int tag) {
  // The numbers are shared by the control bar, the pop-up menu and the web page. Recording (1)
  // clears the old samples before OnRecord; unknown numbers do nothing.
  switch (tag) {
    case 1:
      ClearRecording();
      if (OnRecord) OnRecord();
      break;
    case 2:
      if (OnStop) OnStop();
      Chart.RepaintPlot();
      break;
    case 3: ClearRecording(); break;
    case 5: ZoomAll(); break;
    case 6: Chart.PrintPreview(); break;
    case 7: {
      TGrfFileRequest request{true, "Graph (*.GRF)|*.GRF", "GRF", ""};
      if (Desktop().RunDialog(request, mrCancel) == mrOk && !request.FileName.empty())
        ExportGrf(request.FileName);
      break;
    }
    case 8: {
      TGrfFileRequest request{false, "Graph (*.GRF)|*.GRF", "GRF", ""};
      if (Desktop().RunDialog(request, mrCancel) == mrOk && !request.FileName.empty())
        ImportGrf(request.FileName);
      break;
    }
    case 9: EditProperties(); break;
    case 10: Chart.CopyChartToClipboard(); break;
    case 11: Chart.ZoomYIn(); break;
    case 12: Chart.ZoomYOut(); break;
    case 13:
      if (OnPlay) OnPlay();
      break;
    case 14: ZoomReset(); break;
    case 15: PageBack(); break;
    case 16: PageForward(); break;
    case 17: Chart.ZoomXIn(); break;
    case 18: Chart.ZoomXOut(); break;
    default: break;
  }
}

// These are positions in kHotkeyActions, not the command numbers of ControlButtonClick: 3 plays
// here but clears there. Printing (5) is left to HotkeyRelease.
void TFPGraf::HotkeyAction(int action) {
  TChartCombo& combo = ControlBar.TB_Combo;
  switch (action) {
    case 1: ControlButtonClick(1); break;
    case 2: ControlButtonClick(2); break;
    case 3:
      if (OnPlay) OnPlay();
      break;
    case 4: Chart.CopyChartToClipboard(); break;
    case 6: Chart.ZoomYIn(); break;
    case 7: Chart.ZoomYOut(); break;
    case 8: ZoomAll(); break;
    case 9: ZoomReset(); break;
    case 10: PageForward(); break;
    case 11: PageBack(); break;
    case 12:
      // The disabled combo blocks a change while running. The size is cast before subtracting, so
      // an empty list gives -1 instead of wrapping round.
      if (combo.Enabled() && combo.ItemIndex < (int)combo.Items.size() - 1) {
        combo.UserSelect(combo.ItemIndex + 1);
      }
      break;
    case 13:
      if (combo.Enabled() && combo.ItemIndex > 0) combo.UserSelect(combo.ItemIndex - 1);
      break;
    default: break;
  }
}

void TFPGraf::HotkeyRelease(int action) {
  if (action == 5) Chart.Print();
}
