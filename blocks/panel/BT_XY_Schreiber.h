#pragma once
// The block of the XY plotter: adds the point (Xin, Yin) to its element's plot at each falling
// edge of "|Add", clears the plot at each falling edge of "|RST", and moves the element's
// cursor marker to the current coordinates every 50 ms.
#include "blocks/panel/BT_Front.h"

class TFPXY;

class TBTXY : public TBTFront {
public:
  static const TBlockClass Row;
  TBTXY();

  bool LastAdd = false;
  bool LastRst = false;

  TFPXY* Plotter() const;
  // The point of the inputs onto the element's plot.
  void AddPoint();

  void NameInputs() override;
  void RecordFields(TRecordFields& f) override;
  bool AcceptsPinCounts(int inputs, int outputs) const override;
  void SimStart() override;
  void Calculate() override;
  void TimerTick() override;
  void Paint(TCanvas& canvas) override;
};
