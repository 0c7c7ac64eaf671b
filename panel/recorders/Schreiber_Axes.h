#pragma once
// The two axes of the recorder chart. Each chooses its own label step from its range and its
// pixel size; the x axis labels plain numbers, elapsed times or clock times.
#include <functional>

#include "panel/framework/FP_Element.h"
#include "services/Helpers.h"

// How x values are shown.
enum TTimeMode : uint8_t { tmNone = 0, tmZeit = 1, tmUhrzeit = 2 };

// Mouse events an axis hands to its chart.
struct TAxisMouse {
  std::function<void(TMouseButton, TShiftState, int, int)> Down, Up;
  std::function<void(TShiftState, int, int)> Move;
};

class TXScale : public TPanelControl {
public:
  TXScale();
  std::string_view ClassName() const override { return "TXScale"; }

  TDateTime StartZeit = 0;
  double Step = 10.0;
  double XLow = -1.2, XHigh = 11.2;
  TTimeMode TimeMode = tmZeit;
  TColor TextColor = clBlack;
  TAxisMouse Mouse;

  // Stores the (ordered) ends and chooses the step.
  void SetRange(double xLow, double xHigh);
  void ComputeStep();
  int XToPixel(double x) const;
  // The label of value v in the current time mode.
  std::string Label(double v) const;

  void Paint(TCanvas& canvas) override;
  void PrintTo(TCanvas& canvas, int left, bool background, bool mono, int top, double f) const;
  // The parent's colour, used for the printed background.
  TColor ParentColor() const;

  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
  void MouseMove(TShiftState s, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
};

class TYScale : public TPanelControl {
public:
  TYScale();
  std::string_view ClassName() const override { return "TYScale"; }

  double Step = 5.0;
  double YHigh = 11.2, YLow = -1.5;
  TColor PrintBackColor = clWhite;
  TColor TextColor = clBlack;
  TAxisMouse Mouse;

  void SetRange(double yLow, double yHigh);
  void ComputeStep();
  int YToPixel(double y) const;

  void Paint(TCanvas& canvas) override;
  void PrintTo(TCanvas& canvas, int left, bool background, bool mono, int top, double f) const;

  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
  void MouseMove(TShiftState s, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
};

// The time ladder of axis steps and grid steps, in seconds.
inline constexpr double kTimeLadder[] = {
    2,       5,       10,      30,       60,       120,      300,      600,    1800,
    3600,    7200,    21600,   43200,    86400,    172800,   432000,   864000, 1728000,
    2592000, 4320000, 8640000, 17280000, 43200000, 86400000, 172800000};
