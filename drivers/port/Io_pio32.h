#pragma once
// The ELV PIO-32 card: 32 digital outputs written as two words (+0 outputs 0..15, +2 outputs
// 16..31) and 32 inputs read as four bytes (+0..+3), every step.
#include "drivers/port/PortLayout.h"
#include "hardware/DeviceClass.h"

class TPIO32DOutPort : public TRegisterPort<TDOutPort> {
public:
  TPIO32DOutPort();
};
class TPIO32DInPort : public TRegisterPort<TDInPort> {
public:
  TPIO32DInPort();
};

class TPIO32 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TPIO32();
  const TDriverFields* ClassFields() const override;
  int SetPortAccess() override;
  void UpdateInfo() override;
};
