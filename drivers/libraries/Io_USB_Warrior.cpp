/*
 * Exchanges eight-bit port patterns with IO-Warrior chips. The constructor builds paired write and
 * read ports, the dialog picks a chip by its number in the library's list, and SimStart turns that
 * number into a handle and a product id. Each step packs the write ports into one report, sends it
 * in the length the product id calls for, and spreads the bytes read back over the read ports.
 * Both classes share this setup; the 56-pin class adds three port pairs and replaces the step.
 */
#include "drivers/libraries/Io_USB_Warrior.h"

#include <cstdint>
#include <cstring>

#include "drivers/libraries/ListedDevices.h"
#include "drivers/libraries/VendorLibraries.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

constexpr double kPauseMs = 10.0;

TVendorLibrary& Lib() { return VendorLibrary(TVendorLib::IowKit); }
}  // namespace

void TWarriorDIOPort::BuildPins(char digit, bool output) {
  ClearPins();
  std::string d(1, digit);
  Name = "Port " + d + (output ? " (Write)" : " (Read)");
  for (int bit = 0; bit < 8; ++bit) {
    std::string b = std::to_string(bit);
    AddPin("Port " + d + " Bit " + b, (output ? "W" : "R") + d + "." + b, 0, 5.0L, false);
  }
  SetIsInput(!output);
}

const TDeviceClass TWarrior::Row{
    .Name = "TWarrior",
    .TypeName = {"IO-Warrior 24/40"},
    .LibraryPage = "CodeMercs.bib",
    .Prefix = "IOW-",
    .Create = &ConstructDevice<TWarrior>,
    .DriverFiles = {"IOWKIT.DLL"},
    .Library = TVendorLib::IowKit,
};

const TDeviceClass TWarrior56::Row{
    .Name = "TWarrior56",
    .TypeName = {"IO-Warrior 56"},
    .LibraryPage = "CodeMercs.bib",
    .Prefix = "IOW-",
    .Create = &ConstructDevice<TWarrior56>,
    .DriverFiles = {"IOWKIT.DLL"},
    .Library = TVendorLib::IowKit,
};

TWarrior::TWarrior() : TWarrior(Row) {}

TWarrior::TWarrior(const TDeviceClass& row) : TIOInterface(row) {
  Lib().Load();  // silent: the dialog and the start announce a missing library
  AddChipPorts('0', '3');
  BaseAddress = 0;
}

// Adds all write ports of the range first, then all read ports. Index i in WritePorts and
// ReadPorts is the chip's port i, and the steps rely on this when they place bytes in a report.
void TWarrior::AddChipPorts(char first, char last) {
  for (char d = first; d <= last; ++d) {
    auto& p = AddPort<TWarriorDIOPort>();
    p.BuildPins(d, true);
    WritePorts.push_back(&p);
  }
  for (char d = first; d <= last; ++d) {
    auto& p = AddPort<TWarriorDIOPort>();
    p.BuildPins(d, false);
    ReadPorts.push_back(&p);
  }
}

// Row is this class's own row here. The base constructor has already added ports 0 to 3, so 4 to 6
// extend both vectors to seven entries in digit order.
TWarrior56::TWarrior56() : TWarrior(Row) { AddChipPorts('4', '6'); }

void TWarrior::getKonfigData() {
  TIOInterface::getKonfigData();
  if (!DeviceNames) {
    DeviceNames = std::make_unique<std::vector<std::string>>();
    // "Kein" takes index 0, so chip n stands at index n and the list position equals the address.
    // The loop bound keeps the numbers within 16 bits.
    DeviceNames->push_back(Translate("Kein"));
    if (LoadLibraryOrWarn())  // once, with the first list of chips
      if (auto count = Lib().Fn(dll::iowkit::IowKitGetNumDevs)) {
        uint32_t n = count();
        for (uint32_t i = 1; i <= n && i < 0x10000; ++i)
          DeviceNames->push_back("IO-Warrior #" + std::to_string(i));
      }
  }
  SetPinEditorPorts();
  AddKonfigRow(Fields(), "Address", *DeviceNames);
}

const TFieldTable<TWarrior>& TWarrior::Fields() {
  static const TFieldTable<TWarrior> table{ListedDeviceField<TWarrior>(130)};
  return table;
}

