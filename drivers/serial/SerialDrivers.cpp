#include "drivers/serial/SerialDrivers.h"

#include "drivers/serial/Io_K8056.h"

std::span<const TDeviceClass* const> SerialDriverTable() {
  static const TDeviceClass* const rows[] = {&TK8056::Row};
  return rows;
}

void RegisterSerialDrivers(TDeviceClassRegistry& registry) { registry.Register(SerialDriverTable()); }
