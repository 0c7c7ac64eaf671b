/*
 * Drives one CompuLAB USB module: each exchange sends the eight output bits and brings back an
 * 8-byte frame with the digital inputs and one set of 10-bit analogue values. Which set the frame
 * carries depends on the multiplexer choice kept in MuxSelect, so MachEsJetzt first stores the
 * answer under the current choice and then selects the next. SimStart opens the link and brings
 * module and MuxSelect to the same state; SimStop releases it. BaseAddress 0 means no device and
 * makes these three methods return at once.
 */
#include "drivers/libraries/IO_Compulab_USB.h"

#include <algorithm>

#include "platform/Usb.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr unsigned kTimeoutMs = 100;
constexpr double kExchangeWaitMs = 5;

// The index in this list is the device number: 0 is "none" and entry n stands for BaseAddress n,
// so the clamp to 0..9 in Fields has to follow the length of the list.
const std::vector<std::string>& DeviceChoices() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> l{Translate("Kein")};
    for (int n = 1; n <= 9; ++n) l.push_back("CompuLAB USB #" + std::to_string(n));
    return l;
  }();
  return list;
}
}  // namespace

TCompulabUSBAnalogInPort::TCompulabUSBAnalogInPort() {
  Name = ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
  std::string prefix = ByLanguage("Analog ", "Analogue ", "Analogique ");
  for (const char* c : {"A", "B", "C"}) AddPin(prefix + c, c, 0, 5.0L, false);
  SetIsInput(true);
}

const TDeviceClass TCompulab_USB::Row{
    .Name = "TCompulab_USB",
    .TypeName = {"CompuLAB USB"},
    .LibraryPage = "modulbus.bib",
    .Prefix = "CLAB",
    .Create = &ConstructDevice<TCompulab_USB>,
};

// MachEsJetzt reaches the ports by position (0 outputs, 1 digital inputs, 2 analogue inputs), so
// the order of these AddPort calls is fixed.
TCompulab_USB::TCompulab_USB() : TIOInterface(Row) {
  AddPort<TDOutPort>().Name =
      ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
  AddPort<TDInPort>().Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                                        "Entr\xE9"
                                        "es digitales");
  AddPort<TCompulabUSBAnalogInPort>();
}

// Defined here because the header only forward-declares usb::Link, and unique_ptr needs the full
// type to delete it.
TCompulab_USB::~TCompulab_USB() = default;

const TFieldTable<TCompulab_USB>& TCompulab_USB::Fields() {
  using F = TFieldOf<TCompulab_USB>;
  // Shows a bool member as a two-entry choice, 0 digital and 1 analogue. These rows serve only the
  // dialog; the Boolean fields below store the same members.
  auto group = [](const char* name, bool TCompulab_USB::*member, const char* caption) {
    return F::DialogOnly(
               name, [member](const TCompulab_USB& d) { return d.*member ? 1 : 0; },
               [member](TCompulab_USB& d, int v) { d.*member = v != 0; })
        .ComboRow(caption, {"Digital", "Analog"}, 130)
        .Verbatim();
  };
  static const TFieldTable<TCompulab_USB> table = TFieldTable<TCompulab_USB>{
      {
          F::DialogOnly(
              "Device", [](const TCompulab_USB& d) { return int(d.BaseAddress); },
              [](TCompulab_USB& d, int v) { d.SetAddress(Word(std::clamp(v, 0, 9))); })
              .ComboRow(
                  "Ger\xE4t", [] { return DeviceChoices(); }, 130),
          group("LowGroupMode", &TCompulab_USB::LowGroupAnalog, "DI0 .. DI3"),
          group("HighGroupMode", &TCompulab_USB::HighGroupAnalog, "DI4 .. DI7"),
          // The record: after the inherited one, the two group modes.
          F::Boolean("LowGroupAnalog", &TCompulab_USB::LowGroupAnalog),
          F::Boolean("HighGroupAnalog", &TCompulab_USB::HighGroupAnalog),
      }}.Shown({.Rows = {"Device", Section("Modus"), "LowGroupMode", "HighGroupMode"}});
  return table;
}
const TDriverFields* TCompulab_USB::ClassFields() const { return DriverFields<TCompulab_USB>(); }

