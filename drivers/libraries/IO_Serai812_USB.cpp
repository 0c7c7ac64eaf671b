#include "drivers/libraries/IO_Serai812_USB.h"

#include <algorithm>

#include "hardware/HardwareClock.h"
#include "platform/Usb.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// The EZ-USB's own request for its memory, answered by the controller's core whether the 8051
// runs or not.
constexpr uint8_t kMemoryRequest = 0xA0;
constexpr uint8_t kHostToDevice = 0x40, kDeviceToHost = 0xC0;  // vendor request, device
constexpr unsigned kTimeoutMs = 100;
// Download pieces: one control transfer each, within every controller's packet limits.
constexpr Word kDownloadChunk = 64;

// The firmware (8051 code, see DownloadFirmware). It drives an 8-channel 12-bit converter with
// a serial interface on port B (PB0 /CS, PB1 SCLK, PB2 DIN out, PB3 DOUT in): per channel the
// control byte from the table at 00E8 (start bit, channel select, unipolar single-ended,
// external clock), then 16 clocks read the result (12 bits, most significant first, four
// zeros), stored at 0200 + 2k as its high 8 bits and its low 4 bits. After every scan it
// copies the byte at 0210 to the address at image offsets F1..F2: OUTC (7F98) when port C is
// output, else 0210 itself. Image offset 0F is the value written to OEC (port C's output
// enable).
const char* const kFirmware[12] = {
    ":18000000907F977401F0907F9D7407F0A3007400F07800E89000E89354",
    ":18001800FA907F97E4F07B08EA33FAE492E2F04402F054FDF0DBF17BBC",
    ":18003000107402F0E4F0907F9AE0A2E3ED33FDEC33FC907F97DBEA7449",
    ":1800480001F0E825E0F582758302ECF0A3EDC4540FF008B808B59002BF",
    ":1800600010E00200F000000000000000000000000000000000000000A6",
    ":1800780000000000000000000000000000000000000000000000000070",
    ":1800900000000000000000000000000000000000000000000000000058",
    ":1800A80000000000000000000000000000000000000000000000000040",
    ":1800C00000000000000000000000000000000000000000000000000028",
    ":1800D800000000000000000000000000000000008FCF9FDFAFEFBFFFD8",
    ":0A00F000900210F002001100000061",
    ":00000001FF",
};
// The records of the port C output variant at indexes 0 and 10.
const char* const kOutputRecord0 = ":18000000907F977401F0907F9D7407F0A30074FFF07800E89000E89355";
const char* const kOutputRecord10 = ":0A00F000907F98F00200110000005C";

std::string PortName(const char* de, const char* en, const char* fr) {
  return ByLanguage(de, en, fr);
}

const std::vector<std::string>& DeviceChoices() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> l{Translate("Kein")};
    for (int n = 1; n <= 9; ++n) l.push_back("SERAI USB #" + std::to_string(n));
    return l;
  }();
  return list;
}
}  // namespace

TSerai812USBAnalogInPort::TSerai812USBAnalogInPort() {
  Name = PortName("Analogeing\xE4nge", "Analogue inputs",
                  "Entr\xE9"
                  "es analogiques");
  std::string prefix = PortName("Analog ", "Analogue ", "Analogique ");
  for (int n = 0; n < 8; ++n) {
    TPin& p = AddPin(prefix + std::to_string(n) + " (S1-" + std::to_string(n + 1) + ")",
                     "An" + std::to_string(n), 0, 4.095L, false);
    p.RawMin = 0;
    p.RawMax = 4095;
  }
  SetIsInput(true);
}

TSerai812USBPortA::TSerai812USBPortA() {
  Name = "Port A";
  AddPin("Port A-Bit 4 (S2-11)", "PA4", 0, 5.0L, false);
  AddPin("Port A-Bit 5 (S2-12)", "PA5", 0, 5.0L, false);
  SetIsInput(true);
}

TSerai812USBPortB::TSerai812USBPortB() {
  Name = "Port B";
  AddPin("Port B-Bit 5 (S2-6)", "PB5", 0, 5.0L, false);
  AddPin("Port B-Bit 6 (S2-7)", "PB6", 0, 5.0L, false);
  AddPin("Port B-Bit 7 (S2-8)", "PB7", 0, 5.0L, false);
  SetIsInput(true);
}