void TWarrior::SimStart() {
  if (!LoadLibraryOrWarn()) return;  // idle for the whole run
  DeviceHandle = nullptr;
  ProductId = 0;
  // Without a result the handle stays null and the product id 0, which matches no write branch in
  // the steps.
  if (auto h = Lib().Call(dll::iowkit::IowKitGetDeviceHandle, BaseAddress)) DeviceHandle = *h;
  if (auto id = Lib().Call(dll::iowkit::IowKitGetProductId, DeviceHandle)) ProductId = *id & 0xFFFF;
  Lib().Call(dll::iowkit::IowKitSetTimeout, DeviceHandle, 1000);
  // -1 lies outside the range of any 32-bit pattern held in an int64_t, so the first step writes
  // whatever the pins show, even 0xFFFFFFFF.
  LastWritten = -1;
  TIOInterface::SimStart();
  PropagateBaseAddress();
  // The pause runs on the interface itself, so it needs the board's step.
  if (!WritePorts.empty() && WritePorts[0]->OnIdle) OnIdle = WritePorts[0]->OnIdle;
}

void TWarrior::MachEsJetzt() {
  if (Busy || !Running || !Lib().LibraryLoaded()) return;
  auto write = Lib().Fn(dll::iowkit::IowKitWrite);
  // Byte 0 stays 0; port i goes into byte i + 1.
  uint8_t report[5] = {0, 0, 0, 0, 0};
  for (size_t i = 0; i < 4 && i < WritePorts.size(); ++i)
    report[i + 1] = uint8_t(WritePorts[i]->GetPinBits16() & 0xFF);
  if (ProductId == 0x1500) {
    uint32_t pattern;
    // The copy serves only for comparison, so the byte order of the machine does not matter.
    std::memcpy(&pattern, report + 1, 4);
    if (int64_t(pattern) != LastWritten) {
      if (write) write(DeviceHandle, 0, report, 5);
      LastWritten = pattern;
    }
  } else if (ProductId == 0x1501 || ProductId == 0x1511 || ProductId == 0x1512) {
    // These chips take two ports in three bytes. W0 = 0x12 and W1 = 0x34 give 0x3412; changes on
    // W2 or W3 alone cause no write.
    uint32_t pattern = uint32_t(report[1]) | uint32_t(report[2]) << 8;
    if (int64_t(pattern) != LastWritten) {
      if (write) write(DeviceHandle, 0, report, 3);
      LastWritten = pattern;
    }
  }
  // Byte i of the value belongs to read port i: 0x0000A5FF sets R0 to 0xFF and R1 to 0xA5.
  if (auto read = Lib().Fn(dll::iowkit::IowKitReadImmediate)) {
    uint32_t value = 0;
    // A chip with nothing new leaves the value undefined: the inputs then keep their levels.
    if (read(DeviceHandle, &value))
      for (size_t i = 0; i < 4 && i < ReadPorts.size(); ++i)
        ReadPorts[i]->SetPinsFromBits16(Word((value >> (8 * i)) & 0xFF));
  }
  Delay(kPauseMs);
}

void TWarrior56::MachEsJetzt() {
  if (Busy || !Running || !Lib().LibraryLoaded() || ProductId != 0x1503) return;
  uint8_t report[8] = {};
  for (size_t i = 0; i < 7 && i < WritePorts.size(); ++i)
    report[i + 1] = uint8_t(WritePorts[i]->GetPinBits16() & 0xFF);
  // Sent in every step, without the comparison the smaller chips use.
  Lib().Call(dll::iowkit::IowKitWrite, DeviceHandle, 0, report, 8);
  // The same buffer is reused for the answer. With no bytes received the read ports keep their
  // levels.
  if (Lib().Call(dll::iowkit::IowKitReadNonBlocking, DeviceHandle, 0, report, 8) > 0)
    for (size_t i = 0; i < 7 && i < ReadPorts.size(); ++i)
      ReadPorts[i]->SetPinsFromBits16(report[i + 1]);
  Delay(kPauseMs);
}

void TWarrior::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

void TWarrior::ReadIni(TIniFile& ini, const std::string& section) {
  // A missing entry gives address 0, no chip.
  SetAddress(HexToWord(ini.ReadString(section, "Device", "0000")));
}
