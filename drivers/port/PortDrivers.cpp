#include "drivers/port/PortDrivers.h"

#include "drivers/port/IO_ADA16_2.h"
#include "drivers/port/Io_8255.h"
#include "drivers/port/Io_lpt.h"
#include "drivers/port/Io_pci_a.h"
#include "drivers/port/Io_pci_d.h"
#include "drivers/port/Io_pio32.h"
#include "drivers/port/io_DAC416.h"

std::span<const TDeviceClass* const> PortDriverTable() {
  static const TDeviceClass* const rows[] = {
      &TLPTInterface::Row, &T8255Interface::Row, &TPCIDigitalkarte::Row, &TOpto3::Row,
      &TCounter1::Row,     &TPCIAnalogkarte::Row, &TADGVT::Row,          &TAD12LC::Row,
      &TDAC416::Row,       &TDAC4::Row,           &TADA162::Row,         &TADA8::Row,
      &TPIO32::Row,
  };
  return rows;
}

void RegisterPortDrivers(TDeviceClassRegistry& registry) { registry.Register(PortDriverTable()); }
