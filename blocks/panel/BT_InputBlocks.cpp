/*
 * The blocks poll their element: each step reads its value, compares it with driven_, the value
 * last put out, and touches the outputs only when the two differ. Analog blocks pass the value on,
 * digital ones round it and spread it over the bit outputs through DriveBits, and the hex selector
 * has its own bit loop and a text output. The slider and pot blocks share one base class that
 * paints the symbol and switches the element to digital. The hex block paints its own symbol and
 * redraws the digit during live painting only after a change.
 */
#include "blocks/panel/BT_InputBlocks.h"

#include "core/Geometry.h"
#include "panel/controls/FP_HexInput.h"
#include "panel/controls/FP_Poti.h"
#include "panel/controls/FP_Slider.h"

namespace {
// The highest bit comes first, so output 0 is D7; DriveBits turns the bit order round to match.
constexpr const char* kBits[] = {"D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"};
constexpr const char* kHexOutputs[] = {"D3", "D2", "D1", "D0", "$"};
// Driven first so that the element's first value always differs.
constexpr double kUnset = 1.0E-8;
}  // namespace

const TBlockClass TBTSlider::Row{
    .Name = "TBTSlider",
    .TypeName = {"Einsteller analog\r(Schieber)", "Adjustor analogue\r(Slider)",
                 "Ajusteur analog.\r(Curseur)"},
    .LibraryPage = "bedien_a.bib",
    .Prefix = {"SR"},
    .Inputs = 0,
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18155,
    .ElementClass = "TSlider",
    .Create = &Construct<TBTSlider>,
    .LibraryOrder = 2,
};

// Slider() casts to TSlider, so the class named here has to be TSlider or derive from it;
// otherwise the cast gives null and Calculate does nothing.
const TBlockClass TBTDSlider::Row{
    .Name = "TBTDSlider",
    .TypeName = {"Einsteller digital\r(Schieber)", "Slider (digital)", "Curseur (digital)"},
    .LibraryPage = "bedien_a.bib",
    .Prefix = {"DSR"},
    .Inputs = 0,
    .Outputs = 8,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kBits),
    .HelpContext = 18115,
    .ElementClass = "TDSlider",
    .Create = &Construct<TBTDSlider>,
    .LibraryOrder = 4,
};

const TBlockClass TBTPoti::Row{
    .Name = "TBTPoti",
    .TypeName = {"Einsteller analog\r(Potentiometer)", "Adjustor analogue\r(Potentiometer)",
                 "Ajusteur analog.\r(Potentiom\xE8tre)"},
    .LibraryPage = "bedien_a.bib",
    .Prefix = {"PT"},
    .Inputs = 0,
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18150,
    .ElementClass = "TPoti",
    .Create = &Construct<TBTPoti>,
    .LibraryOrder = 1,
};

const TBlockClass TBTDPoti::Row{
    .Name = "TBTDPoti",
    .TypeName = {"Einsteller digital\r(Potentiometer)", "Adjustor digital\r(Potentiometer)",
                 "Ajusteur digital\r(Potentiom\xE8tre)"},
    .LibraryPage = "bedien_a.bib",
    .Prefix = {"DPT"},
    .Inputs = 0,
    .Outputs = 8,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kBits),
    .HelpContext = 18110,
    .ElementClass = "TDPoti",
    .Create = &Construct<TBTDPoti>,
    .LibraryOrder = 3,
};

const TBlockClass TBTHexInput::Row{
    .Name = "TBTHexInput",
    .TypeName = {"Einsteller\rhexadezimal", "HEX selector", "S\xE9lecteur HEX"},
    .LibraryPage = "bedien_d.bib",
    .Prefix = {"HI"},
    .Inputs = 0,
    .Outputs = 5,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kHexOutputs),
    .HelpContext = 18120,
    .ElementClass = "THexInput",
    .Create = &Construct<TBTHexInput>,
    .LibraryOrder = 3,
};

// ---- common ----

