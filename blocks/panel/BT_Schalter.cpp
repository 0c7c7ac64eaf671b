#include "blocks/panel/BT_Schalter.h"

#include "panel/controls/FP_Schalter.h"
#include "services/Translate.h"

// ---- common part ----

TSwitchBlockBase::TSwitchBlockBase(bool pushButton, bool logic) : pushButton_(pushButton), logic_(logic) {
  ElementClassName = "TSchalter";
}

void TSwitchBlockBase::NameInputs() {
  if (Inputs.size() == 2) {
    Inputs[0].Name = "E0";
    Inputs[1].Name = "E1";
  } else {
    for (TBauteilPin& p : Inputs) p.Name.clear();
  }
}

void TSwitchBlockBase::NameOutputs() {
  for (TBauteilPin& p : Outputs) p.Name.clear();
}

TSchalter* TSwitchBlockBase::Switch() const { return dynamic_cast<TSchalter*>(Element); }

bool TSwitchBlockBase::ElementOn() const {
  TSchalter* s = Switch();
  return s && s->GetEingeschaltet();
}

void TSwitchBlockBase::PaintContact(TCanvas& canvas) {
  const TRect& b = BodyRect;
  int cy = b.Top + b.Height() / 2;
  int stub = logic_ ? 30 : 20;
  // Contacts between the pins: the fixed one on the input side, the moving one on the output side.
  int left = b.Left + stub, right = b.Right - stub;
  if (Mirrored) std::swap(left, right);
  TColor c = SymbolPen();
  canvas.Pen = TPen{c, 3};
  canvas.Brush = TBrush{clWhite, TBrushStyle::bsSolid};
  canvas.Line(Mirrored ? b.Right : b.Left, cy, left, cy);
  canvas.Line(right, cy, Mirrored ? b.Left : b.Right, cy);
  const int r = 6;
  canvas.Ellipse(TRect{left - r, cy - r, left + r, cy + r});
  canvas.Ellipse(TRect{right - r, cy - r, right + r, cy + r});
  bool closed = drawnState_ != 0;
  int tipY = closed ? cy : cy - (right > left ? right - left : left - right) / 2;
  canvas.Line(left, cy, right, tipY);
  if (pushButton_) {
    int mx = (left + right) / 2, my = (cy + tipY) / 2;
    canvas.Pen.Width = 2;
    canvas.Line(mx, my - 2, mx, b.Top + 8);
    canvas.Line(mx - 12, b.Top + 8, mx + 12, b.Top + 8);
  }
}

void TSwitchBlockBase::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintContact(canvas);
}

void TSwitchBlockBase::PaintLiveState(TCanvas& canvas) {
  if (TSchalter* s = Switch()) {
    uint8_t on = s->Eingeschaltet() ? 1 : 0;
    if (on != drawnState_) {
      drawnState_ = on;
      // The body again, then the contact in its new position.
      GradientRect(canvas, TRect{BodyRect.Left + 2, BodyRect.Top + 2, BodyRect.Right - 2, BodyRect.Bottom - 30},
                   BodyColor1, GradientEnabled, true, BodyColor2);
      PaintContact(canvas);
    }
  }
  TBTFront::PaintLiveState(canvas);
}

// ---- logic switch and push button ----

TBTSchalter::TBTSchalter() : TBTSchalter(false) {}

TBTSchalter::TBTSchalter(bool pushButton) : TSwitchBlockBase(pushButton, true) {
  SetInputCount(0);
  SetOutputCount(1);
  if (pushButton) {
    DesignatorPrefix = PrefixByLanguage("T", "PB", "BP");
    HelpContext = 18105;
  } else {
    DesignatorPrefix = PrefixByLanguage("S", "SW", "IN");
    HelpContext = 18100;
  }
}

std::string TBTSchalter::GetTypeName() { return ByLanguage("Schalter\rlogisch", "Switch", "Interrupteur"); }

void TBTSchalter::SimStart() {
  TSchalter* s = Switch();
  if (!s) return;
  SetDigitalOutput(0, s->GetEingeschaltet());
  driven_ = s->GetEingeschaltet() ? 1 : 0;
}

void TBTSchalter::Calculate() {
  TSchalter* s = Switch();
  if (!s) return;
  if ((s->GetEingeschaltet() ? 1 : 0) == driven_) return;
  SetDigitalOutput(0, s->GetEingeschaltet());
  driven_ = s->GetEingeschaltet() ? 1 : 0;
}

TBTTaster::TBTTaster() : TBTSchalter(true) {}

std::string TBTTaster::GetTypeName() {
  return ByLanguage("Taster\rlogisch", "Push button", "Boutton-poussoir");
}

// ---- analog changeover ----

TBTAnalogSchalter::TBTAnalogSchalter() : TBTAnalogSchalter(false) {}

TBTAnalogSchalter::TBTAnalogSchalter(bool pushButton) : TSwitchBlockBase(pushButton, false) {
  SetInputCount(2);
  SetOutputCount(1);
  DesignatorPrefix = pushButton ? PrefixByLanguage("TB", "PBB", "BP") : PrefixByLanguage("SB", "SWB", "CM");
  HelpContext = 18165;
}

std::string TBTAnalogSchalter::GetTypeName() {
  return ByLanguage("Schalter\r2 Eing\xE4nge", "Switch\r2 inputs", "Commutateur\r2 Entr\xE9" "es");
}

void TBTAnalogSchalter::Calculate() { SetAnalogOutput(0, GetAnalogInput(ElementOn() ? 1 : 0)); }

TBTAnalogTaster::TBTAnalogTaster() : TBTAnalogSchalter(true) {}

std::string TBTAnalogTaster::GetTypeName() {
  return ByLanguage("Taster\r2 Eing\xE4nge", "Push button\r2 inputs", "Bouton-poussoir\r2 Entr\xE9" "es");
}

// ---- analog distributor ----

TBTAnalogSchalter2::TBTAnalogSchalter2() : TBTAnalogSchalter2(false) {}

TBTAnalogSchalter2::TBTAnalogSchalter2(bool pushButton) : TSwitchBlockBase(pushButton, false) {
  SetInputCount(1);
  SetOutputCount(2);
  DesignatorPrefix = pushButton ? PrefixByLanguage("TA", "PBA", "PBA") : PrefixByLanguage("SA", "SWA", "INA");
  HelpContext = 18170;
}

void TBTAnalogSchalter2::NameOutputs() {
  // Output 0 carries the input while the element is on.
  if (Outputs.size() == 2) {
    Outputs[0].Name = "A1";
    Outputs[1].Name = "A0";
  }
}

std::string TBTAnalogSchalter2::GetTypeName() {
  return ByLanguage("Schalter\r2 Ausg\xE4nge", "Switch\r2 outputs", "Interrupteur\r2 Sorties");
}

void TBTAnalogSchalter2::Calculate() {
  Extended v = GetAnalogInput(0);
  bool on = ElementOn();
  SetAnalogOutput(0, on ? v : 0.0L);
  SetAnalogOutput(1, on ? 0.0L : v);
}

TBTAnalogTaster2::TBTAnalogTaster2() : TBTAnalogSchalter2(true) {}

std::string TBTAnalogTaster2::GetTypeName() {
  return ByLanguage("Taster\r2 Ausg\xE4nge", "Push button\r2 outputs", "Bouton-poussoir\r2 Sorties");
}
