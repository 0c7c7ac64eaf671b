/*
 * Connects the block's pins to the memory area that the vendor library exchanges with a ROBO
 * Interface. SimStart opens the device, starts the transfer and asks for the area's address;
 * PropagateBaseAddress then hands the pointer to the ports, which in each step copy between their
 * pins and fixed offsets in the area. SimStop ends the transfer, closes the device and takes the
 * pointer away again. A null pointer means not running throughout: reads give 0, writes are
 * dropped and the device skips its step.
 */
#include "drivers/libraries/Io_Fischertechnik_RoboInterface.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "drivers/libraries/ListedDevices.h"
#include "drivers/libraries/VendorLibraries.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

TVendorLibrary& Lib() { return VendorLibrary(TVendorLib::FtLib); }

namespace ft = dll::ftlib;
}  // namespace

// ---- ports ----

// The library writes the area on its own thread: single-byte atomic accesses, no lock.
uint8_t TRoboInterfacePort::Byte(size_t offset) const {
  // Relaxed order suffices because each byte stands for itself. It promises nothing about the
  // order of two different bytes, so no port may treat one byte as a sign that another is ready.
  return TransferArea
             ? std::atomic_ref<uint8_t>(TransferArea[offset]).load(std::memory_order_relaxed)
             : 0;
}

void TRoboInterfacePort::SetByte(size_t offset, uint8_t value) const {
  if (TransferArea)
    std::atomic_ref<uint8_t>(TransferArea[offset]).store(value, std::memory_order_relaxed);
}