void TInputBlockBase::DriveBits(int v) {
  // The value 0x81 sets outputs 0 and 7, that is D7 and D0. Bits above the eighth are ignored, and
  // a block with fewer outputs gets only the upper bits.
  for (int k = 0; k < 8 && k < (int)Outputs.size(); ++k) SetDigitalOutput(k, (v >> (7 - k)) & 1);
}

void TInputBlockBase::PrepareElement(TFP_Element& element) {
  if (!digital_) return;
  // pot_ decides which class is looked for; an element of another class fails the cast and is left
  // as it is.
  if (pot_) {
    if (auto* po = dynamic_cast<TPoti*>(&element)) po->SetBisteDigital(true);
  } else if (auto* sl = dynamic_cast<TSlider*>(&element)) {
    sl->SetBisteDigital(true);
  }
}

void TInputBlockBase::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const TRect& b = BodyRect;
  // The 34 kept free at the bottom leaves room for the range text of the digital blocks. In a body
  // 60 wide and 100 high the picture runs from 8 to 66, which gives a pot a radius of min(22, 29)
  // = 22.
  int cx = b.Left + b.Width() / 2, top = b.Top + 8, bottom = b.Bottom - 34;
  // In a very low body the picture keeps a height of 10, even if it then reaches into the space
  // below.
  if (bottom < top + 10) bottom = top + 10;
  TColor pen = SymbolPen();
  canvas.Pen = TPen{pen, 1};
  if (pot_) {
    int r = std::min(b.Width() / 2 - 8, (bottom - top) / 2);
    if (r < 4) r = 4;
    int cy = (top + bottom) / 2;
    canvas.Brush = TBrush{RGB(192, 192, 192), TBrushStyle::bsSolid};
    canvas.Ellipse(TRect{cx - r, cy - r, cx + r, cy + r});
    canvas.Pen.Width = 2;
    canvas.Line(cx, cy, cx + r / 2, cy - r / 2);
  } else {
    canvas.Brush = TBrush{RGB(128, 128, 128), TBrushStyle::bsSolid};
    canvas.FillRect(TRect{cx - 2, top, cx + 2, bottom});
    canvas.Brush = TBrush{RGB(220, 220, 220), TBrushStyle::bsSolid};
    int ky = (top + bottom) / 2;
    canvas.Rectangle(TRect{cx - 10, ky - 4, cx + 10, ky + 4});
  }
  if (digital_) {
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Font.Color = pen;
    std::string text = "h00...hFF";
    TSize ext = canvas.TextExtent(text);
    canvas.TextOut(cx - ext.cx / 2, bottom + 2, text);
  }
}

// ---- analog slider ----

TSlider* TBTSlider::Slider() const { return ElementAs<TSlider>(); }

// Without this, an element still standing where the last run left it would not be driven in the
// new run.
void TBTSlider::SimStart() { driven_ = kUnset; }

void TBTSlider::Calculate() {
  TSlider* s = Slider();
  if (!s) return;
  double w = (double)s->GetWert();
  // The exact comparison is enough because driven_ holds an unchanged copy of an earlier reading;
  // even the smallest movement counts as a change.
  if (w == driven_) return;
  SetAnalogOutput(0, w);
  driven_ = w;
}

// ---- digital slider ----

TSlider* TBTDSlider::Slider() const { return ElementAs<TSlider>(); }

// The element's whole values run from 0 to 255, so -1 matches none of them and the first step
// drives the bits even for 0.
void TBTDSlider::SimStart() { driven_ = -1; }

void TBTDSlider::Calculate() {
  TSlider* s = Slider();
  if (!s) return;
  // The comparison uses the rounded value, so movements that round to the same whole number leave
  // the outputs alone.
  int a = (int)RoundHalfEven(s->GetWert());
  if (a == driven_) return;
  DriveBits(a);
  driven_ = a;
}

// ---- analog pot ----

TPoti* TBTPoti::Poti() const { return ElementAs<TPoti>(); }

// The value is driven again at every start, as for the analog slider.
void TBTPoti::SimStart() { driven_ = kUnset; }

void TBTPoti::Calculate() {
  TPoti* p = Poti();
  if (!p) return;
  double w = p->GetWert();
  if (w == driven_) return;
  SetAnalogOutput(0, w);
  driven_ = w;
}

