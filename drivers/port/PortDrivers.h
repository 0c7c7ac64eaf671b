#pragma once
// The devices reached through port registers (parallel port, plug-in cards), by their rows.
#include <span>

#include "hardware/DeviceClass.h"

std::span<const TDeviceClass* const> PortDriverTable();
void RegisterPortDrivers(TDeviceClassRegistry& registry = DeviceClasses());
