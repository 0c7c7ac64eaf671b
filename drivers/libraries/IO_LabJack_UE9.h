#pragma once
// The LabJack UE9 (USB or Ethernet) through "LabJackUD.dll", on the request list of the U3
// (drivers/libraries/io_LabJack_U3.h): fourteen analogue inputs with their ranges, two analogue
// outputs, the digital ports F, E, C and M; the timer variant adds up to six timers and two
// counters on port F. Every step queues one request per active pin, runs the list with one
// GoOne and fetches the results.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/libraries/io_LabJack_U3.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TLabJack_UE9;

// A UE9 port: its pins' first library channel.
class TUE9Port : public TLJPort {
public:
  int32_t ChannelBase = 0;
};

class TLabJack_UE9AINPort : public TUE9Port {
public:
  TLabJack_UE9AINPort();
  void SimStart() override;
  void QueueRequests() override;
  void MachEsJetzt() override;
};

// One digital port, chosen by its letter: 'F', 'E', 'C' or 'M'.
class TLJDigitalPort : public TUE9Port {
public:
  explicit TLJDigitalPort(char letter);
  void QueueRequests() override;
  void MachEsJetzt() override;
  uint8_t PortLetter;

protected:
  TLJDigitalPort() = default;
};

class TLabJack_UE9AOutPort : public TLJDigitalPort {
public:
  TLabJack_UE9AOutPort();
  void SimStart() override;
  void QueueRequests() override;
  void MachEsJetzt() override {}
};

class TLabJack_UE9CounterTimerPort : public TUE9Port {
public:
  explicit TLabJack_UE9CounterTimerPort(TLabJack_UE9& device);
  void QueueRequests() override;
  void MachEsJetzt() override;
  // Pins: CNT0, CNT1, |RST0, |RST1, T0R..T5R, T0V..T5V.
  enum {
    kPinCNT0,
    kPinCNT1,
    kPinRST0,
    kPinRST1,
    kPinTimerRead,
    kPinTimerValue = kPinTimerRead + 6
  };

private:
  TLabJack_UE9& device_;
};

class TLabJack_UE9 : public TLabJackUD<TLabJack_UE9> {
public:
  static const TDeviceClass Row;
  TLabJack_UE9();

  void MachEsJetzt() override;
  void getKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  static const TFieldTable<TLabJack_UE9>& Fields();

  // The UE9 pin dialog: range and polarity of an analogue input, direction of a digital line.
  int ConfigurePin(TPin& pin);

  std::string Address = "0";
  int32_t LJHandle = 0;
  int NumberOfTimers = 0;
  int ClockBase = 0;
  int Divisor = 1;
  std::array<int, 6> TimerModes{10, 10, 10, 10, 10, 10};
  bool Counter0Enabled = false, Counter1Enabled = false;
  bool LastReset0 = false, LastReset1 = false;
  int Counter0Pin = 0, Counter1Pin = 0;
  std::vector<std::string> ClockBaseNames, TimerModeNames;

  TLabJack_UE9AINPort* AIn;
  TLabJack_UE9AOutPort* AOut;
  TLJDigitalPort *FPort, *EPort, *CPort, *MPort;

protected:
  explicit TLabJack_UE9(const TDeviceClass& row);
};

class TLabJack_UE9_Timer_Counter : public TLabJack_UE9 {
public:
  static const TDeviceClass Row;
  TLabJack_UE9_Timer_Counter();
  void getKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TLabJack_UE9_Timer_Counter>& Fields();

  TLabJack_UE9CounterTimerPort* CounterTimer;
};
