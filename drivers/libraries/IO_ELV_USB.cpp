/*
 * Drives three ELV modules over FTDI bridges, exchanging short frames between STX and ETX. Each
 * device lists its bridges for the dialog, opens one in SimStart, does a small piece of the
 * transfer per MachEsJetzt call and closes the bridge in SimStop, after the base class has
 * stopped. TUAD8 polls its channels by question and answer, TUIO88 lets its output and input port
 * take turns on one shared handle, and TUDA7 visits one channel per step and sends it only if its
 * value changed.
 */
#include "drivers/libraries/IO_ELV_USB.h"

#include <algorithm>
#include <cmath>

#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr uint8_t STX = 0x02, ETX = 0x03;
const char* const kUad8Description = "ELV USB-AD-Wandler";
const char* const kUio88Description = "ELV USB-I/O-Interface";
const char* const kUda7Description = "ELV USB-DA-Wandler";

// The device row of the three modules: a choice over the dialog's list, bound to BaseAddress.
template <class D>
TField<D> DeviceField() {
  // BridgeDialogChoices is one list shared by the three modules, so each getKonfigData fills it
  // with its own DeviceList right before it adds this row.
  return TFieldOf<D>::DialogOnly(
             "Device", [](const D& d) { return (int)d.BaseAddress; },
             [](D& d, int v) { d.SetAddress(Word(v)); })
      .ComboRow(
          "Ger\xE4t", [] { return BridgeDialogChoices(); }, 130);
}

// "none", then `caption` + " #" + (library index + 1) for each bridge with the description.
std::vector<std::string> ListByIndex(const TD2xx& lib, const std::string& description,
                                     const std::string& caption) {
  // The number in the caption comes from the library index, while BaseAddress is the position in
  // this list: with matching bridges at indices 0 and 2 the entries are #1 and #3, and BaseAddress
  // 2 means #3.
  std::vector<std::string> list{Translate("Kein")};
  for (int i : BridgesWithDescription(lib, description))
    list.push_back(caption + " #" + std::to_string(i + 1));
  return list;
}

void WriteFrame(const TD2xx& lib, FT_HANDLE h, const std::string& frame) {
  uint32_t written = 0;
  lib.Write(h, frame.data(), uint32_t(frame.size()), written);
}
}  // namespace

// A raw 02 or 03 in the data would be taken for a frame border, and 05 itself announces an escaped
// byte, so none of the three may travel as it is.
void AppendElvEscaped(std::string& frame, uint8_t b) {
  if (b == 0x02 || b == 0x03 || b == 0x05) {
    frame += char(0x05);
    frame += char(b + 0x10);
  } else {
    frame += char(b);
  }
}

// ---- UAD 8 ----

TUAD8AINPort::TUAD8AINPort() {
  Name = "ELV-UAD 8";
  for (int n = 0; n < 8; ++n)
    AddPin("AD " + std::to_string(n), "AD" + std::to_string(n), 0, 2.5L, false);
  SetIsInput(true);
}

const TDeviceClass TUAD8::Row{
    .Name = "TUAD8",
    .TypeName = {"ELV-UAD 8"},
    .LibraryPage = "elv.bib",
    .Prefix = "UAD8-",
    .Create = &ConstructDevice<TUAD8>,
    .DriverFiles = {"FTD2XX.dll"},
    .Library = TVendorLib::UAD8D2xx,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
};

TUAD8::TUAD8() : TIOInterface(Row) {
  LoadLibrary();  // placing the block loads the library when it can
  Port = &AddPort<TUAD8AINPort>();
  OutputCount = 0;
}

const TFieldTable<TUAD8>& TUAD8::Fields() {
  static const TFieldTable<TUAD8> table{DeviceField<TUAD8>()};
  return table;
}

