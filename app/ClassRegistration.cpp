#include "app/ClassRegistration.h"

#include "blocks/analog/AnalogClasses.h"
#include "blocks/analog/ControlClasses.h"
#include "blocks/logic/LogicClasses.h"
#include "blocks/logic/TimingClasses.h"
#include "blocks/panel/PanelBlockClasses.h"
#include "blocks/system/SystemClasses.h"
#include "panel/controls/ControlClasses.h"
#include "panel/displays/DisplayClasses.h"
#include "panel/instruments/InstrumentClasses.h"
#include "panel/recorders/RecorderClasses.h"
#include "app/DriverLibraries.h"
#include "drivers/port/PortDrivers.h"
#include "drivers/libraries/VendorDrivers.h"
#include "drivers/libraries/VendorLibraries.h"
#include "platform/Hid.h"
#include "comm/Io_com.h"
#include "drivers/meters/Io_dmm.h"
#include "drivers/serial/SerialDrivers.h"
#include "drivers/net/NetDrivers.h"
#include "comm/DRV_Com.h"
#include "comm/dde/BT_DDE.h"
#include "comm/midi/IO_MIDI.h"
#include "comm/opc/io_OPC_DA2_Client.h"

#include <QCoreApplication>
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "panel/framework/ElementClasses.h"

void RegisterBlockClasses(TCircuitClassRegistry& registry) {
  RegisterLogicClasses(registry);
  RegisterAnalogClasses(registry);
  RegisterControlClasses(registry);
  RegisterTimingClasses(registry);
  RegisterPanelBlockClasses(registry);
  RegisterSystemClasses(registry);
  RegisterDdeClasses(registry);
}

void RegisterAllClasses() {
  // The base classes first, as every stream of the circuit core may name them.
  RegisterCoreClasses(CircuitClasses());
  RegisterBlockClasses(CircuitClasses());
  static bool added = false;
  if (!added) {
    added = true;
    AddElementRegistration(RegisterControlElementClasses);
    AddElementRegistration(RegisterDisplayElementClasses);
    AddElementRegistration(RegisterInstrumentElementClasses);
    AddElementRegistration(RegisterRecorderElementClasses);
  }
  RegisterAllElementClasses();
  RegisterHardwareClasses();
  RegisterDeviceClasses(DeviceClasses());
}

void RegisterDeviceClasses(TDeviceClassRegistry& registry) {
  RegisterPortDrivers(registry);
  RegisterVendorDrivers(registry);
  // The vendor libraries the main window frees when it goes, under their unload names.
  ForEachProgramEndUnload(RegisterLibraryUnload);
  // The HID library, loaded at start for the HID devices (one library does both parts here).
  RegisterHidEntryPoints([] { return hid::Current().Init(); },
                         [] { return hid::Current().Available(); }, [] { hid::Current().Exit(); });
  RegisterComBlocks(registry);
  RegisterMeterDrivers(registry);
  RegisterSerialDrivers(registry);
  RegisterMidiDrivers(registry);
  RegisterOpcDrivers(registry);
  RegisterNetDrivers(registry);
  // Serial line events reach the GUI thread through its event queue (the program and the tool
  // both run one); without an application object they wait for the next poll.
  SetCommEventPoster([](std::function<void()> call) {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
  });
}
