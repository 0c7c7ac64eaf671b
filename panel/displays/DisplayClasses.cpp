#include "panel/displays/DisplayClasses.h"

#include "panel/displays/FP_7Segment.h"
#include "panel/displays/FP_Lampe.h"
#include "panel/framework/ElementClasses.h"

void RegisterDisplayElementClasses() {
  RegisterElementClass("TPLampe", [] { return std::make_unique<TPLampe>(); });
  RegisterElementClass("T7Segment", [] { return std::make_unique<T7Segment>(); });
}