void TUAD8::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  bool loaded = LoadLibrary();  // the dialog warns when it is missing
  if (DeviceList.empty())
    DeviceList = loaded ? ListByIndex(UAD8D2xx(), kUad8Description, "ELV-UAD 8")
                        : std::vector<std::string>{Translate("Kein")};
  // A stored number beyond the list falls back to "none", so that the row has an entry to show.
  if (BaseAddress >= DeviceList.size()) SetAddress(0);
  BridgeDialogChoices() = DeviceList;
  AddKonfigRow(Fields(), "Device");
}

// Without the library the method returns before the base class starts. The transfer state is reset
// so that nothing from an earlier run is taken for an answer.
void TUAD8::SimStart() {
  if (!LoadLibraryOrWarn()) return;
  const TD2xx& lib = UAD8D2xx();
  Opened = false;
  Handle = nullptr;
  if (BaseAddress != 0) {
    int i = NthBridgeWithDescription(lib, kUad8Description, BaseAddress);
    if (i >= 0) {
      lib.Open(i, Handle);
      Opened = Handle != nullptr;
    }
  }
  AwaitingAnswer = false;
  Answer.clear();
  Channel = 1;
  TIOInterface::SimStart();
  if (Opened) {
    lib.SetBaudRate(Handle, 38400);
    lib.SetDataCharacteristics(Handle, 8, 0, 2);
    WriteFrame(lib, Handle, std::string{char(STX), 'k', '/', char(ETX)});
  }
}

void TUAD8::SimStop() {
  TIOInterface::SimStop();
  if (UAD8D2xx().Library().LibraryLoaded() && Opened) {
    UAD8D2xx().Close(Handle);
    Opened = false;
    Handle = nullptr;
  }
}

// Spreads a request and its answer over several steps: one call asks for a channel, later ones
// poll until bytes arrive. The expected answer is STX, four digits, ETX; on channel 3, "1234" puts
// 1.234 V on pin 2. Six or more characters that do not fit this form leave the pin as it was, and
// the cycle goes on with the next channel.
void TUAD8::MachEsJetzt() {
  const TD2xx& lib = UAD8D2xx();
  if (!lib.Library().LibraryLoaded() || !Opened) return;
  if (!AwaitingAnswer) {
    WriteFrame(lib, Handle, std::string{char(STX), char('0' + Channel), char(ETX)});
    AwaitingAnswer = true;
    return;
  }
  uint32_t n = 0;
  lib.GetQueueStatus(Handle, n);
  n = std::min<uint32_t>(n, 90);
  char buf[90] = {};
  uint32_t got = 0;
  lib.Read(Handle, buf, n, got);
  if (got == 0) return;
  AwaitingAnswer = false;
  // Zero bytes are left out, since they would shift the ETX away from position 5.
  for (uint32_t i = 0; i < got; ++i)
    if (buf[i]) Answer += buf[i];
  if (Answer.size() < 6) return;
  if (Answer[0] == char(STX) && Answer.find(char(ETX)) == 5) {
    // A field that is no decimal number is dropped like any other garbled answer.
    const std::string field = Answer.substr(1, 4);
    bool digits =
        std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) Port->Pins[size_t(Channel - 1)]->SetValue(std::stoi(field) / 1000.0L);
  }
  Answer.clear();
  AwaitingAnswer = false;
  Channel = Channel >= 8 ? 1 : uint8_t(Channel + 1);
}

void TUAD8::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

void TUAD8::ReadIni(TIniFile& ini, const std::string& section) {
  BaseAddress = HexToWord(ini.ReadString(section, "Device", "0000"));
  PropagateBaseAddress();
}

// ---- UIO88 ----

