#pragma once
// The rotary potentiometer: a round knob with a marker dot that turns over 275 degrees inside a
// ring of scale ticks. The value moves in a fixed number of steps between a minimum and a
// maximum, linearly or along a logarithmic curve rising to the right or to the left. The pot
// blocks read it in every step through `GetWert`. `TDPoti` is fixed to 0..255 in 255 steps.
#include <cstdint>
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"
#include "services/Desktop.h"  // TScreenPoint

class TPoti : public TFP_Element {
public:
  static const TElementClass Row;
  // 48 x 48, border 2, 0..100 in 200 steps, linear, knob style 0.
  TPoti() : TPoti(Row) {}

  // ---- fields ----
  int Step = 0;
  int StepCount = 200;
  double MinValue = 0, MaxValue = 100;
  uint8_t ValueCharacteristic = 0;  // 0 linear, 1 log rising to the right, 2 to the left
  bool SkipNextPress = false;
  TColor MarkerColor = RGB(192, 192, 192);
  bool BisteDigital = false;
  double PresetValue = 0;
  int ScaleDivisions = 10;
  int ScaleStart = 1, ScaleSpacing = 1;
  uint8_t ScaleCharacteristic = 1;  // 0 none, 1 linear, 2 log rising, 3 log falling
  TColor ScaleColor = RGB(128, 128, 128);
  int KnobStyle = 0;  // 0..9
  int DetentHold = 0;
  bool CentreDetent = false;

  // ---- for the blocks and the main window ----
  double GetWert() const { return value_; }
  void SetBisteDigital(bool v);

  // ---- operations ----
  // Lands on the step with the greatest value not above x.
  void SetWert(double x);
  void SetStepCount(int n);
  void SetMinValue(double x);
  void SetMaxValue(double x);
  void SetCharacteristic(int c);
  void StepChanged();
  void HandleWebAction(int code) override;
  // The web page's pieces: the detail page, the block on a panel page and the picture's map.
  void WriteHtmlPage(THtmlLines& lines) override;
  void WriteHtmlBody(THtmlLines& lines) override { WriteHtmlExtra(lines); }
  void WriteHtmlExtra(THtmlLines& lines) override;
  bool Dragging() const { return dragging_; }

  // Where the marker dot's centre lies for the current step, and its radius.
  TPoint MarkerCentre() const;
  int MarkerRadius() const { return (Width() - 2 * FrameWidth()) / 30 + 2; }
  // The scale ticks: end points of the lines from the centre, and whether each is long.
  struct TTick {
    TPoint End;
    bool Long;
  };
  std::vector<TTick> ScaleTicks() const;
  // The knob face colour of a style, and the style names for the list "Knopf".
  static TColor KnobColor(int style);
  static std::vector<std::string> KnobStyleNames();

  // ---- user operation ----
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseWheel(TShiftState shift, int delta, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;

  // ---- element overrides ----
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void ApplyPreset() override { SetWert(PresetValue); }
  Extended AspectRatio() const override { return 1.0L; }
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TPoti>& Fields();

protected:
  // For the classes that share this one with rows of their own.
  explicit TPoti(const TElementClass& row);

private:
  void HotkeyPressed(THotkey* hotkey);
  void UpdateValue();
  int Band() const { return (Height() - 2 * FrameWidth()) / 8; }

  double value_ = 0;
  bool dragging_ = false;
  int lastX_ = 0, lastY_ = 0;
  TScreenPoint dragStart_{};
};

class TDPoti : public TPoti {
public:
  static const TElementClass Row;
  TDPoti() : TPoti(Row) { SetBisteDigital(true); }
};
