#include "panel/controls/FP_Memo.h"

#include <algorithm>

#include "panel/controls/InputDialogRows.h"
#include "platform/Beep.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"


// ---- memo ----

TMemoElement::TMemoElement(const TElementClass& row) : TFP_Element(row) {
  MakeHotkeys(5, {" ---", "= CLR"}, [this](THotkey* k) {
    if (k->Action == 1) ClearLines();
  });
}

void TMemoElement::ClearLines() {
  Lines.clear();
  Invalidate();
}

void TMemoElement::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  TRect r = InnerRect();
  if (r.IsEmpty()) return;
  canvas.Brush = TBrush{MemoColor, TBrushStyle::bsSolid};
  canvas.FillRect(r);
  canvas.Font = MemoFont;
  canvas.Brush.Style = TBrushStyle::bsClear;
  int lineHeight = std::max(1, canvas.TextExtent("Ag").cy);
  // The end of the text stays in sight, as in a memo that scrolls along.
  int fit = std::max(1, r.Height() / lineHeight);
  size_t first = Lines.size() > (size_t)fit ? Lines.size() - (size_t)fit : 0;
  int y = r.Top;
  for (size_t i = first; i < Lines.size(); ++i, y += lineHeight) canvas.TextOut(r.Left + 2, y, Lines[i]);
  if (Focused()) PaintFocusMark(canvas);
}

void TMemoElement::MemoRecord(TRecordFields& f) {
  int32_t width = Width(), height = Height(), fontHeight = MemoFont.Height;
  std::string fontName = MemoFont.Name;
  int style = MemoFont.Style;
  TColor fontColor = MemoFont.Color, memoColor = MemoColor;
  f.Integer("Width", width);
  f.Integer("Height", height);
  CheckElementSize(f, width, height);
  f.String("FontName", fontName);
  f.Integer("FontHeight", fontHeight, TRange::Clamp(-32768, 32767));
  f.RawByte("FontStyle", style);
  f.RawColour("FontColor", fontColor);
  f.RawColour("MemoColor", memoColor);
  if (!f.Reading()) return;
  SetBounds(Left(), Top(), width, height);
  MemoFont.Name = fontName;
  MemoFont.Height = (int16_t)fontHeight;
  MemoFont.Style = (uint8_t)(style & 15);
  if (fontColor >= 0) MemoFont.Color = fontColor;
  if (memoColor >= 0) ApplyStoredMemoColor(memoColor);
  Invalidate();
}

int TMemoElement::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TColor text = MemoFont.Color, background = HintergrundFarbe;
  std::string fontName = MemoFont.Name, hint = Hint();
  // The dialog shows the height as the font's size.
  int fontSize = MemoFont.Height < 0 ? -MemoFont.Height : MemoFont.Height, shownSize = fontSize;
  uint8_t style = MemoFont.Style;
  bool offersBackground = OffersBackgroundRow();
  s.AddCaptionProp(Translate("Farbe"));
  s.AddColorProp(Translate("Text"), text);
  if (offersBackground) s.AddColorProp(Translate("Hintergrund"), background);
  s.AddCaptionProp(Translate("Schriftart"));
  s.AddFontNameProp(Translate("Schriftart"), fontName, fontSize);
  s.AddFontStyleProp(Translate("Stil"), style);
  AddHotkeyAndOptionRows(*this, s, hint);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  MemoFont.Color = text;
  MemoFont.Name = fontName;
  if (fontSize != shownSize) MemoFont.Height = -std::clamp(fontSize, 1, 32767);
  MemoFont.Style = (uint8_t)(style & 15);
  if (offersBackground) SetHintergrundFarbe(background);
  SetHint(hint);
  Invalidate();
  return result;
}

// ---- keyboard field ----

TTastatur::TTastatur() : TMemoElement(Row) {
  SetBevelInner(bvLowered);
  SetBevelWidth(2);
  SetHintergrundFarbe(clWhite);
  TabStop = true;
  SetBounds(Left(), Top(), 128, 32);
}

void TTastatur::SetZeichenFarbe(TColor c) {
  ZeichenFarbe = c;
  Invalidate();
}

void TTastatur::SetHintergrundFarbe(TColor c) {
  // Painting passes the colour again: only a change reaches the memo.
  if (c == HintergrundFarbe) return;
  TFP_Element::SetHintergrundFarbe(c);
  MemoColor = c;
  Invalidate();
}

void TTastatur::KeyPress(char& key) {
  LastChar = (uint8_t)key;
  KeyIsDown = true;
  // The typed text stays in the field.
  if (Lines.empty()) Lines.emplace_back();
  if (key == '\r')
    Lines.emplace_back();
  else if (key == '\b') {
    if (!Lines.back().empty())
      Lines.back().pop_back();
    else if (Lines.size() > 1)
      Lines.pop_back();
  } else if ((uint8_t)key >= 32)
    Lines.back() += key;
  Invalidate();
}

void TTastatur::KeyUp(uint16_t& key, TShiftState shift) { KeyIsDown = false; }

void TTastatur::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (Enabled() && Visible()) SetFocus();
}

void TTastatur::SaveSettings(TIniFile& ini, const std::string& prefix) {
  ini.WriteInteger(SettingsSection(prefix), "Value", LastChar);
}

bool TTastatur::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  if (checkOnly) return ini.ValueExists(section, "Value");
  // A character code: values beyond a byte are held at its ends.
  LastChar = (uint8_t)std::clamp(ini.ReadInteger(section, "Value", 0), 0, 255);
  return true;
}

void TTastatur::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  MemoRecord(f);
}

// ---- ASCII display ----

TASCII_Display::TASCII_Display() : TMemoElement(Row) {
  SetBevelInner(bvLowered);
  SetBevelOuter(bvNone);
  SetBevelWidth(3);
  SetBorderWidth(0);
  SetHintergrundFarbe(0x09EAB7);
  MemoFont.Color = 0x808000;
  SetBounds(Left(), Top(), 160, 64);
}

void TASCII_Display::SetHintergrundFarbe(TColor c) {
  // Painting passes the colour again: only a change reaches the memo.
  if (c == HintergrundFarbe) return;
  TFP_Element::SetHintergrundFarbe(c);
  MemoColor = c;
  Invalidate();
}

void TASCII_Display::AddChar(uint8_t code) {
  if (Lines.empty()) Lines.emplace_back();
  std::string& line = Lines.back();
  switch (code) {
    case 7: SystemBeep(); break;
    case 8:
      if (!line.empty()) line.pop_back();
      break;
    case 10: break;
    case 13:
      Lines.emplace_back();
      if (Lines.size() > kMaxLines) Lines.erase(Lines.begin());
      break;
    case 18: Lines.clear(); break;
    default: line += (char)code; break;
  }
  Invalidate();
}

void TASCII_Display::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  MemoRecord(f);
}

void TASCII_Display::WriteHtmlPage(THtmlLines& lines) {
  WriteHtmlTitleRow(*this, lines);
  for (const std::string& line : Lines) lines.push_back(line + "</BR>");
  lines.push_back("</BR>");
}
