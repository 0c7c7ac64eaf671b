#pragma once
// The counter display: a row of 1 to 8 drums with leading zeros, like a mechanical counter.
// The counter block counts it up and down; ten hotkeys clear, reset, increment or decrement it;
// its preset is applied at simulation start and stop, and the count lives in the panel settings
// file. The drums are a child paint box (`TZiffern`) that repaints only drums whose digit changed.
#include <memory>
#include <string>

#include "panel/framework/FP_Element.h"

class TCounter;

class TZiffern : public TPanelControl {
public:
  explicit TZiffern(TCounter& owner);
  std::string_view ClassName() const override { return "TZiffern"; }

  // ---- fields, in declared order ----
  int16_t Stellen = 4;
  int Zaehlerstand = 0;
  int Preset = 0;
  std::string ShownText;
  bool Transparent = false;
  TColor DigitColor = 0xFFFFFF;
  TFont Font;

  // Left edge of drum i (0..Stellen); x(Stellen) is the right edge.
  int CellX(int i) const;
  // The digits of the drums: the count zero-padded, its last `Stellen` digits.
  std::string CellText() const;
  // The text of the count and repaint of the drums whose digit changed.
  void UpdateDigits();
  void Paint(TCanvas& canvas) override;

private:
  TCounter& owner_;
};

class TCounter : public TFP_Element {
public:
  static const TElementClass Row;
  // Height 32, lowered bevels, black drums with white digits, 4 digits, ten hotkeys.
  TCounter();
  ~TCounter() override;

  TZiffern& Ziffern() { return *ziffern_; }
  const TZiffern& Ziffern() const { return *ziffern_; }

  int GetCZaehlerstand() const { return ziffern_->Zaehlerstand; }
  // Beyond the digits wraps: above the maximum gives 0, below 0 gives the maximum.
  void SetCZaehlerstand(int n);
  int GetCStellen() const { return ziffern_->Stellen; }
  // Held within 1..8; the count stays.
  void SetCStellen(int n);
  void Increment() { SetCZaehlerstand(GetCZaehlerstand() + 1); }
  void Decrement() { SetCZaehlerstand(GetCZaehlerstand() - 1); }
  // 10^Stellen - 1.
  int MaxCount() const;
  // The width that fits the digits to the height.
  void FitWidth();
  void HotkeyAction(THotkey* hotkey);

  void SetBounds(int left, int top, int width, int height) override;
  void Paint(TCanvas& canvas) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TCounter>& Fields();
  int EditProperties() override;
  void SetBisteTransparent(bool v) override;
  void ApplyPreset() override { SetCZaehlerstand(ziffern_->Preset); }
  bool GetBisteHSkalierbar() const override { return true; }
  bool GetBisteVSkalierbar() const override { return true; }
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;

private:
  void AlignZiffern();
  std::unique_ptr<TZiffern> ziffern_;
  bool fitting_ = false;
};
