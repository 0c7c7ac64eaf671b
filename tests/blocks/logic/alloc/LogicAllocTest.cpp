// Steps of gates, flip-flops and counters allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "../GateNetlist.h"
#include "../LogicBoard.h"
#include "blocks/logic/BT_Counters.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// Over-aligned objects (pins are cache-line aligned) come through the aligned forms.
namespace {
void* AlignedAlloc(std::size_t n, std::align_val_t a) noexcept {
  std::size_t al = std::max<std::size_t>((std::size_t)a, sizeof(void*));
  void* p = nullptr;
  return posix_memalign(&p, al, n ? n : 1) == 0 ? p : nullptr;
}
}  // namespace
void* operator new(std::size_t n, std::align_val_t a) {
  ++g_allocations;
  if (void* p = AlignedAlloc(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  ++g_allocations;
  if (void* p = AlignedAlloc(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return AlignedAlloc(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return AlignedAlloc(n, a);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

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
