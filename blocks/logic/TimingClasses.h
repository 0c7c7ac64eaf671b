#pragma once
// The clocks, timing blocks and the I2C master by their description rows.
#include <span>

#include "core/ClassRegistry.h"

std::span<const TBlockClass* const> TimingClassTable();
void RegisterTimingClasses(TCircuitClassRegistry& registry = CircuitClasses());
