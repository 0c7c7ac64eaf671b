#include "blocks/analog/AnalogClasses.h"

#include "blocks/analog/BT_Arithmetic.h"

namespace {
const TBlockClass* const kClasses[] = {
    &TBTAdd::Row,    &TBTSub::Row,         &TBTMul::Row,  &TBTDiv::Row,
    &TBTOffset::Row, &TBTGain::Row,        &TBTVerstaerker::Row,
    &TBTFest::Row,   &TBTPolynom::Row,     &TBTMath::Row,
};
}  // namespace

std::span<const TBlockClass* const> AnalogClassTable() { return kClasses; }

void RegisterAnalogClasses(TCircuitClassRegistry& registry) {
  registry.Register(AnalogClassTable());
}
