#pragma once
// Base of every ordinary block: the standard block symbol (pin lines and names, gradient body,
// designator, inversion circles, live pin levels and state markers).
#include "core/Iobt.h"
#include "services/Globals.h"

class TGrundBT : public TIOBauteil {
public:
  static const TBlockClass Row;

  TGrundBT();
  explicit TGrundBT(const TBlockClass& row);

  TColor BodyColor1 = RGB(250, 250, 250);  // left edge of the body
  TColor BodyColor2 = RGB(224, 224, 224);  // right edge

  void Paint(TCanvas& canvas) override;

  virtual void PaintPin(TCanvas& canvas, const TBauteilPin& pin, bool isInput);
  virtual void PaintInversionMark(TCanvas& canvas, int index, bool isInput);
  // Brush of logical-palette entry 2, entry 3 for blocks that own an element.
  virtual TBrush CreateBodyBrush();
  virtual void PaintPinState(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high);
  virtual void PaintLiveState(TCanvas& canvas);
  virtual void PaintStateMarker(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high);

  void PaintPinStates(TCanvas& canvas);
  void PaintClockMark(TCanvas& canvas, int inputIndex);
  void DrawPinName(TCanvas& canvas, int x, const std::string& name, int y);
};

// Fills r with a two-colour gradient (or flat with color1 when not enabled); always true.
bool GradientRect(TCanvas& canvas, const TRect& r, TColor color1, bool enabled, bool horizontal,
                  TColor color2);
// Each channel times factor, rounded half to even, at most 255.
TColor ScaleColor(TColor color, double factor);
