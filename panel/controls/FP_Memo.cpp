/*
 * Keeps text as a list of lines and paints the last ones that fit. The keyboard field appends
 * typed characters and remembers the latest code; the ASCII display appends received ones and
 * obeys a few control codes. Both change `Lines` directly, so each change needs an Invalidate to
 * become visible. SetHintergrundFarbe moves the element's background and `MemoColor` together,
 * whereas a colour read from a record reaches just the memo in the ASCII display.
 */
#include "panel/controls/FP_Memo.h"

#include "services/FieldBinding.h"

#include <algorithm>

#include "panel/controls/InputDialogRows.h"
#include "services/Desktop.h"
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
  // "Ag" has both an ascender and a descender and so measures a full line; the minimum of 1 keeps
  // the division below from dividing by zero.
  int lineHeight = std::max(1, canvas.TextExtent("Ag").cy);
  // The end of the text stays in sight, as in a memo that scrolls along.
  int fit = std::max(1, r.Height() / lineHeight);
  // With 10 lines, a height of 58 and a line height of 16, three lines fit and painting starts at
  // index 7. The comparison comes first because the unsigned subtraction would wrap for a short
  // text.
  size_t first = Lines.size() > (size_t)fit ? Lines.size() - (size_t)fit : 0;
  int y = r.Top;
  for (size_t i = first; i < Lines.size(); ++i, y += lineHeight)
    canvas.TextOut(r.Left + 2, y, Lines[i]);
  if (Focused()) PaintFocusMark(canvas);
}

const TFieldTable<TMemoElement>& TMemoElement::Fields() {
  using F = TFieldOf<TMemoElement>;
  static const TFieldTable<TMemoElement> table{
      {
          F::Integer("Width", &TMemoElement::Width),
          F::Integer("Height", &TMemoElement::Height),
          F::String(
              "FontName", [](const TMemoElement& m) { return m.MemoFont.Name; },
              [](TMemoElement& m, std::string v) { m.MemoFont.Name = std::move(v); })
              .FontRow("Schriftart", "FontSize"),
          F::Integer(
              "FontHeight", [](const TMemoElement& m) { return m.MemoFont.Height; },
              [](TMemoElement& m, int v) { m.MemoFont.Height = (int16_t)v; })
              .Clamp(-32768, 32767),
          F::RawByte(
              "FontStyle", [](const TMemoElement& m) { return m.MemoFont.Style; },
              [](TMemoElement& m, int v) { m.MemoFont.Style = (uint8_t)(v & 15); })
              .FontStyleRow("Stil"),
          F::RawColour(
              "FontColor", [](const TMemoElement& m) { return m.MemoFont.Color; },
              [](TMemoElement& m, TColor c) {
                if (c >= 0) m.MemoFont.Color = c;
              })
              .ColourRow("Text"),
          F::RawColour("MemoColor", &TMemoElement::MemoColor,
                       [](TMemoElement& m, TColor c) {
                         if (c >= 0) m.ApplyStoredMemoColor(c);
                       }),
          // The dialog shows the height as the font's size; a changed size is a height in points.
          F::DialogOnly(
              "FontSize",
              [](const TMemoElement& m) {
                return m.MemoFont.Height < 0 ? -m.MemoFont.Height : m.MemoFont.Height;
              },
              [](TMemoElement& m, int size) {
                int shown = m.MemoFont.Height < 0 ? -m.MemoFont.Height : m.MemoFont.Height;
                // An unchanged size must leave the height alone, sign included: a height of 13 is
                // shown as 13 and stays 13, while entering 10 stores -10. The clamp keeps the
                // result within 16 bits.
                if (size != shown) m.MemoFont.Height = (int16_t)-std::clamp(size, 1, 32767);
              }),
      },
      CheckStagedElementSize,
      [](TMemoElement& m, const TStagedFields& staged) {
        // Width and Height have no setter in the table, so their staged values take effect here,
        // in one SetBounds call.
        m.SetBounds(m.Left(), m.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        m.Invalidate();
      }};
  return table;
}

void TMemoElement::MemoRecord(TRecordFields& f) { f.Fields(*this, Fields()); }

int TMemoElement::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TMemoElement> rows(*this, Fields());
  s.AddCaptionProp(Translate("Farbe"));
  rows.Add(s, "FontColor");
  // The row comes from the base class's table, which has to be named in full because this class's
  // own Fields hides it.
  if (OffersBackgroundRow()) rows.Add(s, TFP_Element::Fields(), "Background");
  s.AddCaptionProp(Translate("Schriftart"));
  rows.Add(s, "FontName");
  rows.Add(s, "FontStyle");
  AddHotkeyAndOptionRows(rows, *this, s);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  rows.Commit();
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
  // Every code is remembered, also control codes that leave the text as it is; the cast keeps
  // codes from 128 up positive.
  LastChar = (uint8_t)key;
  KeyIsDown = true;
  // The typed text stays in the field.
  if (Lines.empty()) Lines.emplace_back();
  if (key == '\r') Lines.emplace_back();
  else if (key == '\b') {
    // In an empty line backspace removes the line itself, but the last one left stays. After "AB"
    // and RETURN, two backspaces leave "A".
    if (!Lines.back().empty()) Lines.back().pop_back();
    else if (Lines.size() > 1) Lines.pop_back();
  } else if ((uint8_t)key >= 32) Lines.back() += key;
  Invalidate();
}

void TTastatur::KeyUp(uint16_t& key, TShiftState shift) { KeyIsDown = false; }

void TTastatur::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (Enabled() && Visible()) SetFocus();
}

void TTastatur::SaveSettings(TIniFile& ini, const std::string& prefix) {
  // Just the last code is kept; the typed text is not saved.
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
  // The element's fields precede the memo's. This order is the layout of the record, so swapping
  // the calls would misread stored ones.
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
  // `back()` needs at least one line, and there is none at the start or after code 18.
  if (Lines.empty()) Lines.emplace_back();
  // The reference is invalid once a case adds or clears lines, so those cases must not use it
  // afterwards.
  std::string& line = Lines.back();
  switch (code) {
    case 7: Desktop().Beep(); break;
    case 8:
      if (!line.empty()) line.pop_back();
      break;
    // Ignored so that a 13, 10 pair gives one new line, not two.
    case 10: break;
    case 13:
      Lines.emplace_back();
      // The 501st line pushes out the first, so a long-running display stays at 500.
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
  WriteHtmlTitleRow(lines);
  // Received characters may include < or &, which a browser would otherwise take as markup.
  for (const std::string& line : Lines) lines.push_back(HtmlEscape(line) + "</BR>");
  lines.push_back("</BR>");
}
