#pragma once
// The light bar: a value between two limits shown as a segmented bar or a single dot in four
// colour bands, upright or flat in four growing directions. It rises at the attack interval and
// falls at the decay interval by a tenth of the remaining distance per tick; an interval of 0
// moves at once. The view runs the two timers and calls `AttackTick` and `DecayTick`.
#include <cstdint>

#include "panel/controls/BarElement.h"
#include "panel/framework/FP_Element.h"

class TLeuchtbalken : public TFP_Element {
public:
  static const TElementClass Row;
  // 16 x 160, 0..100, bar mode, growing upward, attack 0 ms, decay 50 ms.
  TLeuchtbalken();

  // ---- fields ----
  int LEDProzent = 0;
  TModus LEDModus = Balken;
  TOrientation LEDOrientation = LBoben;
  double Von = 0, Bis = 100;
  Extended Wert = 0;
  int LastDrawn = 0, Level = 1, TargetLevel = 0;
  TColor BarColor2 = RGB(255, 255, 0), BarColor3 = RGB(255, 128, 0), BarColor4 = RGB(255, 0, 0),
         BarColor1 = RGB(128, 255, 0);
  int Threshold1 = 40, Threshold2 = 60, Threshold3 = 80;

  // Percent of the range, rounded and held within 0..100.
  void SetWert(Extended x);
  void SetLEDProzent(int p);
  void SetLEDModus(TModus m);
  void SetLEDOrientation(TOrientation o);
  // Milliseconds; negative gives 0.
  void SetLEDAttack(int ms);
  void SetLEDDecay(int ms);
  int GetLEDAttack() const { return attack_; }
  int GetLEDDecay() const { return decay_; }

  // One tick of each timer (the view calls them at the intervals; 0 = no ticks).
  void AttackTick();
  void DecayTick();

  bool Upright() const { return UprightBar(LEDOrientation); }
  // Length L of the bar in pixels.
  int BarLength() const;
  // The pixel coordinate along the bar of a percentage.
  int LevelToPixel(int percent) const;

  void Paint(TCanvas& canvas) override;
  void SetBounds(int left, int top, int width, int height) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TLeuchtbalken>& Fields();
  int EditProperties() override;

private:
  void DrawLevel(TCanvas& canvas, int y);
  // Whether coordinate a stands for a higher value than b.
  bool Above(int a, int b) const;
  void Band(TCanvas& canvas, int from, int to, TColor c);
  int attack_ = 0, decay_ = 50;
  bool resizing_ = false;
};
