/*
 * Shifts bits in and out of relay, input and A/D modules by switching the control lines of a COM
 * port instead of sending text. DTR carries data out, CTS brings data in, a break or a zero byte
 * makes the clock, and RTS stays on while a word is shifted out. The port classes build their
 * sequences from these line primitives. The device opens the COM port at start, shares the handle
 * with its ports and closes it at stop; the A/D ports alternate between asking for a channel and
 * reading it.
 */
#include "drivers/serial/IO_VModul.h"

#include <chrono>

#include "hardware/HardwareClock.h"
#include "platform/LineSim.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// Cut to 32 bits, so the count can wrap to 0; code that compares it with LastTick has to allow for
// that.
uint32_t Tick() { return uint32_t(hwclock::TickCount()); }

// Numbers start at first while pin indexes start at 0: with first 1, pin 0 is "R1" and pin 15 is
// "R16".
void AddPins(TIOPort& port, int first, int count, const std::string& name,
             const std::string& shortName) {
  for (int n = first; n < first + count; ++n)
    port.AddPin(name + std::to_string(n), shortName + std::to_string(n), 0, 5.0L, false);
}

// For the free functions below, which have no port whose Delay they could use.
void SystemSleep(int ms) { timing::Time().Sleep(std::chrono::milliseconds(ms)); }

// The position in the list equals the COM number, with 0 for none, so the combo index can be used
// as the port number directly.
std::vector<std::string> ComItems(int max) {
  std::vector<std::string> items{Translate("Kein")};
  for (int n = 1; n <= max; ++n) items.push_back("COM " + std::to_string(n));
  return items;
}

template <class D>
TDeviceClass ModuleRow(const char* name, const char* prefix, const char* bibo, const char* label,
                       const char* device) {
  // The same text fills all three language slots. The library page is not set here; OnLibraryPage
  // adds it around each call.
  return TDeviceClass{.Name = name,
                      .TypeName = {bibo, bibo, bibo},
                      .Prefix = prefix,
                      .Label = {label, label, label},
                      .DeviceName = {device, device, device},
                      .Create = &ConstructDevice<D>};
}

struct TVoltRange {
  Extended Min, Max;
};
// In the order of VModulRangeNames: an index picks the text there and the limits here, so both
// lists must change together.
constexpr TVoltRange kRanges[6] = {{-10, 10}, {0, 10}, {-5, 5}, {0, 5}, {0, 2.5L}, {0, 25}};
}  // namespace

// ---- the lines -------------------------------------------------------------------------------

void TVModulLines::Rts(bool on) const {
  // Without a handle the line calls do nothing and Cts reads false, so a port can run through its
  // sequence with no COM port open.
  if (ComHandle) ComHandle->SetRts(on);
}
void TVModulLines::Dtr(bool on) const {
  if (ComHandle) ComHandle->SetDtr(on);
}
void TVModulLines::Break(bool on) const {
  if (ComHandle) ComHandle->SetBreak(on);
}
bool TVModulLines::Cts() const {
  int bits = 0;
  // A failed query of the modem lines counts as CTS off.
  return ComHandle && ComHandle->GetModemLines(bits) == 0 && (bits & serial::kCts);
}

// One clock for the module's shift register. The RS232 kinds hold the break state for a moment;
// the USB kinds send a zero byte, whose start bit and zero data bits form a single pulse on the
// transmit line.
void TVModulLines::ClockPulse(TIOPort& port) const {
  static const uint8_t zero = 0;
  switch (Kind) {
    case TVModulKind::IoRs232:
    case TVModulKind::AdRs232:
      // Brings the line to rest first, so that the break that follows is a real edge.
      Break(false);
      Break(true);
      port.Delay(Kind == TVModulKind::IoRs232 ? 3 : 1);
      Break(false);
      break;
    case TVModulKind::IoUsb:
      // A byte can shape a pulse only when the line is not held in break.
      Break(false);
      if (ComHandle) ComHandle->Write(&zero, 1, 100);
      break;
    case TVModulKind::AdUsb:
      if (ComHandle) ComHandle->Write(&zero, 1, 100);
      port.Delay(2);
      break;
  }
}

void TVModulLines::DataBit(TIOPort& port, bool on) const {
  Dtr(on);
  // The bit must be stable before the clock. The USB I/O kind does not wait here because its
  // set_relais waits itself.
  if (Kind != TVModulKind::IoUsb) port.Delay(1);
}

