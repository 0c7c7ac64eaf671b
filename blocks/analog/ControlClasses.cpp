/*
 * Gathers the static rows of the block classes in one constant table, exposes it as a span and
 * registers that same span, so an entry added to the table reaches both users.
 */
#include "blocks/analog/ControlClasses.h"

#include "blocks/analog/BT_Controllers.h"
#include "blocks/analog/BT_Generators.h"
#include "blocks/analog/BT_Transfer.h"

namespace {
// Only addresses are stored, so the table does not depend on the rows being initialised first.
const TBlockClass* const kClasses[] = {
    &TBT_P_Regler::Row,
    &TBT_PI_Regler::Row,
    &TBT_PD_Regler::Row,
    &TBT_PID_Regler::Row,
    &TBT_2_Punkt_Regler::Row,
    &TBTPT1::Row,
    &TBTPT2::Row,
    &TBTDT1::Row,
    &TBTIntegrierer::Row,
    &TBTDifferenzierer::Row,
    &TBTRampenGenerator::Row,
    &TBTPulse::Row,
    &TBTFktGenerator::Row,
};
}  // namespace

std::span<const TBlockClass* const> ControlClassTable() { return kClasses; }

void RegisterControlClasses(TCircuitClassRegistry& registry) {
  registry.Register(ControlClassTable());
}
