#include "blocks/panel/BT_LED.h"

#include <algorithm>
#include <cmath>

#include "panel/controls/FP_PanelLED.h"
#include "panel/displays/FP_7Segment.h"
#include "panel/displays/FP_Lampe.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr TColor kGrey = RGB(128, 128, 128);

TPoint Centre(const TRect& r) { return TPoint{r.Left + r.Width() / 2, r.Top + (r.Height() - 30) / 2}; }
}  // namespace

// =============================================================================================
// TBTLed

TBTLed::TBTLed() : TBTLed(1) {
  DesignatorPrefix = "LED";
  HelpContext = 18005;
  HasProperties = 1;
  ElementClassName = "TPLed";
}

TBTLed::TBTLed(int inputs) {
  SetInputCount(inputs);
  SetOutputCount(0);
}

std::string TBTLed::GetTypeName() { return ByLanguage("LED", "LED", "Led"); }

void TBTLed::NameInputs() {
  for (TBauteilPin& p : Inputs) p.Name.clear();
}

void TBTLed::NameOutputs() {
  static const char* names[3] = {"S", "R", "L"};
  for (size_t i = 0; i < Outputs.size() && i < 3; ++i) Outputs[i].Name = names[i];
}

TPLED* TBTLed::Led() const { return dynamic_cast<TPLED*>(Element); }

void TBTLed::SimStart() {
  if (TPLED* led = Led()) led->SetEingeschaltet(false);
  driven_ = 0;
}

void TBTLed::Calculate() {
  TPLED* led = Led();
  if (!led) return;
  bool b = GetDigitalInput(0);
  if ((b ? 1 : 0) != driven_) {
    led->SetEingeschaltet(b);
    driven_ = b ? 1 : 0;
  }
  if (OutputCount > 0) {
    SetDigitalOutput(0, led->MouseOver);
    SetDigitalOutput(1, led->RightButtonDown);
    SetDigitalOutput(2, led->LeftButtonDown);
  }
}

int TBTLed::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(GetTypeName());
  d.SetHelpContext(HelpContext);
  bool sensors = OutputCount > 0;
  d.Sheet().AddCheckProp(Translate("Sensorausg\xE4nge"), sensors);
  int result = d.ShowModal();
  if (result == mrOk) SetOutputCount(sensors ? 3 : 0);
  return result;
}

TColor TBTLed::SymbolColor() const {
  TPLED* led = Led();
  return (ShowStateMarkers && led) ? led->GetLEDColor() : kGrey;
}

void TBTLed::PaintLed(TCanvas& canvas) {
  TPoint c = Centre(BodyRect);
  int r = std::max(10, std::min(BodyRect.Width(), BodyRect.Height() - 30) / 4);
  canvas.Pen = TPen{SymbolPen(), 2};
  canvas.Brush = TBrush{SymbolColor(), TBrushStyle::bsSolid};
  canvas.Ellipse(TRect{c.X - r, c.Y - r, c.X + r, c.Y + r});
}

void TBTLed::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintLed(canvas);
}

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

TBTDuoLED::TBTDuoLED() : TBTLed(2) {
  DesignatorPrefix = "DLED";
  HelpContext = 18010;
  HasProperties = 0;
  ElementClassName = "TDuoLED";
  // The base constructor named the pins as its own.
  NameInputs();
}

std::string TBTDuoLED::GetTypeName() { return ByLanguage("Duo-LED", "Duo-LED", "Led double"); }

void TBTDuoLED::NameInputs() {
  if (Inputs.size() == 2) {
    Inputs[0].Name = "L1";
    Inputs[1].Name = "L2";
  }
}

void TBTDuoLED::SimStart() {
  if (TPLED* led = Led()) led->SetEingeschaltet(false);
  status_ = 0;
}

void TBTDuoLED::Calculate() {
  TPLED* led = Led();
  if (!led) return;
  uint8_t s = (GetDigitalInput(0) ? 1 : 0) + (GetDigitalInput(1) ? 2 : 0);
  if (s == status_) return;
  led->SetDuoLEDStatus(s);
  status_ = s;
}

// =============================================================================================
// TBTRGB_LED

TBTRGB_LED::TBTRGB_LED() : TBTLed(3) {
  DesignatorPrefix = "RGB";
  HelpContext = 18012;
  HasProperties = 0;
  ElementClassName = "TRGBLED";
  NameInputs();
}

std::string TBTRGB_LED::GetTypeName() { return ByLanguage("RGB-LED", "RGB-LED", "Led RGB"); }

void TBTRGB_LED::NameInputs() {
  static const char* names[3] = {"R", "G", "B"};
  for (size_t i = 0; i < Inputs.size() && i < 3; ++i) Inputs[i].Name = names[i];
}

int TBTRGB_LED::Channel(Extended v) {
  Extended c = v / 5 * 255;
  if (!(c >= 0)) return 0;
  if (c > 255) c = 255;
  return (int)RoundHalfEven(c);
}

void TBTRGB_LED::Calculate() {
  TPLED* led = Led();
  if (!led) return;
  int r = Channel(GetAnalogInput(0)), g = Channel(GetAnalogInput(1)), b = Channel(GetAnalogInput(2));
  led->SetRGBFarbe(r + g * 256 + b * 65536);
}

// =============================================================================================
// TBTLampe

TBTLampe::TBTLampe() {
  SetInputCount(1);
  SetOutputCount(0);
  DesignatorPrefix = "LA";
  HelpContext = 18015;
  ElementClassName = "TPLampe";
}

std::string TBTLampe::GetTypeName() { return ByLanguage("Plastikleuchte", "Plastic lamp", "Lampe plastique"); }

void TBTLampe::NameInputs() {
  for (TBauteilPin& p : Inputs) p.Name.clear();
}

TPLampe* TBTLampe::Lamp() const { return dynamic_cast<TPLampe*>(Element); }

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

TBT7Segment::TBT7Segment() {
  SetInputCount(7);
  SetOutputCount(0);
  DesignatorPrefix = "7Seg";
  HelpContext = 18045;
  ElementClassName = "T7Segment";
}

std::string TBT7Segment::GetTypeName() {
  return ByLanguage("7-Segment-\rAnzeige", "7-Segment \rDisplay", "Afficheur \r7 segments");
}

void TBT7Segment::NameInputs() {
  static const char* names[7] = {"a", "b", "c", "d", "e", "f", "g"};
  for (size_t i = 0; i < Inputs.size() && i < 7; ++i) Inputs[i].Name = names[i];
}

T7Segment* TBT7Segment::Digit() const { return dynamic_cast<T7Segment*>(Element); }

int TBT7Segment::InputMask() const {
  int m = 0;
  for (int i = 0; i < 7; ++i)
    if (GetDigitalInput(i)) m |= 1 << i;
  return m;
}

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