// DTR has two uses: it carries data while RTS is on, and with RTS off its pulse loads the module's
// inputs for reading. Callers must therefore have RTS off.
void TVModulLines::LoadPulse(TIOPort& port) const {
  Dtr(true);
  port.Delay(1);
  Dtr(false);
}

// Returns null for port 0, for a number without a device path and when opening fails. Callers pass
// the null on, since the line functions and the reset accept it.
std::shared_ptr<serial::SerialPort> OpenVModulCom(int n) {
  if (n <= 0) return nullptr;
  std::string path = serial::ComDevicePath(n);
  if (path.empty()) return nullptr;
  std::shared_ptr<serial::SerialPort> port = serial::CreateSerialPort(path);
  if (port->Open(path) != 0) return nullptr;
  return port;
}

// Puts all lines at rest, then gives eight RTS pulses with DTR off. The sleeps add up to at least
// 5 + 8 x 3 = 29 ms, during which the caller is blocked.
void ResetVModul(serial::SerialPort* handle) {
  if (!handle) return;
  handle->SetBreak(false);
  handle->SetDtr(false);
  handle->SetRts(false);
  SystemSleep(5);
  for (int i = 0; i < 8; ++i) {
    handle->SetDtr(false);
    handle->SetRts(true);
    SystemSleep(3);
    handle->SetDtr(false);
    handle->SetRts(false);
  }
}

void SetVModulUsbLine(serial::SerialPort* handle) {
  if (!handle) return;
  serial::LineSettings line;
  // Speed and data bits set the length of the clock pulse: a start bit and seven zero bits at
  // 256000 baud last 8 / 256000 s, about 31 microseconds.
  line.Baud = 256000;
  line.DataBits = 7;
  line.ParityMode = serial::Parity::None;
  line.StopBits = 0;
  handle->Apply(line);
}

// ---- VModul I/O ports ------------------------------------------------------------------------

TVModulOutPort::TVModulOutPort(TVModulKind kind) : TVModulLines(kind) {
  ClearPins();
  AddPins(*this, 1, 16, ByLanguage("Relais ", "Relay ", "Relais "), "R");
  SetIsInput(false);
}
TVModulOutPort::TVModulOutPort() : TVModulOutPort(TVModulKind::IoRs232) {
  Name = ByLanguage("Relais", "Relays", "Relais");
}

void TVModulOutPort::MachEsJetzt() {
  if (BaseAddress == 0) return;
  Word bits = GetPinBits16();
  // Shifting out sixteen bits is slow, so an unchanged word is not sent again.
  if (bits == LastBits) return;
  set_relais(bits);
  LastBits = bits;
}

// Sends the lowest bit first, each bit on DTR before its clock pulse, which makes sixteen clocks
// in all. For 0x0005 DTR goes on, off, on and then stays off for thirteen bits. RTS falls only
// after the last clock, so it encloses the whole word.
void TVModulOutPort::set_relais(Word bits) {
  Rts(true);
  Delay(5);
  DataBit(*this, bits & 1);
  for (int i = 1; i < 16; ++i) {
    ClockPulse(*this);
    DataBit(*this, bits & (1u << i));
  }
  ClockPulse(*this);
  Rts(false);
  Delay(1);
}

TVModulUSBOutPort::TVModulUSBOutPort() : TVModulOutPort(TVModulKind::IoUsb) {
  Name = ByLanguage("Relais des VModul-I/O", "VModul relays", "Relais VModul");
}

void TVModulUSBOutPort::set_relais(Word bits) {
  Rts(true);
  Delay(1);
  for (int i = 0; i < 16; ++i) {
    DataBit(*this, bits & (1u << i));
    // Takes the place of the wait that DataBit leaves out for this kind.
    Delay(1);
    ClockPulse(*this);
  }
  Rts(false);
  Delay(1);
}

TxcomUSBOutPort::TxcomUSBOutPort() {
  Name = ByLanguage("TTL-Ausg\xE4nge", "TTL outputs", "Sorties TTL");
  // The base constructor has already added sixteen relay pins; without this the port would end up
  // with 32.
  ClearPins();
  AddPins(*this, 1, 16, ByLanguage("Ausgang ", "Output ", "Sortie "), "O");
  SetIsInput(false);
}

