#pragma once
// The block classes of this library by their registered names (the names are keys of every
// circuit stream, library page and clipboard record).
#include <span>

#include "core/ClassRegistry.h"

// Gates, constants, flip-flops and counters, in library order.
std::span<const TCircuitClassEntry> LogicClassTable();
void RegisterLogicClasses(TCircuitClassRegistry& registry = CircuitClasses());
