#pragma once
// The LED bar: a value shown as a row of 3 to 50 LEDs, like the level meter of an audio desk,
// as a growing bar or a single moving dot, in four directions, with four colour zones, an
// optional peak marker and separate attack and decay timing (rise fast, fall slowly). Only LEDs
// whose state changes are repainted. The view runs the two timers and calls `AttackStep` and
// `DecayStep` at the intervals; an interval of 0 never ticks and moves at once.
#include <array>
#include <cstdint>

#include "panel/controls/BarElement.h"
#include "panel/framework/FP_Element.h"

class TLEDBAR : public TFP_Element {
public:
  static const TElementClass Row;
  static constexpr int kMaxLeds = 50;
  // 16 x 160, ten round LEDs growing upward, range 0..100, attack 0, decay 50 ms, peak hold.
  TLEDBAR();

  struct TLed {
    bool Lit = true;
    TColor Color = 0;
  };

  // ---- fields, in declared order ----
  int16_t LEDAnzahl = 10;
  int16_t LedGap = 2;
  uint8_t LedShape = 0;  // 0 circle, 1 rectangle, 2..5 triangles up, down, left, right
  int16_t LEDProzent = 0;
  TModus LEDModus = Balken;
  TOrientation LEDOrientation = LBoben;
  double Von = 0, Bis = 100;
  Extended Wert = 0;
  bool LEDPeakHold = true;
  int16_t PeakIndex = 0;
  int16_t ShownIndex = 1;
  int16_t TargetIndex = 0;
  std::array<TLed, kMaxLeds> Leds{};
  TColor ZoneColor2 = 0x00FFFF, ZoneColor3 = 0x0080FF, ZoneColor4 = 0x0000FF, ZoneColor1 = 0x00FF80;
  int16_t ZoneLimit1 = 40, ZoneLimit2 = 60, ZoneLimit3 = 80;

  // Percent of the range, rounded half to even, held within 0..100.
  void SetWert(Extended x);
  void SetLEDProzent(int p);
  int GetLEDProzent() const { return LEDProzent; }
  void SetLEDAttack(int ms);
  void SetLEDDecay(int ms);
  int GetLEDAttack() const { return attack_; }
  int GetLEDDecay() const { return decay_; }
  void SetLEDPeakHold(bool on);
  bool GetLEDPeakHold() const { return LEDPeakHold; }
  void SetLEDModus(TModus m);
  TModus GetLEDModus() const { return LEDModus; }
  void SetLEDOrientation(TOrientation o);
  TOrientation GetLEDOrientation() const { return LEDOrientation; }
  // Held within 3..50; assigns the zone colours.
  void SetLEDAnzahl(int n);
  int GetLEDAnzahl() const { return LEDAnzahl; }

  // LED i (1-based, 1 at the 100 % end) lit or dark.
  bool LedLit(int i) const { return i >= 1 && i <= LEDAnzahl && Leds[(size_t)i - 1].Lit; }
  // Lights the LEDs for index k; only LEDs that change are repainted.
  void ShowLevel(int k);
  // One tick of each timer.
  void DecayStep();
  void AttackStep();
  // The rectangle of LED j (0-based).
  TRect LedRect(int j) const;

  void Paint(TCanvas& canvas) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TLEDBAR>& Fields();
  int EditProperties() override;

private:
  int attack_ = 0, decay_ = 50;
};
