/*
 * Operator input from panel elements becomes circuit signals here: typed numbers, wheel turns,
 * stick positions, keys and list choices. Most blocks poll their element in Calculate and write
 * its state to the outputs, while the numeric input is driven by a handler that its element calls.
 * Handlers placed in an element capture the block, so they are removed when the block is destroyed
 * or gets another element. The wheel block works through a queue of events and spreads each one
 * over several steps. The selection list also changes its own number of outputs to fit its
 * entries.
 */
#include "blocks/panel/BT_PanelInputs.h"

#include <algorithm>

#include "core/BlockDialog.h"
#include "panel/controls/FP_Auswahlliste.h"
#include "panel/controls/FP_Joystick.h"
#include "panel/controls/FP_Memo.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_Raendel.h"
#include "panel/controls/FP_Setliste.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
// The position of a name in these lists is the output number used in the Calculate methods, so
// reordering one means changing the other.
constexpr const char* kWheelOutputs[] = {"|CLK", "U/D"};
constexpr const char* kStickOutputs[] = {"MOV", "Y", "X"};
constexpr const char* kKeyboardInputs[] = {"/CLR"};
constexpr const char* kKeyboardOutputs[] = {"CLK", "D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"};
constexpr const char* kSetOutputs[] = {"$", "i"};
constexpr const char* kNumOutputs[] = {"A"};
constexpr TColor kLive = RGB(0, 255, 0), kSilver = RGB(192, 192, 192);
// Steps each pulse phase of the thumbwheel is held after its change.
constexpr int kWheelHold = 5;
}  // namespace

const TBlockClass TBTNumEingabe::Row{
    .Name = "TBTNumEingabe",
    .TypeName = {"Numerisches\rEingabefeld", "Numeric\rinput",
                 "Entr\xE9"
                 "e\rnum\xE9rique"},
    .LibraryPage = "bedien_d.bib",
    .Prefix = {"NE", "NI", "EN"},
    .Inputs = 0,
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kNumOutputs),
    .HelpContext = 18160,
    .ElementClass = "TNumEingabe",
    .Create = &Construct<TBTNumEingabe>,
    .LibraryOrder = 4,
};

const TBlockClass TBTRaendel::Row{
    .Name = "TBTRaendel",
    .TypeName = {"Einstellrad", "Thumbwheel", "Molette"},
    .LibraryPage = "bedien_a.bib",
    .Prefix = {"RDL"},
    .Inputs = 0,
    .Outputs = 2,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kWheelOutputs),
    .HelpContext = 18135,
    .ElementClass = "TFPRaendel",
    .Create = &Construct<TBTRaendel>,
    .LibraryOrder = 5,
};

const TBlockClass TBTJoyst::Row{
    .Name = "TBTJoyst",
    .TypeName = {"Joystick\r(virt.)"},
    .LibraryPage = "bedien_a.bib",
    .Prefix = {"JST"},
    .Inputs = 0,
    .Outputs = 3,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kStickOutputs),
    .HelpContext = 18175,
    .ElementClass = "TFPJoystick",
    .Create = &Construct<TBTJoyst>,
    .LibraryOrder = 6,
};

const TBlockClass TBTTastatur::Row{
    .Name = "TBTTastatur",
    .TypeName = {"ASCII\rEingabe", "ASCII\rInput",
                 "Entr\xE9"
                 "e\rASCII"},
    .LibraryPage = "bedien_d.bib",
    .Prefix = {"KB"},
    .Inputs = 1,
    .Outputs = 9,
    .InputNames = PinList(kKeyboardInputs),
    .OutputNames = PinList(kKeyboardOutputs),
    .HelpContext = 18130,
    .ElementClass = "TTastatur",
    .Create = &Construct<TBTTastatur>,
    .LibraryOrder = 5,
};

// The pin names stay blank because NameOutputs sets them to suit the pin count. Five outputs are
// the text and four bits, enough for 16 entries.
const TBlockClass TBTAuswahlliste::Row{
    .Name = "TBTAuswahlliste",
    .TypeName = {"Auswahlliste\rhexadezimal", "HEX selection", "S\xE9lection HEX"},
    .LibraryPage = "bedien_d.bib",
    .Prefix = {"LI"},
    .Inputs = 0,
    .Outputs = 5,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18125,
    .ElementClass = "TAuswahlliste",
    .HasProperties = true,
    .Create = &Construct<TBTAuswahlliste>,
    .LibraryOrder = 6,
};

