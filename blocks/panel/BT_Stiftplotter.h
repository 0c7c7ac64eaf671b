#pragma once
// The pen-plotter block: moves its element's pen in every step (position, range and offset,
// pen down, width, colour, fading, the cursor marker), clears the paper on a falling edge of
// "|RST" and lets the drawing fade every 50 ms.
#include "blocks/panel/BT_Front.h"

class TStiftplotter;

class TBTStiftplotter : public TBTFront {
public:
  static const TBlockClass Row;
  TBTStiftplotter();

  bool LastReset = true;

  TStiftplotter* Plotter() const;

  void SimStart() override;
  void Calculate() override;
  void TimerTick() override;
  void Paint(TCanvas& canvas) override;
};

// A colour channel of the inputs (0..5 V) as a byte, rounded half to even; `top` is the largest
// value (254 for the fade level).
uint8_t PlotterLevelByte(Extended volts, int top = 255);