TVModulInPort::TVModulInPort(TVModulKind kind) : TVModulLines(kind) {
  ClearPins();
  AddPins(*this, 1, 16,
          ByLanguage("Eingang ", "Input ",
                     "Entr\xE9"
                     "e "),
          "I");
  SetIsInput(true);
}
TVModulInPort::TVModulInPort() : TVModulInPort(TVModulKind::IoRs232) {
  Name = ByLanguage("Optoeing\xE4nge", "Opto inputs",
                    "Entr\xE9"
                    "es Opto");
}

void TVModulInPort::MachEsJetzt() {
  if (BaseAddress == 0) return;
  if (uint32_t(Tick() - LastTick) <= 10) return;  // unsigned: the pacing survives a wrap
  Rts(false);
  LoadPulse(*this);
  // CTS is read before the clock, because the load pulse already presents the first input; each
  // clock then brings up the next one.
  for (size_t i = 0; i < 16 && i < Pins.size(); ++i) {
    Pins[i]->SetValue(Cts() ? 5.0L : 0.0L);
    ClockPulse(*this);
  }
  LastTick = Tick();
}

TVModulUSBInPort::TVModulUSBInPort() : TVModulInPort(TVModulKind::IoUsb) {
  Name = ByLanguage("Opto-Eing\xE4nge des VModul-I/O", "VModul inputs",
                    "Entr\xE9"
                    "es VModul");
}

void TVModulUSBInPort::MachEsJetzt() {
  if (BaseAddress == 0) return;
  uint32_t now = Tick();
  // When the count has wrapped, the waiting time starts anew from the current tick, which delays
  // one reading by at most a single interval.
  if (now < LastTick) LastTick = now;
  if (now - LastTick < 16) return;
  Rts(false);
  LoadPulse(*this);
  Rts(false);
  for (size_t i = 0; i < 16 && i < Pins.size(); ++i) {
    Pins[i]->SetValue(Cts() ? 5.0L : 0.0L);
    ClockPulse(*this);
    // Lets CTS follow the clock before the next read. Over a full scan these waits add up to 16 x
    // 7 = 112 units of Delay.
    Delay(7);
  }
  LastTick = Tick();
}

// ---- VModul I/O devices ----------------------------------------------------------------------

const TDeviceClass TVModul::Row =
    OnLibraryPage(ModuleRow<TVModul>("TVModul", "VModul", "Kolter\rVModul-I/O",
                                     "Kolter VModul-I/O (RS232)", "VModul-I/O"),
                  "kolter.bib", 0);
const TDeviceClass TVModulUSB::Row =
    OnLibraryPage(ModuleRow<TVModulUSB>("TVModulUSB", "VM", "Kolter\rVModul-I/O-USB",
                                        "Kolter VModul-I/O-USB", "VModul-I/O-USB"),
                  "kolter.bib", 0);
const TDeviceClass TxcomUSB::Row =
    OnLibraryPage(ModuleRow<TxcomUSB>("TxcomUSB", "Proto", "Kolter\rUSB-PROTO", "Kolter USB-Proto",
                                      "Kolter USB-PROTO"),
                  "kolter.bib", 0);

TVModul::TVModul(const TDeviceClass& row) : TIOInterface(row) {
  AddPort<TVModulOutPort>();
  AddPort<TVModulInPort>();
  OutputCount = 16;
}
TVModul::TVModul() : TVModul(Row) {}
TVModul::~TVModul() { SetHandle(nullptr); }

TVModulUSB::TVModulUSB(const TDeviceClass& row) : TVModul(row) {
  // The base constructor has already built the RS232 ports; they are replaced by ports that clock
  // the USB way.
  ClearSubPorts();
  AddPort<TVModulUSBOutPort>();
  AddPort<TVModulUSBInPort>();
}
TVModulUSB::TVModulUSB() : TVModulUSB(Row) {}

TxcomUSB::TxcomUSB() : TVModulUSB(Row) {
  ClearSubPorts();
  AddPort<TxcomUSBOutPort>();
  auto& in = AddPort<TVModulUSBInPort>();
  in.Name = ByLanguage("TTL-Eing\xE4nge", "TTL inputs",
                       "Entr\xE9"
                       "es TTL");
}

