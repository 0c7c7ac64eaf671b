/*
 * Moves pin values between the simulation and three kinds of USB board through loaded vendor
 * libraries. PrepareHardware turns the board number into a device index, SimStart opens the board
 * and hands the index to the ports, and the ports then make their own transfers as their interval
 * allows. An index of 255 switches this path off. On two of the boards one library call carries
 * digital outputs and inputs together, so the input port only shows the byte its output port
 * stored. On the board with analogue channels, the analogue output port also sends the control
 * byte that selects the input mode.
 */
#include "drivers/libraries/IO_HygroSens_USB.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/HardwareClock.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

// Used by Due as the interval and by SimStart, which sets the marks back by one millisecond more
// than this.
constexpr uint32_t kIntervalMs = 100;
constexpr int32_t kI2CAddress = 0x90;

namespace ez = dll::ezusb;

TVendorLibrary& LibOf(int lib) { return VendorLibrary(TVendorLib(lib)); }

std::string DigitalOutputs() {
  return ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
}
// The French text is split after \xE9 because a hex escape takes every hex digit that follows it,
// and the "e" of "es" would be read as part of the character code.
std::string DigitalInputs() {
  return ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                    "Entr\xE9"
                    "es digitales");
}
}  // namespace

// ---- common ----

bool THTUsbPort::Due() { return Running && DeviceIndex != 255 && IntervalElapsed(kIntervalMs); }

// The library is kept as a plain number and becomes an enum value again at each use. closesAtStop
// decides whether SimStop closes the board: THT_USB_8841 passes false, the other two devices pass
// true.
THTUsbDevice::THTUsbDevice(const TDeviceClass& row, int library, bool closesAtStop)
    : TIOInterface(row), library_(library), closesAtStop_(closesAtStop) {}

TVendorLibrary& THTUsbDevice::Library() const { return LibOf(library_); }

// The index found here reaches the ports only in SimStart, so this has to run before the start.
void THTUsbDevice::PrepareHardware() {
  TIOInterface::PrepareHardware();
  // A missing library leaves the board unfound: no entry point is called and the device is silent.
  DeviceIndex = Library().Load() ? uint8_t(FindEzUsbBoard(Library(), BaseAddress)) : 255;
}

void THTUsbDevice::SimStart() {
  // The ports take the board found.
  for (auto& p : Ports)
    if (auto* hp = dynamic_cast<THTUsbPort*>(p.get())) hp->DeviceIndex = DeviceIndex;
  // With 255 there is no board to open, and the library itself may be absent, because
  // PrepareHardware gives 255 in that case too.
  if (DeviceIndex != 255) {
    Library().Call(ez::OpenDevice, DeviceIndex, "EZUSB", 0, 0);
    Library().Call(ez::SetDeviceEnabled, DeviceIndex, 1);
  }
  TIOInterface::SimStart();
  // The ports act in the first step, however young the clock is.
  int64_t due = hwclock::Counter() - hwclock::Frequency() * (kIntervalMs + 1) / 1000;
  // The mark lies 101 ms in the past, one more than the interval, so the interval has already
  // elapsed at the first Due. It is set after the base class start so that this value is the one
  // that stands.
  for (auto& p : Ports) p->IntervalMark = due;
}

void THTUsbDevice::SimStop() {
  TIOInterface::SimStop();
  // The library is asked first because the call needs a loaded one. DeviceIndex keeps its value,
  // so another start without PrepareHardware would use the same index.
  if (closesAtStop_ && DeviceIndex != 255 && Library().LibraryLoaded())
    Library().Call(ez::CloseDevice, DeviceIndex);
}

// The board number as the board's switches set it; a stored number beyond them shows as the last.
const TFieldTable<THTUsbDevice>& THTUsbDevice::Fields() {
  using F = TFieldOf<THTUsbDevice>;
  using T = THTUsbDevice;
  // The getter caps only what the dialog shows. BaseAddress keeps a larger stored number until the
  // dialog writes a new one, so 40 shows as 31 while the board lookup still uses 40.
  static const TFieldTable<T> table{
      F::DialogOnly(
          "Address", [](const T& d) { return std::min<int>(d.BaseAddress, 31); },
          [](T& d, int v) { d.BaseAddress = Word(v); })
          .Check(0, 31)
          .SpinRow("Karte", 0, 31, 60)
          .Suffix(" # [0..31]"),
  };
  return table;
}

