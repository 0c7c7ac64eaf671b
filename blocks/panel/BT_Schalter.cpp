/*
 * Turns the on/off state of a front-panel switch element into circuit signals and draws the
 * matching contact symbol. The rows describe six blocks, but there are only three behaviours: each
 * push-button block inherits its switch block's code and differs by its row and a constructor
 * flag. The shared base looks up the element and paints the contact, and the derived blocks read
 * the state through it. The logic pair writes its output at start and afterwards only when the
 * state changes, while the analog pairs write theirs in every Calculate. The state last drawn and
 * the state last driven are kept apart, so painting never affects the circuit.
 */
#include "blocks/panel/BT_Schalter.h"

#include "panel/controls/FP_Schalter.h"
#include "services/Translate.h"

namespace {
// The order matters: Calculate uses the element's state as the input index, so "E0" must stay at
// index 0 (off) and "E1" at index 1 (on).
constexpr const char* kChangeoverInputs[] = {"E0", "E1"};
// Output 0 carries the input while the element is on.
constexpr const char* kDistributorOutputs[] = {"A1", "A0"};
}  // namespace

const TBlockClass TBTSchalter::Row{
    .Name = "TBTSchalter",
    .TypeName = {"Schalter\rlogisch", "Switch", "Interrupteur"},
    .LibraryPage = "bedien_d.bib",
    .Prefix = {"S", "SW", "IN"},
    .Inputs = 0,
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18100,
    .ElementClass = "TSchalter",
    .Create = &Construct<TBTSchalter>,
    .LibraryOrder = 2,
};

// Names the same element class as the switch row. The push-button behaviour comes from the
// constructor flag, which PrepareElement hands on to the element.
const TBlockClass TBTTaster::Row{
    .Name = "TBTTaster",
    .TypeName = {"Taster\rlogisch", "Push button", "Boutton-poussoir"},
    .LibraryPage = "bedien_d.bib",
    .Prefix = {"T", "PB", "BP"},
    .Inputs = 0,
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18105,
    .ElementClass = "TSchalter",
    .Create = &Construct<TBTTaster>,
    .LibraryOrder = 1,
};

const TBlockClass TBTAnalogSchalter::Row{
    .Name = "TBTAnalogSchalter",
    .TypeName = {"Schalter\r2 Eing\xE4nge", "Switch\r2 inputs",
                 "Commutateur\r2 Entr\xE9"
                 "es"},
    .LibraryPage = "bedien_a.bib",
    .Prefix = {"SB", "SWB", "CM"},
    .Inputs = 2,
    .Outputs = 1,
    .InputNames = PinList(kChangeoverInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18165,
    .ElementClass = "TSchalter",
    .Create = &Construct<TBTAnalogSchalter>,
    .LibraryOrder = 7,
};

const TBlockClass TBTAnalogTaster::Row{
    .Name = "TBTAnalogTaster",
    .TypeName = {"Taster\r2 Eing\xE4nge", "Push button\r2 inputs",
                 "Bouton-poussoir\r2 Entr\xE9"
                 "es"},
    .LibraryPage = "bedien_a.bib",
    .Prefix = {"TB", "PBB", "BP"},
    .Inputs = 2,
    .Outputs = 1,
    .InputNames = PinList(kChangeoverInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18165,
    .ElementClass = "TSchalter",
    .Create = &Construct<TBTAnalogTaster>,
    .LibraryOrder = 9,
};

const TBlockClass TBTAnalogSchalter2::Row{
    .Name = "TBTAnalogSchalter2",
    .TypeName = {"Schalter\r2 Ausg\xE4nge", "Switch\r2 outputs", "Interrupteur\r2 Sorties"},
    .LibraryPage = "bedien_a.bib",
    .Prefix = {"SA", "SWA", "INA"},
    .Inputs = 1,
    .Outputs = 2,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kDistributorOutputs),
    .HelpContext = 18170,
    .ElementClass = "TSchalter",
    .Create = &Construct<TBTAnalogSchalter2>,
    .LibraryOrder = 8,
};

const TBlockClass TBTAnalogTaster2::Row{
    .Name = "TBTAnalogTaster2",
    .TypeName = {"Taster\r2 Ausg\xE4nge", "Push button\r2 outputs", "Bouton-poussoir\r2 Sorties"},
    .LibraryPage = "bedien_a.bib",
    .Prefix = {"TA", "PBA", "PBA"},
    .Inputs = 1,
    .Outputs = 2,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kDistributorOutputs),
    .HelpContext = 18170,
    .ElementClass = "TSchalter",
    .Create = &Construct<TBTAnalogTaster2>,
    .LibraryOrder = 10,
};