TUIO88DOutPort::TUIO88DOutPort() {
  Name = ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
  for (int n = 0; n < 8; ++n)
    AddPin(ByLanguage("Ausgang ", "Output ", "Sortie ") + std::to_string(n),
           "DO" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

// Sends the eight bits only when they differ from the last ones sent. With only outputs 0 and 1
// set, the frame is STX, 'o', 05, 13, ETX. The delay is requested even when nothing was sent.
void TUIO88DOutPort::MachEsJetzt() {
  if (!Running) return;
  auto b = uint8_t(GetPinBits16() & 0xFF);
  if (b != LastOutput) {
    std::string frame{char(STX), 'o'};
    AppendElvEscaped(frame, b);
    frame += char(ETX);
    WriteFrame(UIO88D2xx(), Handle, frame);
    LastOutput = b;
  }
  Delay(10);
}

TUIO88DInPort::TUIO88DInPort() {
  Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                    "Entr\xE9"
                    "es digitales");
  for (int n = 0; n < 8; ++n)
    AddPin(ByLanguage("Eingang ", "Input ",
                      "Entr\xE9"
                      "e ") +
               std::to_string(n),
           "DI" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

void TUIO88DInPort::SimStart() {
  TIOPort::SimStart();
  RequestPending = false;
}

// Plain data makes a frame of four bytes, escaped data one of five: STX, 'I', 05, 13, ETX gives
// 0x03. An unknown escape code yields 0 and still counts as an answer; bits stays untouched when
// the result is false.
bool DecodeUio88Answer(const std::string& f, uint8_t& bits) {
  if (f.size() < 4 || f.front() != char(STX) || f.back() != char(ETX) || f[1] != 'I') return false;
  auto b = uint8_t(f[2]);
  if (b == 0x05) {
    uint8_t next = f.size() > 4 ? uint8_t(f[3]) : 0;
    b = next == 0x12 ? 0x02 : next == 0x13 ? 0x03 : next == 0x15 ? 0x05 : 0;
  }
  bits = b;
  return true;
}

// Sends a request, then reads at most one byte per call, so a plain four-byte answer takes at
// least four more calls. ETX can mark the end because a 03 in the data arrives escaped.
void TUIO88DInPort::MachEsJetzt() {
  if (!Running) return;
  const TD2xx& lib = UIO88D2xx();
  if (!RequestPending) {
    // Drops bytes left from before, which would otherwise be read as the start of this answer.
    lib.Purge(Handle, d2xx::kPurgeRx);
    WriteFrame(lib, Handle, std::string{char(STX), 'I', char(ETX)});
    RequestPending = true;
    Delay(10);
    return;
  }
  uint8_t c = 0;
  uint32_t got = 0;
  lib.Read(Handle, &c, 1, got);
  if (got == 0) return;
  Received += char(c);
  // Keeps only the newest 64 bytes while no ETX arrives, which bounds the buffer.
  if (Received.size() > 64) Received.erase(0, Received.size() - 64);
  if (c != ETX) return;
  uint8_t bits = 0;
  if (DecodeUio88Answer(Received, bits)) {
    SetPinsFromBits16(bits);
    RequestPending = false;
  }
  Received.clear();
}

const TDeviceClass TUIO88::Row{
    .Name = "TUIO88",
    .TypeName = {"ELV-UIO88"},
    .LibraryPage = "elv.bib",
    .Prefix = "UIO88-",
    .Create = &ConstructDevice<TUIO88>,
    .DriverFiles = {"UIO88.DLL"},
};

TUIO88::TUIO88() : TIOInterface(Row) {
  OutPort = &AddPort<TUIO88DOutPort>();
  InPort = &AddPort<TUIO88DInPort>();
}

const TFieldTable<TUIO88>& TUIO88::Fields() {
  static const TFieldTable<TUIO88> table{DeviceField<TUIO88>()};
  return table;
}

// Collects the serial numbers of the bridges that carry the UIO88 description, in library order;
// device number n is entry n - 1. If the count fails or exceeds 1024 the list stays empty, and
// callers then find no entry for any device number.
void TUIO88::RefreshSerialList() {
  LoadUIO88();
  const TD2xx& lib = UIO88D2xx();
  lib.Purge(Handle, d2xx::kPurgeRx);
  lib.Purge(Handle, d2xx::kPurgeTx);
  SerialList.clear();
  uint32_t n = 0;
  if (lib.ListCount(n) != d2xx::kOk || n > 1024) return;
  for (uint32_t i = 0; i < n; ++i) {
    std::string d, serial;
    if (lib.ListText(i, 2, d) != d2xx::kOk || d != kUio88Description) continue;
    lib.ListText(i, 1, serial);
    SerialList.push_back(serial);
  }
}

void TUIO88::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  if (DeviceList.empty()) {
    RefreshSerialList();
    DeviceList = {Translate("Kein")};
    for (size_t n = 1; n <= SerialList.size(); ++n)
      DeviceList.push_back("ELV - UIO88 #" + std::to_string(n));
  }
  if (BaseAddress >= DeviceList.size()) SetAddress(0);
  BridgeDialogChoices() = DeviceList;
  AddKonfigRow(Fields(), "Device");
}

// Remembers the serial number behind the chosen device number, so that SimStart can find the same
// bridge even when the order of the list changes. For "none" or a number beyond the list the
// earlier serial number stays.
void TUIO88::setKonfigData() {
  TIOInterface::setKonfigData();
  RefreshSerialList();
  if (BaseAddress != 0 && SerialList.size() >= BaseAddress)
    PreferredSerial = SerialList[BaseAddress - 1u];
}

void TUIO88::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  f.String("PreferredSerial", PreferredSerial);
}

// Tries the remembered serial number first. If that bridge does not open, the device number picks
// one from the fresh list, and its serial number becomes the preferred one.
void TUIO88::SimStart() {
  const TD2xx& lib = UIO88D2xx();
  RefreshSerialList();
  Handle = nullptr;
  if (lib.OpenBySerial(PreferredSerial, Handle) != d2xx::kOk || !Handle) {
    if (BaseAddress != 0 && SerialList.size() >= BaseAddress) {
      PreferredSerial = SerialList[BaseAddress - 1u];
      lib.OpenBySerial(PreferredSerial, Handle);
    }
  }
  lib.SetBaudRate(Handle, 9600);
  lib.SetDataCharacteristics(Handle, 8, 0, 2);
  lib.SetFlowControl(Handle, 0, 0x11, 0x13);
  lib.SetChars(Handle, 0, 0, 0, 0);
  // The short read timeout matters to the input port, which calls Read without first asking
  // whether a byte is there.
  lib.SetTimeouts(Handle, 1, 0);
  // The ports talk to the bridge themselves, so they get the handle before the base class starts
  // the run.
  OutPort->Handle = InPort->Handle = Handle;
  TIOInterface::SimStart();
}

void TUIO88::SimStop() {
  TIOInterface::SimStop();
  UIO88D2xx().Close(Handle);
  Handle = OutPort->Handle = InPort->Handle = nullptr;
}

// Gives the steps to the two ports in turn, and to neither while one of them is Busy. A new device
// begins with the input port.
void TUIO88::MachEsJetzt() {
  if (BaseAddress == 0 || OutPort->Busy || InPort->Busy || !Running) return;
  bool output = NextIsOutput;
  NextIsOutput = !NextIsOutput;
  if (output) OutPort->MachEsJetzt();
  else InPort->MachEsJetzt();
}

void TUIO88::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
  ini.WriteString(section, "Prefered_SerialNo", PreferredSerial);
}

