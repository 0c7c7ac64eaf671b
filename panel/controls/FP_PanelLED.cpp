/*
 * Draws an LED as a circle, rectangle, triangle or glowing text in a colour that follows its
 * state. The setters store the state and call Restate, which asks for one repaint and then stays
 * quiet until Paint has run. Paint lets GetLEDColor choose the colour at that moment and hands it
 * to DrawLEDShape through the canvas brush. The mouse methods just keep flags for buttons and
 * pointer.
 */
#include "panel/controls/FP_PanelLED.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

#include <algorithm>
#include <cstdlib>

#include "services/Props.h"
#include "services/RawRecord.h"
#include "services/Translate.h"

namespace {

constexpr TColor kDark = RGB(128, 128, 128);
constexpr int kPixelsPerInch = 96;

// a * b / c rounded to the nearest integer, halves away from zero, with a 64-bit product so that
// it cannot overflow. For -13 * 72 / 96 the quotient is -9 and the remainder -72; twice that
// exceeds 96, so the result is -10.
int MulDiv(int a, int b, int c) {
  long long p = (long long)a * b;
  long long q = p / c, r = p % c;
  if (2 * std::llabs(r) >= std::llabs((long long)c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return (int)q;
}
// Font heights are negative pixels, sizes positive points of 1/72 inch: height -13 is size 10, and
// FontHeightFromSize turns 10 back into -13.
int FontSizeFromHeight(int height) { return -MulDiv(height, 72, kPixelsPerInch); }
int FontHeightFromSize(int size) { return -MulDiv(size, kPixelsPerInch, 72); }

}  // namespace

// Pen and brush must be set by the caller. Shape 6 draws no body, just the text.
void DrawLEDShape(TCanvas& canvas, const TRect& r, int shape, const TFont& font,
                  const std::string& text) {
  int w = r.Width(), h = r.Height();
  switch (shape) {
    case 0: canvas.Ellipse(r); break;
    case 1: canvas.Rectangle(r); break;
    // Shapes 2 to 5 are triangles pointing up, down, left and right.
    case 2: {
      TPoint p[3] = {{r.Left, r.Bottom - 1}, {r.Left + w / 2, r.Top}, {r.Right, r.Bottom - 1}};
      canvas.Polygon(p, 3);
      break;
    }
    case 3: {
      TPoint p[3] = {{r.Left, r.Top}, {r.Left + w / 2, r.Bottom}, {r.Right, r.Top}};
      canvas.Polygon(p, 3);
      break;
    }
    case 4: {
      TPoint p[3] = {{r.Right - 1, r.Top}, {r.Left, r.Top + h / 2}, {r.Right - 1, r.Bottom}};
      canvas.Polygon(p, 3);
      break;
    }
    case 5: {
      TPoint p[3] = {{r.Left, r.Top}, {r.Right, r.Top + h / 2}, {r.Left, r.Bottom}};
      canvas.Polygon(p, 3);
      break;
    }
    default: break;
  }
  if (text.empty()) return;
  // Read before the brush is made clear, since for shape 6 the letters themselves carry the LED's
  // colour.
  TColor brush = canvas.Brush.Color;
  canvas.Font = font;
  if (shape == 6) canvas.Font.Color = brush;
  // Keeps the text from painting a box over the shape.
  canvas.Brush.Style = TBrushStyle::bsClear;
  TSize ext = canvas.TextExtent(text);
  // Centred both ways; a text wider than the shape sticks out evenly, for instance by 2 pixels on
  // each side for 20 in 16.
  canvas.TextOut(r.Left + (w - ext.cx) / 2, r.Top + (h - ext.cy) / 2, text);
}

// =============================================================================================

TPLED::TPLED(const TElementClass& row) : TFP_Element(row) {
  SetBounds(Left(), Top(), 16, 16);
  SetBorderWidth(1);
  SetColor(ProgramSettings().PanelColor);
  SetBisteTransparent(true);
}

// The flag adds the rows for the second and third colour to the dialog; painting goes by
// DuoLEDStatus alone.
TDuoLED::TDuoLED() : TPLED(Row) { IsDuo = true; }

TRGBLED::TRGBLED() : TPLED(Row) { IsRGB = true; }

void TPLED::Restate() {
  // The views hear of the first change since the face was last painted; the paint shows the
  // state of its time, so the changes after it need no word.
  if (faceStale_) return;
  // Set before Invalidate: were the paint to run inside that call, setting the mark afterwards
  // would leave it standing and block later repaints.
  faceStale_ = true;
  Invalidate();
}

void TPLED::SetEingeschaltet(bool v) {
  if (v == Eingeschaltet) return;
  Eingeschaltet = v;
  Restate();
}

void TPLED::SetDuoLEDStatus(int status) {
  // The value is cut to a byte before the range check, so 4 and -1 give 0 but 257 gives 1.
  uint8_t s = (uint8_t)status;
  if (s > 3) s = 0;
  DuoLEDStatus = s;
  // The status also switches the LED, whereas SetEingeschaltet leaves the status as it is.
  Eingeschaltet = s != 0;
  Restate();
}

void TPLED::SetRGBFarbe(TColor c) {
  if (c == RGBFarbe) return;
  RGBFarbe = c;
  Restate();
}

TColor TPLED::GetLEDColor() const {
  // An RGB LED ignores the on state and the status; its colour alone makes it dark.
  if (IsRGB) return RGBFarbe;
  if (!Eingeschaltet) return kDark;
  switch (DuoLEDStatus) {
    case 1: return LEDColor1;
    case 2: return LEDColor2;
    case 3: return LEDColor3;
    // Status 0 stays grey even when the LED is switched on.
    default: return kDark;
  }
}

void TPLED::Paint(TCanvas& canvas) {
  // Cleared before drawing, so a change that arrives during the paint asks for another one.
  faceStale_ = false;
  TFP_Element::Paint(canvas);
  canvas.Pen = TPen{RGB(192, 192, 192), 1};
  canvas.Brush = TBrush{GetLEDColor(), TBrushStyle::bsSolid};
  DrawLEDShape(canvas, InnerRect(), LEDShape, Font, LEDText);
}

void TPLED::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  captured_ = true;
  if (button == mbLeft) LeftButtonDown = true;
  if (button == mbRight) RightButtonDown = true;
}

// `captured_` is left alone here; the next move outside the element clears it once both buttons
// are up.
void TPLED::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) LeftButtonDown = false;
  if (button == mbRight) RightButtonDown = false;
}

