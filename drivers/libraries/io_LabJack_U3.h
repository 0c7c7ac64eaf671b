#pragma once
// The LabJack U3 through "LabJackUD.dll": flexible lines set one by one to digital input, digital
// output or analogue input, fixed digital lines, two analogue outputs, the buzzer, and up to two
// timers and two counters on flexible lines from a chosen offset. Every step queues one request
// per active pin, runs the list with one GoOne and fetches the results.
//
// The per-pin configuration travels in the pin records: `TPin.Settings` entries (see the
// kSetting constants), the digital flag in option byte 2, the direction in `TPin.IsOutput`.
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TVendorLibrary;

// The calls of "LabJackUD.dll" both LabJack request-list devices make. Each one skips the call
// when the library or its entry point is missing; a result value read that way is 0.
namespace labjackud {
TVendorLibrary& Library();
// Loads the library; false when it is missing or lacks one of the calls (a library of another
// interface under that name): the device then stays idle. Shows the driver-missing warning
// with the device's name when it fails.
bool RequireLibrary(const std::string& deviceName);
// Connection type of an address: 2 (Ethernet) when it holds a ".", else 1 (USB).
int32_t ConnectionType(const std::string& address);
void Open(int32_t deviceType, const std::string& address, int32_t& handle);
void EPut(int32_t handle, int32_t type, int32_t channel, double value, int32_t x1);
void EGet(int32_t handle, int32_t type, int32_t channel, double& value, int32_t x1);
void AddRequest(int32_t handle, int32_t type, int32_t channel, double value = 0, int32_t x1 = 0);
void GoOne(int32_t handle);
double GetResult(int32_t handle, int32_t type, int32_t channel);
// A timer or counter reading: rounded and taken as an unsigned 32-bit number.
Extended Count32(double value);

// Request types.
enum : int32_t {
  kAnalogIn = 10,
  kAnalogInDiff = 15,
  kAnalogOut = 20,
  kDigitalIn = 30,
  kDigitalOut = 40,
  kCounterRead = 50,
  kTimerRead = 60,
  kBuzzer = 300,
  kConfig = 1000,
  kAnalogInRange = 2000,
  kEnableDac = 2002,
  kTimerMode = 2004,
  kTimerValue = 2006,
  kCounterEnable = 2008,
  kCounterReset = 2012,
  kLineAnalog = 2013,
  kPinConfigReset = 2017
};
// Channels of the configuration requests.
enum : int32_t { kNumberOfTimers = 1000, kClockBase = 1001, kDivisor = 1002, kPinOffset = 1003 };
// TPin.Settings entries and the option byte both devices keep per pin.
enum : size_t {
  kClassSetting = 1,
  kKindSetting = 2,
  kNegativeSetting = 3,
  kDisabledSetting = 4,
  kReservedSetting = 5,
  kDigitalOption = 2
};
// Pin kinds (kKindSetting).
enum : int32_t {
  kKindDigitalIn,
  kKindDigitalOut,
  kKindAnalogIn,
  kKindAnalogOut,
  kKindBuzzer,
  kKindTimerCounter
};
// The timer-mode list of both devices (the library takes the index).
const std::vector<std::string>& TimerModeNames();
// The pause after every step.
inline constexpr double kStepPauseMs = 0.3;
}  // namespace labjackud

// One port of the U3, told apart by its letter: 'T' timers and counters, 'B' buzzer, 'D' DACs,
// 'C' fixed digital lines, 'F' and 'E' flexible lines.
class TU3FlexiblePort : public TIOPort {
public:
  explicit TU3FlexiblePort(char letter);
  void SimStart() override;
  // ReadResults: the pins from the results of this step's GoOne.
  void MachEsJetzt() override;
  void QueueRequests();
  // The first library channel of the port's pins.
  int32_t ChannelBase() const;

  uint8_t PortLetter;
  int32_t LJHandle = 0;
  bool Opened = false;  // the module was opened at the last start (the library is there)
};

class TLabJack_U3 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TLabJack_U3();

  void MachEsJetzt() override;
  void setKonfigData() override;
  void getKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  void SimStop() override;
  int ShowKonfigDialog() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
  static const TFieldTable<TLabJack_U3>& Fields();

  // The pin dialog of the selected pin, by its class; returns the dialog's result.
  int ConfigurePin(TPin& pin);
  void QueueTimerCounterRequests();
  void ReadTimerCounterResults();
  // Marks line 0..15 (FIO0..FIO7, EIO0..EIO7) as taken by a timer or counter, or frees it.
  void SetLineReserved(int line, bool reserved);
  bool RequireDeviceLibrary();

  std::string Address = "1";
  int32_t LJHandle = 0;
  int NumberOfTimers = 0;
  int PinOffset = 4;
  int ClockBase = 2;
  int Divisor = 1;
  int Timer0Mode = 10, Timer1Mode = 10;
  bool Counter0Enabled = false, Counter1Enabled = false;
  bool LastReset0 = false, LastReset1 = false;
  int Timer0Pin = 0, Timer1Pin = 0, Counter0Pin = 0, Counter1Pin = 0;
  std::vector<std::string> TimerModeNames, ClockBaseNames, PinOffsetNames;

  TU3FlexiblePort *TPort, *BPort, *DPort, *CPort, *FPort, *EPort;

  // Pins of the T port.
  enum { kCNT0, kCNT1, kRST0, kRST1, kT0R, kT1R, kT0V, kT1V };

private:
  bool opened_ = false;
};
