#pragma once
// Seven-segment digits drawn from polygons.
//
// `TLcdDisplay` shows an integer as a row of digits in an LCD look; each digit is composed once
// into a bitmap whenever size or colours change (0 to 9, or in free-segment mode one digit made
// of the segments a to g), and painting only copies bitmaps. `T7Segment` is the front-panel
// element of the 7-segment block: one free-segment digit filling the element.
#include <array>
#include <optional>
#include <memory>
#include <vector>

#include "panel/framework/Bitmap.h"
#include "panel/framework/FP_Element.h"

class TLcdDisplay : public TPanelControl {
public:
  // 168 x 36, 6 digits of 20 x 30 with segments 5 thick, green on dark cyan; the ten standard
  // digits are composed, then free-segment mode is switched on.
  TLcdDisplay();
  std::string_view ClassName() const override { return "TLcdDisplay"; }

  int NumDigits() const { return numDigits_; }
  int Value() const { return value_; }
  int DigitHeight() const { return digitHeight_; }
  int DigitWidth() const { return digitWidth_; }
  int DigitLineWidth() const { return lineWidth_; }
  TColor BackgroundColor() const { return background_; }
  TColor LightOnColor() const { return lightOn_; }
  TColor LightOffColor() const { return lightOff_; }
  // Digit 0 is made of the segments a (top), b (upper right), c (lower right), d (bottom), e
  // (lower left), f (upper left), g (middle): Seg1..Seg7, index 0..6 here.
  bool BisteSeg7 = true;
  std::array<bool, 7> Seg{};

  void SetNumDigits(int v);
  void SetValue(int v);
  void SetDigitHeight(int v);
  void SetDigitWidth(int v);
  void SetDigitLineWidth(int v);
  void SetLightOnColor(TColor c);
  void SetLightOffColor(TColor c);
  // Composes the digits again but does not repaint.
  void SetBackgroundColor(TColor c);
  // Segment i (0 = a .. 6 = g); when it changes the digit is composed again (no repaint).
  void SetSeg(int i, bool v);
  void SetSeg1(bool v) { SetSeg(0, v); }
  void SetSeg2(bool v) { SetSeg(1, v); }
  void SetSeg3(bool v) { SetSeg(2, v); }
  void SetSeg4(bool v) { SetSeg(3, v); }
  void SetSeg5(bool v) { SetSeg(4, v); }
  void SetSeg6(bool v) { SetSeg(5, v); }
  void SetSeg7(bool v) { SetSeg(6, v); }

  // The digit bitmaps are to be made from the current size, colours and segments: they are
  // drawn when next shown (never while a record is read, whatever size it gives them).
  void PrepareDigits();
  // How many times the digits were asked for again.
  int PrepareCount() const { return prepareCount_; }
  // The polygon of segment i (0 = a .. 6 = g) of one digit.
  std::vector<TPoint> SegmentPoints(int i) const;
  const TBitmap& DigitBitmap(int digit) const;
  // The whole control as painted: the digits of the value on the background colour, which is
  // left transparent.
  const TBitmap& Compose();
  void Paint(TCanvas& canvas) override;

private:
  int numDigits_ = 6, value_ = 0;
  int digitHeight_ = 30, digitWidth_ = 20, lineWidth_ = 5;
  TColor background_ = RGB(128, 128, 0);
  TColor lightOn_ = RGB(0, 255, 0);
  TColor lightOff_ = RGB(0, 128, 0);
  // What a digit is to be drawn from, noted when it was asked for.
  struct DigitRecipe {
    int Width = 0, Height = 0, LineWidth = 0;
    TColor Background = 0;
    std::array<TColor, 7> Colors{};
  };
  void MakeDigits() const;
  mutable std::array<TBitmap, 10> digits_;
  mutable std::array<std::optional<DigitRecipe>, 10> recipes_;
  std::array<std::array<TColor, 7>, 10> segmentColors_{};
  TBitmap compose_;
  int prepareCount_ = 0;
};

class T7Segment : public TFP_Element {
public:
  static const TElementClass Row;
  // 32 x 64, black, no bevel, one free-segment digit filling it.
  T7Segment();
  ~T7Segment() override;

  TLcdDisplay& Lcd() { return *lcd_; }
  const TLcdDisplay& Lcd() const { return *lcd_; }

  // At least 10 wide and 16 high; the digit follows the inner size.
  void SetBounds(int left, int top, int width, int height) override;
  void SetHintergrundFarbe(TColor c) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<T7Segment>& Fields();
  int EditProperties() override;

private:
  void Resized();
  std::unique_ptr<TLcdDisplay> lcd_;
};
