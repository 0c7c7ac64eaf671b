#pragma once
// The system blocks of this library: sound, window message, audio input.
#include <span>

#include "core/ClassRegistry.h"

struct TBlockClass;
std::span<const TBlockClass* const> SystemBlockTable();
void RegisterSystemClasses(TCircuitClassRegistry& registry);
