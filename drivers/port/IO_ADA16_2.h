#pragma once
// The ELV converter cards ADA16-2 (8 outputs of 12 bits, 8 inputs of 16 down to 9 bits with a
// sign) and ADA8 (8 outputs and 8 inputs of 8 bits), default address $300.
//
// ADA16-2: a write of Resolution * 16 + channel to +0 selects an input and starts it; status
// at +2 (bit 0 ready, bit 1 overrange, bit 2 positive), result at +0 (low) and +1 (high);
// outputs one channel per step: channel * 16 + code bits 8..11 to +2, then the low byte to +1.
// ADA8: a control register at +3 shared by every ADA8 of the program (bits 0..2 output
// channel, 3..5 input channel, bit 6 output strobe); output code at +2, a 0 to +0 starts a
// conversion, its code is read at +0.
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "services/FieldBinding.h"

class TADA162AOutPort : public TAOutPort {
public:
  TADA162AOutPort();
  uint8_t Channel = 0;
  void SimStart() override;
  void MachEsJetzt() override;
};

class TADA162AInPort : public TAInPort {
public:
  TADA162AInPort();
  uint8_t Resolution = 0;  // 0 16 bits .. 7 9 bits
  uint8_t Channel = 0;
  bool Started = false;
  uint8_t Status = 0;  // the last status byte read
  void SetResolution(int r);
  static const std::vector<std::string>& ResolutionNames();
  static const TFieldTable<TADA162AInPort>& Fields();
  void SimStart() override;
  void MachEsJetzt() override;
  const TDriverFields* ClassFields() const override;
};

class TADA162 : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr Word kDefaultAddress = 0x300;
  TADA162();
  TADA162AInPort& InputPort() { return static_cast<TADA162AInPort&>(*Ports[1]); }

  void getKonfigData() override;
  void setKonfigData() override;
  int SetPortAccess() override;

private:
  std::unique_ptr<TFieldRows<TADA162AInPort>> rows_;
};

class TADA8AOutPort : public TAOutPort {
public:
  TADA8AOutPort();
  uint8_t Channel = 0;
  bool WritePending = false;
  void SimStart() override;
  void MachEsJetzt() override;
};

class TADA8AInPort : public TAInPort {
public:
  TADA8AInPort();
  uint8_t Channel = 0;
  void SimStart() override;
  void MachEsJetzt() override;
};

class TADA8 : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr Word kDefaultAddress = 0x300;
  TADA8();
  // The cards share the image of the last control value written (0 in a new program); this puts
  // it back to 0.
  static void ResetControlImage();
  const TDriverFields* ClassFields() const override;
  int SetPortAccess() override;
};
