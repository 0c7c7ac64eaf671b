/*
 * Passes the block's analog and digital inputs to a pen-plotter element, which holds the pen and
 * the paper. Each Calculate fills in the pen's position, range, colour and width, and only then
 * moves the pen, so the move sees one consistent set of values. Clearing is driven by an edge kept
 * in LastReset, and fading by the timer tick. Without an element these steps do nothing.
 */
#include "blocks/panel/BT_Stiftplotter.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "panel/controls/FP_Stiftplotter.h"

namespace {
constexpr const char* kPlotterInputs[] = {"X",  "Y", "OX", "OY", "RX",  "RY",  "D/U",
                                          "PW", "R", "G",  "B",  "FAD", "CRS", "|RST"};
// Indexes into kPlotterInputs; both lists must keep the same order and length.
enum : int {
  inX,
  inY,
  inOX,
  inOY,
  inRX,
  inRY,
  inDown,
  inWidth,
  inR,
  inG,
  inB,
  inFade,
  inCursor,
  inReset
};
}  // namespace

const TBlockClass TBTStiftplotter::Row{
    .Name = "TBTStiftplotter",
    .TypeName = {"Stiftplotter", "Pen plotter", "Plotteur"},
    .LibraryPage = "Schreiber.bib",
    .Prefix = {"PLOT"},
    .Inputs = 14,
    .Outputs = 0,
    .InputNames = PinList(kPlotterInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18081,
    .ElementClass = "TStiftplotter",
    .HasProperties = false,
    .Create = &Construct<TBTStiftplotter>,
    .LibraryOrder = 6,
};

// 5 V gives 255, and 2.5 V gives 127.5, which rounds to the even 128. With a top of 254, 5 V gives
// 254. NaN is caught first because clamping would let it through to the byte conversion.
uint8_t PlotterLevelByte(Extended volts, int top) {
  if (std::isnan(volts)) return 0;
  long double c = std::clamp<long double>(volts / 5.0L * 255.0L, 0.0L, (long double)top);
  return (uint8_t)RoundHalfEven(c);
}

TBTStiftplotter::TBTStiftplotter() : TBTFront(Row) { WantsTimerTick = 1; }

TStiftplotter* TBTStiftplotter::Plotter() const { return ElementAs<TStiftplotter>(); }

void TBTStiftplotter::SimStart() {
  if (TStiftplotter* p = Plotter()) {
    p->PenX = 0;
    p->PenY = 0;
    p->PenDown = false;
    p->MovePen();
    p->ClearPaper();
  }
  // Starting as high means that a "|RST" already low in the first step counts as a falling edge
  // and clears the paper.
  LastReset = true;
}

void TBTStiftplotter::Calculate() {
  TStiftplotter* p = Plotter();
  if (!p) return;
  p->PenX = GetAnalogInput(inX);
  p->PenY = GetAnalogInput(inY);
  Extended rx = GetAnalogInput(inRX), ry = GetAnalogInput(inRY);
  // A range factor of 0 would make both ends of the axis equal, so it counts as 1.
  if (rx == 0) rx = 1.0L;
  if (ry == 0) ry = 1.0L;
  const Extended ox = GetAnalogInput(inOX), oy = GetAnalogInput(inOY);
  // A factor of 2 with an offset of 5 gives an axis from -25 to 15.
  p->XMin = -10 * rx - ox;
  p->XMax = 10 * rx - ox;
  p->YMin = -10 * ry - oy;
  p->YMax = 10 * ry - oy;
  p->PenDown = GetDigitalInput(inDown);
  p->PenMarker.SetVisible(GetDigitalInput(inCursor));
  p->PenRed = PlotterLevelByte(GetAnalogInput(inR));
  p->PenGreen = PlotterLevelByte(GetAnalogInput(inG));
  p->PenBlue = PlotterLevelByte(GetAnalogInput(inB));
  p->FadeLevel = PlotterLevelByte(GetAnalogInput(inFade), 254);
  const Extended w = GetAnalogInput(inWidth);
  // The width is limited to 0..50 before the conversion, so the byte cannot overflow; NaN gives 0.
  p->PenWidth = std::isnan(w) ? 0 : (uint8_t)RoundHalfEven(std::clamp<long double>(w, 0.0L, 50.0L));
  p->MovePen();
  const bool r = GetDigitalInput(inReset);
  // The clear follows the pen move of the same step.
  if (LastReset && !r) p->ClearPaper();
  LastReset = r;
}

void TBTStiftplotter::TimerTick() {
  if (TStiftplotter* p = Plotter()) p->FadeStep();
}

void TBTStiftplotter::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const int cx = (BodyRect.Left + BodyRect.Right) / 2, cy = (BodyRect.Top + BodyRect.Bottom) / 2;
  canvas.Font = TFont{};
  canvas.Font.Height = 40;
  canvas.Font.Style = 1 | 2;  // bold italic
  canvas.Font.Color = 0x808080;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextOut(cx - 26, cy - 75, "X/Y");
  canvas.Pen = TPen{SymbolPen(), 3};
  canvas.Line(cx - 26, cy + 34, cx - 26, cy - 36);
  canvas.Line(cx - 26, cy - 36, cx - 20, cy - 30);
  canvas.Line(cx - 26, cy - 36, cx - 32, cy - 30);
  canvas.Line(cx - 30, cy + 30, cx + 22, cy + 30);
  canvas.Line(cx + 22, cy + 30, cx + 16, cy + 36);
  canvas.Line(cx + 22, cy + 30, cx + 16, cy + 24);
  canvas.Pen = TPen{clRed, 3};
  canvas.Brush = TBrush{clRed};
  canvas.Ellipse(TRect{cx - 4, cy - 14, cx + 12, cy + 2});
}
