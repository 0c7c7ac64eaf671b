#include "blocks/logic/LogicClasses.h"

#include "blocks/logic/BT_Counters.h"
#include "blocks/logic/BT_FlipFlops.h"
#include "blocks/logic/BT_Gates.h"

namespace {
const TBlockClass* const kClasses[] = {
    &TBTAnd::Row,   &TBTNand::Row,    &TBTOr::Row,     &TBTNor::Row,     &TBTExor::Row,
    &TBTInverter::Row, &TBTVcc::Row,  &TBTMasse::Row,  &TBTDFFF::Row,    &TBTDFFZ::Row,
    &TBTJKFF::Row,  &TBTRSFFF::Row,   &TBTRSFFZ::Row,  &TBTRSFF::Row,    &TBTCNT4::Row,
    &TBTCNT8::Row,  &TBTCNT16::Row,   &TBTCNT4D::Row,  &TBTCNTL::Row,    &TBTCNTL8::Row,
    &TBTCNTL16::Row, &TBTCNTLD::Row,
};
}  // namespace

std::span<const TBlockClass* const> LogicClassTable() { return kClasses; }

void RegisterLogicClasses(TCircuitClassRegistry& registry) { registry.Register(LogicClassTable()); }
