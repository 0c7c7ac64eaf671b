/*
 * Lists the description rows of the clock and timing blocks and the I2C master, and registers them
 * when RegisterTimingClasses is called.
 */
#include "blocks/logic/TimingClasses.h"

#include "blocks/logic/BT_Clocks.h"
#include "blocks/logic/BT_I2C_Master.h"

namespace {
const TBlockClass* const kClasses[] = {
    &TBTHiTakt::Row,       &TBTVCO::Row,         &TBTTaktgeber_ES::Row, &TBTFreqCount::Row,
    &TBTMonoFlop::Row,     &TBTMonoFlopDyn::Row, &TBTOnOffDelay::Row,   &TBTPowerOnReset::Row,
    &TBTVerzoegerung::Row, &TBT_I2C_Master::Row,
};
}  // namespace

// A view of the static array, valid for the whole run.
std::span<const TBlockClass* const> TimingClassTable() { return kClasses; }

void RegisterTimingClasses(TCircuitClassRegistry& registry) {
  registry.Register(TimingClassTable());
}
