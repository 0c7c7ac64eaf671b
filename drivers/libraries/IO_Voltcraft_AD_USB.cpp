/*
 * Runs the AD-USB 3 and AD-USB 4 modules with one common device class; the two models differ only
 * in their class row and vendor library. The constructor tries once to load the library and create
 * a control object, which is then kept across runs. Starting a run opens the module and lends the
 * control to the ports, and stopping it closes the module again. Each device step serves just one
 * port, in rotation. Library errors surface as exceptions from the port's call.
 */
#include "drivers/libraries/IO_Voltcraft_AD_USB.h"

#include <stdexcept>

#include "drivers/libraries/VendorLibraries.h"
#include "drivers/libraries/backends/adusb.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
namespace au = dll::adusb;
constexpr double kCallWait = 3.0;  // ms after every call

// Binds the library's entries to one instance, which goes along as the first argument of every
// call. Open reports success with a nonzero result, while the other calls report it with zero.
class TLibraryADUSBControl : public TADUSBControl {
public:
  TLibraryADUSBControl(TVendorLibrary& lib, void* instance) : lib_(lib), instance_(instance) {}
  // Must hold before the object is used: Check treats a call without a result as success, so a
  // missing input entry would otherwise read as 0 without any error.
  bool Complete() const {
    // The AD-USB 4's back end has no close call.
    const TEntryName* const needed[] = {&au::ADUSBOpen, &au::ADUSBAnalogIn, &au::ADUSBAnalogOut,
                                        &au::ADUSBDigitalIn, &au::ADUSBDigitalOut};
    for (const TEntryName* e : needed)
      if (!lib_.Has(*e)) return false;
    return true;
  }
  bool Open(int16_t module) override {
    // A missing entry counts as a failed open.
    return lib_.Call(au::ADUSBOpen, instance_, module).value_or(0) != 0;
  }
  double AnalogIn(int16_t module, int16_t channel) override {
    double v = 0;
    Check(lib_.Call(au::ADUSBAnalogIn, instance_, module, channel, &v));
    return v;
  }
  void AnalogOut(int16_t module, int16_t channel, double volts) override {
    Check(lib_.Call(au::ADUSBAnalogOut, instance_, module, channel, volts));
  }
  int16_t DigitalIn(int16_t module) override {
    int16_t bits = 0;
    Check(lib_.Call(au::ADUSBDigitalIn, instance_, module, &bits));
    return bits;
  }
  void DigitalOut(int16_t module, int16_t bits) override {
    Check(lib_.Call(au::ADUSBDigitalOut, instance_, module, bits));
  }
  void Close() override { Check(lib_.Call(au::ADUSBClose, instance_)); }

private:
  // Nothing from a call the back end lacks (Complete leaves only the close call so).
  static void Check(std::optional<int32_t> result) {
    if (result && *result != 0) throw std::runtime_error("AD-USB error " + std::to_string(*result));
  }
  TVendorLibrary& lib_;
  void* instance_;
};

// Names count from 0, so the number in a pin's name is also its index in Pins and the channel
// passed to the library.
void AddPins(TIOPort& port, const std::string& longPrefix, const char* shortPrefix, int count,
             Extended min, Extended max) {
  for (int n = 0; n < count; ++n)
    port.AddPin(longPrefix + std::to_string(n), shortPrefix + std::to_string(n), min, max, false);
}
}  // namespace

// Returns null when the library does not load, creates no instance or lacks a needed entry.
// Callers take null as "no module" and stay idle.
std::unique_ptr<TADUSBControl> CreateADUSBControl(TVendorLib which) {
  TVendorLibrary& lib = VendorLibrary(which);
  if (!lib.Load()) return nullptr;
  void* instance = lib.Call(au::ADUSBCreate).value_or(nullptr);
  if (!instance) return nullptr;
  auto control = std::make_unique<TLibraryADUSBControl>(lib, instance);
  if (!control->Complete()) return nullptr;
  return control;
}

TVoltcraft_AD_USB_AInPort::TVoltcraft_AD_USB_AInPort() {
  Name = ByLanguage("Analog IN", "Analogue IN", "Analogique IN");
  AddPins(*this, Name, "AI", 8, -10.0L, 10.0L);
  SetIsInput(true);
}
// Values arrive in volts and go to the pins without a raw conversion. The wait follows each
// channel, so one step of this port spends 8 x 3 = 24 ms waiting.
void TVoltcraft_AD_USB_AInPort::MachEsJetzt() {
  if (!Control) return;
  for (int ch = 0; ch < 8; ++ch) {
    Pins[size_t(ch)]->SetValue(Control->AnalogIn(DeviceNumber, int16_t(ch)));
    Delay(kCallWait);
  }
}

TVoltcraft_AD_USB_AOutPort::TVoltcraft_AD_USB_AOutPort() {
  Name = ByLanguage("Analog OUT", "Analogue OUT", "Analogique OUT");
  AddPins(*this, Name, "AO", 2, -10.0L, 10.0L);
  SetIsInput(false);
}
// Both outputs are sent on every step, changed or not.
void TVoltcraft_AD_USB_AOutPort::MachEsJetzt() {
  if (!Control) return;
  for (int ch = 0; ch < 2; ++ch) {
    Control->AnalogOut(DeviceNumber, int16_t(ch), double(Pins[size_t(ch)]->GetValue()));
    Delay(kCallWait);
  }
}

TVoltcraft_AD_USB_DinPort::TVoltcraft_AD_USB_DinPort() {
  Name = "Digital IN";
  AddPins(*this, Name, "DI", 8, 0, 5.0L);
  SetIsInput(true);
}
void TVoltcraft_AD_USB_DinPort::MachEsJetzt() {
  if (!Control) return;
  // The library hands back a signed 16-bit value; the mask keeps the eight input lines and drops
  // any sign extension.
  SetPinsFromBits16(Word(Control->DigitalIn(DeviceNumber) & 0xFF));
  Delay(kCallWait);
}

