/*
 * The count itself lives in the linked display element; the block only changes it and copies it to
 * the output. A step detects edges against the two remembered input levels, counts or presets,
 * then outputs the result and stores the levels for the next step. The symbol shows the last four
 * characters of the element's text, and drawn_ remembers what was painted so that live painting
 * redraws the cells only after a change.
 */
#include "blocks/panel/BT_Counter.h"

#include "panel/displays/FP_Counter.h"

namespace {
constexpr const char* kInputs[] = {"|UP", "|DN", "/RST"};
constexpr const char* kOutputs[] = {"Z"};
constexpr TColor kLive = RGB(0, 255, 0);
}  // namespace

const TBlockClass TBTCounter::Row{
    .Name = "TBTCounter",
    .TypeName = {"Z\xE4hler", "Counter", "Compteur"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"CO"},
    .Inputs = 3,
    .Outputs = 1,
    .InputNames = PinList(kInputs),
    .OutputNames = PinList(kOutputs),
    .HelpContext = 18050,
    .ElementClass = "TCounter",
    .Create = &Construct<TBTCounter>,
    .LibraryOrder = 12,
};

TCounter* TBTCounter::Counter() const { return ElementAs<TCounter>(); }

void TBTCounter::SimStart() {
  // With both levels remembered as low, an input has to be seen high once before its fall can
  // count.
  lastUp_ = lastDown_ = false;
  firstStep_ = true;
  if (TCounter* c = Counter()) SetAnalogOutput(0, c->GetCZaehlerstand());
}

void TBTCounter::Calculate() {
  TCounter* c = Counter();
  if (!c) return;
  bool u = GetDigitalInput(0), d = GetDigitalInput(1), r = GetDigitalInput(2);
  // The first step puts out the count as it stands before an edge or the preset can change it.
  if (firstStep_) {
    SetAnalogOutput(0, c->GetCZaehlerstand());
    firstStep_ = false;
  }
  if (r) {
    // Both inputs are tested independently, so if they fall in the same step the count goes up and
    // then down again.
    if (lastUp_ && !u) c->Increment();
    if (lastDown_ && !d) c->Decrement();
  } else {
    // The preset is written again in every step while the reset input is low.
    c->SetCZaehlerstand(c->Ziffern().Preset);
  }
  SetAnalogOutput(0, c->GetCZaehlerstand());
  // The levels are stored during a reset too, so an edge that falls within it is not counted
  // afterwards.
  lastUp_ = u;
  lastDown_ = d;
}

std::string TBTCounter::SymbolText() const {
  TCounter* c = Counter();
  if (!ShowStateMarkers || !c) return "0001";
  std::string t = c->Ziffern().ShownText;
  // The result has exactly four characters, which PaintCells relies on when it indexes 0 to 3:
  // "42" becomes "0042" and "12345" becomes "2345".
  if (t.size() < 4) t.insert(0, 4 - t.size(), '0');
  return t.substr(t.size() - 4);
}

void TBTCounter::PaintCells(TCanvas& canvas) {
  TRect b = BodyRect;
  // A body 60 wide gives cells of (60 - 12) / 4 = 12, and the row of 48 then starts 6 from the
  // left edge. The height is a third of the body, held between 12 and 22.
  int cw = std::max(8, (b.Width() - 12) / 4), h = std::min(22, std::max(12, b.Height() / 3));
  int x0 = b.Left + (b.Width() - 4 * cw) / 2, y0 = b.Top + 8;
  drawn_ = SymbolText();
  canvas.Font = TFont{};
  canvas.Font.Height = -std::max(8, h - 6);
  canvas.Font.Style = 1;
  canvas.Font.Color = ShowStateMarkers ? kLive : clWhite;
  for (int i = 0; i < 4; ++i) {
    TRect cell{x0 + i * cw, y0, x0 + (i + 1) * cw, y0 + h};
    canvas.Pen = TPen{SymbolPen(), 1};
    canvas.Brush = TBrush{clBlack};
    canvas.Rectangle(cell);
    canvas.Brush.Style = TBrushStyle::bsClear;
    char s[2] = {drawn_[(size_t)i], 0};
    TSize sz = canvas.TextExtent(s);
    canvas.TextOut(cell.Left + (cw - sz.cx) / 2, cell.Top + (h - sz.cy) / 2, s);
  }
}

void TBTCounter::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintCells(canvas);
}

void TBTCounter::PaintLiveState(TCanvas& canvas) {
  if (SymbolText() != drawn_) PaintCells(canvas);
  TBTFront::PaintLiveState(canvas);
}
