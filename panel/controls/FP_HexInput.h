#pragma once
// The one-digit selector: a hexadecimal (or decimal) digit above a "-" and a "+" button. The hex
// selector block reads `Stand` in every step and drives four bits from it.
#include <string>

#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"

class THexInput : public TFP_Element {
public:
  static const TElementClass Row;
  // 27 x 41, lowered bevel, black background, green digit, range 0..15.
  THexInput();

  int Stand = 0;
  TColor ZeichenFarbe = RGB(0, 255, 0);
  int PresetStand = 0;
  bool DecimalMode = false;
  char ShownDigit = '0';

  // Wraps at -1 (to the last digit) and at the limit (to 0); other values are stored unchanged.
  void SetStand(int v);
  void SetZeichenFarbe(TColor c);
  // The buttons in element coordinates.
  TRect MinusRect() const { return minus_; }
  TRect PlusRect() const { return plus_; }
  void HandleWebAction(int code) override;
  // The web page's pieces: the detail page, the block on a panel page and the picture's map.
  void WriteHtmlPage(THtmlLines& lines) override;
  void WriteHtmlBody(THtmlLines& lines) override { WriteHtmlExtra(lines); }
  void WriteHtmlExtra(THtmlLines& lines) override;
  // The digit a value shows, or the one shown before for values above 15.
  char DigitOf(int v) const;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseWheel(TShiftState shift, int delta, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void ApplyPreset() override { SetStand(PresetStand); }
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<THexInput>& Fields();
  void SetBounds(int left, int top, int width, int height) override;
  // Transparent: flat buttons whose captions take the digit's colour.
  void SetBisteTransparent(bool v) override;

private:
  void HotkeyPressed(THotkey* hotkey);
  void Step(int direction);
  int Last() const { return DecimalMode ? 9 : 15; }
  TRect minus_{}, plus_{};
};
