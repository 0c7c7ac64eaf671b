/*
 * Plots the pair of inputs 0 and 1 on a panel XY plotter. Calculate looks for falling edges on
 * inputs 2 and 3 to add a point or clear the plot, while TimerTick moves the cursor marker
 * independently of both. The element can also ask for a point, through the callback set in
 * SimStart, and that request ends in the same AddPoint.
 */
#include "blocks/panel/BT_XY_Schreiber.h"

#include "panel/instruments/FP_XY_Schreiber.h"

namespace {
constexpr const char* kXYInputs[] = {"Xin", "Yin", "|Add", "|RST"};
}  // namespace

const TBlockClass TBTXY::Row{
    .Name = "TBTXY",
    .TypeName = {"X/Y-Schreiber", "X/Y plotter", "Plotteur X/Y"},
    .LibraryPage = "Schreiber.bib",
    .Prefix = {"XY"},
    .Inputs = 4,
    .Outputs = 0,
    .InputNames = PinList(kXYInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18070,
    .ElementClass = "TFPXY",
    .HasProperties = false,
    .Create = &Construct<TBTXY>,
    .LibraryOrder = 2,
};

TBTXY::TBTXY() : TBTFront(Row) { WantsTimerTick = 1; }

TFPXY* TBTXY::Plotter() const { return ElementAs<TFPXY>(); }

void TBTXY::NameInputs() {
  // Three inputs (records from before the reset input) name only the first three.
  for (size_t i = 0; i < Inputs.size() && i < 4; ++i) Inputs[i].Name = kXYInputs[i];
}

bool TBTXY::AcceptsPinCounts(int inputs, int outputs) const {
  // Three inputs are accepted too, so that an older record can be read before RecordFields brings
  // the block to four.
  return (inputs == 3 || inputs == 4) && outputs == 0;
}

void TBTXY::RecordFields(TRecordFields& f) {
  TBTFront::RecordFields(f);
  // A block of an old project had no reset input: it gets it, unconnected.
  if (f.Reading() && InputCount == 3) SetInputCount(4);
}

void TBTXY::AddPoint() {
  if (TFPXY* p = Plotter()) p->PlotXYPoint((double)GetAnalogInput(0), (double)GetAnalogInput(1));
}

void TBTXY::SimStart() {
  if (TFPXY* p = Plotter()) p->OnAdd = [this](TFPXY&, THotkey*) { AddPoint(); };
  // Both start low, so an input has to be seen high in this run before its fall counts.
  LastAdd = false;
  LastRst = false;
}

void TBTXY::Calculate() {
  bool add = GetDigitalInput(2), rst = GetDigitalInput(3);
  // Reset comes before add: when both inputs fall in the same pass, the plot is cleared and the
  // new point remains on it.
  if (LastRst && !rst)
    if (TFPXY* p = Plotter()) p->ResetXYPlot();
  if (LastAdd && !add) AddPoint();
  LastAdd = add;
  LastRst = rst;
}

void TBTXY::TimerTick() {
  if (TFPXY* p = Plotter())
    p->MoveCursorMarker((double)GetAnalogInput(0), (double)GetAnalogInput(1));
}

void TBTXY::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  int cx = (BodyRect.Left + BodyRect.Right) / 2, cy = (BodyRect.Top + BodyRect.Bottom) / 2;
  TColor pen = SymbolPen();
  canvas.Font = TFont{};
  canvas.Font.Height = 40;
  canvas.Font.Style = 1 | 2;  // bold italic
  canvas.Font.Color = 0x808080;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextOut(cx - 26, cy - 75, "X/Y");
  canvas.Pen = TPen{pen, 3};
  // Y grows downwards, so this axis runs up from cy + 34 to its tip at cy - 36; the next two lines
  // are the arrowhead.
  canvas.Line(cx - 26, cy + 34, cx - 26, cy - 36);
  canvas.Line(cx - 26, cy - 36, cx - 20, cy - 30);
  canvas.Line(cx - 26, cy - 36, cx - 32, cy - 30);
  canvas.Line(cx - 30, cy + 30, cx + 22, cy + 30);
  canvas.Line(cx + 22, cy + 30, cx + 16, cy + 36);
  canvas.Line(cx + 22, cy + 30, cx + 16, cy + 24);
  canvas.Pen = TPen{0x00FFFF, 3};
  canvas.MoveTo(cx - 26, cy + 15);
  canvas.LineTo(cx - 6, cy + 15);
  canvas.LineTo(cx + 9, cy - 25);
}
