/*
 * Holds the device registry, the base row and the replaceable library loader as function-local
 * statics, each built on first use, so callers do not depend on the initialization order of other
 * source files.
 */
#include "hardware/DeviceClass.h"

#include "hardware/Io_ports.h"

TDeviceClassRegistry& DeviceClasses() {
  static TDeviceClassRegistry registry;
  return registry;
}

const TDeviceClass& BaseDeviceClass() {
  static const TDeviceClass row{
      .Name = "TIOInterface",
      .TypeName = {"Hardware"},
      .Prefix = "HW",
      .Label = {"Interface"},
      .DeviceName = {"Hardware"},
  };
  return row;
}

namespace {
TDeviceLibraryLoader& LibraryLoader() {
  static TDeviceLibraryLoader loader = nullptr;
  return loader;
}
}  // namespace

void SetDeviceLibraryLoader(TDeviceLibraryLoader loader) { LibraryLoader() = loader; }

bool LoadDeviceLibrary(TVendorLib lib) { return LibraryLoader() && LibraryLoader()(lib); }
