/*
 * Drives four USB boards: relays, an A/D converter, a D/A converter and nine digital outputs.
 * Their shared base opens the device before the ports start and closes it after they stop. The
 * output boards remember what they last sent and transfer only on a change. The converter with
 * inputs works in a pipeline: a transfer requests one channel and brings back the answer for the
 * channel requested before, which also decides that channel's next range. Bits are placed on the
 * interface lines by hand for the relays, the D/A converter and the nine outputs.
 */
#include "drivers/libraries/io_brixel_usb.h"

#include <cstdlib>

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/HardwareClock.h"
#include "hardware/Pin_edit.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// Position in a pin's Settings of the flag that takes an A/D channel out of the scan; 1 means
// disabled.
constexpr size_t kDisabledSetting = 8;

// The two rows edit the same address and differ only in their upper limit. getKonfigData picks one
// by MaxIndex.
const TFieldTable<TBrixelBoard>& BoardFields() {
  using F = TFieldOf<TBrixelBoard>;
  auto device = [](const char* name, int max) {
    return F::DialogOnly(
               name, [](const TBrixelBoard& d) { return (int)d.BaseAddress; },
               [](TBrixelBoard& d, int v) { d.SetAddress(Word(v)); })
        .SpinRow("Ger\xE4t", 0, max, 60);
  };
  static const TFieldTable<TBrixelBoard> table{device("Device", 255), device("Device32", 32)};
  return table;
}

void Sleep5ms() { timing::Time().Sleep(std::chrono::milliseconds(5)); }
}  // namespace

// ---- common ----

TBrixelBoard::TBrixelBoard(const TDeviceClass& row, int maxIndex)
    : TIOInterface(row), MaxIndex(maxIndex) {
  Lib().Load();  // silently: a missing library shows only when the board is used
}

void TBrixelBoard::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  AddKonfigRow(BoardFields(), MaxIndex == 32 ? "Device32" : "Device");
}

void TBrixelBoard::SimStart() {
  if (!LoadLibraryOrWarn()) return;  // the board does not run this time
  ch341::OpenDevice(Lib(), BaseAddress);
  TIOInterface::SimStart();
}

void TBrixelBoard::SimStop() {
  // Without the library SimStart never reached the base class, so there is nothing to stop.
  if (!Lib().LibraryLoaded()) return;
  // Stopping comes before closing, so that the device is still open while the base class stops.
  TIOInterface::SimStop();
  ch341::CloseDevice(Lib(), BaseAddress);
}

// ---- relay board ----