TSerai812USBPortC::TSerai812USBPortC() {
  Name = "Port C";
  for (int n = 0; n < 8; ++n)
    AddPin("Port C-Bit " + std::to_string(n) + " (S3-" + std::to_string(n + 1) + ")",
           "PC" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

const TDeviceClass TSerai812_USB::Row{
    .Name = "TSerai812_USB",
    .TypeName = {"SERAI 8/12 USB"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "SER",
    .Create = &ConstructDevice<TSerai812_USB>,
};

TSerai812_USB::TSerai812_USB() : TIOInterface(Row) {
  AddPort<TSerai812USBAnalogInPort>();
  AddPort<TSerai812USBPortA>();
  AddPort<TSerai812USBPortB>();
  portC_ = &AddPort<TSerai812USBPortC>();
  HexLines.assign(std::begin(kFirmware), std::end(kFirmware));
  SetPortCOutput(false);
}

TSerai812_USB::~TSerai812_USB() = default;

const TFieldTable<TSerai812_USB>& TSerai812_USB::Fields() {
  using F = TFieldOf<TSerai812_USB>;
  static const TFieldTable<TSerai812_USB> table{
      F::DialogOnly(
          "Device", [](const TSerai812_USB& d) { return int(d.BaseAddress); },
          [](TSerai812_USB& d, int v) { d.SetAddress(Word(std::clamp(v, 0, 9))); })
          .ComboRow(
              "Ger\xE4t", [] { return DeviceChoices(); }, 130),
      F::DialogOnly(
          "PortCDirection", [](const TSerai812_USB& d) { return d.PortCOutput ? 1 : 0; },
          [](TSerai812_USB& d, int v) { d.SetPortCOutput(v == 1); })
          .ComboRow("Port C", {"Eingang", "Ausgang"}, 130)
          .Verbatim()
          // The direction changes the pin layout: not while running nor in a standalone program.
          .If([](const TSerai812_USB& d) { return !d.RuntimeMode && !d.StandaloneMode; }),
      // The record: after the inherited one, the direction of port C.
      F::Boolean(
          "PortCOutput", [](const TSerai812_USB& d) { return d.PortCOutput; },
          [](TSerai812_USB& d, bool v) { d.SetPortCOutput(v); }),
  };
  return table;
}

std::string TSerai812_USB::DevicePath(int deviceNumber) {
  return "ezusb-" + std::to_string(deviceNumber - 1);
}

uint8_t TSerai812_USB::HexByte(const std::string& text) {
  auto digit = [&](size_t i) {
    int v = i < text.size() ? (unsigned char)text[i] - '0' : 0;
    if (v > 9) v -= 7;
    return v;
  };
  return uint8_t((digit(0) * 16 + digit(1)) & 0xFF);
}

void TSerai812_USB::SetPortCOutput(bool value) {
  PortCOutput = value;
  portC_->SetIsInput(!value);
  RebuildPinList();
  HexLines[0] = value ? kOutputRecord0 : kFirmware[0];
  HexLines[10] = value ? kOutputRecord10 : kFirmware[10];
  OutputCount = value ? 8 : 0;
}

void TSerai812_USB::AnchorDownload(Word offset, Word length) {
  if (!Handle) return;
  length = std::min<Word>(length, Word(Image.size()));
  for (Word done = 0; done < length; done = Word(done + kDownloadChunk)) {
    Word n = std::min<Word>(kDownloadChunk, Word(length - done));
    Handle->Control(kHostToDevice, kMemoryRequest, Word(offset + done), 0, Image.data() + done, n,
                    kTimeoutMs);
  }
}

void TSerai812_USB::ReadDeviceMemory(Word address, Word count) {
  if (!Handle) return;
  count = std::min<Word>(count, Word(Reply.size()));
  Handle->Control(kDeviceToHost, kMemoryRequest, address, 0, Reply.data(), count, kTimeoutMs);
}

void TSerai812_USB::WriteDeviceByte(Word address, uint8_t value) {
  if (!Handle) return;
  Handle->Control(kHostToDevice, kMemoryRequest, address, 0, &value, 1, kTimeoutMs);
}

void TSerai812_USB::DownloadFirmware() {
  size_t highest = 0;
  for (size_t i = 0; i < HexLines.size(); ++i) {
    const std::string& line = HexLines[i];
    auto at = [&line](size_t pos) { return pos < line.size() ? line.substr(pos) : std::string(); };
    // Positions counted from 0: ":" LL AAAA TT data.
    int n = HexByte(at(1));
    if (n == 0) break;  // the end record
    size_t address = size_t(HexByte(at(3))) * 256 + HexByte(at(5));
    for (int j = 1; j <= n; ++j, ++address) {
      // An address beyond the image is not the built-in firmware's: it is dropped.
      if (address >= Image.size()) continue;
      Image[address] = HexByte(at(size_t(2 * j + 7)));
      highest = std::max(highest, address);
    }
  }
  AnchorDownload(0, Word(highest + 1));
}

void TSerai812_USB::SimStart() {
  if (BaseAddress == 0) return;
  LastPortC = 0xFFFF;
  Handle = usb::OpenDriverDevice(DevicePath(BaseAddress), kDefaultIds, nullptr);
  WriteDeviceByte(kCpuCs, 1);  // the 8051 held in reset
  DownloadFirmware();
  WriteDeviceByte(kCpuCs, 0);  // the firmware runs
  TIOInterface::SimStart();
}

void TSerai812_USB::MachEsJetzt() {
  if (BaseAddress == 0) return;
  uint64_t now = hwclock::TickCount();
  if (now - LastTick < 1) return;
  LastTick = now;
  if (!Handle) return;  // no module: the inputs keep their values
  ReadDeviceMemory(kResults, 16);
  auto& analog = Ports[0]->Pins;
  for (size_t k = 0; k < 8; ++k) analog[k]->SetRaw(Word(Reply[2 * k] * 16 + Reply[2 * k + 1]));
  ReadDeviceMemory(kPins, 3);
  uint8_t a = Reply[0], b = Reply[1], c = Reply[2];
  if (PortCOutput) {
    Word bits = Word(portC_->GetPinBits16() & 0xFF);
    if (bits != LastPortC) {
      WriteDeviceByte(kPortCByte, uint8_t(bits));
      LastPortC = bits;
    }
  } else {
    portC_->SetPinsFromBits16(c);
  }
  auto& pa = Ports[1]->Pins;
  pa[0]->SetBool(a & 0x10);
  pa[1]->SetBool(a & 0x20);
  auto& pb = Ports[2]->Pins;
  pb[0]->SetBool(b & 0x20);
  pb[1]->SetBool(b & 0x40);
  pb[2]->SetBool(b & 0x80);
}

void TSerai812_USB::SimStop() {
  if (BaseAddress == 0) return;
  TIOInterface::SimStop();
  WriteDeviceByte(kCpuCs, 1);  // the 8051 stays in reset
  Handle.reset();
}

void TSerai812_USB::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

void TSerai812_USB::ReadIni(TIniFile& ini, const std::string& section) {
  SetAddress(HexToWord(ini.ReadString(section, "Device", "0000")));
}