void TPLED::MouseMove(TShiftState shift, int x, int y) {
  // The far edges count as inside: at width 16, x = 16 is still over the LED.
  if (x >= 0 && x <= Width() && y >= 0 && y <= Height()) {
    captured_ = true;
    MouseOver = true;
  } else {
    MouseOver = false;
    if (!LeftButtonDown && !RightButtonDown) captured_ = false;
  }
}

const TFieldTable<TPLED>& TPLED::Fields() {
  using F = TFieldOf<TPLED>;
  using T = TPLED;
  // The font's style as four flags.
  auto bit = [](std::string_view name, uint8_t mask) {
    // Each flag sets or clears its own bit and leaves the other three, so the flags can be read in
    // any order.
    return F::Boolean(
               name, [mask](const T& t) { return (t.Font.Style & mask) != 0; },
               [mask](T& t, bool on) {
                 t.Font.Style = (uint8_t)(on ? t.Font.Style | mask : t.Font.Style & ~mask);
               })
        .Since(40);
  };
  static const TFieldTable<TPLED> table{
      {
          F::RawColour("LEDColor1", &T::LEDColor1).ColourRow("Farbe"),
          // A system colour (negative) is not taken.
          F::RawColour("Color", &T::Color,
                       [](T& t, TColor c) {
                         if (c >= 0) t.SetColor(c);
                       }),
          F::RawByte("LEDShape", &T::LEDShape)
              .Check(0, 6)
              .ComboRow("Stil",
                        {"Rund", "Eckig", "Dreieck oben", "Dreieck unten", "Dreieck links",
                         "Dreieck rechts", "Leuchttext"},
                        190),
          // The size of old records (written as 0).
          F::RawInt16("OldSize", [](const T&) { return 0; }),
          F::RawColour("LEDColor2", &T::LEDColor2).Since(3).ColourRow("Farbe"),
          F::RawColour("LEDColor3", &T::LEDColor3).Since(3).ColourRow("Farbe"),
          F::String("LEDText", &T::LEDText).Since(40).TextRow("Text", 0, 190),
          F::String(
              "Font.Name", [](const T& t) { return t.Font.Name; },
              [](T& t, std::string v) { t.Font.Name = std::move(v); })
              .Since(40)
              .FontRow("Schriftart", "FontSize"),
          F::Integer(
              "Font.Height", [](const T& t) { return t.Font.Height; },
              [](T& t, int v) { t.Font.Height = v; })
              .Since(40),
          bit("Font.Bold", 1),
          bit("Font.Italic", 2),
          bit("Font.Underline", 4),
          bit("Font.StrikeOut", 8),
          F::Integer(
              "Font.Color", [](const T& t) { return t.Font.Color; },
              [](T& t, TColor c) { t.Font.Color = c; })
              .Since(40)
              .ColourRow("Farbe"),
          F::DialogOnly(
              "FontStyle", [](const T& t) { return t.Font.Style; },
              [](T& t, int v) { t.Font.Style = (uint8_t)(v & 0x0F); })
              .FontStyleRow("Stil"),
          F::DialogOnly("FontSize", [](const T& t) { return FontSizeFromHeight(t.Font.Height); }),
      },
      {},
      [](T& t, const TStagedFields& staged) {
        int s = (int)staged.Int("OldSize");
        if (staged.Version() >= 40) {
          // Bits beyond the four known styles are dropped.
          t.Font.Style &= 0x0F;
        } else if (s > 0) {
          // Old records size the LED by its shape.
          switch (t.LEDShape) {
            // An old size of 20 gives 20 x 20 for shape 0, 10 x 20 for shape 1 and 20 x 10 for
            // shape 2. A size of 0 keeps the element's bounds.
            case 0: t.SetBounds(t.Left(), t.Top(), s, s); break;
            case 1: t.SetBounds(t.Left(), t.Top(), s / 2, s); break;
            case 2:
              t.SetBounds(t.Left(), t.Top(), s, s / 2);
              // In old records shape 2 was a flat rectangle, but now it is a triangle, so it
              // becomes shape 1. This must stay limited to versions below 40, or newer triangles
              // would turn into rectangles.
              t.LEDShape = 1;
              break;
            default: break;
          }
        }
        t.Invalidate();
      }};
  return table;
}

