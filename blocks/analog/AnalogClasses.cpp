#include "blocks/analog/AnalogClasses.h"

#include "blocks/analog/BT_Arithmetic.h"

namespace {
const TCircuitClassEntry kClasses[] = {
    {"TBTAdd", &Construct<TBTAdd>},
    {"TBTSub", &Construct<TBTSub>},
    {"TBTMul", &Construct<TBTMul>},
    {"TBTDiv", &Construct<TBTDiv>},
    {"TBTOffset", &Construct<TBTOffset>},
    {"TBTGain", &Construct<TBTGain>},
    {"TBTVerstaerker", &Construct<TBTVerstaerker>},
    {"TBTFest", &Construct<TBTFest>},
    {"TBTPolynom", &Construct<TBTPolynom>},
    {"TBTMath", &Construct<TBTMath>},
};
}  // namespace

std::span<const TCircuitClassEntry> AnalogClassTable() { return kClasses; }

void RegisterAnalogClasses(TCircuitClassRegistry& registry) {
  registry.Register(AnalogClassTable());
}
