/*
 * Gathers the analog block classes' static descriptors into one constant table, which callers can
 * read directly or enter into a registry in a single call.
 */
#include "blocks/analog/AnalogClasses.h"

#include "blocks/analog/BT_Arithmetic.h"
#include "blocks/analog/BT_Converters.h"
#include "blocks/analog/BT_Formel.h"
#include "blocks/analog/BT_Korrekturtabelle.h"
#include "blocks/analog/BT_SignalShaping.h"

namespace {
// Holds only addresses of each class's static Row, so a new block class must be added here to be
// registered by this code.
const TBlockClass* const kClasses[] = {
    &TBTAdd::Row,
    &TBTSub::Row,
    &TBTMul::Row,
    &TBTDiv::Row,
    &TBTOffset::Row,
    &TBTGain::Row,
    &TBTVerstaerker::Row,
    &TBTFest::Row,
    &TBTPolynom::Row,
    &TBTMath::Row,
    &TBTLimiter::Row,
    &TBT_Totzone::Row,
    &TBT_Spiel::Row,
    &TBTTrigger::Row,
    &TBTRangeCheck::Row,
    &TBTAnalogVgl::Row,
    &TBTRelais::Row,
    &TBTRelais_2::Row,
    &TBTSample::Row,
    &TBT_AnalogDelay::Row,
    &TBT_Inkretment::Row,
    &TBTRandom::Row,
    &TBTMittelwert::Row,
    &TBTADC::Row,
    &TBTDAC::Row,
    &TBTAnalogMux::Row,
    &TBTAnalogDemux::Row,
    &TBTFormel::Row,
    &TBTKorrekturtabelle::Row,
};
}  // namespace

// The span views the static array without copying, so it stays valid until the program ends.
std::span<const TBlockClass* const> AnalogClassTable() { return kClasses; }

void RegisterAnalogClasses(TCircuitClassRegistry& registry) {
  registry.Register(AnalogClassTable());
}
