#pragma once
// The panel-bound blocks of this library, registered by class name.
#include <span>

#include "core/ClassRegistry.h"

std::span<const TBlockClass* const> PanelBlockClassTable();
void RegisterPanelBlockClasses(TCircuitClassRegistry& registry = CircuitClasses());
