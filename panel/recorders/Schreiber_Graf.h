#pragma once
// The recorder chart: y axis, plot area with annotations, x axis, curves, two unit labels and a
// playback cursor line, and the visible range with its hard limits, zoom and pan (zoom buttons,
// dragging on the axes, the rubber band of the plot area) and the incremental scrolling used while
// recording. The chart holds no data: each curve draws from point records its owner fills and
// frees. Printing, preview and the clipboard copy are in Schreiber_Print.cpp.
//
// Layout: the y axis (30 pixels) on the left; right of it the plot panel, which holds the plot
// area above a 25-pixel strip with the x axis.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/recorders/Schreiber_Axes.h"
#include "panel/recorders/Schreiber_Kurve.h"
#include "panel/recorders/Schreiber_Raster.h"

class TPreviewDlgModel;

// A text label of the chart (the unit labels): sized to its text.
class TChartLabel : public TPanelControl {
public:
  TChartLabel();
  std::string_view ClassName() const override { return "TChartLabel"; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& text);
  TFont Font;
  void SetFont(const TFont& font);
  void AutoSize();
  void Paint(TCanvas& canvas) override;

private:
  std::string caption_;
};

// Where `PrintChart` draws.
enum class TChartTarget : uint8_t { Printer, Clipboard, Preview };

class TGraf : public TPanelControl {
public:
  TGraf();
  ~TGraf() override;
  std::string_view ClassName() const override { return "TGraf"; }

  // ---- fields ----
  TTimeMode TimeMode = tmZeit;
  TDateTime StartZeit = 0;
  std::function<void()> OnZoomChanged;
  bool YDragging = false, XDragging = false;
  TPoint LastMouse;
  double YLimitLow = -1e20, YLimitHigh = 1e20;
  double XLimitLow = -1e33, XLimitHigh = 1e33;
  bool AutoZoom = false;
  double PreviewZoom = 1.0;
  int PreviewZoomPos = 100;
  bool PrintMono = false, PrintCentred = true;
  int PrinterIndex = -1;
  int PrintOrientation = 0;
  bool PrintBackground = false;
  TPoint PrintOffset{0, 0};
  TPoint PreviewOffset{0, 0};
  std::string Headline;
  std::vector<std::string> CommentLines;
  bool AxisLocked = false;
  bool SoftScroll = true;

  // ---- parts (children; the chart owns them) ----
  TPanelControl PlotPanel;
  TRaster Raster;
  TPanelControl AxisStrip;
  TXScale XScale;
  TYScale YScale;
  TChartLabel XUnitLabel, YUnitLabel;
  TPanelControl CursorLine;
  std::vector<std::unique_ptr<TKurve>> Curves;

  // ---- operations ----
  void SetTimeMode(TTimeMode mode);
  void SetStartZeit(TDateTime t);
  TKurve& AddCurve();
  // The one way to change the visible range. Repaints nothing.
  void SetZoomRange(double xLow, double xHigh, double yLow, double yHigh);
  void ZoomYIn();
  void ZoomYOut();
  void ZoomXIn();
  void ZoomXOut();
  // After N new samples: shift the plot N columns left and draw only the new strip.
  void ScrollBy(int n);
  // The rubber band of the plot area zoomed: apply its range everywhere and repaint.
  void RasterChanged();
  // Plot panel, plot area, unit labels and y axis take the colour (the element's background).
  void SetBackColor(TColor c);
  // Repaint helpers: the plot area (with its curves), the axes.
  void RepaintPlot() { Raster.Invalidate(); }
  void RepaintAxes() {
    XScale.Invalidate();
    YScale.Invalidate();
  }

  // ---- printing (Schreiber_Print.cpp) ----
  void PrintPreview();
  void Print();
  void CopyChartToClipboard();
  // Renders the chart onto `canvas`, a device of `device` pixels of the kind `target`.
  void PrintChart(TCanvas& canvas, TChartTarget target, TSize device, bool mono, bool background);
  // The preview's scroll position to the print size factor.
  static double PreviewZoomOf(int position);
  // Whether the clipboard bitmap is being rendered.
  bool RenderingClipboard() const { return clipboardBitmap_; }

  void SetBounds(int left, int top, int width, int height) override;

  // Axis mouse handlers (the axes hand their events here).
  void YAxisMouseDown(TMouseButton b, TShiftState s, int x, int y);
  void YAxisMouseMove(TShiftState s, int x, int y);
  void YAxisMouseUp(TMouseButton b, TShiftState s, int x, int y);
  void XAxisMouseDown(TMouseButton b, TShiftState s, int x, int y);
  void XAxisMouseMove(TShiftState s, int x, int y);
  void XAxisMouseUp(TMouseButton b, TShiftState s, int x, int y);

private:
  void Layout();
  void Resize();
  void ChoosePrinter();
  bool clipboardBitmap_ = false;
  TPreviewDlgModel* preview_ = nullptr;
};

// The chart's printout settings as the recorders' records keep them (from version 40 on), after
// the fields of their own.
template <class C>
std::vector<TField<C>> ChartPrintFields() {
  using F = TFieldOf<C>;
  auto point = [](std::string_view name, TPoint TGraf::*p, int32_t TPoint::*axis) {
    return F::Integer(
               name, [p, axis](const C& c) { return (int32_t)(c.Chart.*p.*axis); },
               [p, axis](C& c, int32_t v) { c.Chart.*p.*axis = v; })
        .Since(40);
  };
  auto chart = [](std::string_view name, TStreamKind kind, auto TGraf::*m) {
    using M = std::remove_reference_t<decltype(std::declval<TGraf&>().*m)>;
    return F::Make(
               name, kind, [m](const C& c) -> const M& { return c.Chart.*m; },
               [m](C& c, M v) { c.Chart.*m = std::move(v); })
        .Since(40);
  };
  return {point("PrintOffset.X", &TGraf::PrintOffset, &TPoint::X),
          point("PrintOffset.Y", &TGraf::PrintOffset, &TPoint::Y),
          point("PreviewOffset.X", &TGraf::PreviewOffset, &TPoint::X),
          point("PreviewOffset.Y", &TGraf::PreviewOffset, &TPoint::Y),
          chart("PreviewZoomPos", TStreamKind::Integer, &TGraf::PreviewZoomPos),
          chart("PreviewZoom", TStreamKind::Float, &TGraf::PreviewZoom),
          chart("Headline", TStreamKind::String, &TGraf::Headline),
          chart("PrintMono", TStreamKind::Boolean, &TGraf::PrintMono),
          chart("PrintCentred", TStreamKind::Boolean, &TGraf::PrintCentred),
          chart("PrintBackground", TStreamKind::Boolean, &TGraf::PrintBackground),
          chart("PrinterIndex", TStreamKind::Integer, &TGraf::PrinterIndex),
          chart("PrintOrientation", TStreamKind::Integer, &TGraf::PrintOrientation),
          chart("CommentLines", TStreamKind::Lines, &TGraf::CommentLines)};
}
