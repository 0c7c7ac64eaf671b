/*
 * Turns circuit input levels into the look of panel elements (LEDs, a lamp, a seven-segment digit)
 * and draws a small matching symbol on each block. In a simulation step Calculate reads the inputs
 * and sets the linked element. The plain LED, the two-colour LED and the digit skip this while the
 * value equals the one they remember, so their SimStart resets element and memory together.
 * Painting takes colours and segments back from the element, not from the inputs: Paint draws the
 * whole block, PaintLiveState redraws the symbol after a change. Without a linked element
 * Calculate does nothing and the symbols are grey.
 */
#include "blocks/panel/BT_LED.h"

#include <algorithm>
#include <cmath>

#include "core/BlockDialog.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/displays/FP_7Segment.h"
#include "panel/displays/FP_Lampe.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr TColor kGrey = RGB(128, 128, 128);

// The lowest 30 pixels of the body are left out, so the symbol sits above the true middle: a body
// 60 wide and 90 high at 0,0 gives the point 30,30.
TPoint Centre(const TRect& r) {
  return TPoint{r.Left + r.Width() / 2, r.Top + (r.Height() - 30) / 2};
}
// TBTLed::Calculate depends on this order: it writes mouse over, right button and left button to
// outputs 0, 1 and 2.
constexpr const char* kSensorOutputs[] = {"S", "R", "L"};
constexpr const char* kDuoInputs[] = {"L1", "L2"};
constexpr const char* kRgbInputs[] = {"R", "G", "B"};
// The position of a name is also its bit number in InputMask and its index in the segs table of
// PaintSegments, so the three must stay in step.
constexpr const char* kSegmentInputs[] = {"a", "b", "c", "d", "e", "f", "g"};
}  // namespace

// A new block starts with no outputs; the three names are listed for the case that the check row
// in LedFields raises the count to 3.
const TBlockClass TBTLed::Row{
    .Name = "TBTLed",
    .TypeName = {"LED", "LED", "Led"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"LED"},
    .Inputs = 1,
    .Outputs = 0,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kSensorOutputs),
    .HelpContext = 18005,
    .ElementClass = "TPLed",
    .HasProperties = true,
    .Create = &Construct<TBTLed>,
    .LibraryOrder = 1,
};

