#include "core/BT_Textlabel.h"

#include <algorithm>
#include <cstring>

#include "services/Props.h"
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

namespace {
// A ShortString field: length byte and the full capacity of character bytes (unused ones 0).
void WriteShortString(TWriter& w, const std::string& s, size_t capacity) {
  std::vector<uint8_t> buf(capacity + 1, 0);
  size_t n = std::min(s.size(), capacity);
  buf[0] = (uint8_t)n;
  std::memcpy(buf.data() + 1, s.data(), n);
  w.Write(buf.data(), buf.size());
}

std::string ReadShortString(TReader& r, size_t capacity) {
  std::vector<uint8_t> buf(capacity + 1);
  r.Read(buf.data(), buf.size());
  if (buf[0] > capacity) throw EReadError(kInvalidValueMsg);
  return std::string(reinterpret_cast<const char*>(buf.data() + 1), buf[0]);
}

void WriteRaw16(TWriter& w, int v) {
  uint16_t u = (uint16_t)(int16_t)v;
  uint8_t b[2] = {(uint8_t)(u & 0xFF), (uint8_t)(u >> 8)};
  w.Write(b, 2);
}

int ReadRaw16(TReader& r) {
  uint8_t b[2];
  r.Read(b, 2);
  return (int16_t)(uint16_t)(b[0] | (b[1] << 8));
}
}  // namespace

void TText::SaveToStream(TStream& stream, TWriter& writer) {
  TBauteil::SaveToStream(stream, writer);
  WriteShortString(writer, Font.Name, MaxFontNameLength);
  WriteRaw16(writer, Font.Height);
  uint8_t style = Font.Style & 0x0F;
  writer.Write(&style, 1);
  uint32_t c = (uint32_t)Font.Color;
  uint8_t cb[4] = {(uint8_t)c, (uint8_t)(c >> 8), (uint8_t)(c >> 16), (uint8_t)(c >> 24)};
  writer.Write(cb, 4);
  WriteRaw16(writer, X);
  WriteRaw16(writer, Y);
  WriteShortString(writer, Text, MaxTextLength);
}

void TText::LoadFromStream(TStream& stream, TReader& reader, uint8_t fileVersion) {
  TBauteil::LoadFromStream(stream, reader, fileVersion);
  Font.Name = ReadShortString(reader, MaxFontNameLength);
  Font.Height = ReadRaw16(reader);
  uint8_t style;
  reader.Read(&style, 1);
  Font.Style = style & 0x0F;
  uint8_t cb[4];
  reader.Read(cb, 4);
  Font.Color = (TColor)((uint32_t)cb[0] | ((uint32_t)cb[1] << 8) | ((uint32_t)cb[2] << 16) |
                        ((uint32_t)cb[3] << 24));
  X = ReadRaw16(reader);
  Y = ReadRaw16(reader);
  Text = ReadShortString(reader, MaxTextLength);
}

int TText::EditProperties() {
  TPropDialog& dlg = Default_Dlg();
  dlg.SetCaption(Translate("Text"));
  dlg.SetHelpContext(0);
  std::string text = Text;
  std::string fontName = Font.Name;
  // The dialog shows the height as the font's size.
  int size = Font.Height < 0 ? -Font.Height : Font.Height;
  uint8_t style = Font.Style;
  TColor color = Font.Color;
  TPropSheet& sheet = dlg.Sheet();
  sheet.AddEditProp(Translate("Text"), text, (int)MaxTextLength, 190);
  sheet.AddCaptionProp(Translate("Schriftart"));
  sheet.AddFontNameProp(Translate("Name"), fontName, size);
  sheet.AddFontStyleProp(Translate("Stil"), style);
  sheet.AddColorProp(Translate("Farbe"), color);
  int result = dlg.ShowModal();
  // Cancel changes nothing (not even the sign of the height).
  if (result == mrOk) {
    Font.Name = fontName.substr(0, MaxFontNameLength);
    Font.Height = size;
    Font.Style = style & 0x0F;
    Font.Color = color;
    Text = text.substr(0, MaxTextLength);
  }
  if (OnNeuZeichnen) OnNeuZeichnen(*this);
  return result;
}

std::string TText::GetHint() {
  std::string hint = "Text";
  if (!Text.empty()) hint += "\r\"" + Text + "\"";
  return hint;
}