void TVModul::SetComIndex(int n) {
  // A number out of range leaves the old port in place; 0 is valid and means none. The ports test
  // their own BaseAddress, hence the propagation.
  if (n < 0 || n > kMaxCom) return;
  BaseAddress = Word(n);
  PropagateBaseAddress();
}

const TFieldTable<TVModul>& TVModul::Fields() {
  using F = TFieldOf<TVModul>;
  static const TFieldTable<TVModul> table{
      F::DialogOnly("COM", &TVModul::ComIndex, &TVModul::SetComIndex)
          .Check(0, kMaxCom)
          .ComboRow(
              "COM", [] { return ComItems(kMaxCom); }, 130)
          .Verbatim(),
  };
  return table;
}

const TDriverFields* TVModul::ClassFields() const { return DriverFields<TVModul>(); }

void TVModul::setKonfigData() {
  TIOInterface::setKonfigData();
  PropagateBaseAddress();  // the reset reaches the new line
  ResetPins();
}

// The pins are reset while the COM port is open, so a device at rest is started for the moment and
// stopped again. The running state is noted first because SimStop comes before its last use.
void TVModul::ResetPins() {
  bool wasRunning = Running != 0;
  if (wasRunning) SimStop();
  SimStart();
  TIOInterface::ResetPins();
  if (!wasRunning) SimStop();
}

// Closes the old port unless it is the same one, then gives the new handle to each port that
// drives lines. Ports and device must share one handle; null detaches them all.
void TVModul::SetHandle(std::shared_ptr<serial::SerialPort> handle) {
  if (ComHandle && ComHandle != handle) ComHandle->Close();
  ComHandle = std::move(handle);
  for (auto& p : Ports)
    if (auto* lines = dynamic_cast<TVModulLines*>(p.get())) lines->ComHandle = ComHandle;
}

void TVModul::SimStart() {
  TIOInterface::SimStart();
  SetHandle(OpenVModulCom(BaseAddress));
  // Differs from a pin word of 0, so the first step writes out relays that are all off.
  OutPort().LastBits = 1;
  InPort().LastTick = 0;
}

void TVModulUSB::SimStart() {
  // The base start opens the new port before its SetHandle closes the old one, so a port still
  // open here could block its own reopening.
  SetHandle(nullptr);
  TVModul::SimStart();
  SetVModulUsbLine(ComHandle.get());
  ResetVModul(ComHandle.get());
}

void TVModul::SimStop() {
  TIOInterface::SimStop();
  SetHandle(nullptr);
}

void TVModul::UpdateInfo() {
  Info.clear();
  Info.push_back(BaseAddress == 0 ? Name + ": keine"
                                  : Name + ": COM " + std::to_string(BaseAddress));
}

void TVModul::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, "COM", BaseAddress);
}

void TVModul::ReadIni(TIniFile& ini, const std::string& section) {
  int n = ini.ReadInteger(section, "COM", 0);
  // A stored number out of range becomes 0, no port, whereas SetComIndex would keep the previous
  // one.
  BaseAddress = Word(n >= 0 && n <= kMaxCom ? n : 0);
  PropagateBaseAddress();
}

// ---- VModul A/D ports ------------------------------------------------------------------------

const std::vector<std::string>& VModulRangeNames() {
  static const std::vector<std::string> names{"+/- 10,0 V", "0...10,0 V", "+/-  5,0 V",
                                              "0 .. 5,0 V", "0 .. 2,5 V", "0 .. 25 mA (Shunt)"};
  return names;
}

TVModulADAInPort::TVModulADAInPort(TVModulKind kind) : TVModulLines(kind) {
  Name = ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
  ClearPins();
  for (int n = 0; n < 16; ++n)
    AddPin(ByLanguage("Analog ", "Analogue ", "Analogique ") + std::to_string(n),
           "A" + std::to_string(n), 0, 0, false);
  SetIsInput(true);
  SetRange(0);
}
TVModulADAInPort::TVModulADAInPort() : TVModulADAInPort(TVModulKind::AdRs232) {}