const TBlockClass TBTDuoLED::Row{
    .Name = "TBTDuoLED",
    .TypeName = {"Duo-LED", "Duo-LED", "Led double"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"DLED"},
    .Inputs = 2,
    .Outputs = 0,
    .InputNames = PinList(kDuoInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18010,
    .ElementClass = "TDuoLED",
    .Create = &Construct<TBTDuoLED>,
    .LibraryOrder = 2,
};

const TBlockClass TBTRGB_LED::Row{
    .Name = "TBTRGB_LED",
    .TypeName = {"RGB-LED", "RGB-LED", "Led RGB"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"RGB"},
    .Inputs = 3,
    .Outputs = 0,
    .InputNames = PinList(kRgbInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18012,
    .ElementClass = "TRGBLED",
    .Create = &Construct<TBTRGB_LED>,
    .LibraryOrder = 3,
};

const TBlockClass TBTLampe::Row{
    .Name = "TBTLampe",
    .TypeName = {"Plastikleuchte", "Plastic lamp", "Lampe plastique"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"LA"},
    .Inputs = 1,
    .Outputs = 0,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18015,
    .ElementClass = "TPLampe",
    .Create = &Construct<TBTLampe>,
    .LibraryOrder = 4,
};

const TBlockClass TBT7Segment::Row{
    .Name = "TBT7Segment",
    .TypeName = {"7-Segment-\rAnzeige", "7-Segment \rDisplay", "Afficheur \r7 segments"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"7Seg"},
    .Inputs = 7,
    .Outputs = 0,
    .InputNames = PinList(kSegmentInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18045,
    .ElementClass = "T7Segment",
    .Create = &Construct<TBT7Segment>,
    .LibraryOrder = 11,
};

// =============================================================================================
// TBTLed

TPLED* TBTLed::Led() const { return ElementAs<TPLED>(); }

// Element and driven_ go to off together. If only one were reset, Calculate could take a needed
// change for one already made.
void TBTLed::SimStart() {
  if (TPLED* led = Led()) led->SetEingeschaltet(false);
  driven_ = 0;
}

void TBTLed::Calculate() {
  TPLED* led = Led();
  if (!led) return;
  bool b = GetDigitalInput(0);
  // driven_ holds the level last sent, so a steady input does not set the element again in each
  // step.
  if ((b ? 1 : 0) != driven_) {
    led->SetEingeschaltet(b);
    driven_ = b ? 1 : 0;
  }
  // The mouse state changes independently of the input, so it is written in every step, outside
  // the comparison above. The setter in LedFields gives either no outputs or all three, so one
  // test covers them.
  if (OutputCount > 0) {
    SetDigitalOutput(0, led->MouseOver);
    SetDigitalOutput(1, led->RightButtonDown);
    SetDigitalOutput(2, led->LeftButtonDown);
  }
}

namespace {
// The three sensor outputs are the block's outputs (the record keeps them in the pin counts).
const TFieldTable<TBTLed>& LedFields() {
  using F = TFieldOf<TBTLed>;
  // Built on the first call and kept, so the returned reference stays valid. The hex escape in the
  // row title ends before the n, which is no hex digit.
  static const TFieldTable<TBTLed> table =
      TFieldTable<TBTLed>{
          F::DialogOnly(
              "Sensors", [](const TBTLed& b) { return b.OutputCount > 0; },
              [](TBTLed& b, bool sensors) { b.SetOutputCount(sensors ? 3 : 0); })
              .CheckRow("Sensorausg\xE4nge"),
      }
          .Shown({.Options = false, .TypeNameTitle = true});
  return table;
}
}  // namespace

const TBlockFields* TBTLed::ClassFields() const { return BlockFields<TBTLed, &LedFields>(); }

TColor TBTLed::SymbolColor() const {
  TPLED* led = Led();
  return (ShowStateMarkers && led) ? led->GetLEDColor() : kGrey;
}

void TBTLed::PaintLed(TCanvas& canvas) {
  TPoint c = Centre(BodyRect);
  // The radius is a quarter of the smaller side of the usable area, but at least 10: a body of 80
  // by 110 gives min(80, 80) / 4 = 20, one of 60 by 60 gives 7 and is raised to 10.
  int r = std::max(10, std::min(BodyRect.Width(), BodyRect.Height() - 30) / 4);
  canvas.Pen = TPen{SymbolPen(), 2};
  canvas.Brush = TBrush{SymbolColor(), TBrushStyle::bsSolid};
  canvas.Ellipse(TRect{c.X - r, c.Y - r, c.X + r, c.Y + r});
}

void TBTLed::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintLed(canvas);
}

// drawnColor_ is the colour this method last drew. The symbol is painted before the base class
// adds its own live state, so that part ends up on top.
void TBTLed::PaintLiveState(TCanvas& canvas) {
  if (Led()) {
    TColor c = SymbolColor();
    if (c != drawnColor_) {
      drawnColor_ = c;
      PaintLed(canvas);
    }
  }
  TBTFront::PaintLiveState(canvas);
}

// =============================================================================================
// TBTDuoLED

void TBTDuoLED::SimStart() {
  if (TPLED* led = Led()) led->SetEingeschaltet(false);
  status_ = 0;
}

void TBTDuoLED::Calculate() {
  TPLED* led = Led();
  if (!led) return;
  // L1 counts 1 and L2 counts 2, so the status runs from 0 (both low) to 3 (both high).
  uint8_t s = (GetDigitalInput(0) ? 1 : 0) + (GetDigitalInput(1) ? 2 : 0);
  if (s == status_) return;
  led->SetDuoLEDStatus(s);
  status_ = s;
}

// =============================================================================================
// TBTRGB_LED

int TBTRGB_LED::Channel(Extended v) {
  Extended c = v / 5 * 255;
  // Written as a negated comparison because a comparison with NaN is false; NaN therefore leaves
  // here with the negative values. Both limits are applied before the conversion to int, so an
  // infinite input cannot overflow it. An input of 2.5 gives 127.5 and is rounded to 128.
  if (!(c >= 0)) return 0;
  if (c > 255) c = 255;
  return (int)RoundHalfEven(c);
}

void TBTRGB_LED::Calculate() {
  TPLED* led = Led();
  if (!led) return;
  int r = Channel(GetAnalogInput(0)), g = Channel(GetAnalogInput(1)),
      b = Channel(GetAnalogInput(2));
  // Red is the lowest byte and blue the highest: inputs of 5, 0 and 2.5 give 255 + 0 + 128 * 65536
  // = 8388863. Nothing is remembered here, so the colour is sent in each step and no reset at the
  // start is needed.
  led->SetRGBFarbe(r + g * 256 + b * 65536);
}

// =============================================================================================
// TBTLampe

TPLampe* TBTLampe::Lamp() const { return ElementAs<TPLampe>(); }

// The voltage is handed on unchanged in every step; the lamp's colour is read back from the
// element when the symbol is painted.
void TBTLampe::Calculate() {
  if (TPLampe* lamp = Lamp()) lamp->SetIstSpannung(GetAnalogInput(0));
}

void TBTLampe::PaintLamp(TCanvas& canvas) {
  TPoint c = Centre(BodyRect);
  int r = std::max(10, std::min(BodyRect.Width(), BodyRect.Height() - 30) / 4);
  TPLampe* lamp = Lamp();
  TColor fill = (ShowStateMarkers && lamp) ? lamp->Led().LedPlasticColor() : kGrey;
  canvas.Pen = TPen{SymbolPen(), 2};
  canvas.Brush = TBrush{fill, TBrushStyle::bsSolid};
  canvas.Rectangle(TRect{c.X - r, c.Y - r, c.X + r, c.Y + r});
}

void TBTLampe::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintLamp(canvas);
}

void TBTLampe::PaintLiveState(TCanvas& canvas) {
  if (TPLampe* lamp = Lamp()) {
    // The element's colour is compared even while state markers are off; PaintLamp then decides
    // between that colour and grey.
    TColor c = lamp->Led().LedPlasticColor();
    if (c != drawnColor_) {
      drawnColor_ = c;
      PaintLamp(canvas);
    }
  }
  TBTFront::PaintLiveState(canvas);
}

// =============================================================================================
// TBT7Segment

T7Segment* TBT7Segment::Digit() const { return ElementAs<T7Segment>(); }

// Inputs a and d high give 1 + 8 = 9.
int TBT7Segment::InputMask() const {
  int m = 0;
  for (int i = 0; i < 7; ++i)
    if (GetDigitalInput(i)) m |= 1 << i;
  return m;
}

// mask_ is cleared even without an element, so that an element and the memory both start from a
// dark digit.
void TBT7Segment::SimStart() {
  mask_ = 0;
  T7Segment* d = Digit();
  if (!d) return;
  for (int i = 0; i < 7; ++i) d->Lcd().SetSeg(i, false);
  d->Lcd().Invalidate();
}

void TBT7Segment::Calculate() {
  T7Segment* d = Digit();
  if (!d) return;
  int m = InputMask();
  if (m == mask_) return;
  // The flags go in directly and the digit is composed once.
  for (int i = 0; i < 7; ++i) d->Lcd().Seg[(size_t)i] = ((m >> i) & 1) != 0;
  d->Lcd().PrepareDigits();
  d->Lcd().Invalidate();
  mask_ = m;
}

void TBT7Segment::PaintSegments(TCanvas& canvas) {
  // A digit in the upper part of the body: a top, b upper right, ... g middle.
  const TRect& b = BodyRect;
  // The digit is at most 40 by 80 and leaves 50 pixels of the height free, 10 of them above it. A
  // body of 60 by 100 at 0,0 gives a digit 30 wide and 50 high, from 15,10 to 45,60.
  int w = std::min(40, b.Width() / 2), h = std::min(80, b.Height() - 50);
  int x0 = b.Left + (b.Width() - w) / 2, y0 = b.Top + 10;
  int ym = y0 + h / 2, y1 = y0 + h, x1 = x0 + w;
  struct Seg {
    int ax, ay, bx, by;
  } segs[7] = {{x0, y0, x1, y0}, {x1, y0, x1, ym}, {x1, ym, x1, y1}, {x0, y1, x1, y1},
               {x0, ym, x0, y1}, {x0, y0, x0, ym}, {x0, ym, x1, ym}};
  T7Segment* d = Digit();
  for (int i = 0; i < 7; ++i) {
    bool lit = ShowStateMarkers && d && d->Lcd().Seg[(size_t)i];
    canvas.Pen = TPen{lit ? RGB(0, 255, 0) : kGrey, 5};
    canvas.Line(segs[i].ax, segs[i].ay, segs[i].bx, segs[i].by);
  }
}

void TBT7Segment::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintSegments(canvas);
}

void TBT7Segment::PaintLiveState(TCanvas& canvas) {
  if (T7Segment* d = Digit()) {
    // The mask is built from the flags the element shows, in the same bit order as InputMask;
    // seven segments fit in the uint8_t.
    uint8_t m = 0;
    for (int i = 0; i < 7; ++i)
      if (d->Lcd().Seg[(size_t)i]) m |= (uint8_t)(1 << i);
    if (m != drawnMask_) {
      drawnMask_ = m;
      PaintSegments(canvas);
    }
  }
  TBTFront::PaintLiveState(canvas);
}
