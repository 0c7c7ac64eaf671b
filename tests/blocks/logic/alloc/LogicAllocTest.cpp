// Steps of gates, flip-flops and counters allocate nothing.
#include <gtest/gtest.h>

#include "support/AllocCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "../GateNetlist.h"
#include "../LogicBoard.h"
#include "blocks/logic/BT_Counters.h"


TEST(LogicAllocation, NetlistStepsAllocateNothing) {
  netlist::Netlist net = netlist::Generate(1000);
  TPlatine board;
  netlist::Board nb = netlist::Build(board, net);
  board.PrepareSimulation();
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
