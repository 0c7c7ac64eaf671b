#pragma once
// PMD-1024: 24 digital lines in ports A, B (bytes) and C (two nibbles), each port with one
// direction, and an event counter with its reset line.
#include "drivers/libraries/UniLab.h"

class TPMD1024 : public TUniLabDevice {
public:
  static const TDeviceClass Row;
  TPMD1024();
  void getKonfigData() override;
  void ApplyBoardConfig() override;
  TIOPort* DirectionPort(char letter) override;
  TULBytePort *PortA, *PortB;
  TULNibblePort* PortC;
};
