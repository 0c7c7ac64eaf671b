#pragma once
// The devices that work through their vendors' libraries.
#include <span>

#include "hardware/DeviceClass.h"

std::span<const TDeviceClass* const> VendorDriverTable();
void RegisterVendorDrivers(TDeviceClassRegistry& registry = DeviceClasses());
