#pragma once
// Value displays driven by display blocks.
//
// `TNumDisplay` shows a formatted number and a unit, every character in a fixed-width cell so the
// text does not jump while digits change; optionally with an automatic SI prefix. A step only
// stores the value (`SetNDValue`): the text is made once per repaint, when the view's turn comes
// or somebody reads it (`Text`), and then only the cells whose character changed are marked
// (`DirtyRects`). In text mode the same class shows a free text (`TTDisplay`). `THexDisplay`
// shows one hexadecimal digit.
#include <memory>
#include <string>
#include <vector>

#include "panel/displays/LEDLabel.h"
#include "panel/framework/FP_Element.h"
#include "services/Formats.h"

class TNumDisplay : public TFP_Element {
public:
  static const TElementClass Row;
  // 160 x 32, grey background, bold 20-pixel Arial, format Float 6.2, unit "V".
  TNumDisplay() : TNumDisplay(Row) {}

  // ---- fields, in declared order ----
  std::string NDEinheit = "V";
  double NDValue = 0;
  std::string LastText;
  std::string LastUnit;
  bool NDEingeschaltet = true;
  int CellWidth = 0;
  std::string NDUserText;
  bool FontAutoSize = false;
  bool AutoRange = false;
  double ScaledValue = 0;
  std::string PrefixedUnit;
  bool LedDrawsText = false;
  // The text of the value as last made (see `Text`).
  std::string DisplayText = " 0,00000";
  int16_t NDVorKomma = 6;
  int16_t NDNachKomma = 2;
  bool TextMode = false;
  TFormat Format;
  TFont Font;
  int Alignment = 2;  // 0 left, 1 right, 2 centre (the record's numbering)

  double GetNDValue() const { return NDValue; }
  // Stores the value; the text follows at the next `MakeText` (the step calls this).
  void SetNDValue(double v);
  // Makes the text, prefix and marked cells of a value stored since the last time.
  void MakeText() {
    if (textStale_) UpdateText();
  }
  // The text shown for the current value.
  const std::string& Text() {
    MakeText();
    return DisplayText;
  }
  // A value is stored whose text is not made yet.
  bool TextStale() const { return textStale_; }
  // True only while the display tells its observers (`Invalidate`) that a value waits for its
  // text: a view that makes the text at its repaint turn waits for that turn, any other view
  // repaints the face, whose painting makes the text.
  bool AnnouncingText() const { return announcing_; }
  void SetNDEinheit(const std::string& unit);
  void SetNDFormat(TFormatOptions options);
  void SetNDVorKomma(int n);
  void SetNDNachKomma(int n);
  void SetNDEingeschaltet(bool v);
  void SetNDUserText(const std::string& text);

  void MeasureDigitCell();
  void ApplyAutoRange();
  void UpdateText();
  // The unit shown after the digits: with the prefix while AutoRange is on.
  const std::string& ShownUnit() const { return AutoRange ? PrefixedUnit : NDEinheit; }

  // Areas marked for repainting since the last `ClearDirty` (views repaint them on the next turn
  // of the event loop); makes the text of a stored value first.
  const std::vector<TRect>& DirtyRects() {
    MakeText();
    return dirty_;
  }
  void ClearDirty() { dirty_.clear(); }

  void SetBounds(int left, int top, int width, int height) override;
  void Paint(TCanvas& canvas) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TNumDisplay>& Fields();
  int EditProperties() override;
  void SetBisteTransparent(bool v) override;
  void SetHintergrundFarbe(TColor c) override;

protected:
  // For the classes that share this one with rows of their own.
  explicit TNumDisplay(const TElementClass& row);

protected:
  void InvalidateArea(const TRect& r);
  int TextWidthOf(const std::string& text) const;
  // After the text, the user text or the on/off state changed. Base: nothing.
  virtual void TextChanged() {}

private:
  std::vector<TRect> dirty_;
  bool textStale_ = false;
  bool announcing_ = false;
};

// The text display: a numeric display in text mode.
class TTDisplay : public TNumDisplay {
public:
  static const TElementClass Row;
  TTDisplay();
};

// The same model shown in seven-segment LED digits by a child label that fills the element.
class TLEDDisplay : public TNumDisplay {
public:
  static const TElementClass Row;
  // Text mode, four digits " 0,000", white segments on grey, inner border 3.
  TLEDDisplay();
  ~TLEDDisplay() override;

  TLMDLEDLabel& LedLabel() { return *label_; }
  const TLMDLEDLabel& LedLabel() const { return *label_; }
  // The active colour's components as the LED display block last set them.
  uint8_t LedRed = 255, LedGreen = 255, LedBlue = 255;

  // The label's caption for the current state (see `Paint`).
  std::string LedCaption() const;

  void SetBounds(int left, int top, int width, int height) override;
  void Paint(TCanvas& canvas) override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TLEDDisplay>& Fields();
  int EditProperties() override;
  void SetBisteTransparent(bool v) override;
  void SetHintergrundFarbe(TColor c) override;

protected:
  void TextChanged() override;

private:
  std::unique_ptr<TLMDLEDLabel> label_;
};

class THexDisplay : public TFP_Element {
public:
  static const TElementClass Row;
  // 21 x 26, black, green digit 0.
  THexDisplay();

  int Stand = 0;
  TColor ZeichenFarbe = 0x00FF00;
  char Glyph = '0';

  void SetStand(int v);
  void SetZeichenFarbe(TColor c);

  void Paint(TCanvas& canvas) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<THexDisplay>& Fields();
  int EditProperties() override;
  bool GetBisteHSkalierbar() const override { return true; }
  bool GetBisteVSkalierbar() const override { return true; }
  Extended AspectRatio() const override { return 0; }
};
