#pragma once
// The block classes of this library by their description rows (the names are keys of every
// circuit stream, library page and clipboard record).
#include <span>

#include "core/ClassRegistry.h"

// Gates, constants, flip-flops, counters, registers, routing, arithmetic, memories and jumps,
// in library order.
std::span<const TBlockClass* const> LogicClassTable();
void RegisterLogicClasses(TCircuitClassRegistry& registry = CircuitClasses());