// ---- common part ----

TSwitchBlockBase::TSwitchBlockBase(const TBlockClass& row, bool pushButton, bool logic)
    : TBTFront(row), pushButton_(pushButton), logic_(logic) {}

TSchalter* TSwitchBlockBase::Switch() const { return ElementAs<TSchalter>(); }

// An element of another class fails the cast and is left as it is. The switch blocks leave their
// element's mode untouched.
void TSwitchBlockBase::PrepareElement(TFP_Element& element) {
  if (pushButton_)
    if (auto* sw = dynamic_cast<TSchalter*>(&element)) sw->SetTaster(true);
}

// Without an element the result is false, so the analog blocks keep working in their off position:
// the changeover passes "E0" and the distributor feeds "A0".
bool TSwitchBlockBase::ElementOn() const {
  TSchalter* s = Switch();
  return s && s->GetEingeschaltet();
}

// Draws from drawnState_, not from the element, so a caller must update that field first. Example
// for an analog block with its body from 0 to 100, not mirrored: the contacts sit at 20 and 80,
// and the open lever ends 30 above the centre line.
void TSwitchBlockBase::PaintContact(TCanvas& canvas) {
  const TRect& b = BodyRect;
  int cy = b.Top + b.Height() / 2;
  int stub = logic_ ? 30 : 20;
  // Contacts between the pins: the fixed one on the input side, the moving one on the output side.
  int left = b.Left + stub, right = b.Right - stub;
  // After the swap `left` is still the fixed contact on the input side, although it now lies to
  // the right. The stubs and the lever rely on this.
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
  // An open lever rises by half the contact distance. The distance is taken as positive in both
  // directions, since mirroring makes right smaller than left.
  int tipY = closed ? cy : cy - (right > left ? right - left : left - right) / 2;
  canvas.Line(left, cy, right, tipY);
  if (pushButton_) {
    // The plunger starts at the middle of the lever, so it moves down with it: with a tip 30 above
    // the centre line it starts from 15 above, and on the line when closed.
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

// Repaints the contact only when the state differs from the one last drawn. The base class paints
// its own live state last, with or without an element.
void TSwitchBlockBase::PaintLiveState(TCanvas& canvas) {
  if (TSchalter* s = Switch()) {
    uint8_t on = s->Eingeschaltet() ? 1 : 0;
    if (on != drawnState_) {
      // Must be set before PaintContact, which reads it to place the lever.
      drawnState_ = on;
      // The body again, then the contact in its new position.
      GradientRect(
          canvas,
          TRect{BodyRect.Left + 2, BodyRect.Top + 2, BodyRect.Right - 2, BodyRect.Bottom - 30},
          BodyColor1, RunState().GradientEnabled, true, BodyColor2);
      PaintContact(canvas);
    }
  }
  TBTFront::PaintLiveState(canvas);
}

// ---- logic switch and push button ----

void TBTSchalter::SimStart() {
  // Writes the output without comparing, so that the output and driven_ agree before the first
  // Calculate.
  TSchalter* s = Switch();
  if (!s) return;
  SetDigitalOutput(0, s->GetEingeschaltet());
  driven_ = s->GetEingeschaltet() ? 1 : 0;
}

void TBTSchalter::Calculate() {
  TSchalter* s = Switch();
  if (!s) return;
  // An unchanged state leaves the output alone, so a step without a switch action costs no write.
  if ((s->GetEingeschaltet() ? 1 : 0) == driven_) return;
  SetDigitalOutput(0, s->GetEingeschaltet());
  driven_ = s->GetEingeschaltet() ? 1 : 0;
}

// ---- analog changeover ----

void TBTAnalogSchalter::Calculate() { SetAnalogOutput(0, GetAnalogInput(ElementOn() ? 1 : 0)); }

// ---- analog distributor ----

void TBTAnalogSchalter2::Calculate() {
  // The output that is not selected is set to 0 and does not hold its last value. With 3.5 at the
  // input, switching on gives 3.5 on "A1" and 0 on "A0".
  Extended v = GetAnalogInput(0);
  bool on = ElementOn();
  SetAnalogOutput(0, on ? v : 0.0L);
  SetAnalogOutput(1, on ? 0.0L : v);
}
