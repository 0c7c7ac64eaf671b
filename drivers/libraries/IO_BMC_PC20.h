#pragma once
// The BMC PC16/PC20 plug-in card through its back end "pc20.dll" (drivers/libraries/backends/
// pc20.h): 16 analogue inputs, 2 analogue outputs and 32 digital lines in four groups of eight
// whose direction is chosen per group. Every port exchanges all its channels in every step.
#include <array>
#include <cstdint>
#include <memory>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

// The card's control. Errors of the back end are thrown as std::runtime_error.
class TPC20Control {
public:
  virtual ~TPC20Control() = default;
  virtual void SetCardId(int32_t card) = 0;
  virtual void SetAnalogInRange(int32_t range) = 0;
  virtual void SetDirection(int32_t group, bool output) = 0;
  virtual double AnalogIn(int16_t channel) = 0;
  virtual void AnalogOut(int16_t channel, double value) = 0;
  virtual int32_t DigitalIn(int16_t line) = 0;
  virtual void DigitalOut(int16_t line, int32_t value) = 0;
};
// A control on the back-end library; nil when the library or one of its calls is missing.
std::unique_ptr<TPC20Control> CreatePC20Control();

class TBMC_PC20Port : public TIOPort {
public:
  TPC20Control* Karte = nullptr;
};
class TBMC_PC20_AInPort : public TBMC_PC20Port {
public:
  TBMC_PC20_AInPort();
  void MachEsJetzt() override;
};
class TBMC_PC20_AOutPort : public TBMC_PC20Port {
public:
  TBMC_PC20_AOutPort();
  void MachEsJetzt() override;
};
// A group of eight lines; `group` 0..3 numbers its lines 8 * group + 1 ...
class TBMC_PC20_DigitalGroup : public TBMC_PC20Port {
public:
  explicit TBMC_PC20_DigitalGroup(int group);
  void MachEsJetzt() override;
  int Group;
};
class TBMC_PC20_Digital1bis8 : public TBMC_PC20_DigitalGroup {
public:
  TBMC_PC20_Digital1bis8() : TBMC_PC20_DigitalGroup(0) {}
};
class TBMC_PC20_Digital9bis16 : public TBMC_PC20_DigitalGroup {
public:
  TBMC_PC20_Digital9bis16() : TBMC_PC20_DigitalGroup(1) {}
};
class TBMC_PC20_Digital17bis24 : public TBMC_PC20_DigitalGroup {
public:
  TBMC_PC20_Digital17bis24() : TBMC_PC20_DigitalGroup(2) {}
};
class TBMC_PC20_Digital25bis32 : public TBMC_PC20_DigitalGroup {
public:
  TBMC_PC20_Digital25bis32() : TBMC_PC20_DigitalGroup(3) {}
};

class TBMC_PC20 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TBMC_PC20();
  static const TFieldTable<TBMC_PC20>& Fields();
  void getKonfigData() override;
  const TDriverFields* ClassFields() const override;
  void SimStart() override;
  // The card's control: the library is there when the back end made one.
  bool LoadLibrary() override;

  TPC20Control* Control() const { return control_.get(); }
  int32_t InputRange = 0;  // the input range jumper: 0 = 10 V, 1 = 5 V, 2 = 2 V, 3 = 1 V
  std::array<TBMC_PC20_DigitalGroup*, 4> Groups{};

private:
  std::unique_ptr<TPC20Control> control_;
};
