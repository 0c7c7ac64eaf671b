/*
 * Passes an analog input on to a panel meter when it differs from the last value sent. SimStart
 * sets both last_ and the meter to the same very low number, so they begin in agreement and the
 * first differing input moves the pointer.
 */
#include "blocks/panel/BT_Zeigerinstrument.h"

#include <cmath>

#include "panel/displays/FP_Zeigerinstrument.h"

namespace {
constexpr Extended kBottom = -1.0E8L;
}  // namespace

const TBlockClass TBTZeiger::Row{
    .Name = "TBTZeiger",
    .TypeName = {"Zeigerinstrument", "Meter", "Afficheur\ranalogique"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"M"},
    .Inputs = 1,
    .Outputs = 0,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18055,
    .ElementClass = "TMeter",
    .Create = &Construct<TBTZeiger>,
    .LibraryOrder = 13,
};

TMeter* TBTZeiger::Meter() const { return ElementAs<TMeter>(); }

void TBTZeiger::SimStart() {
  last_ = kBottom;
  // The element holds the value in its range: the pointer goes to its left stop.
  if (TMeter* m = Meter()) m->SetMWert((double)kBottom);
}

void TBTZeiger::Calculate() {
  TMeter* m = Meter();
  if (!m) return;
  Extended v = GetAnalogInput(0);
  if (v != last_) {
    m->SetMWert((double)v);
    last_ = v;
  }
}

void TBTZeiger::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  TRect b = BodyRect;
  // A body of 112 by 100 gives w = 100 and h = min(60, 50) = 50.
  int w = b.Width() - 12, h = std::max(12, std::min(w * 3 / 5, b.Height() / 2));
  TRect dial{b.Left + 6, b.Top + 8, b.Left + 6 + w, b.Top + 8 + h};
  canvas.Pen = TPen{SymbolPen(), 1};
  canvas.Brush = TBrush{clWhite};
  canvas.Rectangle(dial);
  // The scale arc as a polyline and the pointer from the pivot below the middle.
  TPoint pivot{dial.Left + w / 2, dial.Bottom - 2};
  int r = h - 6;
  TPoint arc[9];
  for (int i = 0; i < 9; ++i) {
    // The angle runs from 45 to 135 degrees in eight steps. Subtracting the cosine starts the arc
    // on the left: with r = 44 the first point lies 31 left of and 31 above the pivot.
    long double a = 3.14159265358979L * (0.25L + 0.5L * i / 8);
    arc[i] = TPoint{pivot.X - (int)(std::cos(a) * r), pivot.Y - (int)(std::sin(a) * r)};
  }
  canvas.Polyline(arc, 9);
  canvas.Pen = TPen{clRed, 2};
  canvas.Line(pivot.X, pivot.Y, pivot.X + r * 2 / 5, pivot.Y - r * 4 / 5);
}
