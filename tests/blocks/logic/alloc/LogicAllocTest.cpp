// Steps of gates, flip-flops and counters allocate nothing.
#include <gtest/gtest.h>

#include "support/AllocCounter.h"
#include "support/LogicFamilies.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "../GateNetlist.h"
#include "../LogicBoard.h"
#include "blocks/logic/BT_Counters.h"
#include "blocks/logic/LogicClasses.h"
#include "core/ClassRegistry.h"

TEST(LogicAllocation, NetlistStepsAllocateNothing) {
  netlist::Netlist net = netlist::Generate(1000);
  TPlatine board;
  netlist::Board nb = netlist::Build(board, net);
  board.PrepareSimulation();
  // The steps below walk compiled entries: truth tables for the gates, kernels for the
  // flip-flops.
  ASSERT_NE(nb.gates[0]->SkipCalculate.Entry(), nullptr);
  EXPECT_EQ(nb.gates[0]->SkipCalculate.Entry()->Kind, TEvalEntry::Table2);
  EXPECT_EQ(nb.ffs[0]->SkipCalculate.Entry()->Kind, TEvalEntry::Kernel);
  board.SimStep();
  long before = g_allocations.load();
  for (int i = 0; i < 200; ++i) board.SimStep();
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_EQ(netlist::StateHex(nb.State()).size(), 25u);
}

TEST(LogicAllocation, CounterAndFlipFlopStepsAllocateNothing) {
  LogicBoard lb;
  TLevelSource& src = lb.Source(6);
  TBTCNTL16& cnt = lb.Add<TBTCNTL16>();
  TBTJKFF& jk = lb.Add<TBTJKFF>();
  TBTRSFFF& rs = lb.Add<TBTRSFFF>();
  TBTDFFZ& dz = lb.Add<TBTDFFZ>();
  TBTRSFFZ& rz = lb.Add<TBTRSFFZ>();
  TBTRSFF& r = lb.Add<TBTRSFF>();
  for (int i = 0; i < 5; ++i) lb.Wire(src, i, cnt, i == 4 ? 5 : i);
  lb.Wire(src, 0, jk, 2);
  lb.Wire(src, 0, rs, 2);
  lb.Wire(src, 0, dz, 1);
  lb.Wire(src, 0, rz, 1);
  lb.Wire(src, 5, r, 0);
  lb.Start();
  long before = g_allocations.load();
  for (int i = 0; i < 300; ++i) {
    src.Levels[0] = i & 1;
    src.Levels[4] = (i % 50) != 0;  // load now and then
    src.Levels[5] = (i % 7) == 0;
    lb.Step();
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
}

// One block of every class of the registers, routing, arithmetic, memory and jump families, each
// input driven by a source output that changes from step to step.
TEST(LogicAllocation, EveryFurtherBlockStepsWithoutAllocating) {
  TCircuitClassRegistry registry;
  RegisterLogicClasses(registry);
  LogicBoard lb;
  TLevelSource& src = lb.Source(8);
  int x = 1000;
  for (const char* name : kFurtherLogicClasses) {
    auto* b = static_cast<TIOBauteil*>(registry.Create(name).release());
    b->MoveBy(x - b->X, 300 - b->Y);
    x += 400;
    if (std::string_view(name) == "TBTJump" || std::string_view(name) == "TBTJumpTarget")
      b->SetLabel("J");
    lb.Board.AddItem(b);
    lb.Board.CreatePinStubs(*b);
    for (int i = 0; i < b->InputCount; ++i) lb.Wire(src, (i * 3 + x / 400) % 8, *b, i);
  }
  lb.Start();
  lb.Step(2);
  long before = g_allocations.load();
  for (int i = 0; i < 400; ++i) {
    for (int k = 0; k < 8; ++k) src.Levels[(size_t)k] = ((i >> k) ^ (i * 7 >> k)) & 1;
    lb.Step();
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  lb.Stop();
}
