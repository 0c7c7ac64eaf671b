// The step and the pin accesses allocate nothing.
#include <gtest/gtest.h>

#include "support/AllocCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "../TestBlocks.h"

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

// The counter itself must see allocations, or every test above would pass for nothing.
TEST(Allocation, TheCounterSeesAllocations) {
  long before = g_allocations.load();
  volatile size_t n = 16;
  std::vector<int>* v = new std::vector<int>(n);
  EXPECT_GT(g_allocations.load(), before);
  delete v;
}

// A list of wired outputs is made once and kept: the reserved list is the one filled (it was
// dropped and leaked by the first pin), and a reserved list holding nothing reads as empty.
TEST(Allocation, WiredOutputsFillTheListTheyReserve) {
  TBauteilPin a, b, c;
  long before = g_allocations.load();
  {
    TWiredOutputs w;
    w = {&a, &b, &c};
    EXPECT_EQ(g_allocations.load() - before, 1);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], &a);
    EXPECT_EQ(w[2], &c);
    w.SetOwnValue(2.5L);
    EXPECT_EQ(w.OwnValue(), 2.5L);
  }
  TWiredOutputs r;
  r.reserve(4);
  EXPECT_TRUE(r.empty());
  EXPECT_EQ(r.size(), 0u);
  r.push_back(&a);
  EXPECT_FALSE(r.empty());
  EXPECT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], &a);
}
