#pragma once
// Panel LEDs: `TPLED` shows one lit or dark shape (round, square, four triangles, or only a
// glowing text); `TDuoLED` picks one of three colours by a status; `TRGBLED` shows any colour it
// is given. An LED also reports hover and held mouse buttons back to its block, so it can serve
// as a touch field.
#include <cstdint>
#include <string>

#include "panel/framework/FP_Element.h"

// Draws a panel LED shape with the canvas's pen and brush: 0 ellipse, 1 rectangle, 2 triangle up,
// 3 down, 4 left, 5 right, 6 no shape; then the text (when not empty) centred with a clear brush
// in `font` (for shape 6 in the brush colour).
void DrawLEDShape(TCanvas& canvas, const TRect& r, int shape, const TFont& font,
                  const std::string& text);

class TPLED : public TFP_Element {
public:
  static const TElementClass Row;
  // 16 x 16, border 1, transparent, hint "LED".
  TPLED() : TPLED(Row) {}

  // ---- fields ----
  bool Eingeschaltet = false;
  uint8_t DuoLEDStatus = 1;
  bool IsRGB = false;
  TColor LEDColor1 = RGB(0, 255, 0);
  TColor LEDColor2 = RGB(255, 0, 0);
  TColor LEDColor3 = RGB(255, 255, 0);
  TColor RGBFarbe = 0;
  uint8_t LEDShape = 0;
  std::string LEDText;
  TFont Font;
  bool LeftButtonDown = false, RightButtonDown = false;
  bool MouseOver = false;
  bool IsDuo = false;
  // The view holds the mouse while the pointer is over the LED or a button is held on it.
  bool MouseCaptured() const { return captured_; }

  // The setters tell the views once until the face is painted again (a step changes an LED far
  // more often than a screen shows it); the paint shows the state of its time.
  void SetEingeschaltet(bool v);
  // Taken as a byte; above 3 becomes 0; lit when not 0.
  void SetDuoLEDStatus(int status);
  void SetRGBFarbe(TColor c);
  // A change waits for the next paint of the face.
  bool FaceStale() const { return faceStale_; }
  // The colour shown: the RGB colour of an RGB LED; $808080 when dark; else colour 1, 2 or 3.
  TColor GetLEDColor() const;

  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  Extended AspectRatio() const override { return LEDShape == 0 ? 1.0L : 0.0L; }
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TPLED>& Fields();
  int EditProperties() override;

protected:
  // For the classes that share this one with rows of their own.
  explicit TPLED(const TElementClass& row);

private:
  void Restate();
  bool captured_ = false;
  bool faceStale_ = false;
};

class TDuoLED : public TPLED {
public:
  static const TElementClass Row;
  TDuoLED();
};

class TRGBLED : public TPLED {
public:
  static const TElementClass Row;
  TRGBLED();
};