// ---- digital pot ----

TPoti* TBTDPoti::Poti() const { return ElementAs<TPoti>(); }

void TBTDPoti::Calculate() {
  TPoti* p = Poti();
  if (!p) return;
  int a = (int)RoundHalfEven(p->GetWert());
  // In a new block driven_ is -1, so its first step with an element sets the bits even when the
  // pot stands at 0.
  if (a == driven_) return;
  DriveBits(a);
  driven_ = a;
}

// ---- hex selector ----

THexInput* TBTHexInput::Selector() const { return ElementAs<THexInput>(); }

void TBTHexInput::Calculate() {
  THexInput* h = Selector();
  if (!h) return;
  int v = h->Stand;
  if (v == driven_) return;
  // The mask keeps the index within the sixteen digits whatever the element holds. A value of 10
  // gives the text "A" and the bits 1010, so D3 and D1 are high.
  if (Outputs.size() > 4) SetOutputText(4, std::string(1, "0123456789ABCDEF"[v & 15]));
  // The shift runs from 3 down to 0 because output 0 is D3, the highest bit.
  for (int k = 0; k < 4 && k < (int)Outputs.size(); ++k) SetDigitalOutput(k, (v >> (3 - k)) & 1);
  driven_ = v;
}

char TBTHexInput::SymbolGlyph() const {
  THexInput* h = Selector();
  return ShowStateMarkers && h ? h->ShownDigit : 'F';
}

void TBTHexInput::PaintGlyph(TCanvas& canvas) {
  const TRect& b = BodyRect;
  int cx = b.Left + b.Width() / 2;
  canvas.Font = TFont{};
  // The heading is measured in the default font, the one Paint draws it in, so the digit lands
  // directly beneath it.
  TSize hex = canvas.TextExtent("HEX");
  // The digit is recorded as it is painted, so PaintLiveState compares with what the symbol really
  // shows.
  drawn_ = SymbolGlyph();
  std::string glyph(1, drawn_);
  TSize ext = canvas.TextExtent(glyph);
  int y = b.Top + 8 + hex.cy;
  // The cell is cleared first so that a narrower digit leaves nothing of the last one.
  canvas.Brush = TBrush{CreateBodyBrush().Color, TBrushStyle::bsSolid};
  // The width of "W" is the cell for every digit, so the cleared area does not depend on which
  // digit was there before.
  TSize wide = canvas.TextExtent("W");
  canvas.FillRect(TRect{cx - wide.cx / 2 - 1, y, cx + wide.cx / 2 + 1, y + ext.cy});
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Font.Color = ShowStateMarkers ? RGB(0, 255, 0) : RGB(192, 192, 192);
  canvas.TextOut(cx - ext.cx / 2, y, glyph);
}

void TBTHexInput::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const TRect& b = BodyRect;
  int cx = b.Left + b.Width() / 2;
  // The font is reset before measuring, so the text height here agrees with the one PaintGlyph
  // uses.
  canvas.Font = TFont{};
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Font.Color = SymbolPen();
  TSize ext = canvas.TextExtent("HEX");
  canvas.TextOut(cx - ext.cx / 2, b.Top + 4, "HEX");
  PaintGlyph(canvas);
  // Heading and digit take one text height each: with text 13 high the digit covers 21 to 34 below
  // the top edge and the two marks start at 36.
  int y = b.Top + 8 + 2 * ext.cy + 2;
  canvas.Pen = TPen{clBlack, 1};
  canvas.Brush = TBrush{RGB(0, 0, 0x80), TBrushStyle::bsSolid};
  canvas.Rectangle(TRect{cx - 10, y, cx - 2, y + 6});
  canvas.Brush = TBrush{RGB(0x80, 0, 0), TBrushStyle::bsSolid};
  canvas.Rectangle(TRect{cx + 2, y, cx + 10, y + 6});
}

void TBTHexInput::PaintLiveState(TCanvas& canvas) {
  // Comparing the digits first avoids clearing and redrawing the cell on each live repaint.
  if (SymbolGlyph() != drawn_) PaintGlyph(canvas);
  TBTFront::PaintLiveState(canvas);
}
