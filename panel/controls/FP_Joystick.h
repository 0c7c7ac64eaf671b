#pragma once
// The virtual joystick: a knob moved in a square field, read as X and Y from -100 to 100, with
// optional snapping to the centre lines and automatic return to the preset position.
#include <cstdint>

#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"

class TFPJoystick : public TFP_Element {
public:
  static const TElementClass Row;
  static constexpr int kKnobSize = 15;
  // 96 x 96, raised and lowered bevels with a border of 6, black field, red knob, ten hotkeys.
  TFPJoystick();

  TColor KnobColor = RGB(255, 0, 0);  // $0000FF
  bool Dragging = false;
  // The knob is held with a mouse button.
  bool Pressed = false;
  // Pixel limits of the knob centre; Y counts upwards from the bottom edge.
  int MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  TPoint PresetPosition{0, 0};
  bool AutoReturn = false;
  bool CentreSnap = true;

  // Position in axis units; the knob is held inside the field.
  void SetPosition(TPoint p);
  // The position in axis units. After a move from the web page the knob returns to the preset
  // (with AutoReturn) once 251 ms have passed; the value read then is still the web position.
  TPoint GetPosition();
  void HandleWebAction(int code) override;
  // The web page's pieces: the detail page, the block on a panel page and the picture's map.
  void WriteHtmlPage(THtmlLines& lines) override;
  void WriteHtmlBody(THtmlLines& lines) override { WriteHtmlExtra(lines); }
  void WriteHtmlExtra(THtmlLines& lines) override;
  // The knob and the crosshair in element coordinates.
  TRect KnobRect() const {
    return TRect{knobLeft_, knobTop_, knobLeft_ + kKnobSize, knobTop_ + kKnobSize};
  }
  TRect HorizontalLine() const { return hLine_; }
  TRect VerticalLine() const { return vLine_; }
  // Pixel <-> axis unit mappings of one axis.
  static int AxisToPixel(int v, int lo, int hi);
  static int PixelToAxis(int p, int lo, int hi);

  void ApplyPreset() override { SetPosition(PresetPosition); }
  void SetBounds(int left, int top, int width, int height) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseWheel(TShiftState shift, int delta, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TFPJoystick>& Fields();

private:
  void ComputeLimits();
  // The knob centre at the pixel point (Y from the bottom), held inside the limits.
  void PlaceKnob(int x, int y);
  TPoint KnobPixel() const;
  TPoint PixelToAxes(TPoint p) const;
  void StickKeyDown(THotkey* hotkey);
  void StickKeyUp(THotkey* hotkey);
  int knobLeft_ = 0, knobTop_ = 0;
  TRect hLine_{}, vLine_{};
  bool webMovePending_ = false;
  uint64_t webMoveTime_ = 0;
};
