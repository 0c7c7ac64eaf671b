#pragma once
// PMD-1608FS: eight 16-bit analog inputs with a range per channel, eight digital lines with a
// direction per line (written every step), and an event counter.
#include "drivers/libraries/UniLab.h"

class TPMD1608_AInPort : public TIOPort {
public:
  TPMD1608_AInPort();
  void MachEsJetzt() override;
};

class TPMD1608 : public TUniLabDevice {
public:
  static const TDeviceClass Row;
  TPMD1608();
  void ApplyBoardConfig() override;
  int ConfigurePin(TPin& pin) override;
  TULBitPort* DPort;
};