void TUIO88::ReadIni(TIniFile& ini, const std::string& section) {
  BaseAddress = HexToWord(ini.ReadString(section, "Device", "0000"));
  // WriteIni uses the same spelling of this key; changing it in one place only would lose the
  // stored number.
  PreferredSerial = ini.ReadString(section, "Prefered_SerialNo", "");
  PropagateBaseAddress();
}

// ---- UDA 7 ----

TUDA7AOutPort::TUDA7AOutPort() {
  Name = "ELV-UDA 7";
  for (int i = 0; i < 8; ++i)
    AddPin("DA " + std::to_string(i), "DA" + std::to_string(i), 0, 2.55L, false);
  SetIsInput(false);
}

const TDeviceClass TUDA7::Row{
    .Name = "TUDA7",
    .TypeName = {"ELV-UDA 7"},
    .LibraryPage = "elv.bib",
    .Prefix = "UDA7-",
    .Create = &ConstructDevice<TUDA7>,
    .DriverFiles = {"FTD2XX.dll"},
    .Library = TVendorLib::UAD8D2xx,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
};

TUDA7::TUDA7() : TIOInterface(Row) { Port = &AddPort<TUDA7AOutPort>(); }

const TFieldTable<TUDA7>& TUDA7::Fields() {
  static const TFieldTable<TUDA7> table{DeviceField<TUDA7>()};
  return table;
}

