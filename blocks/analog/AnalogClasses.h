#pragma once
// The analog block classes by their registered names (keys of every circuit stream, library page
// and clipboard record).
#include <span>

#include "core/ClassRegistry.h"

std::span<const TBlockClass* const> AnalogClassTable();
void RegisterAnalogClasses(TCircuitClassRegistry& registry = CircuitClasses());
