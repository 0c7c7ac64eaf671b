#pragma once
// The LabJack U12 USB module through its back end "ljackuwx.dll" (drivers/libraries/backends/
// ljackuwx.h): eight analogue inputs (single ended or differential pairs), two analogue outputs,
// IO0..IO3 and D0..D15 with their directions, the counter with its reset line and the LED. At
// most every 100 ms one combined output-and-read call and three sampling calls serve the module.
#include <cstdint>
#include <memory>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

// The back end's three calls. Any error of the back end is thrown as std::runtime_error.
class TLabJackU12Control {
public:
  virtual ~TLabJackU12Control() = default;
  virtual void AISample(int32_t& localId, int32_t led, int32_t channels, int32_t gains,
                        float volts[4]) = 0;
  virtual int32_t PackList(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
  virtual void Exchange(int32_t& localId, int32_t trisD, int32_t trisIO, int32_t& stateD,
                        int32_t& stateIO, int32_t resetCounter, double& count, float ao0,
                        float ao1) = 0;
};
// The control on the back-end library; nil when the library or one of its calls is missing.
std::unique_ptr<TLabJackU12Control> CreateLabJackU12Control();

class TLabJack_U12Port : public TIOPort {
public:
  TLabJack_U12Port(const std::string& name, const std::string& shortPrefix,
                   const std::string& longPrefix, int count, Extended max, bool input);
  TLabJackU12Control* Control = nullptr;  // the device's, set by PropagateBaseAddress
  int32_t LocalID = 0;
  double CounterValue = 0;
  int32_t CounterResetFlag = 0, LedOn = 0;
  int32_t TrisD = 0xFFFF, TrisIO = 0x0F, StateD = 0, StateIO = 0;
  int32_t StateDIn = 0, StateIOIn = 0;

protected:
  // Bit i set for each pin above 2.5.
  int32_t HighBits() const;
  void SetPinsFromBitsNow(int32_t bits);
};

class TLabJack_U12_AInPort : public TLabJack_U12Port {
public:
  TLabJack_U12_AInPort();
  void SimStart() override;
  void MachEsJetzt() override;
  int32_t Channels1 = 0, Channels2 = 0, ChannelsDiff = 0, GainsDiff = 0;
};
class TLabJack_U12_AOutPort : public TLabJack_U12Port {
public:
  TLabJack_U12_AOutPort();
  void MachEsJetzt() override;
};
class TLabJack_U12_IO_IN0bis3 : public TLabJack_U12Port {
public:
  TLabJack_U12_IO_IN0bis3();
  void MachEsJetzt() override;
};
class TLabJack_U12_IO_OUT0bis3 : public TLabJack_U12Port {
public:
  TLabJack_U12_IO_OUT0bis3();
  void MachEsJetzt() override;
};
class TLabJack_U12_DIR0bis3 : public TLabJack_U12Port {
public:
  TLabJack_U12_DIR0bis3();
  void MachEsJetzt() override;
};
class TLabJack_U12_DIN0bis15 : public TLabJack_U12Port {
public:
  TLabJack_U12_DIN0bis15();
  void MachEsJetzt() override;
};
class TLabJack_U12_DOUT0bis15 : public TLabJack_U12Port {
public:
  TLabJack_U12_DOUT0bis15();
  void MachEsJetzt() override;
};
class TLabJack_U12_DIR0bis15 : public TLabJack_U12Port {
public:
  TLabJack_U12_DIR0bis15();
  void MachEsJetzt() override;
};
class TLabJack_U12_Control : public TLabJack_U12Port {
public:
  TLabJack_U12_Control();
  void MachEsJetzt() override;
};
class TLabJack_U12_Counter : public TLabJack_U12Port {
public:
  TLabJack_U12_Counter();
  void MachEsJetzt() override;
};

class TLabJack_U12 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TLabJack_U12();
  ~TLabJack_U12() override;

  void MachEsJetzt() override;
  void getKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TLabJack_U12>& Fields();
  void SimStart() override;
  // The module's control stands for its library.
  bool LoadLibrary() override;
  void PropagateBaseAddress() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  // The pin dialog of an even analogue input: mode and range. Returns the dialog's result.
  int ConfigureAnalogPin(TPin& pin);

  TLabJackU12Control* Control() const { return control_.get(); }
  uint64_t LastExchange = 0;

  TLabJack_U12_AInPort* AIn;
  TLabJack_U12_AOutPort* AOut;
  TLabJack_U12_IO_IN0bis3* IOIn;
  TLabJack_U12_IO_OUT0bis3* IOOut;
  TLabJack_U12_DIR0bis3* IODir;
  TLabJack_U12_DIN0bis15* DIn;
  TLabJack_U12_DOUT0bis15* DOut;
  TLabJack_U12_DIR0bis15* DDir;
  TLabJack_U12_Control* Ctrl;
  TLabJack_U12_Counter* Counter;

private:
  void AfterRead();
  std::unique_ptr<TLabJackU12Control> control_;
};
