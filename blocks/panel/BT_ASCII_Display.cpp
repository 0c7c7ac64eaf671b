/*
 * Each step compares the clock with the level kept from the step before, so a byte travels in two
 * halves: one edge packs the data pins into latched_, the other hands latched_ to the linked
 * display. A low clear input is tested first and overrides both. Without a linked element a step
 * changes nothing, not even the remembered clock.
 */
#include "blocks/panel/BT_ASCII_Display.h"

#include "panel/controls/FP_Memo.h"

namespace {
// The position in this list is the pin number: Calculate reads pins 0 to 7 as bits 0 to 7, and
// kClock and kClear index the last two.
constexpr const char* kInputs[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "CLK", "/CLR"};
constexpr int kClock = 8, kClear = 9;
}  // namespace

const TBlockClass TBTASCII_Display::Row{
    .Name = "TBTASCII_Display",
    .TypeName = {"ASCII-Display", "ASCII display", "Afficheur ASCII"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"ASCII"},
    .Inputs = 10,
    .Outputs = 0,
    .InputNames = PinList(kInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18090,
    .ElementClass = "TASCII_Display",
    .Create = &Construct<TBTASCII_Display>,
    .LibraryOrder = 14,
};

TASCII_Display* TBTASCII_Display::Display() const { return ElementAs<TASCII_Display>(); }

void TBTASCII_Display::SimStart() {
  if (TASCII_Display* d = Display()) d->ClearLines();
  latched_ = 0;
  lastClock_ = false;
}

void TBTASCII_Display::Calculate() {
  TASCII_Display* d = Display();
  if (!d) return;
  bool c = GetDigitalInput(kClock);
  if (!GetDigitalInput(kClear)) {
    // While clear is held low, an already empty display is not cleared again in every step.
    if (!d->Lines.empty()) d->ClearLines();
    latched_ = 0;
    // The clock is still followed here, so a clock that is high when clear ends is not taken for a
    // rising edge.
    lastClock_ = c;
    return;
  }
  if (c == lastClock_) return;
  lastClock_ = c;
  if (c) {
    int byte = 0;
    // Pin i carries the weight 1 << i: D0 and D6 high give 1 + 64 = 65, the letter "A".
    for (int i = 0; i < 8; ++i)
      if (GetDigitalInput(i)) byte |= 1 << i;
    latched_ = (uint8_t)byte;
  } else if (latched_ != 0) {
    d->AddChar(latched_);
  }
}

void TBTASCII_Display::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  TRect b = BodyRect;
  // The box takes a third of the body height, at most 34: a body 90 high gives a box of 30 and a
  // font height of 20.
  TRect box{b.Left + 6, b.Top + 8, b.Right - 6, b.Top + 8 + std::min(34, b.Height() / 3)};
  canvas.Pen = TPen{SymbolPen(), 1};
  canvas.Brush = TBrush{RGB(128, 128, 128)};
  canvas.Rectangle(box);
  canvas.Font = TFont{};
  canvas.Font.Height = -std::max(8, box.Height() - 10);
  canvas.Font.Style = 1;
  canvas.Font.Color = RGB(192, 192, 192);
  canvas.Brush.Style = TBrushStyle::bsClear;
  TSize sz = canvas.TextExtent("TXT");
  canvas.TextOut(box.Left + (box.Width() - sz.cx) / 2, box.Top + (box.Height() - sz.cy) / 2, "TXT");
}