const TBlockClass TBTSetliste::Row{
    .Name = "TBTSetliste",
    .TypeName = {"Setliste", "Set list", "Liste de r\xE9glages"},
    .LibraryPage = "bedien_d.bib",
    .Prefix = {"SL"},
    .Inputs = 0,
    .Outputs = 2,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kSetOutputs),
    .HelpContext = 18140,
    .ElementClass = "TSetliste",
    .Create = &Construct<TBTSetliste>,
    .LibraryOrder = 7,
};

// ---- symbols ----

void TPanelInputSymbol::Paint(TCanvas& canvas) {
  // The base class paints first, so the picture lies on top of the body.
  TBTFront::Paint(canvas);
  const TRect& b = BodyRect;
  int cx = b.Left + b.Width() / 2, top = b.Top + 8;
  TColor pen = SymbolPen();
  canvas.Pen = TPen{pen, 1};
  switch (picture_) {
    case WheelPicture: {
      TRect w{cx - 6, top, cx + 6, top + 28};
      canvas.Brush = TBrush{RGB(128, 128, 128), TBrushStyle::bsSolid};
      canvas.Rectangle(w);
      canvas.Pen = TPen{RGB(64, 64, 64), 1};
      // The ridges are four pixels apart, starting two below the edge, which gives seven lines on
      // the 28 pixel wheel.
      for (int y = w.Top + 2; y < w.Bottom - 1; y += 4) canvas.Line(w.Left + 1, y, w.Right - 1, y);
      break;
    }
    case StickPicture: {
      TRect f{cx - 14, top, cx + 14, top + 28};
      canvas.Brush = TBrush{clBlack, TBrushStyle::bsSolid};
      canvas.Rectangle(f);
      canvas.Pen = TPen{RGB(128, 128, 128), 1};
      canvas.Line(f.Left + 3, top + 14, f.Right - 3, top + 14);
      canvas.Line(cx, f.Top + 3, cx, f.Bottom - 3);
      canvas.Pen = TPen{RGB(255, 0, 0), 1};
      canvas.Brush = TBrush{RGB(255, 0, 0), TBrushStyle::bsSolid};
      // The knob is a fixed red dot at the centre of the cross and does not follow the stick.
      canvas.Ellipse(TRect{cx - 5, top + 9, cx + 5, top + 19});
      break;
    }
    case KeyboardPicture:
    case ListPicture: {
      canvas.Font = TFont{};
      canvas.Font.Style = 1;
      TSize ext = canvas.TextExtent(caption_ ? caption_ : "");
      // The box fits the caption, with four pixels at each side and three above and below. A null
      // caption is treated as empty text.
      TRect box{cx - ext.cx / 2 - 4, top, cx + ext.cx / 2 + 4, top + ext.cy + 6};
      canvas.Brush = TBrush{picture_ == ListPicture ? clBlack : clWhite, TBrushStyle::bsSolid};
      canvas.Rectangle(box);
      canvas.Brush.Style = TBrushStyle::bsClear;
      canvas.Font.Color = picture_ == ListPicture ? kLive : clBlack;
      canvas.TextOut(box.Left + 4, box.Top + 3, caption_ ? caption_ : "");
      break;
    }
  }
}

// ---- numeric input ----

TBTNumEingabe::~TBTNumEingabe() {
  // The handler captures this block, and the element may outlive it.
  if (TNumEingabe* n = Input()) n->OnSetWert = nullptr;
}

TNumEingabe* TBTNumEingabe::Input() const { return ElementAs<TNumEingabe>(); }

void TBTNumEingabe::SetElement(TFP_Element* element) {
  // The old element keeps no handler of this block.
  if (TNumEingabe* old = Input(); old && old != element) old->OnSetWert = nullptr;
  TBTFront::SetElement(element);
}

void TBTNumEingabe::SimStart() {
  TNumEingabe* n = Input();
  if (!n) return;
  // The handler writes output 0 when the element reports a value, so no polling is needed. It is
  // set before AcceptInput so that a report made during that call already reaches the output.
  n->OnSetWert = [this](TFP_Element* sender) {
    if (auto* e = dynamic_cast<TNumEingabe*>(sender)) SetAnalogOutput(0, e->CurrentValue);
  };
  n->AcceptInput();
}

std::string TBTNumEingabe::SymbolText() const {
  TNumEingabe* n = Input();
  if (!ShowStateMarkers || !n) return "1.234";
  // At most five characters fit the symbol: "12.3456" is shown as "12.34".
  return n->EditText().substr(0, 5);
}

