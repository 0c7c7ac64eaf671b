/*
 * Gathers the description rows of the digital blocks, from gates to memories and jumps, in one
 * table and hands that table to a class registry. Nothing registers itself here: the classes
 * become known only when RegisterLogicClasses is called, which passes on the same table that
 * LogicClassTable returns.
 */
#include "blocks/logic/LogicClasses.h"

#include "blocks/logic/BT_Counters.h"
#include "blocks/logic/BT_FlipFlops.h"
#include "blocks/logic/BT_Arithmetic.h"
#include "blocks/logic/BT_Gates.h"
#include "blocks/logic/BT_Jumps.h"
#include "blocks/logic/BT_Memory.h"
#include "blocks/logic/BT_Multiplexers.h"
#include "blocks/logic/BT_Registers.h"

namespace {
// The order of the entries is the order callers see. Rows that live in arrays are listed one by
// one, so a row added to kRegisterRows after index 13 stays unregistered until it gets its own
// line here.
const TBlockClass* const kClasses[] = {
    &TBTAnd::Row,
    &TBTNand::Row,
    &TBTOr::Row,
    &TBTNor::Row,
    &TBTExor::Row,
    &TBTInverter::Row,
    &TBTVcc::Row,
    &TBTMasse::Row,
    &TBTDFFF::Row,
    &TBTDFFZ::Row,
    &TBTJKFF::Row,
    &TBTRSFFF::Row,
    &TBTRSFFZ::Row,
    &TBTRSFF::Row,
    &TBTCNT4::Row,
    &TBTCNT8::Row,
    &TBTCNT16::Row,
    &TBTCNT4D::Row,
    &TBTCNTL::Row,
    &TBTCNTL8::Row,
    &TBTCNTL16::Row,
    &TBTCNTLD::Row,
    // registers and shift registers
    &kRegisterRows[0],
    &kRegisterRows[1],
    &kRegisterRows[2],
    &kRegisterRows[3],
    &kRegisterRows[4],
    &kRegisterRows[5],
    &kRegisterRows[6],
    &kRegisterRows[7],
    &kRegisterRows[8],
    &kRegisterRows[9],
    &kRegisterRows[10],
    &kRegisterRows[11],
    &kRegisterRows[12],
    &kRegisterRows[13],
    // routing
    &kMultiplexerRows[0],
    &kMultiplexerRows[1],
    &kMultiplexerRows[2],
    &kMultiplexerRows[3],
    &kDemultiplexerRows[0],
    &kDemultiplexerRows[1],
    &kDemultiplexerRows[2],
    &kDemultiplexerRows[3],
    &TBTBustreiber::Row,
    &TBTAdressdekoder::Row,
    // arithmetic and decoders
    &kAdderRows[0],
    &kAdderRows[1],
    &kAdderRows[2],
    &kComparatorRows[0],
    &kComparatorRows[1],
    &TBTBCDDekoder::Row,
    &TBTSeg7Decoder::Row,
    // memories, jumps, test point, stop
    &TBTROM::Row,
    &TBTRAM::Row,
    &TBTJump::Row,
    &TBTJumpTarget::Row,
    &TBTTestpunkt::Row,
    &TBTStop::Row,
};
}  // namespace

// The span refers to the static array and copies nothing, so it stays valid for the whole run.
std::span<const TBlockClass* const> LogicClassTable() { return kClasses; }

void RegisterLogicClasses(TCircuitClassRegistry& registry) { registry.Register(LogicClassTable()); }
