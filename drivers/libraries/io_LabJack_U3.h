#pragma once
// The LabJack U3 through "LabJackUD.dll": flexible lines set one by one to digital input, digital
// output or analogue input, fixed digital lines, two analogue outputs, the buzzer, and up to two
// timers and two counters on flexible lines from a chosen offset. Every step queues one request
// per active pin, runs the list with one GoOne and fetches the results.
//
// The per-pin configuration travels in the pin records: `TPin.Settings` entries (see the
// kSetting constants), the digital flag in option byte 2, the direction in `TPin.IsOutput`.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "hardware/Pin_edit.h"
#include "services/IniFile.h"
#include "services/Translate.h"

class TVendorLibrary;
class TCheckProp;
class TComboProp;
class TPropSheet;

// The calls of "LabJackUD.dll" both LabJack request-list devices make. Each one skips the call
// when the library or its entry point is missing; a result value read that way is 0.
namespace labjackud {
TVendorLibrary& Library();
// Loads the library; false when it is missing or lacks one of the calls (a library of another
// interface under that name): the device then stays idle.
bool LoadComplete();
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
// A line switched off in its dialog, and a line a timer or counter takes.
inline bool Disabled(const TPin& p) { return p.Settings[kDisabledSetting] != 0; }
inline bool Reserved(const TPin& p) { return p.Settings[kReservedSetting] != 0; }
// The row of a line's dialog that switches the line off.
TField<TPin> DisabledField();
// The dialog of a line: the rows `fill` adds from the pin's table; OK sets them. Only a line
// whose range is editable has one (the pin editor's button): mrCancel otherwise.
int RunPinDialog(TPin& pin, const TFieldTable<TPin>& table,
                 const std::function<void(TPropSheet&, TFieldRows<TPin>&)>& fill);
// The two rows of an analogue input: both off while the line is off; `second` only where
// `applies` to the entry of `first`, else at its first entry.
void LinkAnalogRows(TCheckProp& off, TComboProp& first, TComboProp& second,
                    bool (*applies)(int firstIndex));
// The module's address row: its USB local ID or its IP address, as the vendor's panel shows it.
template <class D>
TField<D> ModuleAddressField() {
  return TFieldOf<D>::String("Address", &D::Address).TextRow("Adresse", 15, 120).CaptionFrom([] {
    return Translate("Adresse") + " (->LJControlPanel)";
  });
}
// The pause after every step.
inline constexpr double kStepPauseMs = 0.3;
}  // namespace labjackud

// A port of a LabJack module: the module's handle, and whether it was opened at the last start.
class TLJPort : public TIOPort {
public:
  virtual void QueueRequests() {}
  int32_t LJHandle = 0;
  bool Opened = false;  // the module was opened at the last start (the library is there)
};

// What the U3 and the UE9 (D) do alike, on D's address, handle and counter resets.
template <class D>
class TLabJackUD : public TIOInterface {
public:
  using TIOInterface::TIOInterface;
  // The library with every call of the request interface; the dialog and the start warn when
  // it is not there.
  bool LoadLibrary() override { return labjackud::LoadComplete(); }
  void WriteIni(TIniFile& ini, const std::string& section) override {
    ini.WriteString(section, "Name", Name);
    ini.WriteString(section, "ADDRESS", Self().Address);
  }
  void ReadIni(TIniFile& ini, const std::string& section) override {
    Self().Address = ini.ReadString(section, "ADDRESS", "0");
  }

protected:
  // A start up to the module's own configuration: the module of that type opened, the ports
  // given its handle and its lines reset. False without the library: the device idles the run.
  bool OpenModule(int32_t deviceType) {
    D& d = Self();
    d.LastReset0 = d.LastReset1 = false;
    PropagateBaseAddress();
    opened_ = false;
    for (auto& p : Ports) static_cast<TLJPort&>(*p).Opened = false;
    if (!LoadLibraryOrWarn()) return false;
    labjackud::Open(deviceType, d.Address, d.LJHandle);
    for (auto& p : Ports) {
      auto& port = static_cast<TLJPort&>(*p);
      port.LJHandle = d.LJHandle;
      port.Opened = true;
    }
    opened_ = true;
    labjackud::EPut(d.LJHandle, labjackud::kPinConfigReset, 0, 0, 0);
    return true;
  }
  // The dialog's pin editor, whose pins open the device's own pin dialog.
  void GetPinEditor() {
    TIOInterface::getKonfigData();
    SetPinEditorPorts();
    PinPortDlg().PinEdit.OnConfigurePin = [this](TPinEdit& e) {
      if (!e.CurrentPin) return;
      Self().ConfigurePin(*e.CurrentPin);
      e.ShowPin(e.CurrentPin);
    };
  }

  bool opened_ = false;

private:
  D& Self() { return static_cast<D&>(*this); }
};

// One port of the U3, told apart by its letter: 'T' timers and counters, 'B' buzzer, 'D' DACs,
// 'C' fixed digital lines, 'F' and 'E' flexible lines.
class TU3FlexiblePort : public TLJPort {
public:
  explicit TU3FlexiblePort(char letter);
  void SimStart() override;
  // ReadResults: the pins from the results of this step's GoOne.
  void MachEsJetzt() override;
  void QueueRequests() override;
  // The first library channel of the port's pins.
  int32_t ChannelBase() const;

  uint8_t PortLetter;
};

class TLabJack_U3 : public TLabJackUD<TLabJack_U3> {
public:
  static const TDeviceClass Row;
  TLabJack_U3();

  void MachEsJetzt() override;
  void getKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  void SimStop() override;
  static const TFieldTable<TLabJack_U3>& Fields();

  // The pin dialog of the selected pin, by its class; returns the dialog's result.
  int ConfigurePin(TPin& pin);
  void QueueTimerCounterRequests();
  void ReadTimerCounterResults();
  // Marks line 0..15 (FIO0..FIO7, EIO0..EIO7) as taken by a timer or counter, or frees it.
  void SetLineReserved(int line, bool reserved);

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
};