const TDriverFields* THTUsbDevice::ClassFields() const { return DriverFields<THTUsbDevice>(); }

void THTUsbDevice::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

// The number is stored as a hexadecimal word, so "0010" is board 16; a missing entry gives board
// 0.
void THTUsbDevice::ReadIni(TIniFile& ini, const std::string& section) {
  BaseAddress = HexToWord(ini.ReadString(section, "Device", "0000"));
  PropagateBaseAddress();
}

// ---- OUT8-IN8-AD4-DA ----

namespace {
TVendorLibrary& Lib8841() { return VendorLibrary(TVendorLib::USB8IOADD); }
TVendorLibrary& Lib32() { return VendorLibrary(TVendorLib::USB32IO); }
TVendorLibrary& LibRel() { return VendorLibrary(TVendorLib::USB8IO); }

// One exchange of a digital output port: the outputs go out, the inputs come back.
uint8_t ExchangeByte(TVendorLibrary& lib, uint8_t index, uint8_t outputs, uint8_t keep) {
  // Without the library, or when the call gives no result, the caller gets its previous byte back,
  // so the input pins hold their last state instead of dropping to 0.
  if (!lib.LibraryLoaded()) return keep;
  auto got = lib.Call(ez::PB_ReadByte, index, outputs);
  return got ? uint8_t(*got & 0xFF) : keep;
}
}  // namespace

