// The step and the pin accesses allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "../TestBlocks.h"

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

TEST(Allocation, SimStepAllocatesNothing) {
  TPlatine main;
  // Chains with wired outputs, inverted pins and a macro with a net across its border.
  TIOBauteil* prev = Place(main, new TConstBlock(true), 100, 100);
  for (int i = 0; i < 50; ++i) {
    auto* b = Place(main, new TBufferBlock(), 400 + 300 * i, 100);
    b->Inputs[0].Inverted = i % 3 == 0;
    Wire(main, OutTip(*prev, 0), InTip(*b, 0));
    prev = b;
  }
  auto* a = Place(main, new TScriptBlock(1), 100, 1000);
  auto* b = Place(main, new TScriptBlock(1), 100, 1300);
  a->Script = [](TScriptBlock& s, int n) { s.SetDigitalOutput(0, n % 2); };
  b->Script = [](TScriptBlock& s, int n) { s.SetAnalogOutput(0, n * 0.5L); };
  Wire(main, OutTip(*a, 0), OutTip(*b, 0));
  auto* m = PlaceMacro(main, 1, 1, 600, 1000);
  Wire(main, OutTip(*a, 0), InTip(*m, 0));
  auto* c1 = PlaceConnector(m->Inner(), 1, 100, 100);
  auto* probe = Place(m->Inner(), new TProbeBlock(), 600, 100);
  probe->Seen.reserve(4);
  Wire(m->Inner(), InTip(*c1, 0), InTip(*probe, 0));
  main.PrepareSimulation();
  main.SimStep();  // warm-up

  long before = g_allocations.load();
  for (int i = 0; i < 1000; ++i) main.SimStep();
  long during = g_allocations.load() - before;
  EXPECT_EQ(during, 0);
  EXPECT_EQ(probe->Inputs[0].SourcePin, &a->Outputs[0]);

  // Pin access on its own.
  before = g_allocations.load();
  long double sum = 0;
  for (int i = 0; i < 1000; ++i) {
    sum += probe->GetAnalogInput(0) + probe->GetInputLevel(0) + probe->GetInputWord(0);
    a->SetDigitalOutput(0, i % 2);
    b->SetAnalogOutput(0, i);
    a->SetOutputLevel(0, 5.0L);
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_GE(sum, 0);
}
