#pragma once
// Fills the class registries once at program start: the circuit classes of the core, then the
// block classes of every block library, then the front-panel element classes. Stream readers,
// the library browser and the developer create button find classes by name only through them.
#include "core/ClassRegistry.h"
#include "hardware/DeviceClass.h"

// The block classes of all block libraries that are part of the program.
void RegisterBlockClasses(TCircuitClassRegistry& registry = CircuitClasses());
// The device classes of every driver family (the hardware block's devices).
void RegisterDeviceClasses(TDeviceClassRegistry& registry = DeviceClasses());
// Core classes, block classes, device classes and element classes. Safe to call more than once.
void RegisterAllClasses();