// Raw 0 stands for the lower limit and 65535 for the upper one: with index 2 these are -5 and +5.
// An index outside 0 to 5 falls back to range 0.
void TVModulADAInPort::SetRange(int rangeIndex) {
  const TVoltRange& r = kRanges[rangeIndex >= 0 && rangeIndex <= 5 ? rangeIndex : 0];
  for (auto& p : Pins) {
    p->RawMin = 0;
    p->RawMax = 65535;
    p->RangeMin = r.Min;
    p->RangeMax = r.Max;
  }
}

void TVModulADAInPort::MachEsJetzt() {
  if (BaseAddress == 0 || Pins.empty()) return;
  if (uint32_t(Tick() - LastTick) <= 8) return;  // unsigned: the pacing survives a wrap
  // Request and reading take separate steps at least nine ticks apart, which gives the converter
  // its time. A round of sixteen channels therefore needs 32 steps, or at least 288 ticks.
  if (!RequestPending) KanalAnfordern();
  else Receive();
  LastTick = Tick();
}

void TVModulADAInPort::KanalAnfordern() {
  // The module counts channels from 1. Channel 4 is sent as 5, lowest bit first: 1, 0, 1 and five
  // zeros.
  uint8_t number = uint8_t(Channel + 1);
  Rts(true);
  Delay(2);
  DataBit(*this, number & 1);
  for (int i = 1; i < 8; ++i) {
    ClockPulse(*this);
    DataBit(*this, number & (1u << i));
  }
  ClockPulse(*this);
  Rts(false);
  RequestPending = true;
}

// Collects sixteen bits, lowest first, for the channel asked for in the previous step. RTS is
// already off, as KanalAnfordern left it.
void TVModulADAInPort::Receive() {
  LoadPulse(*this);
  Word result = 0;
  for (int i = 0; i < 16; ++i) {
    bool cts = Cts();
    if (cts != Usb()) result = Word(result | (1u << i));  // the USB module's input is inverted
    ClockPulse(*this);
  }
  if (Channel >= Pins.size()) Channel = 0;
  Pins[Channel]->SetRaw(result);
  // The USB kinds wrap at the number of pins, so a port with a single pin keeps asking for channel
  // 0; the RS232 kind runs through all sixteen.
  if (Usb()) Channel = Channel + 1u >= Pins.size() ? 0 : uint8_t(Channel + 1);
  else Channel = Channel >= 15 ? 0 : uint8_t(Channel + 1);
  RequestPending = false;
}

TVModulADUSBAInPort::TVModulADUSBAInPort() : TVModulADAInPort(TVModulKind::AdUsb) {}

void TVModulADUSBAInPort::KanalAnfordern() {
  uint8_t number = uint8_t(Channel + 1);
  Rts(true);
  Delay(1);
  for (int i = 0; i < 8; ++i) {
    DataBit(*this, number & (1u << i));
    ClockPulse(*this);
  }
  Rts(false);
  RequestPending = true;
}

TMini_ADAInPort::TMini_ADAInPort() {
  Name = ByLanguage("Analogeingang", "Analogue input",
                    "Entr\xE9"
                    "e analogique");
  ClearPins();
  const char* name = ByLanguage("Analogeingang", "Analogue input",
                                "Entr\xE9"
                                "e analogique");
  AddPin(name, "A", 0, 0, false);
  SetIsInput(true);
  // The range belongs to the pins, so the new pin needs it set again after ClearPins.
  SetRange(0);
}

// ---- VModul A/D devices ----------------------------------------------------------------------

const TDeviceClass TVModulAD::Row =
    OnLibraryPage(ModuleRow<TVModulAD>("TVModulAD", "VM-AD", "Kolter\rVModul-A/D",
                                       "Kolter VModul A/D (RS232)", "Kolter VModul A/D"),
                  "kolter.bib", 0);
const TDeviceClass TVModulADUSB::Row =
    OnLibraryPage(ModuleRow<TVModulADUSB>("TVModulADUSB", "VM-AD", "Kolter\rVModul-A/D-USB",
                                          "Kolter VModul A/D-USB", "VModul A/D-USB"),
                  "kolter.bib", 0);
const TDeviceClass TMini_AD::Row =
    OnLibraryPage(ModuleRow<TMini_AD>("TMini_AD", "VAD", "Kolter mini\rVModul-A/D-USB", "A/D",
                                      "VModul A/D-USB -mini-"),
                  "kolter.bib", 0);

