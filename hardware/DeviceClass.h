#pragma once
// The description row of a device class, and the one registry of devices.
//
//   // Io_lpt.h
//   class TLPTInterface : public TIOInterface {
//   public:
//     static const TDeviceClass Row;
//     TLPTInterface();                     // builds its ports: TIOInterface(Row)
//     ...
//   };
//
//   // Io_lpt.cpp
//   const TDeviceClass TLPTInterface::Row{
//       .Name = "TLPTInterface",          // the key of the device record, spelled only here
//       .TypeName = {"LPT-Port", "LPT port", "Port LPT"},  // library caption (BiboName)
//       .Prefix = "LPT",                  // designator prefix of its block (Praefix)
//       .HelpContext = 18750,
//       .Create = &ConstructDevice<TLPTInterface>,
//   };
//
// `Label` (the text drawn on the block, Beschriftung) and `DeviceName` (the device's default
// name) default to the type name. The old single-device block names that map to a device come
// from the hardware block's fixed table (`LegacyBlockNames`).
//
// A device on a vendor library names it in its row; the base then loads it and guards the
// configuration dialog (hardware/Io_ports.h, `LoadLibrary`):
//
//       .Library = TVendorLib::ME9x,          // drivers/libraries/VendorLibraries.h
//       .LibraryGuard = TLibraryGuard::Cancel,
//
// A family registers its rows once at program start (drivers/port/PortDrivers.h and the like,
// called by app/ClassRegistration.cpp).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ClassInfo.h"
#include "core/ClassRegistry.h"

class TIOInterface;

// A vendor library of drivers/libraries/VendorLibraries.h (the table is defined there).
enum class TVendorLib : uint8_t;

// What the configuration dialog does while the device's library is missing. Every guard but
// `None` first shows the driver-missing warning (captioned `LibraryCaption`, else the device's
// name).
enum class TLibraryGuard : uint8_t {
  None,        // nothing: the dialog opens
  ShowAnyway,  // the warning, then the dialog all the same
  Cancel,      // the warning; the dialog is not shown and answers Cancel
  NotShown,    // the warning; the dialog is not shown and answers mrNone
};

// How a serial device stores its COM number after the device record (comm/Io_srial.h writes it).
enum class TComField : uint8_t { None, Byte, Integer };

struct TDeviceClass {
  using Factory = std::unique_ptr<TIOInterface> (*)();

  const char* Name = nullptr;
  TClassKind Kind = TClassKind::Device;
  TText3 TypeName;  // BiboName: library caption ("\r" breaks the line)
  const char* LibraryPage = nullptr;
  const char* Prefix = "HW";  // Praefix (the block keeps 10 characters)
  TText3 Label;               // Beschriftung (40 characters); empty: the type name
  TText3 DeviceName;          // Name of a new device; empty: the type name
  int HelpContext = 35500;
  Factory Create = nullptr;
  // Driver libraries a standalone program needs beside it, taken from the program folder.
  std::vector<const char*> DriverFiles = {};
  // Place on the library page, as a block class's row has it.
  int LibraryOrder = 0;
  const char* AlsoOnPage = nullptr;
  int AlsoOrder = 0;
  // A serial device's COM number field: one raw byte (most devices) or a tagged integer.
  TComField ComField = TComField::None;
  // The vendor library the device runs on (loaded by `TIOInterface::LoadLibrary`), the guard of
  // its dialog, and the caption of its driver-missing warning (nil: the device's name).
  std::optional<TVendorLib> Library = std::nullopt;
  TLibraryGuard LibraryGuard = TLibraryGuard::None;
  const char* LibraryCaption = nullptr;

  TClassInfo Info() const { return TClassInfo{Name, Kind, TypeName, LibraryPage}; }
};

template <class T>
std::unique_ptr<TIOInterface> ConstructDevice() {
  return std::make_unique<T>();
}

using TDeviceClassRegistry = TClassRegistry<TIOInterface, TDeviceClass>;

// The program's devices by class name.
TDeviceClassRegistry& DeviceClasses();

// Loads a vendor library: whether it is loaded. drivers/libraries installs the one loader
// (VendorLibraries.h); without one no library is there.
using TDeviceLibraryLoader = bool (*)(TVendorLib lib);
void SetDeviceLibraryLoader(TDeviceLibraryLoader loader);
bool LoadDeviceLibrary(TVendorLib lib);

// The bare interface's row ("TIOInterface"; texts "Hardware" / "Interface").
const TDeviceClass& BaseDeviceClass();
