#include "drivers/port/PortDrivers.h"

#include "drivers/port/Io_lpt.h"

std::span<const TDeviceClass* const> PortDriverTable() {
  static const TDeviceClass* const rows[] = {&TLPTInterface::Row};
  return rows;
}

void RegisterPortDrivers(TDeviceClassRegistry& registry) { registry.Register(PortDriverTable()); }