TBRIXEL_LRB_Port::TBRIXEL_LRB_Port() {
  Name = "REL";
  for (int n = 1; n <= 8; ++n)
    AddPin("REL" + std::to_string(n), "REL" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

const TDeviceClass TBRIXEL_LRB::Row{
    .Name = "TBRIXEL_LRB",
    .TypeName = {"BRIXEL\rUSB LRB"},
    .LibraryPage = "Brixel.bib",
    .Prefix = "LRB-",
    .Label = {"REL"},
    .DeviceName = {"USB LRB"},
    .Create = &ConstructDevice<TBRIXEL_LRB>,
    .DriverFiles = {"CH341DLL.dll"},
    .Library = TVendorLib::CH341,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
};

TBRIXEL_LRB::TBRIXEL_LRB() : TBrixelBoard(Row, 255) { Port = &AddPort<TBRIXEL_LRB_Port>(); }

// One call sets the six lines together, so a line whose bit is missing from data goes low.
void TBRIXEL_LRB::Lines(uint32_t data) { ch341::SetOutput(Lib(), BaseAddress, 0x3F, 0x3F, data); }

// Sends the highest bit first. For 0x81 the data line is high for the first and the last clock
// pulse and low for the six between. The data level is held until the clock has fallen again.
void TBRIXEL_LRB::ShiftByte(uint8_t b) {
  Lines(0x00);
  for (int bit = 7; bit >= 0; --bit) {
    // The data line (0x20) settles before the clock (0x08) rises.
    uint32_t data = (b >> bit & 1) ? 0x20 : 0x00;
    Lines(data);
    Lines(data | 0x08);
    Sleep5ms();
    Lines(data);
  }
  Lines(0x00);
}

// Takes at least 45 ms: eight clock pulses and the latch pulse, 5 ms each. The calling step waits
// that long.
void TBRIXEL_LRB::WriteByte(uint8_t b) {
  Lines(0x00);
  ShiftByte(b);
  Lines(0x01);  // the latch takes the shifted byte
  Sleep5ms();
  Lines(0x00);
}

void TBRIXEL_LRB::MachEsJetzt() {
  if (!Runs()) return;
  auto b = uint8_t(Port->GetPinBits16() & 0xFF);
  // LastSent is updated only after the transfer, so a write that throws is tried again in the next
  // step.
  if (b == LastSent) return;
  WriteByte(b);
  LastSent = b;
}

// ---- A/D converter ----

TBRIXEL_ADC_Port::TBRIXEL_ADC_Port() {
  Name = "ADC";
  for (int n = 0; n < 8; ++n)
    AddPin("Single ended CH" + std::to_string(n), "CH" + std::to_string(n), -2.047L, 4.095L, true);
  // The pairs follow the eight single inputs as pins 8 to 11; k = 1 gives CH2-CH3 on pin 9. Scan
  // and decoding rely on this order.
  for (int k = 0; k < 4; ++k) {
    std::string a = std::to_string(2 * k), b = std::to_string(2 * k + 1);
    AddPin("Differential CH" + a + "-CH" + b, "DIF" + a + b, -4.095L, 4.095L, true);
  }
  SetIsInput(true);
}

bool TBRIXEL_ADC_Port::Disabled(int channel) const {
  // A channel outside the pin list counts as enabled.
  return channel >= 0 && channel < (int)Pins.size() &&
         Pins[(size_t)channel]->Settings[kDisabledSetting] == 1;
}

const TDeviceClass TBRIXEL_ADC::Row{
    .Name = "TBRIXEL_ADC",
    .TypeName = {"BRIXEL\rUSB ADC"},
    .LibraryPage = "Brixel.bib",
    .Prefix = "ADC-",
    .Label = {"ADC"},
    .DeviceName = {"USB ADC"},
    .Create = &ConstructDevice<TBRIXEL_ADC>,
    .DriverFiles = {"CH341DLL.dll"},
    .Library = TVendorLib::CH341,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
};

TBRIXEL_ADC::TBRIXEL_ADC() : TBrixelBoard(Row, 255) { Port = &AddPort<TBRIXEL_ADC_Port>(); }

const TFieldTable<TBRIXEL_ADC>& TBRIXEL_ADC::Fields() {
  using F = TFieldOf<TBRIXEL_ADC>;
  static const TFieldTable<TBRIXEL_ADC> table{
      F::Integer("RefCmp", &TBRIXEL_ADC::RefCmp).SpinRow("REFCMP [mV]", 1, 5200, 60).Verbatim(),
      F::Integer("RequestDelay", &TBRIXEL_ADC::RequestDelay)
          .SpinRow("Request Delay [ms]", 0, 1000, 60)
          .Verbatim(),
  };
  return table;
}

void TBRIXEL_ADC::getKonfigData() {
  TBrixelBoard::getKonfigData();
  KonfigSheet().AddCaptionProp(Translate("Optionen"));
  AddKonfigRow(Fields(), "RefCmp");
  AddKonfigRow(Fields(), "RequestDelay");
  PinPortDlg().PinEdit.OnConfigurePin = [this](TPinEdit& e) {
    if (!e.CurrentPin) return;
    ConfigureChannel(*e.CurrentPin);
    // Shows the pin again, so the editor reflects the changed flag.
    e.ShowPin(e.CurrentPin);
  };
}

void TBRIXEL_ADC::ConfigureChannel(TPin& pin) {
  using F = TFieldOf<TPin>;
  static const TFieldTable<TPin> table{
      F::DialogOnly(
          "Disabled", [](const TPin& p) { return p.Settings[kDisabledSetting] == 1; },
          [](TPin& p, bool v) { p.Settings[kDisabledSetting] = v ? 1 : 0; })
          .CheckRow("Kanal deaktivieren"),
  };
  std::unique_ptr<TPropDialog> dlg = NewPropDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(pin.Name);
  dlg->SetPinButtonVisible(false);
  TFieldRows<TPin> rows(pin, table);
  rows.Add(dlg->Sheet(), "Disabled");
  // The flag reaches the pin only through OK; otherwise the edit is dropped.
  if (dlg->ShowModal() == mrOk) rows.Commit();
}

// Repeats the opening of the base class because the stream mode must be set between opening and
// starting. Disabled channels are set to 0 here, since the scan passes over them.
void TBRIXEL_ADC::SimStart() {
  if (!LoadLibraryOrWarn()) return;
  ch341::OpenDevice(Lib(), BaseAddress);
  ch341::SetStream(BaseAddress, 2);
  TIOInterface::SimStart();
  for (int i = 0; i < 12; ++i)
    if (Port->Disabled(i)) Port->Pins[(size_t)i]->SetValue(0);
}

// Single inputs: even channels count up in steps of 0x10 and odd ones add 0x40, so channel 3 in
// range 8 gives 0x80 + 0x50 + 8 = 0xD8. Pairs: pin 9 in range 8 with swapped polarity gives 0x10 +
// 8 + 0x40 = 0x58.
uint8_t TBRIXEL_ADC::RequestByte(int i) const {
  static constexpr uint8_t kSingle[8] = {0x00, 0x40, 0x10, 0x50, 0x20, 0x60, 0x30, 0x70};
  if (i < 8) return uint8_t(0x80 + kSingle[i] + Port->Range[(size_t)i]);
  return uint8_t((i - 8) * 0x10 + Port->Range[(size_t)i] + Port->Polarity[size_t(i - 8)]);
}

// Stores the count and chooses the range for the channel's next request. Range 0 delivers signed
// counts and is left above 1500; range 8 delivers unsigned counts and is left below 500. The gap
// between the limits keeps a steady input from switching back and forth. Raw has the same scale in
// both ranges.
void TBRIXEL_ADC::Decode(int p, int v) {
  auto& range = Port->Range[(size_t)p];
  int& raw = Port->Raw[(size_t)p];
  // Bit 11 marks a negative count: 0xC00 becomes 1024 - 2047 = -1023, while 0x123 stays 291.
  auto signedCount = [](int x) { return (x & 0x800) ? (x & 0x7FF) - 2047 : x; };
  if (p < 8) {
    if (range == 8) {
      // A zero is not stored in this range, so the last count stands, but it still moves the
      // channel to range 0.
      if (v != 0) raw = v;
      if (v < 500) range = 0;
    } else {
      v = signedCount(v);
      // 2047 is the top of the signed range and may stand for a larger input. The old count is
      // kept, and the next test switches to range 8.
      if (v != 2047) raw = v;
      if (v > 1500) range = 8;
    }
    return;
  }
  auto& polarity = Port->Polarity[size_t(p - 8)];
  if (range == 8) {
    // The answer was measured with the polarity in force until now, so that is noted before it may
    // be reset. A pair at -1800 in range 0 switches to range 8 with polarity 0x40; the next answer
    // of 1800 is then negated to -1800.
    bool swapped = polarity != 0;
    if (v < 500) {
      range = 0;
      polarity = 0;
    }
    if (swapped) v = -v;
    if (v != 0) raw = v;
  } else {
    v = signedCount(v);
    // The two end values are not stored, yet they still raise the range below.
    if (v != 2047 && v != -2046) raw = v;
    if (std::abs(v) > 1500) {
      range = 8;
      // Range 8 has no sign, so a negative input has to be measured with the pair swapped.
      if (v < 0) polarity = 0x40;
    }
  }
}

// With only channels 0 and 5 enabled and 0 requested last, a call requests 5 and decodes 0. The
// next call finds nothing up to 11, rewinds to 0 and transfers nothing. The one after requests 0
// and decodes 5.
void TBRIXEL_ADC::ReadNextChannel() {
  TBRIXEL_ADC_Port& port = *Port;
  int found = -1, examined = port.NextChannel;
  for (int i = port.NextChannel; i <= 11; ++i) {
    examined = i;
    if (!port.Disabled(i)) {
      found = i;
      break;
    }
  }
  port.NextChannel = examined + 1;
  // Taken for the channel requested earlier, which may have been disabled since then.
  const bool currentEnabled = !port.Disabled(port.CurrentChannel);
  if (found < 0) {
    if (port.NextChannel > 11) port.NextChannel = 0;
    return;
  }
  const uint8_t request[2] = {0x10, RequestByte(found)};
  uint8_t answer[2] = {0, 0};
  ch341::StreamI2C(BaseAddress, 2, request, 2, answer);
  // The answer belongs to the channel asked for before.
  const int p = port.CurrentChannel;
  // The 12-bit count sits in the upper bits of the two bytes: 0x12 and 0x30 form 0x1230, shifted
  // to 0x123 = 291. A disabled channel is decoded as 0.
  int v = currentEnabled ? (answer[0] * 256 + answer[1]) >> 4 : 0;
  Decode(p, v);
  if (port.NextChannel > 11) port.NextChannel = 0;
  // Changed only after decoding, which still needs the channel of the previous request.
  port.CurrentChannel = found;
}

void TBRIXEL_ADC::MachEsJetzt() {
  if (!Runs()) return;
  TBRIXEL_ADC_Port& port = *Port;
  int64_t now = hwclock::Counter(), freq = hwclock::Frequency();
  // If the counter went backwards, the delay starts again from here.
  if (now < port.Mark) port.Mark = now;
  // Compared by multiplication to avoid rounding: at 1,000,000 ticks a second, a delay of 10 ms
  // ends after 10,000 ticks. Without a usable frequency there is no wait.
  if (freq > 0 && (now - port.Mark) * 1000 < (int64_t)RequestDelay * freq) return;
  port.Mark = now;
  ReadNextChannel();
  const int c = port.CurrentChannel;
  // Raw counts are thousandths of a volt at a reference of 4095: 2000 gives 2.0 V, and with RefCmp
  // 5000 about 2.442 V. After a transfer, c is the channel just requested, so its last decoded
  // count is used.
  port.Pins[(size_t)c]->SetValue(port.Raw[(size_t)c] / 1000.0L * RefCmp / 4095.0L);
}

// ---- D/A converter ----

TBRIXEL_DAC_Port::TBRIXEL_DAC_Port() {
  Name = "DAC";
  for (const char* n : {"A", "B"}) {
    TPin& p = AddPin(std::string("DAC ") + n, n, 0, 4.095L, true);
    // With 4.095 V as full scale, one count is 1 mV.
    p.RawMax = 4095;
  }
  SetIsInput(false);
}

const TDeviceClass TBRIXEL_DAC::Row{
    .Name = "TBRIXEL_DAC",
    .TypeName = {"BRIXEL\rUSB DAC"},
    .LibraryPage = "Brixel.bib",
    .Prefix = "DAC-",
    .Label = {"DAC"},
    .DeviceName = {"USB DAC"},
    .Create = &ConstructDevice<TBRIXEL_DAC>,
    .DriverFiles = {"CH341DLL.dll"},
    .Library = TVendorLib::CH341,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
};

TBRIXEL_DAC::TBRIXEL_DAC() : TBrixelBoard(Row, 255) { Port = &AddPort<TBRIXEL_DAC_Port>(); }

void TBRIXEL_DAC::SimStart() {
  TBrixelBoard::SimStart();
  // The base start returns early without the library; the lines are then left alone.
  if (!Running) return;
  ch341::Set_D5_D0(BaseAddress, 0x3F, 0x01);  // select high between words
  // No count from 0 to 4095 equals -1, so the first step sends both channels.
  Port->LastA = Port->LastB = -1;
}

// Appends 50 line states: select low, two states for each of 24 bits, select high. The command
// fills the top eight bits and the value sits four bits up in the rest, so command 0x21 with 0xABC
// becomes 0x21ABC0.
void AppendDacWord(std::string& lines, uint8_t command, int value) {
  uint32_t w = uint32_t(command) * 65536u + (uint32_t(value * 16) % 65536u);
  lines += char(0x00);
  for (int bit = 23; bit >= 0; --bit) {
    char d = (w >> bit & 1) ? 0x10 : 0x00;
    lines += d;
    // The same data bit with the clock line (0x04) high; the state before it lets the data settle.
    lines += char(d + 0x04);
  }
  lines += char(0x01);
}

void TBRIXEL_DAC::MachEsJetzt() {
  if (!Runs()) return;
  int a = Port->Pins[0]->GetRaw(), b = Port->Pins[1]->GetRaw();
  if (a == Port->LastA && b == Port->LastB) return;
  Port->LastA = a;
  Port->LastB = b;
  std::string lines;
  AppendDacWord(lines, 0x00, a);
  AppendDacWord(lines, 0x21, b);
  // Both words, 100 states in all, go out in one transfer even if only one channel changed.
  ch341::BitStreamSPI(BaseAddress, uint32_t(lines.size()), lines.data());
}

// ---- nine outputs ----

uint32_t UsbOut9Word(int32_t bits) {
  static constexpr int kBit[9] = {10, 13, 9, 11, 14, 8, 16, 15, 17};
  uint32_t w = 0;
  for (int n = 0; n < 9; ++n)
    if (bits >> n & 1) w |= 1u << kBit[n];
  return w;
}

TUSBOUT9Port::TUSBOUT9Port() {
  Name = "DIGITAL OUT";
  // These numbers appear only in the pin names; the line order used for writing is in UsbOut9Word.
  const int pin[9] = {10, 11, 12, 13, 14, 15, 16, 17, 1};
  for (int n = 0; n < 9; ++n)
    AddPin("OUT " + std::to_string(n) + "  - Pin " + std::to_string(pin[n]),
           "OUT" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

void TUSBOUT9Port::SimStart() {
  TIOPort::SimStart();
  LastBits = ~int32_t(GetPinBits16());  // the first step always writes
}

void TUSBOUT9Port::MachEsJetzt() {
  TVendorLibrary& lib = VendorLibrary(TVendorLib::UOut9);
  if (!lib.LibraryLoaded()) return;
  int32_t bits = GetPinBits16();
  if (bits != LastBits) {
    LastBits = bits;
    ch341::SetOutput(lib, BaseAddress, 0xFFFFFFFFu, 0xFFFFFFFFu, UsbOut9Word(bits));
  }
  // Waits in every step with a loaded library, whether or not something was written.
  Delay(1.0);
}

const TDeviceClass TUSBOUT9::Row{
    .Name = "TUSBOUT9",
    .TypeName = {"BRIXEL\rUSB-OUT9"},
    .LibraryPage = "Brixel.bib",
    .Prefix = "USBOUT9-",
    .Label = {"USB-OUT9"},
    .DeviceName = {"USB-OUT9"},
    .Create = &ConstructDevice<TUSBOUT9>,
    .DriverFiles = {"UOUT9DLL.dll"},
    .Library = TVendorLib::UOut9,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
};

// The limit of 32 also selects the Device32 row in the dialog.
TUSBOUT9::TUSBOUT9() : TBrixelBoard(Row, 32) { Port = &AddPort<TUSBOUT9Port>(); }

// Unlike the shared version, this stops the base class even without the library; only the closing
// depends on it.
void TUSBOUT9::SimStop() {
  TIOInterface::SimStop();
  if (Lib().LibraryLoaded()) ch341::CloseDevice(Lib(), BaseAddress);
}

void TUSBOUT9::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

void TUSBOUT9::ReadIni(TIniFile& ini, const std::string& section) {
  // A missing entry selects device 0.
  SetAddress(HexToWord(ini.ReadString(section, "Device", "0000")));
}
