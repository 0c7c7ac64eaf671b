/*
 * Lists the vendor device rows in one static table and registers them with the registry.
 */
#include "drivers/vendor/VendorDrivers.h"

#include "drivers/vendor/Io_K8055.h"

std::span<const TDeviceClass* const> VendorDriverTable() {
  static const TDeviceClass* const rows[] = {&TK8055::Row};
  return rows;
}

void RegisterVendorDrivers(TDeviceClassRegistry& registry) { registry.Register(VendorDriverTable()); }