TVModulAD::TVModulAD(const TDeviceClass& row) : TIOInterface(row) {
  AddPort<TVModulADAInPort>();
  OutputCount = 0;
}
TVModulAD::TVModulAD() : TVModulAD(Row) {}
TVModulAD::~TVModulAD() { SetHandle(nullptr); }

TVModulADUSB::TVModulADUSB(const TDeviceClass& row) : TVModulAD(row) {
  ClearSubPorts();
  AddPort<TVModulADUSBAInPort>();
}
TVModulADUSB::TVModulADUSB() : TVModulADUSB(Row) {}

TMini_AD::TMini_AD() : TVModulADUSB(Row) {
  ClearSubPorts();
  AddPort<TMini_ADAInPort>();
}

void TVModulAD::SetComIndex(int n) {
  if (n < 0 || n > kMaxCom) return;
  BaseAddress = Word(n);
  PropagateBaseAddress();
}

// The index is stored as given, and SetRange treats one out of range as 0.
void TVModulAD::SetRangeIndex(int index) {
  RangeIndex = index;
  InPort().SetRange(RangeIndex);
  RebuildPinList();
}

const TFieldTable<TVModulAD>& TVModulAD::Fields() {
  using F = TFieldOf<TVModulAD>;
  // Only RangeIndex belongs to the record; COM is a dialog row whose number is kept by WriteIni
  // and ReadIni.
  static const TFieldTable<TVModulAD> table =
      TFieldTable<TVModulAD>{
          F::Integer("RangeIndex", &TVModulAD::Range, &TVModulAD::SetRangeIndex)
              .ComboRow(
                  "Bereich", [] { return VModulRangeNames(); }, 130)
              .Suffix(" [Jumper]"),
          F::DialogOnly("COM", &TVModulAD::ComIndex, &TVModulAD::SetComIndex)
              .Check(0, kMaxCom)
              .ComboRow(
                  "COM", [] { return ComItems(kMaxCom); }, 130)
              .Verbatim(),
      }
          .Shown({.Rows = {"COM", "RangeIndex"}});
  return table;
}

const TDriverFields* TVModulAD::ClassFields() const { return DriverFields<TVModulAD>(); }

void TVModulAD::SetHandle(std::shared_ptr<serial::SerialPort> handle) {
  if (ComHandle && ComHandle != handle) ComHandle->Close();
  ComHandle = std::move(handle);
  for (auto& p : Ports)
    if (auto* lines = dynamic_cast<TVModulLines*>(p.get())) lines->ComHandle = ComHandle;
}

void TVModulAD::SimStart() {
  TIOInterface::SimStart();
  // Closing first frees the port for reopening, and leaves the device without a handle when no COM
  // port is chosen.
  SetHandle(nullptr);
  if (BaseAddress == 0) return;
  SetHandle(OpenVModulCom(BaseAddress));
  TVModulADAInPort& in = InPort();
  // A request left from the last run must not count, or the first step would read a conversion
  // that was not asked for.
  in.RequestPending = false;
  in.Channel = 0;
  in.LastTick = 0;
  ResetVModul(ComHandle.get());
}

void TVModulADUSB::SimStart() {
  SetHandle(nullptr);
  TVModulAD::SimStart();
  SetVModulUsbLine(ComHandle.get());
  // The base start has reset the module before the USB line settings were applied; this reset
  // follows them.
  ResetVModul(ComHandle.get());
}

void TVModulAD::SimStop() {
  TIOInterface::SimStop();
  SetHandle(nullptr);
}

void TVModulAD::UpdateInfo() {
  Info.clear();
  Info.push_back(BaseAddress == 0 ? Name + ": keine"
                                  : Name + ": COM " + std::to_string(BaseAddress));
}

void TVModulAD::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, "COM", BaseAddress);
}

void TVModulAD::ReadIni(TIniFile& ini, const std::string& section) {
  int n = ini.ReadInteger(section, "COM", 0);
  BaseAddress = Word(n >= 0 && n <= kMaxCom ? n : 0);
  PropagateBaseAddress();
}

void TVModulAD::RecordFields(TRecordFields& f) {
  f.Fields(*this, Fields());
  TIOInterface::RecordFields(f);
  if (f.Reading()) {
    // Applied after the base class has read its part, so the pins end with the limits that belong
    // to RangeIndex.
    InPort().SetRange(RangeIndex);
  }
}
