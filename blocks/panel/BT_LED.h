#pragma once
// Blocks that light something on a front panel from circuit signals: a panel LED (which can also
// report mouse actions on it back into the circuit), a two-colour LED, an RGB LED, a plastic
// lamp whose colour follows a voltage, and one seven-segment digit driven segment by segment.
#include "blocks/panel/BT_Front.h"

class TPLED;
class TPLampe;
class T7Segment;

class TBTLed : public TBTFront {
public:
  static const TBlockClass Row;
  TBTLed() : TBTLed(Row) {}
  void SimStart() override;
  void Calculate() override;
  // One check row "Sensorausgänge": three outputs "S", "R", "L" or none.
  const TBlockFields* ClassFields() const override;
  void Paint(TCanvas& canvas) override;
  void PaintLiveState(TCanvas& canvas) override;
  TPLED* Led() const;

protected:
  explicit TBTLed(const TBlockClass& row) : TBTFront(row) {}
  void PaintLed(TCanvas& canvas);
  // What the symbol shows: the element's colour while states are shown, grey otherwise.
  TColor SymbolColor() const;
  uint8_t driven_ = 0;
  TColor drawnColor_ = -1;
};

class TBTDuoLED : public TBTLed {
public:
  static const TBlockClass Row;
  TBTDuoLED() : TBTLed(Row) {}
  void SimStart() override;
  void Calculate() override;
  int EditProperties() override { return 0; }

private:
  uint8_t status_ = 0;
};

class TBTRGB_LED : public TBTLed {
public:
  static const TBlockClass Row;
  TBTRGB_LED() : TBTLed(Row) {}
  void SimStart() override {}
  void Calculate() override;
  int EditProperties() override { return 0; }
  // 5.0 gives 255; held within 0..255 (NaN gives 0), rounded half to even.
  static int Channel(Extended v);
};

class TBTLampe : public TBTFront {
public:
  static const TBlockClass Row;
  TBTLampe() : TBTFront(Row) {}
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  void PaintLiveState(TCanvas& canvas) override;
  TPLampe* Lamp() const;

private:
  void PaintLamp(TCanvas& canvas);
  TColor drawnColor_ = -1;
};

class TBT7Segment : public TBTFront {
public:
  static const TBlockClass Row;
  TBT7Segment() : TBTFront(Row) {}
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  void PaintLiveState(TCanvas& canvas) override;
  T7Segment* Digit() const;
  // The segments read from the inputs, bit 0 = a .. bit 6 = g.
  int InputMask() const;

private:
  void PaintSegments(TCanvas& canvas);
  int mask_ = 0;
  uint8_t drawnMask_ = 0;
};