TVoltcraft_AD_USB_DoutPort::TVoltcraft_AD_USB_DoutPort() {
  Name = "Digital OUT";
  AddPins(*this, Name, "DO", 8, 0, 5.0L);
  SetIsInput(false);
}
void TVoltcraft_AD_USB_DoutPort::MachEsJetzt() {
  if (!Control) return;
  Control->DigitalOut(DeviceNumber, int16_t(GetPinBits16() & 0xFF));
  Delay(kCallWait);
}

// A failure in the library must not prevent the device from being created, for instance while a
// file is loading. It then exists with its ports and pins but without a control, and SimStart does
// nothing.
TVoltcraft_AD_USB::TVoltcraft_AD_USB(const TDeviceClass& row, TVendorLib lib) : TIOInterface(row) {
  try {
    control_ = CreateADUSBControl(lib);
  } catch (...) {
    control_.reset();
  }
  AddPort<TVoltcraft_AD_USB_AInPort>();
  AddPort<TVoltcraft_AD_USB_AOutPort>();
  AddPort<TVoltcraft_AD_USB_DinPort>();
  AddPort<TVoltcraft_AD_USB_DoutPort>();
  BaseAddress = 0;
}

const TFieldTable<TVoltcraft_AD_USB>& TVoltcraft_AD_USB::Fields() {
  static const TFieldTable<TVoltcraft_AD_USB> table{
      AddressField<TVoltcraft_AD_USB>().SpinRow("Ger\xE4t", 0, 126, 50).Suffix(" #"),
  };
  return table;
}

// The ports borrow the control and never own it. Until this has run their pointer may be null, and
// their steps then return at once.
void TVoltcraft_AD_USB::PropagateBaseAddress() {
  TIOInterface::PropagateBaseAddress();
  for (auto& port : Ports)
    if (auto* p = dynamic_cast<TVoltcraft_AD_USBPort*>(port.get())) {
      p->Control = control_.get();
      p->DeviceNumber = int16_t(BaseAddress);
    }
}

// Loads nothing itself; it reports how the attempt in the constructor ended.
bool TVoltcraft_AD_USB::LoadLibrary() { return control_ != nullptr; }

void TVoltcraft_AD_USB::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  // The ports take the module's number (and its control), whatever the record held.
  if (f.Reading()) PropagateBaseAddress();
}

// When the module does not open, the inherited start is skipped, and SimStop skips the inherited
// stop in the same way, so the two stay paired.
void TVoltcraft_AD_USB::SimStart() {
  if (!control_) return;
  PortCounter = 0;
  Opened = control_->Open(int16_t(BaseAddress));
  if (!Opened) return;  // the module does not answer: stopped for the run
  PropagateBaseAddress();
  TIOInterface::SimStart();
}

// Takes the four ports in turn: analogue in, analogue out, digital in, digital out, then the first
// again. A full round makes 8 + 2 + 1 + 1 = 12 library calls, so it waits about 36 ms in total.
void TVoltcraft_AD_USB::MachEsJetzt() {
  if (!Opened) return;
  // All ports are checked, not just the next one, since the port still waiting is the one served
  // before.
  for (auto& port : Ports)
    if (port->Busy) return;  // a nested step while a port waits
  TIOPort& port = *Ports[PortCounter];
  // Advanced before the call, so a nested step or an exception in this port does not make the next
  // step repeat it.
  PortCounter = uint8_t((PortCounter + 1) % Ports.size());
  port.MachEsJetzt();
}

void TVoltcraft_AD_USB::SimStop() {
  if (!control_ || !Opened) return;
  TIOInterface::SimStop();
  // Cleared before the close call, which can throw; the device then no longer counts as open, and
  // further steps do nothing.
  Opened = false;
  control_->Close();
}

void TVoltcraft_AD_USB::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

// The module number is stored as hexadecimal text, so module 16 is written with the digits 10. A
// missing entry selects module 0.
void TVoltcraft_AD_USB::ReadIni(TIniFile& ini, const std::string& section) {
  SetAddress(HexToWord(ini.ReadString(section, "Device", "0000")));
}

const TDeviceClass TVoltcraft_AD_USB4::Row{
    .Name = "TVoltcraft_AD_USB4",
    .TypeName = {"Voltcraft\rAD-USB 4"},
    .LibraryPage = "Conrad.bib",
    .Prefix = "AD-USB4-",
    .Label = {"Voltcraft AD-USB 4"},
    .DeviceName = {"Voltcraft AD-USB 4"},
    .Create = &ConstructDevice<TVoltcraft_AD_USB4>,
    .LibraryGuard = TLibraryGuard::Cancel,
};
TVoltcraft_AD_USB4::TVoltcraft_AD_USB4() : TVoltcraft_AD_USB(Row, TVendorLib::ADUSB4) {}

const TDeviceClass TVoltcraft_AD_USB3::Row{
    .Name = "TVoltcraft_AD_USB3",
    .TypeName = {"Voltcraft\rAD-USB 3"},
    .LibraryPage = "Conrad.bib",
    .Prefix = "AD-USB3-",
    .Label = {"Voltcraft AD-USB 3"},
    .DeviceName = {"Voltcraft AD-USB 3"},
    .Create = &ConstructDevice<TVoltcraft_AD_USB3>,
    .LibraryGuard = TLibraryGuard::Cancel,
};
TVoltcraft_AD_USB3::TVoltcraft_AD_USB3() : TVoltcraft_AD_USB(Row, TVendorLib::ADUSB3) {}
