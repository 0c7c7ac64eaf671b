#pragma once
// The front-panel element of the XY plotter: y against x as one curve on the recorder chart. The
// x range is split into one bucket per pixel column of the plot panel; each bucket keeps the last
// point that fell into it, and the curve runs through the filled buckets from left to right. A
// small yellow circle marks the block's current (x, y). Ranges are kept as 6-byte reals, in
// memory as in the record.
#include <functional>
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/recorders/Schreiber_Graf.h"

// The cursor marker: an 8 x 8 yellow circle.
class TXYMarker : public TPanelControl {
public:
  TXYMarker();
  std::string_view ClassName() const override { return "TXYMarker"; }
  void Paint(TCanvas& canvas) override;
};

class TFPXY : public TFP_Element {
public:
  static const TElementClass Row;
  // 320 x 192, white, ranges -10..10, units "mA" (y) and "mV" (x).
  TFPXY();
  ~TFPXY() override;

  // ---- fields, in declared order (ranges hold 6-byte real values) ----
  double YRangeLow = -10, YRangeHigh = 10;
  double XRangeLow = -10, XRangeHigh = 10;
  std::string YRangeUnit = "mA";
  std::string XRangeUnit = "mV";
  // One point per pixel column; SetColumns[i] is the bucket's point when filled, else null.
  std::vector<ChartPoint> Buckets;
  std::vector<const ChartPoint*> SetColumns;
  TGraf Chart;
  TXYMarker CursorMarker;
  // A request to add a point now (the block's AddPoint while it is bound).
  std::function<void(TFPXY& element, THotkey* hotkey)> OnAdd;

  // ---- interface ----
  int ColumnCount() const { return Chart.PlotPanel.Width(); }
  double ColumnToX(int i) const;
  // -1 outside the x range or not a number.
  int XToColumn(double x) const;
  void PlotXYPoint(double x, double y);
  void MoveCursorMarker(double x, double y);
  void ResetXYPlot();
  void RebuildCurve();
  // Ranges to the chart (keeps the chart's range when it refuses them) and repaint.
  void ApplyRanges();
  // The colour of the unit labels and both scales.
  void SetChartTextColor(TColor text);

  void HotkeyAction(THotkey* hotkey);
  void HotkeyRelease(THotkey* hotkey);
  // The pop-up menu: captions and tags ("-" a separator, tag 0).
  struct TMenuItem {
    std::string Caption;
    int Tag;
  };
  std::vector<TMenuItem> PopupMenuItems() const;
  void MenuClick(int tag);

  void SetBounds(int left, int top, int width, int height) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TFPXY>& Fields();
  int EditProperties() override;
  void ResetContents() override { ResetXYPlot(); }
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void SetHintergrundFarbe(TColor c) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
};
