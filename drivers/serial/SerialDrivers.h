#pragma once
// The devices on a serial line, by their rows.
#include <span>

#include "hardware/DeviceClass.h"

std::span<const TDeviceClass* const> SerialDriverTable();
void RegisterSerialDrivers(TDeviceClassRegistry& registry = DeviceClasses());
