#include "panel/controls/FP_PanelLED.h"

#include <algorithm>
#include <cstdlib>

#include "services/Props.h"
#include "services/RawRecord.h"
#include "services/Translate.h"

namespace {

constexpr TColor kDark = RGB(128, 128, 128);
constexpr int kPixelsPerInch = 96;

int MulDiv(int a, int b, int c) {
  long long p = (long long)a * b;
  long long q = p / c, r = p % c;
  if (2 * std::llabs(r) >= std::llabs((long long)c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return (int)q;
}
int FontSizeFromHeight(int height) { return -MulDiv(height, 72, kPixelsPerInch); }
int FontHeightFromSize(int size) { return -MulDiv(size, kPixelsPerInch, 72); }


}  // namespace

void DrawLEDShape(TCanvas& canvas, const TRect& r, int shape, const TFont& font,
                  const std::string& text) {
  int w = r.Width(), h = r.Height();
  switch (shape) {
    case 0: canvas.Ellipse(r); break;
    case 1: canvas.Rectangle(r); break;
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
  TColor brush = canvas.Brush.Color;
  canvas.Font = font;
  if (shape == 6) canvas.Font.Color = brush;
  canvas.Brush.Style = TBrushStyle::bsClear;
  TSize ext = canvas.TextExtent(text);
  canvas.TextOut(r.Left + (w - ext.cx) / 2, r.Top + (h - ext.cy) / 2, text);
}

// =============================================================================================

TPLED::TPLED(const TElementClass& row) : TFP_Element(row) {
  SetBounds(Left(), Top(), 16, 16);
  SetBorderWidth(1);
  SetColor(PanelColor);
  SetBisteTransparent(true);
}

TDuoLED::TDuoLED() : TPLED(Row) {
  IsDuo = true;
}

TRGBLED::TRGBLED() : TPLED(Row) {
  IsRGB = true;
}

void TPLED::SetEingeschaltet(bool v) {
  if (v == Eingeschaltet) return;
  Eingeschaltet = v;
  Invalidate();
}

void TPLED::SetDuoLEDStatus(int status) {
  uint8_t s = (uint8_t)status;
  if (s > 3) s = 0;
  DuoLEDStatus = s;
  Eingeschaltet = s != 0;
  Invalidate();
}

void TPLED::SetRGBFarbe(TColor c) {
  if (c == RGBFarbe) return;
  RGBFarbe = c;
  Invalidate();
}

TColor TPLED::GetLEDColor() const {
  if (IsRGB) return RGBFarbe;
  if (!Eingeschaltet) return kDark;
  switch (DuoLEDStatus) {
    case 1: return LEDColor1;
    case 2: return LEDColor2;
    case 3: return LEDColor3;
    default: return kDark;
  }
}

void TPLED::Paint(TCanvas& canvas) {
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

void TPLED::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) LeftButtonDown = false;
  if (button == mbRight) RightButtonDown = false;
}

void TPLED::MouseMove(TShiftState shift, int x, int y) {
  if (x >= 0 && x <= Width() && y >= 0 && y <= Height()) {
    captured_ = true;
    MouseOver = true;
  } else {
    MouseOver = false;
    if (!LeftButtonDown && !RightButtonDown) captured_ = false;
  }
}

void TPLED::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  TColor c1 = LEDColor1, panel = Color(), c2 = LEDColor2, c3 = LEDColor3;
  int shape = LEDShape, oldSize = 0;
  f.RawColour("LEDColor1", c1);
  f.RawColour("Color", panel);
  f.RawByte("LEDShape", shape, TRange::Check(0, 6));
  f.RawInt16("OldSize", oldSize);
  if (f.Since(3)) {
    f.RawColour("LEDColor2", c2);
    f.RawColour("LEDColor3", c3);
  }
  std::string text = LEDText;
  TFont font = Font;
  bool bold = font.Style & 1, italic = font.Style & 2, underline = font.Style & 4, strike = font.Style & 8;
  int32_t height = font.Height, colour = font.Color;
  if (f.Since(40)) {
    f.String("LEDText", text);
    f.String("Font.Name", font.Name);
    f.Integer("Font.Height", height);
    f.Boolean("Font.Bold", bold);
    f.Boolean("Font.Italic", italic);
    f.Boolean("Font.Underline", underline);
    f.Boolean("Font.StrikeOut", strike);
    f.Integer("Font.Color", colour);
  }
  if (!f.Reading()) return;
  LEDColor1 = c1;
  // A system colour (negative) is not taken.
  if (panel >= 0) SetColor(panel);
  LEDShape = (uint8_t)shape;
  LEDColor2 = c2;
  LEDColor3 = c3;
  if (f.Since(40)) {
    LEDText = text;
    font.Height = height;
    font.Color = colour;
    font.Style = (uint8_t)((bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strike ? 8 : 0));
    Font = font;
  } else if (oldSize > 0) {
    // Old records size the LED by its shape.
    int s = oldSize;
    switch (LEDShape) {
      case 0: SetBounds(Left(), Top(), s, s); break;
      case 1: SetBounds(Left(), Top(), s / 2, s); break;
      case 2:
        SetBounds(Left(), Top(), s, s / 2);
        LEDShape = 1;
        break;
      default: break;
    }
  }
  Invalidate();
}

int TPLED::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TColor c1 = LEDColor1, c2 = LEDColor2, c3 = LEDColor3, background = HintergrundFarbe;
  int shape = LEDShape;
  std::string text = LEDText, fontName = Font.Name, hint = Hint();
  int fontSize = FontSizeFromHeight(Font.Height);
  uint8_t style = Font.Style;
  TColor fontColor = Font.Color;
  std::string colour = Translate("Farbe");
  s.AddColorProp(IsDuo ? colour + " [LED1]" : colour, c1);
  if (IsDuo) {
    s.AddColorProp(colour + " [LED2]", c2);
    s.AddColorProp(colour + " [LED1 + LED2]", c3);
  }
  if (OffersBackgroundRow()) s.AddColorProp(Translate("Hintergrund"), background);
  s.AddComboProp(Translate("Stil"), shape,
                 {Translate("Rund"), Translate("Eckig"), Translate("Dreieck oben"),
                  Translate("Dreieck unten"), Translate("Dreieck links"), Translate("Dreieck rechts"),
                  Translate("Leuchttext")},
                 190);
  s.AddCaptionProp(Translate("Text"));
  s.AddEditProp(Translate("Text"), text, 0, 190);
  s.AddFontNameProp(Translate("Schriftart"), fontName, fontSize);
  s.AddFontStyleProp(Translate("Stil"), style);
  s.AddColorProp(colour, fontColor);
  s.AddCaptionProp(Translate("Optionen"));
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 190);
  AddRuntimeEditableRow(s);
  int result = d.ShowModal();
  if (result == mrOk) {
    LEDColor1 = c1;
    LEDColor2 = c2;
    LEDColor3 = c3;
    if (OffersBackgroundRow()) SetHintergrundFarbe(background);
    if (shape >= 0 && shape <= 6) LEDShape = (uint8_t)shape;
    LEDText = text;
    if (fontName != Font.Name || fontSize != FontSizeFromHeight(Font.Height)) {
      Font.Name = fontName;
      Font.Height = FontHeightFromSize(fontSize);
    }
    Font.Style = style & 0x0F;
    Font.Color = fontColor;
    SetHint(hint);
    ApplyAspectRatio();
  }
  Invalidate();
  return result;
}
