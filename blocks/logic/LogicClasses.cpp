#include "blocks/logic/LogicClasses.h"

#include "blocks/logic/BT_Counters.h"
#include "blocks/logic/BT_FlipFlops.h"
#include "blocks/logic/BT_Gates.h"

namespace {
const TCircuitClassEntry kClasses[] = {
    {"TBTAnd", &Construct<TBTAnd>},       {"TBTNand", &Construct<TBTNand>},
    {"TBTOr", &Construct<TBTOr>},         {"TBTNor", &Construct<TBTNor>},
    {"TBTExor", &Construct<TBTExor>},     {"TBTInverter", &Construct<TBTInverter>},
    {"TBTVcc", &Construct<TBTVcc>},       {"TBTMasse", &Construct<TBTMasse>},
    {"TBTDFFF", &Construct<TBTDFFF>},     {"TBTDFFZ", &Construct<TBTDFFZ>},
    {"TBTJKFF", &Construct<TBTJKFF>},     {"TBTRSFFF", &Construct<TBTRSFFF>},
    {"TBTRSFFZ", &Construct<TBTRSFFZ>},   {"TBTRSFF", &Construct<TBTRSFF>},
    {"TBTCNT4", &Construct<TBTCNT4>},     {"TBTCNT8", &Construct<TBTCNT8>},
    {"TBTCNT16", &Construct<TBTCNT16>},   {"TBTCNT4D", &Construct<TBTCNT4D>},
    {"TBTCNTL", &Construct<TBTCNTL>},     {"TBTCNTL8", &Construct<TBTCNTL8>},
    {"TBTCNTL16", &Construct<TBTCNTL16>}, {"TBTCNTLD", &Construct<TBTCNTLD>},
};
}  // namespace

std::span<const TCircuitClassEntry> LogicClassTable() { return kClasses; }

void RegisterLogicClasses(TCircuitClassRegistry& registry) { registry.Register(LogicClassTable()); }
