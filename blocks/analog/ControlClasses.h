#pragma once
// The controllers, transfer elements and generators by their description rows.
#include <span>

#include "core/ClassRegistry.h"

std::span<const TBlockClass* const> ControlClassTable();
void RegisterControlClasses(TCircuitClassRegistry& registry = CircuitClasses());