void TBTNumEingabe::PaintText(TCanvas& canvas) {
  const TRect& b = BodyRect;
  TRect box{b.Left + 4, b.Top + 8, b.Right - 4, b.Top + 26};
  canvas.Pen = TPen{SymbolPen(), 1};
  canvas.Brush = TBrush{clBlack, TBrushStyle::bsSolid};
  canvas.Rectangle(box);
  // Stored for PaintLiveState, which repaints the box only when the text differs from this.
  drawn_ = SymbolText();
  canvas.Font = TFont{};
  canvas.Font.Color = ShowStateMarkers ? kLive : kSilver;
  canvas.Brush.Style = TBrushStyle::bsClear;
  TSize ext = canvas.TextExtent(drawn_);
  canvas.TextOut(box.Left + (box.Width() - ext.cx) / 2, box.Top + (box.Height() - ext.cy) / 2,
                 drawn_);
}

void TBTNumEingabe::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintText(canvas);
}

void TBTNumEingabe::PaintLiveState(TCanvas& canvas) {
  if (SymbolText() != drawn_) PaintText(canvas);
  TBTFront::PaintLiveState(canvas);
}

// ---- thumbwheel ----

TFPRaendel* TBTRaendel::Wheel() const { return ElementAs<TFPRaendel>(); }

void TBTRaendel::SimStart() {
  high_ = false;
  hold_ = 0;
  // Turns made before the start are dropped, so they produce no pulses.
  if (TFPRaendel* w = Wheel()) w->WheelEvents.clear();
}

void TBTRaendel::Calculate() {
  // Each change of "|CLK" is followed by five idle steps. If it rises in step 1, steps 2 to 6
  // pass, it falls in step 7, and the next event can start in step 13.
  if (hold_ > 0) {
    --hold_;
    return;
  }
  TFPRaendel* w = Wheel();
  if (high_) {
    // The event leaves the queue only at the falling edge. The queue is tested again because the
    // element may be missing or its queue empty by then.
    if (w && !w->WheelEvents.empty()) w->WheelEvents.pop_front();
    SetDigitalOutput(0, false);
    high_ = false;
  } else {
    // Returning without a hold lets a new event start its pulse in the first step that sees it.
    if (!w || w->WheelEvents.empty()) return;
    SetDigitalOutput(0, true);
    // "U/D" is set in the same step as the rising clock and keeps its level until the next event.
    SetDigitalOutput(1, w->WheelEvents.front().Up);
    high_ = true;
  }
  hold_ = kWheelHold;
}

// ---- joystick ----

TFPJoystick* TBTJoyst::Stick() const { return ElementAs<TFPJoystick>(); }

void TBTJoyst::Calculate() {
  TFPJoystick* j = Stick();
  if (!j) return;
  TPoint p = j->GetPosition();
  // The outputs run against the usual order: X is number 2, Y number 1 and "MOV", the pressed
  // state, number 0.
  SetAnalogOutput(2, p.X);
  SetAnalogOutput(1, p.Y);
  SetDigitalOutput(0, j->Pressed);
}

// ---- keyboard field ----

TTastatur* TBTTastatur::Keyboard() const { return ElementAs<TTastatur>(); }

// Starting from high makes a "/CLR" that is already low in the first step count as a falling edge,
// so it clears the lines.
void TBTTastatur::SimStart() { lastClear_ = true; }

void TBTTastatur::Calculate() {
  TTastatur* k = Keyboard();
  if (!k) return;
  int c = k->LastChar;
  // Bit i goes to output 8 - i, since D7 comes first: code 65 sets D6 at output 2 and D0 at output
  // 8. The data bits are written before "CLK".
  for (int i = 0; i < 8; ++i) SetDigitalOutput(8 - i, (c >> i) & 1);
  SetDigitalOutput(0, k->KeyIsDown);
  bool r = GetDigitalInput(0);
  // Only the change from high to low clears, so holding "/CLR" low does not wipe later input
  // again.
  if (lastClear_ && !r) k->ClearLines();
  lastClear_ = r;
}

// ---- selection list ----

TBTAuswahlliste::TBTAuswahlliste() : TPanelInputSymbol(Row, ListPicture, "HEX") {
  // The row gives no pin names, so they are set before the geometry is updated.
  NameOutputs();
  UpdateGeometry();
}

TBTAuswahlliste::~TBTAuswahlliste() {
  if (TAuswahlliste* l = List()) l->OnItemsChanged = nullptr;
}

TAuswahlliste* TBTAuswahlliste::List() const { return ElementAs<TAuswahlliste>(); }

