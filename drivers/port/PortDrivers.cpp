/*
 * Collects the class rows of the register-based drivers in one table and hands it to a registry. A
 * new driver needs its header included above and its row added here, or this registration passes
 * it by.
 */
#include "drivers/port/PortDrivers.h"

#include "drivers/port/IO_ADA16_2.h"
#include "drivers/port/IO_LCD.h"
#include "drivers/port/Io_CSI7001.h"
#include "drivers/port/Io_joyst.h"
#include "drivers/port/Io_K8000.h"
#include "drivers/port/Io_rel.h"
#include "drivers/port/Io_rport.h"
#include "drivers/port/Io_8255.h"
#include "drivers/port/Io_lpt.h"
#include "drivers/port/Io_pci_a.h"
#include "drivers/port/Io_pci_d.h"
#include "drivers/port/Io_pio32.h"
#include "drivers/port/io_DAC416.h"

std::span<const TDeviceClass* const> PortDriverTable() {
  // Static because the returned span does not own the array. It holds addresses only, so building
  // the table reads none of the rows.
  static const TDeviceClass* const rows[] = {
      &TLPTInterface::Row, &T8255Interface::Row, &TPCIDigitalkarte::Row,
      &TOpto3::Row,        &TCounter1::Row,      &TPCIAnalogkarte::Row,
      &TADGVT::Row,        &TAD12LC::Row,        &TDAC416::Row,
      &TDAC4::Row,         &TADA162::Row,        &TADA8::Row,
      &TPIO32::Row,        &TLCD::Row,           &TCSI7001::Row,
      &TELVAnalyser::Row,  &TRelaiskarte::Row,   &TWatchdogRel::Row,
      &TrPort::Row,        &TwPort::Row,         &TrPort16::Row,
      &TwPort16::Row,      &TJoystick::Row,      &TGamePad::Row,
      &TK8000::Row,        &TK8000N::Row,
  };
  return rows;
}

void RegisterPortDrivers(TDeviceClassRegistry& registry) { registry.Register(PortDriverTable()); }