void TUDA7::getKonfigData() {
  TIOInterface::getKonfigData();
  bool loaded = LoadLibrary();  // the dialog warns when it is missing
  if (DeviceList.empty())
    DeviceList = loaded ? ListByIndex(UAD8D2xx(), kUda7Description, "ELV-UDA 7")
                        : std::vector<std::string>{Translate("Kein")};
  if (BaseAddress >= DeviceList.size()) SetAddress(0);
  SetPinEditorPorts();
  BridgeDialogChoices() = DeviceList;
  AddKonfigRow(Fields(), "Device");
}

void TUDA7::SimStart() {
  if (!LoadLibraryOrWarn()) return;
  const TD2xx& lib = UAD8D2xx();
  Opened = false;
  Handle = nullptr;
  if (BaseAddress != 0) {
    int i = NthBridgeWithDescription(lib, kUda7Description, BaseAddress);
    if (i >= 0) {
      lib.Open(i, Handle);
      Opened = Handle != nullptr;
    }
  }
  Channel = 1;
  TIOInterface::SimStart();
  if (Opened) {
    lib.SetBaudRate(Handle, 19200);
    lib.SetDataCharacteristics(Handle, 8, 0, 2);
  }
  // Every channel differs from its last value, so each is sent once.
  for (auto& p : Port->Pins) p->LastValue = p->GetValue() - 1.0L;
}

void TUDA7::SimStop() {
  TIOInterface::SimStop();
  if (LoadLibraryOrWarn() && Opened) {
    UAD8D2xx().Close(Handle);
    Opened = false;
    Handle = nullptr;
  }
}

// One unit is 10 mV, so 2.55 V is the most a byte can carry. On channel 1, 1.23 V becomes 123, and
// 0.05 V becomes 5, which is escaped: STX, '1', 05, 15, ETX. Rounding keeps a product just below a
// whole number from losing a unit.
std::string Uda7Frame(int channel, Extended volts) {
  Extended v = std::clamp(volts, 0.0L, 2.55L);
  auto d = uint8_t(std::lround((double)(v * 100.0L)));
  std::string frame{char(STX), char('0' + channel)};
  AppendElvEscaped(frame, d);
  frame += char(ETX);
  return frame;
}

// Moves on before sending, so a run starts with channel 2 and reaches channel 1 last. An unchanged
// channel still uses up its call; a new value therefore waits at most eight calls.
void TUDA7::SendNextChannel() {
  Channel = Channel >= 8 ? 1 : uint8_t(Channel + 1);
  TPin& pin = *Port->Pins[size_t(Channel - 1)];
  Extended v = pin.GetValue();
  if (v == pin.LastValue) return;
  pin.LastValue = v;
  WriteFrame(UAD8D2xx(), Handle, Uda7Frame(Channel, v));
}

void TUDA7::MachEsJetzt() {
  if (UAD8D2xx().Library().LibraryLoaded() && Opened) SendNextChannel();
}

void TUDA7::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

void TUDA7::ReadIni(TIniFile& ini, const std::string& section) {
  BaseAddress = HexToWord(ini.ReadString(section, "Device", "0000"));
  PropagateBaseAddress();
}
