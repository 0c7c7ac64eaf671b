#pragma once
// The RedLab temperature modules: thermocouple and temperature channels with cold-junction
// channels (read once a second, unit and filter chosen per channel), eight digital lines with a
// direction per line, and on the TEMP/TC-AI four voltage inputs and an event counter. The
// sensor types are set up with the vendor's configuration program.
#include "drivers/libraries/UniLab.h"

// Temperature channels: pin i is channel i; the cold-junction pins after them are 128, 129...
class TPMD_Temp_Temp : public TIOPort {
public:
  TPMD_Temp_Temp();
  void SimStart() override;
  void MachEsJetzt() override;
  void RecordFields(TRecordFields& f) override;
  int ChannelOf(size_t pin) const;
  int CjcCount = 2;
  uint32_t PollMark = 0;

protected:
  void BuildPins(int channels);
};

class TPMD_Temp_Temp4 : public TPMD_Temp_Temp {
public:
  TPMD_Temp_Temp4();
};

class TPMD_Temp_AIN : public TIOPort {
public:
  TPMD_Temp_AIN();
  void SimStart() override;
  void MachEsJetzt() override;
  uint32_t PollMark = 0;
};

// CNT and |RST: the counter is cleared on each falling edge of RST.
class TPMD_Temp_Counter : public TIOPort {
public:
  TPMD_Temp_Counter();
  void SimStart() override {}  // never running: its wait ends at once
  void MachEsJetzt() override;
};

class TPMD_Temp : public TUniLabDevice {
public:
  static const TDeviceClass Row;
  TPMD_Temp();
  void ApplyBoardConfig() override;
  int ConfigurePin(TPin& pin) override;
  TULBitPort* DigitalPort = nullptr;
  TPMD_Temp_Counter* CounterPort = nullptr;

protected:
  explicit TPMD_Temp(const TDeviceClass& row);
};

class TPMD_RL5201 : public TPMD_Temp {
public:
  static const TDeviceClass Row;
  TPMD_RL5201();
};

class TPMD_RL5203 : public TPMD_Temp {
public:
  static const TDeviceClass Row;
  TPMD_RL5203();
};

class TPMD_RLTempAI : public TPMD_Temp {
public:
  static const TDeviceClass Row;
  TPMD_RLTempAI();
};
