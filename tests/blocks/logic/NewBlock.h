#pragma once
// Blocks of this library created by their registered class names, as a stream reader does.
#include <memory>
#include <string_view>

#include "blocks/logic/LogicClasses.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"

inline const TCircuitClassRegistry& LogicRegistry() {
  static TCircuitClassRegistry registry = [] {
    TCircuitClassRegistry r;
    RegisterLogicClasses(r);
    return r;
  }();
  return registry;
}

// A new block of the named class (the caller owns it).
template <class T = TIOBauteil>
T* NewBlock(std::string_view className) {
  std::unique_ptr<TBauteil> obj = LogicRegistry().Create(className);
  T* b = dynamic_cast<T*>(obj.get());
  if (b) obj.release();
  return b;
}
