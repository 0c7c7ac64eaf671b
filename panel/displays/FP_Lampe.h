#pragma once
// The plastic lamp: a front-panel element whose face (a plastic lamp control filling it) takes
// its colour from a voltage. At the nominal voltage it shows its base colour, below it dims
// (never under 30 %), above it every channel rises by the same amount up to the smallest
// headroom at twice the nominal voltage, so it turns paler like an overdriven bulb.
#include <memory>

#include "panel/displays/IAgaloLED.h"
#include "panel/framework/FP_Element.h"

class TPLampe : public TFP_Element {
public:
  static const TElementClass Row;
  // 32 x 32, nominal 5 V, a red face of plastic depth 1 filling the element.
  TPLampe();
  ~TPLampe() override;

  // ---- fields, in declared order ----
  bool Eingeschaltet = false;
  Extended NennSpannung = 5.0L;
  Extended IstSpannung = 5.0L;
  Extended LastVoltage = 0.0L;
  TColor BaseColor = RGB(255, 0, 0);
  TIAgaloLED& Led() { return *led_; }
  const TIAgaloLED& Led() const { return *led_; }

  // The colour law (the lamp block feeds every step's input here). A voltage equal to the last
  // one changes nothing; any other switches the lamp on.
  void SetIstSpannung(Extended u);
  // Stores the nominal voltage and shows it (the base colour).
  void SetNennSpannung(Extended u);
  void SetEingeschaltet(bool v);
  // The colour `SetIstSpannung` gives `u` (the voltage after limiting) with this base colour.
  static TColor LampColor(TColor base, Extended u, Extended nominal);

  void SetBounds(int left, int top, int width, int height) override;
  void Paint(TCanvas& canvas) override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TPLampe>& Fields();
  int EditProperties() override;

private:
  void AlignLed();
  std::unique_ptr<TIAgaloLED> led_;
  bool aligned_ = true;
};