// The number k selects the module: 0 is the interface itself, 1 to 3 are extensions. For k = 1 the
// name is "ROBO Ext.1: E9..E16" and the byte read is at offset 1.
TRoboInterfaceDINPort::TRoboInterfaceDINPort(int k) : Offset(k) {
  Name = k == 0 ? std::string("E1..E8")
                : "ROBO Ext." + std::to_string(k) + ": E" + std::to_string(8 * k + 1) + "..E" +
                      std::to_string(8 * k + 8);
  for (int n = 8 * k + 1; n <= 8 * k + 8; ++n)
    AddPin("E" + std::to_string(n), "E" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

void TRoboInterfaceDINPort::MachEsJetzt() { SetPinsFromBits16(Byte(size_t(Offset))); }

// Two outputs make up one motor, hence the factors 8 and 4: k = 1 covers O9 to O16, named M5 to
// M8, at offset 0x41.
TRoboInterfaceDOUTPort::TRoboInterfaceDOUTPort(int k) : Offset(0x40 + k) {
  std::string range = "O" + std::to_string(8 * k + 1) + "..O" + std::to_string(8 * k + 8) + " (M" +
                      std::to_string(4 * k + 1) + "-M" + std::to_string(4 * k + 4) + ")";
  Name = k == 0 ? range : "ROBO Ext." + std::to_string(k) + ": " + range;
  for (int n = 8 * k + 1; n <= 8 * k + 8; ++n)
    AddPin("O" + std::to_string(n), "O" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

void TRoboInterfaceDOUTPort::MachEsJetzt() {
  SetByte(size_t(Offset), uint8_t(GetPinBits16() & 0xFF));  // every step: the library carries it
}

TRoboInterfaceAINPort::TRoboInterfaceAINPort() {
  Name = "A1,A2, AY, AY, ...";
  struct P {
    const char *Short, *Long;
    bool Volts;
  };
  // The order is the memory layout: MachEsJetzt reads pin i at 0x10 + 2 * i, so A1 at position 2
  // comes from 0x14 and Res3 at 15 from 0x2E. A row moved or inserted would shift all following
  // inputs. Volts selects the range 0..10 for the pin, otherwise 0..1023.
  static const P kPins[] = {
      {"AX", "AX (0x10)", false},          {"AY", "AY (0x12)", false},
      {"A1", "A1 (0x14)", true},           {"A2", "A2 (0x16)", true},
      {"AZ", "AZ (0x18)", true},           {"AV", "AV (0x1A)", true},
      {"D1", "D1 (0x1C)", true},           {"D2", "D2 (0x1E)", true},
      {"AXE1", "AX (Ext1) (0x20)", false}, {"AXE2", "AX (Ext2) (0x22)", false},
      {"AXE3", "AX (Ext3) (0x24)", false}, {"DS1", "DS1 (0x26)", false},
      {"DS2", "DS2 (0x28)", false},        {"Res1", "Res1 (0x2A)", false},
      {"Res2", "Res2 (0x2C)", false},      {"Res3", "Res3 (0x2E)", false}};
  for (const P& p : kPins) {
    TPin& pin = AddPin(p.Long, p.Short, 0, p.Volts ? 10.0L : 1023.0L, true);
    pin.RawMin = 0;
    pin.RawMax = 1023;
  }
  SetIsInput(true);
}

void TRoboInterfaceAINPort::MachEsJetzt() {
  for (size_t i = 0; i < Pins.size() && i < 16; ++i) Pins[i]->SetRaw(WordAt(0x10 + 2 * i));
}

TRoboInterfaceRFPort::TRoboInterfaceRFPort() {
  Name = "IR Control";
  for (const char* n : {"T0", "T1", "T2", "T3", "C"}) AddPin(n, n, 0, 5.0L, false);
  SetIsInput(true);
}

// The mask keeps the five bits that have a pin, bit 0 for T0 up to bit 4 for C.
void TRoboInterfaceRFPort::MachEsJetzt() { SetPinsFromBits16(Byte(0x0E) & 0x1F); }

TRoboInterfacePWMPort::TRoboInterfacePWMPort() {
  Name = "PWM";
  for (int n = 1; n <= 32; ++n)
    AddPin("PW" + std::to_string(n), "PW" + std::to_string(n), 0, 100.0L, false);
  SetIsInput(false);
}

// Turns a percentage into one byte per output, at 0x50 to 0x6F. 30 gives 2.1 and so level 2, 50
// gives 3.5 and so level 4, 100 gives 7.
void TRoboInterfacePWMPort::MachEsJetzt() {
  for (size_t i = 0; i < Pins.size() && i < 32; ++i) {
    long double v = Pins[i]->GetValue();
    // The comparison v == v fails for NaN alone. NaN would pass through clamp, and its conversion
    // to uint8_t is undefined, so it becomes 0 here; values out of range are clamped so the level
    // stays within 0..7.
    v = v == v ? std::clamp(v, 0.0L, 100.0L) : 0.0L;
    SetByte(0x50 + i, uint8_t(std::nearbyint(7 * v / 100)));  // levels 0..7, halves to even
  }
}

TRoboInterfaceTimerPort::TRoboInterfaceTimerPort() {
  Name = "Timer";
  static const char* const kPins[][2] = {{"1ms", "Timer 1ms inc."},     {"10ms", "Timer 10ms inc."},
                                         {"100ms", "Timer 100ms inc."}, {"1s", "Timer 1s inc."},
                                         {"10s", "Timer 10s inc."},     {"1m", "Timer 1min inc."}};
  for (auto& p : kPins) AddPin(p[1], p[0], 0, 5.0L, false);
  SetIsInput(true);
}

// The six counters are words at 0x30 to 0x3A, in the order of the pins. SetValue passes the count
// as it is, so a pin can show up to 65535 in spite of its nominal range of 5.
void TRoboInterfaceTimerPort::MachEsJetzt() {
  for (size_t i = 0; i < Pins.size() && i < 6; ++i) Pins[i]->SetValue(WordAt(0x30 + 2 * i));
}

// ---- the device ----

const TDeviceClass TRoboInterface::Row{
    .Name = "TRoboInterface",
    .TypeName = {"fischertechnik\rROBO Interface"},
    .LibraryPage = "fischertechnik.bib",
    .Prefix = "ROBO Interface-",
    .Label = {"ROBO Interface (93293)"},
    .DeviceName = {"ROBO Interface"},
    .Create = &ConstructDevice<TRoboInterface>,
    .DriverFiles = {"FTLIB.DLL"},
    .Library = TVendorLib::FtLib,
    .LibraryGuard = TLibraryGuard::Cancel,
};

// Each port added here has to derive from TRoboInterfacePort, because PropagateBaseAddress casts
// every port to it unchecked.
TRoboInterface::TRoboInterface() : TIOInterface(Row) {
  Lib().Load();  // silent: the dialog and the start announce a missing library
  for (int k = 0; k < 4; ++k) AddPort<TRoboInterfaceDINPort>(k);
  for (int k = 0; k < 4; ++k) AddPort<TRoboInterfaceDOUTPort>(k);
  AddPort<TRoboInterfaceAINPort>();
  AddPort<TRoboInterfaceRFPort>();
  AddPort<TRoboInterfacePWMPort>();
  AddPort<TRoboInterfaceTimerPort>();
  BaseAddress = 0;
}

// Also distributes the transfer area, so it must be called again whenever TransferArea changes;
// SimStart and SimStop both do so.
void TRoboInterface::PropagateBaseAddress() {
  TIOInterface::PropagateBaseAddress();
  for (auto& p : Ports) static_cast<TRoboInterfacePort&>(*p).TransferArea = TransferArea;
}

void TRoboInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  bool loaded = LoadLibrary();  // the dialog warns when it is missing
  if (loaded) {
    Lib().Call(ft::InitFtLib);
    Lib().Call(ft::InitFtUsbDeviceList);
  }
  // The list is built once and kept in the object, so opening the dialog again does not query the
  // devices anew. Position 0 is "Kein" and position i the device with library index i - 1, the
  // same shift SimStart applies.
  if (!DeviceNames) {
    DeviceNames = std::make_unique<std::vector<std::string>>();
    DeviceNames->push_back(Translate("Kein"));
    if (loaded)
      if (auto count = Lib().Fn(ft::GetAnzFtUsbDevice)) {
        // Capped at 255 because SimStart uses only the low byte of BaseAddress as the device
        // number.
        int32_t n = std::min<int32_t>(count(), 255);
        auto handle = Lib().Fn(ft::GetFtUsbDeviceHandle);
        auto name = Lib().Fn(ft::GetFtLongNameStrg);
        for (int32_t i = 1; i <= n; ++i) {
          // A missing function or a null name leaves the text after the number empty, as in
          // "Interface #1-"; the entry is still listed so that positions and device numbers stay
          // in step.
          const char* s = handle && name ? name(handle(i - 1)) : nullptr;
          DeviceNames->push_back("Interface #" + std::to_string(i) + "-" + (s ? s : ""));
        }
      }
  }
  SetPinEditorPorts();
  AddKonfigRow(Fields(), "Address", *DeviceNames);
}

const TFieldTable<TRoboInterface>& TRoboInterface::Fields() {
  static const TFieldTable<TRoboInterface> table{ListedDeviceField<TRoboInterface>(250)};
  return table;
}

void TRoboInterface::SimStart() {
  // The state of an earlier run is cleared before the first early return, so a failed start leaves
  // the step with nothing to do.
  Opened = false;
  FtHandle = nullptr;
  TransferArea = nullptr;
  if (!LoadLibraryOrWarn()) return;  // idle for the run
  Lib().Call(ft::InitFtLib);
  Lib().Call(ft::InitFtUsbDeviceList);
  // Number 0 asks for index -1.
  if (auto h = Lib().Call(ft::GetFtUsbDeviceHandle, int32_t(BaseAddress & 0xFF) - 1)) FtHandle = *h;
  // Only the result 0 counts as open. SimStop goes by this flag and so closes nothing that was not
  // opened.
  Opened = Lib().Call(ft::OpenFtUsbDevice, FtHandle) == 0u;
  if (!Opened) return;  // not found: no port starts, every step does nothing
  Lib().Call(ft::SetDistanceSensorMode, FtHandle, 1, 20, 20, 500, 500, 2, 2);
  Lib().Call(ft::StartFtTransferArea, FtHandle, nullptr);
  // The address is asked for after the transfer was started. If none comes, TransferArea stays
  // null: the steps do nothing, but SimStop still closes the device.
  if (auto area = Lib().Call(ft::GetFtTransferAreaAddress, FtHandle))
    TransferArea = static_cast<uint8_t*>(*area);
  TIOInterface::SimStart();
  // Comes after the address is known; without this call the ports would keep their null pointers
  // and read zeros.
  PropagateBaseAddress();
}

void TRoboInterface::SimStop() {
  TIOInterface::SimStop();
  if (Lib().LibraryLoaded() && Opened) {
    // The transfer is stopped before the device is closed, as the library's thread still works
    // with the handle until then.
    Lib().Call(ft::StopFtTransferArea, FtHandle);
    Lib().Call(ft::CloseFtDevice, FtHandle);
  }
  Opened = false;
  TransferArea = nullptr;
  // Clears the ports' copies of the pointer as well, so that none of them reaches into the
  // library's memory after the close.
  PropagateBaseAddress();
}

void TRoboInterface::MachEsJetzt() {
  if (Opened && TransferArea) TIOInterface::MachEsJetzt();
}

void TRoboInterface::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

// Only the device number is read back, as hexadecimal; a missing entry gives "0000" and thus
// "Kein".
void TRoboInterface::ReadIni(TIniFile& ini, const std::string& section) {
  SetAddress(HexToWord(ini.ReadString(section, "Device", "0000")));
}
