/*
 * Collects the class rows of the devices that work through vendor libraries and enters them in a
 * device class registry. The rows are static members of the driver classes, so the table holds
 * only their addresses and owns nothing. VendorDriverTable hands the table out as a span, and
 * RegisterVendorDrivers passes it on, followed by the OAK rows and the USB models, which come from
 * functions of their own. A driver class whose row is neither in the table nor supplied by those
 * two functions is not registered from here.
 */
#include "drivers/libraries/VendorDrivers.h"

#include "drivers/libraries/IO_Meilhaus_8254_Counter.h"
#include "drivers/libraries/IO_Meilhaus_DIO.h"
#include "drivers/libraries/IO_Meilhaus_ME4600.h"
#include "drivers/libraries/IO_Meilhaus_ME9x.h"
#include "drivers/libraries/IO_BMC_LIBADX.h"
#include "drivers/libraries/IO_BMC_PC20.h"
#include "drivers/libraries/IO_Compulab_USB.h"
#include "drivers/libraries/IO_Serai812_USB.h"
#include "drivers/libraries/UsbModels.h"
#include "drivers/libraries/IO_BMC_meM.h"
#include "drivers/libraries/IO_LabJack_U12.h"
#include "drivers/libraries/IO_LabJack_UE9.h"
#include "drivers/libraries/io_LabJack_U3.h"
#include "drivers/libraries/IO_Voltcraft_AD_USB.h"
#include "drivers/libraries/IO_OpenLayers.h"
#include "drivers/libraries/IO_EasyBus.h"
#include "drivers/libraries/Io_Fischertechnik_RoboInterface.h"
#include "drivers/libraries/IO_HygroSens_USB.h"
#include "drivers/libraries/IO_Velleman_K8061.h"
#include "drivers/libraries/IO_ELV_USB.h"
#include "drivers/libraries/io_CH341A.h"
#include "drivers/libraries/io_OAK.h"
#include "drivers/libraries/io_brixel_usb.h"
#include "drivers/libraries/IO_WASCO_PCI.h"
#include "drivers/libraries/io_FTDI_D2XX.h"
#include "drivers/libraries/Io_K8055.h"
#include "drivers/libraries/Io_Phidgets_IFK.h"
#include "drivers/libraries/Io_USB_Warrior.h"
#include "drivers/libraries/io_PMD1008.h"
#include "drivers/libraries/io_PMD1024.h"
#include "drivers/libraries/io_PMD1208.h"
#include "drivers/libraries/io_PMD1608.h"
#include "drivers/libraries/io_PMD_31xx.h"
#include "drivers/libraries/io_PMD_RL_Temp.h"
#include "drivers/libraries/io_Quancom_USBREL8.h"

// Gives a view, not a copy: the span points into an array that is set up on the first call and
// then lasts until the program ends, so callers may keep it.
std::span<const TDeviceClass* const> VendorDriverTable() {
  // Has to be static, because the returned span owns no storage and would otherwise point at a
  // dead stack array.
  static const TDeviceClass* const rows[] = {
      &TK8055::Row, &TWasco::Row, &TPMD1024::Row, &TPMD1608::Row, &TPMD1208LS::Row,
      &TPMD1208FS::Row, &TPMD1408FS::Row, &TPMD1008::Row, &TPMD_Temp::Row, &TPMD_RL5201::Row,
      &TPMD_RL5203::Row, &TPMD_RLTempAI::Row, &TPMD_31xx::Row,
      // Meilhaus cards
      &TME1000::Row, &TME1400::Row, &TME8100::Row, &TME94::Row, &TME95::Row, &TME96::Row,
      &TME630::Row, &TME8254::Row, &TME4600::Row,
      // USB cards
      &TQuancom_USBREL8::Row, &TK8061::Row,
      // Data Translation Open Layers subsystems
      &TOpenLayer_DIN::Row, &TOpenLayer_DOUT::Row, &TOpenLayer_CT::Row, &TOpenLayer_DA::Row,
      &TOpenLayer_AD::Row,
      // behind FTDI bridges
      &TELV_CSI8::Row, &TUAD8::Row, &TUIO88::Row, &TUDA7::Row,
      // on CH341 bridges
      &TCH341A::Row, &TBRIXEL_LRB::Row, &TBRIXEL_ADC::Row, &TBRIXEL_DAC::Row, &TUSBOUT9::Row,
      // USB modules
      &TWarrior::Row, &TWarrior56::Row, &THT_USB_8841::Row, &THT_USB_32In32Out::Row,
      &THT_USB_REL::Row, &TPhidgets_IFK::Row, &TPhidgets_ACCEL::Row, &TPhidgets_TEMP::Row,
      &TPhidgets_RFID::Row, &TPhidgets_Servo::Row, &TPhidgets_Encoder::Row, &TRoboInterface::Row,
      // USB modules the driver talks to itself
      &TSerai812_USB::Row, &TCompulab_USB::Row,
      // serial bus behind a converter
      &TEasyBus::Row,
      // devices behind controls
      &TLabJack_U12::Row, &TLabJack_U3::Row, &TLabJack_UE9::Row, &TLabJack_UE9_Timer_Counter::Row,
      &TAD16f::Row, &TBMC_LIBADX::Row, &TBMC_AD25A::Row, &TBMC_PC20::Row, &TVoltcraft_AD_USB4::Row,
      &TVoltcraft_AD_USB3::Row, &TBMCMEMADDA::Row, &TBMC_USB_AD12::Row, &TBMCMEMADFO::Row,
      &TBMCMEMPIO::Row, &TBMCUSBPIO::Row};
  // The span takes its length from the array type, so a row added above needs no count changed.
  return rows;
}

// Both row lists go to the registry passed in, while RegisterUsbModels is called without one.
void RegisterVendorDrivers(TDeviceClassRegistry& registry) {
  registry.Register(VendorDriverTable());
  registry.Register(OakDeviceRows());
  RegisterUsbModels();
}
