#pragma once
// RedLab PMD 31xx: sixteen analog outputs, each with its own output range (written only when
// its value changed), eight digital lines with a direction per line and an event counter.
#include "drivers/libraries/UniLab.h"

class TPMD_UOutPort : public TIOPort {
public:
  TPMD_UOutPort();
  // Empties the port and adds n output channels.
  void SetChannelCount(int n);
  void MachEsJetzt() override;
};

class TPMD_31xx : public TUniLabDevice {
public:
  static const TDeviceClass Row;
  TPMD_31xx();
  void ApplyBoardConfig() override;
  int ConfigurePin(TPin& pin) override;
  TULBitPort* DigitalPort;
};
