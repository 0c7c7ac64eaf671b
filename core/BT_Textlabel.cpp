#include "core/BT_Textlabel.h"

#include <algorithm>
#include <cstring>

#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

TText::TText() {
  X = 0;
  Y = 0;
  Font.Name = "Arial";
  Font.Height = -27;  // size 20 at 96 pixels per inch
  Font.Style = 0;
  Font.Color = clBlack;
  HasProperties = 1;
  HelpContext = 9000;
}

void TText::Paint(TCanvas& canvas) {
  canvas.Font = Font;
  canvas.Brush.Style = TBrushStyle::bsClear;
  TSize ext = canvas.TextExtent(Text);
  Width = ext.cx + 30;
  Height = ext.cy;
  if (Selected) {
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 2;
    canvas.Rectangle(TRect{X + 2, Y + 2, X + Width - 2, Y + Height - 2});
    canvas.Font.Color = clRed;
  }
  canvas.TextOut(X + 10, Y, Text);
}

TRect TText::GetBounds() { return TRect{X, Y, X + Width, Y + Height}; }

bool TText::HitTest(TPoint p, TCanvas& canvas) {
  return canvas.LogicalToDevice(GetBounds()).Contains(p);
}

std::optional<TPoint> TText::HitPinTip(TPoint) { return std::nullopt; }

void TText::MoveBy(int dx, int dy) {
  X += dx;
  Y += dy;
}

// One tagged integer, then fixed-width fields; the 16-bit ones keep the low bits of the value.
void TText::RecordFields(TRecordFields& f) {
  TBauteil::RecordFields(f);
  int height = Font.Height, style = Font.Style & 0x0F, x = X, y = Y;
  f.ShortString("font name", Font.Name, MaxFontNameLength);
  f.RawInt16("font height", height, TRange::Wrap16());
  f.RawByte("font style", style);
  f.RawColour("font colour", Font.Color);
  f.RawInt16("X", x, TRange::Wrap16());
  f.RawInt16("Y", y, TRange::Wrap16());
  f.ShortString("text", Text, MaxTextLength);
  if (!f.Reading()) return;
  Font.Height = height;
  Font.Style = (uint8_t)(style & 0x0F);
  X = x;
  Y = y;
}

int TText::EditProperties() {
  TPropDialog& dlg = Default_Dlg();
  dlg.SetCaption(Translate("Text"));
  dlg.SetHelpContext(0);
  std::string fontName = Font.Name;
  // The dialog shows the height as the font's size.
  int size = Font.Height < 0 ? -Font.Height : Font.Height;
  TPropSheet& sheet = dlg.Sheet();
  sheet.AddEditProp(Translate("Text"), Text, (int)MaxTextLength, 190);
  sheet.AddCaptionProp(Translate("Schriftart"));
  sheet.AddFontNameProp(Translate("Name"), fontName, size);
  sheet.AddFontStyleProp(Translate("Stil"), Font.Style);
  sheet.AddColorProp(Translate("Farbe"), Font.Color);
  int result = dlg.ShowModal();
  // Cancel changes nothing (not even the sign of the height).
  if (result == mrOk) {
    Font.Name = fontName.substr(0, MaxFontNameLength);
    Font.Height = size;
    Text = Text.substr(0, MaxTextLength);
  }
  if (OnNeuZeichnen) OnNeuZeichnen(*this);
  return result;
}

std::string TText::GetHint() {
  std::string hint = "Text";
  if (!Text.empty()) hint += "\r\"" + Text + "\"";
  return hint;
}