std::string TCompulab_USB::DevicePath(int deviceNumber) {
  return "CompuLABusb_" + std::to_string(deviceNumber - 1);
}

// For k = 1, frame[3] = 0x80 and frame[4] = 0x20 give 128 * 4 + 2 = 514, which Volts turns into
// about 2.51 V.
int TCompulab_USB::FrameValue(const uint8_t* frame, int k) {
  static constexpr int kHigh[4] = {2, 3, 5, 6}, kLow[4] = {4, 4, 7, 7};
  // The low bits of a pair share one byte: the first value's in its low nibble, the second's in
  // its high nibble, two bits each.
  int low = frame[kLow[k]] >> (k % 2 ? 4 : 0) & 0x03;
  return frame[kHigh[k]] * 4 + low;
}

void TCompulab_USB::SendDeviceCommand(uint8_t parameter, uint8_t value) {
  if (!Handle) return;
  uint8_t request[4] = {kCommand, parameter, value, 0};
  Handle->Transfer(kOutEndpoint, request, 4, kTimeoutMs);
}

// The answer is read only after all four request bytes went out; frame must have room for 8 bytes.
bool TCompulab_USB::Exchange(uint8_t outputs, uint8_t* frame) {
  if (!Handle) return false;
  uint8_t request[4] = {kExchange, outputs, 0, 0};
  if (Handle->Transfer(kOutEndpoint, request, 4, kTimeoutMs) != 4) return false;
  return Handle->Transfer(kInEndpoint, frame, 8, kTimeoutMs) == 8;
}

void TCompulab_USB::Select(uint8_t mux) {
  MuxSelect = mux;
  SendDeviceCommand(kSelectMux, mux);
}

void TCompulab_USB::SimStart() {
  if (BaseAddress == 0) return;
  MuxSelect = kMuxInputs;
  Handle = usb::OpenDriverDevice(DevicePath(BaseAddress), "", nullptr);
  TIOInterface::SimStart();
  SendDeviceCommand(kSelectMux, kMuxInputs);
}

void TCompulab_USB::MachEsJetzt() {
  if (BaseAddress == 0) return;
  TIOPort& out = *Ports[0];
  if (out.Busy) return;
  out.Delay(kExchangeWaitMs);
  uint8_t frame[8] = {};
  if (!Exchange(uint8_t(out.GetPinBits16() & 0xFF), frame)) return;
  auto& di = Ports[1]->Pins;
  for (size_t i = 0; i < 8; ++i) {
    bool analog = i < 4 ? LowGroupAnalog : HighGroupAnalog;
    // Pins of an analogue group are left alone, since a digital level would overwrite the voltage
    // from their multiplexer step.
    if (!analog) di[i]->SetBool(frame[1] >> i & 1);
  }
  auto& ain = Ports[2]->Pins;
  // The frame belongs to the selection made in an earlier step. With both groups analogue the
  // cycle is inputs, low, high, so a value is renewed every third successful exchange; with both
  // digital it stays on the inputs and sends no command.
  switch (MuxSelect) {
    case kMuxInputs:
      for (int k = 0; k < 3; ++k) ain[size_t(k)]->SetValue(Volts(FrameValue(frame, k)));
      if (LowGroupAnalog) Select(kMuxLow);
      else if (HighGroupAnalog) Select(kMuxHigh);
      break;
    case kMuxLow:
      for (int k = 0; k < 4; ++k) di[size_t(k)]->SetValue(Volts(FrameValue(frame, k)));
      Select(HighGroupAnalog ? kMuxHigh : kMuxInputs);
      break;
    default:
      for (int k = 0; k < 4; ++k) di[size_t(4 + k)]->SetValue(Volts(FrameValue(frame, k)));
      Select(kMuxInputs);
      break;
  }
}

void TCompulab_USB::SimStop() {
  if (BaseAddress == 0) return;
  TIOInterface::SimStop();
  Handle.reset();
}

void TCompulab_USB::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

void TCompulab_USB::ReadIni(TIniFile& ini, const std::string& section) {
  BaseAddress = HexToWord(ini.ReadString(section, "Device", "0000"));
  PropagateBaseAddress();
}