const TElementFields* TPLED::ClassFields() const { return ElementFields<TPLED>(); }

int TPLED::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  // Name and size are noted before the dialog, because Commit overwrites the font.
  const std::string oldName = Font.Name;
  const int oldSize = FontSizeFromHeight(Font.Height);
  const std::string colour = Translate("Farbe");
  TFieldRows<TPLED> rows(*this, Fields());
  TProp& first = rows.Add(s, "LEDColor1");
  if (IsDuo) {
    // With two LEDs the captions tell the three colours apart; a single LED keeps the plain one.
    first.SetCaption(colour + " [LED1]");
    rows.Add(s, "LEDColor2").SetCaption(colour + " [LED2]");
    rows.Add(s, "LEDColor3").SetCaption(colour + " [LED1 + LED2]");
  }
  if (OffersBackgroundRow()) rows.Add(s, TFP_Element::Fields(), "Background");
  rows.Add(s, "LEDShape");
  s.AddCaptionProp(Translate("Text"));
  for (const char* name : {"LEDText", "Font.Name", "FontStyle", "Font.Color"}) rows.Add(s, name);
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, TFP_Element::Fields(), "Hint");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  if (result == mrOk && rows.Commit()) {
    // The height follows the size shown only when the font changed.
    int size = (int)rows.Committed().Int("FontSize");
    // Converting back and forth is not exact: height -14 is shown as size 11, which would return
    // as -15. Without the comparison, each OK could change the font.
    if (Font.Name != oldName || size != oldSize) Font.Height = FontHeightFromSize(size);
    ApplyAspectRatio();
  }
  Invalidate();
  return result;
}
