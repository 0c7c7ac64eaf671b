#pragma once
// The slide control: a knob dragged along a groove beside a scale of ticks. The slider blocks
// read its value in every step through `GetWert`. The value follows the knob linearly or along
// a rising or falling logarithmic curve and may be held to whole numbers; the slider stands
// upright or lies flat. `TDSlider` is the same element fixed to 0..255 in whole values.
#include <cstdint>
#include <string>

#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"

template <class C>
struct TFieldTable;

class TSlider : public TFP_Element {
public:
  static const TElementClass Row;
  // Upright, 32 x 160, border 2, range 0..255 in whole values, knob at the low end.
  TSlider() : TSlider(Row) {}

  // ---- fields, in declared order ----
  bool BisteDigital = false;
  int16_t PresetValue = 0;
  int16_t ScaleDivisions = 20;
  int16_t ScaleStart = 1;
  int16_t ScaleSpacing = 2;
  uint8_t ScaleCharacteristic = 1;  // 0 none, 1 linear, 2 log rising, 3 log falling
  uint8_t ValueCharacteristic = 0;  // 0 linear, 1 log rising, 2 log falling
  int DetentHold = 0;
  bool CentreDetent = false;
  int16_t MaxWert = 255;
  int16_t MinWert = 0;
  TColor SkalenFarbe = RGB(128, 128, 128);
  bool GanzWert = true;
  bool Senkrecht = true;
  bool Dragging = false;

  // ---- for the blocks and the main window ----
  Extended GetWert() const { return PositionToValue(GetStellung()); }
  void SetBisteDigital(bool v);

  // ---- published ----
  void SetWert(Extended x) { SetStellung(ValueToPosition(x)); }
  void SetStellung(int position);
  int GetStellung() const;
  void SetMaxWert(int16_t v);
  void SetMinWert(int16_t v);
  void SetSkalenFarbe(TColor c);
  void SetSenkrecht(bool v);

  // ---- mapping ----
  int ValueToPosition(Extended x) const;
  Extended PositionToValue(int p) const;
  int MinPos() const { return minPos_; }
  int MaxPos() const { return maxPos_; }
  // The knob in element coordinates.
  TRect KnobRect() const {
    return TRect{knobLeft_, knobTop_, knobLeft_ + knobW_, knobTop_ + knobH_};
  }
  TRect GrooveRect() const { return groove_; }
  // Tick coordinates along the track (from the top or left) and whether each is long.
  struct TTick {
    int At;
    bool Long;
  };
  std::vector<TTick> ScaleTicks() const;

  // One step up (+1) or down (-1): a whole value when the track has room for every value,
  // else one pixel.
  void StepBy(int direction);
  void HandleWebAction(int code) override;
  // The web page's pieces: the detail page, the block on a panel page and the picture's map.
  void WriteHtmlPage(THtmlLines& lines) override;
  void WriteHtmlBody(THtmlLines& lines) override { WriteHtmlExtra(lines); }
  void WriteHtmlExtra(THtmlLines& lines) override;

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
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TSlider>& Fields();
  void SetBounds(int left, int top, int width, int height) override;

protected:
  // For the classes that share this one with rows of their own.
  explicit TSlider(const TElementClass& row);

private:
  void HotkeyPressed(THotkey* hotkey);
  void UpdateGeometry();
  int TrackLength() const { return Senkrecht ? Height() : Width(); }
  int Across() const { return Senkrecht ? Width() : Height(); }
  void PlaceKnobAcross();

  int minPos_ = 0, maxPos_ = 0;
  TRect groove_{};
  int knobLeft_ = 0, knobTop_ = 0, knobW_ = 26, knobH_ = 10;
  bool inGeometry_ = false;
};

class TDSlider : public TSlider {
public:
  static const TElementClass Row;
  TDSlider() : TSlider(Row) { SetBisteDigital(true); }
};
