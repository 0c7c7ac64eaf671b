/*
 * Feeds one analog input to a bar element and draws a fixed, coloured bar symbol on the block.
 * SimStart puts the element and last_ on the same very low value, and Calculate then passes on a
 * reading only if it differs from last_. The two blocks follow the same path; the LED bar also has
 * a peak hold to suspend during the reset. The symbols do not depend on the input.
 */
#include "blocks/panel/BT_LEDbar.h"

#include "panel/controls/FP_LEDbar.h"
#include "panel/controls/FP_Leuchtbalken.h"

namespace {
// Serves both as the value that empties the bar and as the start value of last_, which the header
// sets to the same number. An input of exactly this value would count as unchanged.
constexpr Extended kBottom = -1.0E8L;
}  // namespace

const TBlockClass TBTLeuchtbalken::Row{
    .Name = "TBTLeuchtbalken",
    .TypeName = {"Leuchtbalken", "Luminous row", "Rampe lumineuse"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"LE"},
    .Inputs = 1,
    .Outputs = 0,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18025,
    .ElementClass = "TLeuchtbalken",
    .Create = &Construct<TBTLeuchtbalken>,
    .LibraryOrder = 6,
};

const TBlockClass TBTLedBar::Row{
    .Name = "TBTLedBar",
    .TypeName = {"LED-Bar", "LED bar", "Bar-Graph Led"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"LB"},
    .Inputs = 1,
    .Outputs = 0,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18020,
    .ElementClass = "TLEDBAR",
    .Create = &Construct<TBTLedBar>,
    .LibraryOrder = 5,
};

// =============================================================================================
// TBTLeuchtbalken

TLeuchtbalken* TBTLeuchtbalken::Bar() const { return ElementAs<TLeuchtbalken>(); }

// The order matters: attack and decay must be 0 before SetWert, or the drop to the bottom would
// run at the user's speeds, and they are put back only afterwards. last_ is set before the element
// test, so it is reset without an element too.
void TBTLeuchtbalken::SimStart() {
  last_ = kBottom;
  TLeuchtbalken* bar = Bar();
  if (!bar) return;
  int attack = bar->GetLEDAttack(), decay = bar->GetLEDDecay();
  bar->SetLEDAttack(0);
  bar->SetLEDDecay(0);
  bar->SetWert(kBottom);
  bar->SetLEDAttack(attack);
  bar->SetLEDDecay(decay);
}

void TBTLeuchtbalken::Calculate() {
  TLeuchtbalken* bar = Bar();
  if (!bar) return;
  Extended v = GetAnalogInput(0);
  // NaN differs from everything, itself included, so such an input is sent again in each step.
  if (v != last_) {
    bar->SetWert(v);
    last_ = v;
  }
}

void TBTLeuchtbalken::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  TRect b = BodyRect;
  int w = std::max(6, b.Width() / 5), x = b.Left + (b.Width() - w) / 2;
  // The upper third is red and the rest lime: a body 106 high at 0 gives top 8, bottom 98 and mid
  // 8 + 90 / 3 = 38.
  int top = b.Top + 8, bottom = b.Bottom - 8, mid = top + (bottom - top) / 3;
  canvas.Pen = TPen{SymbolPen(), 1};
  canvas.Brush = TBrush{clRed};
  canvas.Rectangle(TRect{x, top, x + w, mid});
  canvas.Brush = TBrush{clLime};
  canvas.Rectangle(TRect{x, mid, x + w, bottom});
}

// =============================================================================================
// TBTLedBar

TLEDBAR* TBTLedBar::Bar() const { return ElementAs<TLEDBAR>(); }

void TBTLedBar::SimStart() {
  last_ = kBottom;
  TLEDBAR* bar = Bar();
  if (!bar) return;
  int attack = bar->GetLEDAttack(), decay = bar->GetLEDDecay();
  // Peak hold is saved and switched off with the speeds, and comes back only after the value has
  // dropped; otherwise the old maximum could stay marked.
  bool peak = bar->GetLEDPeakHold();
  bar->SetLEDAttack(0);
  bar->SetLEDDecay(0);
  bar->SetLEDPeakHold(false);
  bar->SetWert(kBottom);
  bar->SetLEDAttack(attack);
  bar->SetLEDDecay(decay);
  bar->SetLEDPeakHold(peak);
}

void TBTLedBar::Calculate() {
  TLEDBAR* bar = Bar();
  if (!bar) return;
  Extended v = GetAnalogInput(0);
  if (v != last_) {
    bar->SetWert(v);
    last_ = v;
  }
}

void TBTLedBar::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  TRect b = BodyRect;
  // The lowest byte is red, so these are red, yellow and twice green.
  const TColor colours[4] = {0x0000FF, 0x00FFFF, 0x008000, 0x008000};  // top to bottom
  // Four dots with gaps of 2 fit between margins of 8: a body of 60 by 104 gives min(44, 88 / 4 -
  // 2) = 20, with dots starting at 8, 30, 52 and 74. Very small bodies still get dots of 6.
  int d = std::max(6, std::min(b.Width() - 16, (b.Height() - 16) / 4 - 2));
  int x = b.Left + (b.Width() - d) / 2, y = b.Top + 8;
  canvas.Pen = TPen{SymbolPen(), 1};
  for (int i = 0; i < 4; ++i) {
    canvas.Brush = TBrush{colours[i]};
    canvas.Ellipse(TRect{x, y + i * (d + 2), x + d, y + i * (d + 2) + d});
  }
}