void TBTAuswahlliste::SetElement(TFP_Element* element) {
  // List returns the element linked at the moment, so the old one must be released before the base
  // class switches and the new one hooked up afterwards.
  if (TAuswahlliste* old = List(); old && old != element) old->OnItemsChanged = nullptr;
  TPanelInputSymbol::SetElement(element);
  if (TAuswahlliste* l = List()) l->OnItemsChanged = [this](TFP_Element*) { AdjustBitCount(); };
}

void TBTAuswahlliste::NameOutputs() {
  int n = (int)Outputs.size();
  if (n > 0) Outputs[0].Name = "$";
  // Two outputs mean analog mode: the text and the index as a number.
  if (n == 2) {
    Outputs[1].Name = "Z";
    return;
  }
  // The bits descend from the highest: with five outputs, numbers 1 to 4 are named D3, D2, D1 and
  // D0.
  for (int k = 1; k < n; ++k) Outputs[(size_t)k].Name = "D" + std::to_string(n - 1 - k);
}

bool TBTAuswahlliste::AcceptsPinCounts(int inputs, int outputs) const {
  // Two is the analog form. From three up it is the text plus 2 to 32 bits.
  return inputs == 0 && outputs >= 2 && outputs <= 33;
}

void TBTAuswahlliste::AdjustBitCount() {
  // Analog mode keeps its two pins however long the list gets.
  if (Analog()) return;
  TAuswahlliste* l = List();
  size_t items = l ? l->Items.size() : 0;
  // The count includes the text output, so n pins can number 2^(n-1) entries. Five entries need
  // three bits and so four outputs. An empty or missing list keeps the minimum of three.
  int n = 3;
  while (n < 33 && items > ((size_t)1 << (n - 1))) ++n;
  if (n != OutputCount) SetOutputCount(n);
}

void TBTAuswahlliste::SimStart() {
  TPanelInputSymbol::SimStart();
  // With -1 as the last index, the first step writes the outputs for whatever entry is selected.
  // When nothing is selected, the text written below is all that is set.
  driven_ = -1;
  TAuswahlliste* l = List();
  if (!l) return;
  // The whole list drops down without scrolling.
  l->DropDownCount = (int)l->Items.size();
  SetOutputText(0, l->Text());
}

void TBTAuswahlliste::Calculate() {
  TAuswahlliste* l = List();
  if (!l) return;
  int i = l->SelectedIndex;
  // The outputs are written only when the selection has changed.
  if (i == driven_) return;
  SetOutputText(0, l->Text());
  // The lowest bit goes to the last output: with five outputs and index 6, outputs 1 to 4 carry 0,
  // 1, 1, 0.
  int n = (int)Outputs.size();
  if (Analog()) SetAnalogOutput(1, i);
  else
    for (int c = 1; c < n; ++c) SetDigitalOutput(n - c, (i >> (c - 1)) & 1);
  driven_ = i;
}

namespace {
// Analog: two outputs; digital: three and the bits (the record keeps them in the pin counts).
const TFieldTable<TBTAuswahlliste>& AuswahllisteFields() {
  using F = TFieldOf<TBTAuswahlliste>;
  using A = TBTAuswahlliste;
  static const TFieldTable<A> table =
      TFieldTable<A>{
          F::DialogOnly(
              "Mode", [](const A& a) { return a.Analog() ? 1 : 0; },
              [](A& a, int mode) {
                if (mode == 1) {
                  if (a.OutputCount != 2) a.SetOutputCount(2);
                } else {
                  // Going to three outputs first leaves analog mode, in which AdjustBitCount would
                  // return at once. It then adds what the list needs: ten entries end at five
                  // outputs.
                  if (a.OutputCount != 3) a.SetOutputCount(3);
                  a.AdjustBitCount();
                }
              })
              .ComboRow("Ausgang", {"Digital", "Analog"}, 120),
      }
          .Shown({.Options = false, .TypeNameTitle = true});
  return table;
}
}  // namespace

const TBlockFields* TBTAuswahlliste::ClassFields() const {
  return BlockFields<TBTAuswahlliste, &AuswahllisteFields>();
}

// ---- setting list ----

TSetliste* TBTSetliste::List() const { return ElementAs<TSetliste>(); }

void TBTSetliste::SimPrepare() {
  TPanelInputSymbol::SimPrepare();
  // The file list is read again during preparation, so the steps work with the files found then.
  if (TSetliste* l = List()) l->RefreshFileList();
}

void TBTSetliste::Calculate() {
  TSetliste* l = List();
  if (!l) return;
  // Index and text are written in every step without comparing, so a new selection shows up in the
  // next one.
  SetAnalogOutput(1, l->ItemIndex());
  SetOutputText(0, l->SelectedText());
}
