#pragma once
// The memo elements: the keyboard field catches typed characters for its block, the ASCII display
// shows what its block sends, with terminal-like control codes. Both paint their lines themselves.
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"

// A multi-line text over the element's inner area in its own font and colour.
class TMemoElement : public TFP_Element {
public:
  std::vector<std::string> Lines;
  TFont MemoFont;
  TColor MemoColor = clWhite;

  void ClearLines();
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;

protected:
  explicit TMemoElement(const TElementClass& row);
  // Width, Height, the font (name, 16-bit height, style bits, colour) and the memo's colour;
  // stored colours that name a system colour (negative) are not applied.
  void MemoRecord(TRecordFields& f);
  static const TFieldTable<TMemoElement>& Fields();
  // Applies a colour read from a record to the memo.
  virtual void ApplyStoredMemoColor(TColor c) = 0;
};

class TTastatur : public TMemoElement {
public:
  static const TElementClass Row;
  // 128 x 32, white, five hotkeys.
  TTastatur();

  TColor ZeichenFarbe = RGB(0, 255, 0);
  // The code of the last character typed and whether a key is held.
  uint8_t LastChar = 0;
  bool KeyIsDown = false;

  void SetZeichenFarbe(TColor c);
  void KeyPress(char& key) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void SetHintergrundFarbe(TColor c) override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void RecordFields(TRecordFields& f) override;

protected:
  void ApplyStoredMemoColor(TColor c) override {
    TFP_Element::SetHintergrundFarbe(c);
    MemoColor = c;
    Invalidate();
  }
};

class TASCII_Display : public TMemoElement {
public:
  static const TElementClass Row;
  // 160 x 64, lines in $808000 on $09EAB7, five hotkeys.
  TASCII_Display();

  static constexpr size_t kMaxLines = 500;
  // One received character: 7 beeps, 8 removes the last character of the line, 10 is ignored,
  // 13 starts a new line (the first one goes beyond 500 lines), 18 clears; others are appended.
  void AddChar(uint8_t code);
  // The detail page: the title row, then every line.
  void WriteHtmlPage(THtmlLines& lines) override;
  void SetHintergrundFarbe(TColor c) override;
  void RecordFields(TRecordFields& f) override;

protected:
  void ApplyStoredMemoColor(TColor c) override {
    MemoColor = c;
    Invalidate();
  }
};