THT_USB_8841DOutPort::THT_USB_8841DOutPort() {
  Name = DigitalOutputs();
  for (int n = 1; n <= 8; ++n)
    AddPin("DO " + std::to_string(n), "DO" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

// The exchange runs even when no output has changed, since it is also the only way this board's
// digital inputs are read.
void THT_USB_8841DOutPort::MachEsJetzt() {
  if (!Due()) return;
  InputByte = ExchangeByte(Lib8841(), DeviceIndex, uint8_t(GetPinBits16() & 0xFF), InputByte);
}

// Keeps a plain pointer to the output port, which must therefore live as long as this port; both
// belong to the same device.
THT_USB_8841DInPort::THT_USB_8841DInPort(const THT_USB_8841DOutPort& out) : out_(&out) {
  Name = DigitalInputs();
  for (int n = 0; n < 8; ++n)
    AddPin("DI " + std::to_string(n), "DI" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

// Does not ask Due, because it makes no transfer. The pins may be set several times from the same
// byte between two exchanges.
void THT_USB_8841DInPort::MachEsJetzt() {
  if (!Running || DeviceIndex == 255) return;
  SetPinsFromBits16(out_->InputByte);
}

THT_USB_8841AInPort::THT_USB_8841AInPort() {
  Name = ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
  SetMode(0);
}

// Replaces the pins of the port, so pointers to the earlier ones must not be kept across this
// call. The modes give 4, 3, 3 and 2 pins, and a mode outside 0..3 is clamped, 7 becoming 3.
void THT_USB_8841AInPort::SetMode(int mode) {
  Mode = uint8_t(std::clamp(mode, 0, 3));
  ClearPins();
  struct P {
    const char *Long, *Short;
    bool Diff;
  };
  static const std::vector<P> kPins[4] = {
      {{"AD0", "AD0", false}, {"AD1", "AD1", false}, {"AD2", "AD2", false}, {"AD3", "AD3", false}},
      {{"AD0-AD3", "AD03", true}, {"AD1-AD3", "AD13", true}, {"AD2-AD3", "AD23", true}},
      {{"AD0", "AD0", false}, {"AD1", "AD1", false}, {"AD2-AD3", "AD23", true}},
      {{"AD0-AD1", "AD01", true}, {"AD2-AD3", "AD23", true}}};
  for (const P& p : kPins[Mode]) {
    // Two differential inputs span -127..128, the others -128..127.
    Extended lo = p.Diff ? (Mode == 3 ? -127 : -128) : 0,
             hi = p.Diff ? (Mode == 3 ? 128 : 127) : 255;
    TPin& pin = AddPin(p.Long, p.Short, lo, hi, true);
    // MachEsJetzt goes by this option of the pin, not by Mode, to tell whether the byte is signed.
    pin.Options[0] = p.Diff ? 1 : 0;
  }
  SetIsInput(true);
  // Differential results are shifted into 0..255 before scaling, so the raw limits are the same
  // for single-ended and differential pins.
  for (auto& pin : Pins) {
    pin->RawMin = 0;
    pin->RawMax = 255;
  }
}

void THT_USB_8841AInPort::MachEsJetzt() {
  if (!Due() || !Lib8841().LibraryLoaded()) return;
  auto read = Lib8841().Fn(ez::I2C_ReadBlock);
  if (!read) return;
  // The modes give at most four pins, so at most five bytes are asked for: the leading one and one
  // for each pin. The zeroed buffer makes bytes that the read leaves unfilled count as 0.
  uint8_t buffer[8] = {};
  int k = int(Pins.size());
  read(DeviceIndex, kI2CAddress, buffer, k + 1);
  // The first byte is the previous conversion.
  for (int j = 0; j < k && j < 7; ++j) {
    TPin& pin = *Pins[size_t(j)];
    uint8_t b = buffer[j + 1];
    // Adding 128 modulo 256 puts signed results in rising order: -128 (0x80) becomes 0, 0 becomes
    // 128 and 127 (0x7F) becomes 255. With limits of -128..127, a result of 5 becomes 133 and the
    // scaling gives -128 + 133 = 5 again.
    if (pin.Options[0] == 1) b = uint8_t(b + 128);  // signed result as an offset value
    pin.SetValue(pin.RangeMin + Extended(b) * (pin.RangeMax - pin.RangeMin) / 255);
  }
}

THT_USB_8841AOutPort::THT_USB_8841AOutPort(const THT_USB_8841AInPort& in) : in_(&in) {
  Name = ByLanguage("Analogausg\xE4nge", "Analogue outputs", "Sorties analogiques");
  AddPin("DA", "DA", 0, 2.5L, true);
  SetIsInput(false);
  Pins[0]->RawMin = 0;
  Pins[0]->RawMax = 255;
}

void THT_USB_8841AOutPort::MachEsJetzt() {
  if (!Due() || !Lib8841().LibraryLoaded() || Pins.empty()) return;
  auto write = Lib8841().Fn(ez::I2C_WriteBlock);
  if (!write) return;
  TPin& pin = *Pins[0];
  long double span = pin.RangeMax - pin.RangeMin;
  // Scales the pin's range to 0..255: with 0..2.5, a value of 1.0 gives 102, and 1.25 gives 127.5,
  // rounded to 128. An empty range gives 0 instead of a division by zero. The clamp below comes
  // before the cast because a value outside 0..255 does not fit the byte.
  long double raw = span == 0 ? 0 : std::round((pin.GetValue() - pin.RangeMin) * 255 / span);
  uint8_t buffer[2] = {in_->ConfigByte, uint8_t(std::clamp(raw, 0.0L, 255.0L))};
  write(DeviceIndex, kI2CAddress, buffer, 2);
}

const TDeviceClass THT_USB_8841::Row{
    .Name = "THT_USB_8841",
    .TypeName = {"HYGROSENS\rOUT8-IN8-AD4-DA"},
    .LibraryPage = "Hygrosens.bib",
    .Prefix = "HSADDA-",
    .Label = {"HYGROSENS OUT8-IN8-AD4-DA"},
    .DeviceName = {"OUT8-IN8-AD4-DA"},
    .Create = &ConstructDevice<THT_USB_8841>,
    .DriverFiles = {"USB8IOADD.DLL", "BORLNDMM.DLL"},
};

// Each output or input port that takes a reference is added after the port it refers to. ain_
// points to a port held by the device's port list.
THT_USB_8841::THT_USB_8841() : THTUsbDevice(Row, int(TVendorLib::USB8IOADD), false) {
  auto& out = AddPort<THT_USB_8841DOutPort>();
  AddPort<THT_USB_8841DInPort>(out);
  ain_ = &AddPort<THT_USB_8841AInPort>();
  AddPort<THT_USB_8841AOutPort>(*ain_);
  // Eight digital outputs and one analogue output.
  OutputCount = 9;
}

// The record keeps the mode and the pins it had; the dialog's mode makes the pins anew, and the
// pin list follows the combo at once (Cancel restores the record). The mode is two bits of the
// converter's control byte: a stored mode beyond them is a read error.
const TFieldTable<THT_USB_8841>& THT_USB_8841::Fields() {
  using F = TFieldOf<THT_USB_8841>;
  using T = THT_USB_8841;
  static const TFieldTable<T> table{
      F::Integer(
          "Mode", [](const T& d) { return (int)d.ain_->Mode; },
          [](T& d, int mode) { d.ain_->Mode = uint8_t(mode); })
          .Check(0, 3)
          .ComboRow(
              "Modus",
              [] {
                return std::vector<std::string>{"4 SINGLE ENDED", "3 DIFFERENTIAL", "2 SE / 1 DIFF",
                                                "2 DIFFERENTIAL"};
              },
              180)
          .RowSets<int>(&T::PreviewMode),
  };
  return table;
}

// A negative mode and the current one return early, so the pins are not thrown away without need.
// The pin list and the pin editor are refreshed after SetMode because they have to show the new
// pins.
void THT_USB_8841::PreviewMode(int mode) {
  if (mode < 0 || mode == ain_->Mode) return;
  ain_->SetMode(mode);
  RebuildPinList();
  SetPinEditorPorts();
}

void THT_USB_8841::RecordFields(TRecordFields& f) {
  THTUsbDevice::RecordFields(f);
  f.Fields(*this, Fields());
}

void THT_USB_8841::getKonfigData() {
  THTUsbDevice::getKonfigData();              // the card row
  if (RuntimeMode || StandaloneMode) return;  // the mode changes the pin layout
  AddKonfigRow(Fields(), "Mode").OnChange = [this](TProp& p) {
    PreviewMode(static_cast<TComboProp&>(p).ItemIndex());
  };
}

// The byte is built once per start, so a mode set later reaches the converter with the next run.
// Mode 2 gives 0x40 + 0x04 + 0x20 = 0x64.
void THT_USB_8841::SimStart() {
  // Analogue output enabled, channel auto-increment, the input mode in bits 4..5.
  ain_->ConfigByte = uint8_t(0x40 | 0x04 | (ain_->Mode * 0x10));
  THTUsbDevice::SimStart();
}

// ---- IN32-OUT32 ----

THT_USB_32In32OutDOutPort::THT_USB_32In32OutDOutPort() {
  Name = DigitalOutputs();
  for (int n = 1; n <= 32; ++n)
    AddPin("OUT " + std::to_string(n), "DO" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

void THT_USB_32In32OutDOutPort::MachEsJetzt() {
  if (!Due() || !Lib32().LibraryLoaded()) return;
  auto write = Lib32().Fn(ez::PB_WriteBlockInc);
  if (!write) return;
  // The low byte goes first: bits of 0x00000201 are sent as 01 02 00 00, followed by two zero
  // bytes.
  uint32_t bits = uint32_t(GetPinBits32());
  uint8_t buffer[6] = {
      uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24), 0, 0};
  write(DeviceIndex, 0, buffer, 6);
}

THT_USB_32In32OutDInPort::THT_USB_32In32OutDInPort() {
  Name = DigitalInputs();
  for (int n = 0; n < 32; ++n)
    AddPin("IN " + std::to_string(n), "DI" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

void THT_USB_32In32OutDInPort::MachEsJetzt() {
  if (!Due() || !Lib32().LibraryLoaded()) return;
  auto read = Lib32().Fn(ez::PB_ReadBlockInc);
  if (!read) return;
  // The bytes are joined low byte first, matching the output port. Each is widened to uint32_t
  // before its shift, since a last byte of 0x80 or more shifted by 24 would not fit a signed int.
  uint8_t buffer[4] = {};
  read(DeviceIndex, 0, buffer, 4);
  SetPinsFromBits32(int32_t(uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8 |
                            uint32_t(buffer[2]) << 16 | uint32_t(buffer[3]) << 24));
}

const TDeviceClass THT_USB_32In32Out::Row{
    .Name = "THT_USB_32In32Out",
    .TypeName = {"HYGROSENS\rIN32-OUT32"},
    .LibraryPage = "Hygrosens.bib",
    .Prefix = "USB32-",
    .Label = {"HYGROSENS USB IN32-OUT32"},
    .DeviceName = {"USB IN32-OUT32"},
    .Create = &ConstructDevice<THT_USB_32In32Out>,
    .DriverFiles = {"USB32IO.DLL", "BORLNDMM.DLL"},
};

THT_USB_32In32Out::THT_USB_32In32Out() : THTUsbDevice(Row, int(TVendorLib::USB32IO), true) {
  AddPort<THT_USB_32In32OutDOutPort>();
  AddPort<THT_USB_32In32OutDInPort>();
  OutputCount = 32;
}

// Sets the marks to the present time, over those of the base class, so the first transfers wait
// for a full interval. This works only after the base start. The output port has the first turn.
void THT_USB_32In32Out::SimStart() {
  THTUsbDevice::SimStart();
  NextPort = Ports[0].get();
  for (auto& p : Ports) p->IntervalMark = hwclock::Counter();
}

void THT_USB_32In32Out::MachEsJetzt() {
  // One library call per step: the two ports take turns.
  if (!NextPort) return;
  // The turn passes on even if the port's own Due refuses, so neither port can hold up the other.
  // Until the first start NextPort is null and nothing runs.
  TIOPort* port = NextPort;
  NextPort = port == Ports[0].get() ? Ports[1].get() : Ports[0].get();
  port->MachEsJetzt();
}

// ---- REL8HC-IN8-USB ----

THT_USB_RELDOutPort::THT_USB_RELDOutPort() {
  Name = ByLanguage("Relais", "Relays", "Relais");
  for (int n = 1; n <= 8; ++n)
    AddPin(ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(n), "R" + std::to_string(n),
           0, 5.0L, false);
  SetIsInput(false);
}

// Works like THT_USB_8841DOutPort, with the relay board's own library.
void THT_USB_RELDOutPort::MachEsJetzt() {
  if (!Due()) return;
  InputByte = ExchangeByte(LibRel(), DeviceIndex, uint8_t(GetPinBits16() & 0xFF), InputByte);
}

THT_USB_RELDInPort::THT_USB_RELDInPort(const THT_USB_RELDOutPort& out) : out_(&out) {
  Name = DigitalInputs();
  for (int n = 0; n < 8; ++n)
    AddPin("Digital IN" + std::to_string(n), "DI" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

void THT_USB_RELDInPort::MachEsJetzt() {
  if (!Running || DeviceIndex == 255) return;
  SetPinsFromBits16(out_->InputByte);
}

const TDeviceClass THT_USB_REL::Row{
    .Name = "THT_USB_REL",
    .TypeName = {"HYGROSENS\rREL8HC-IN8-USB"},
    .LibraryPage = "Hygrosens.bib",
    .Prefix = "USBREL-",
    .Label = {"REL8HC-IN8-USB"},
    .DeviceName = {"USB-Relaiskarte", "USB relay card", "Carte relais USB"},
    .HelpContext = 37000,
    .Create = &ConstructDevice<THT_USB_REL>,
    .DriverFiles = {"USB8IO.DLL", "BORLNDMM.DLL"},
};

// The output port comes first because the input port reads its InputByte.
THT_USB_REL::THT_USB_REL() : THTUsbDevice(Row, int(TVendorLib::USB8IO), true) {
  auto& out = AddPort<THT_USB_RELDOutPort>();
  AddPort<THT_USB_RELDInPort>(out);
}
