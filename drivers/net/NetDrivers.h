#pragma once
// The TCP and Modbus devices, by their rows.
#include <span>

#include "hardware/DeviceClass.h"

std::span<const TDeviceClass* const> NetDriverTable();
void RegisterNetDrivers(TDeviceClassRegistry& registry = DeviceClasses());
