// Steps of every analog block allocate nothing, with inputs that change in every step.
#include <gtest/gtest.h>

#include "support/AllocCounter.h"

#include <cmath>

#include "../AnalogBoard.h"
#include "blocks/analog/AnalogClasses.h"
#include "blocks/analog/BT_Formel.h"

TEST(AnalogAllocation, EveryClassStepsWithoutAllocating) {
  ClockedRig ab;
  TValueSource& src = ab.Source(21);
  std::vector<TIOBauteil*> blocks;
  for (const TBlockClass* row : AnalogClassTable()) {
    std::unique_ptr<TBauteil> obj = row->Create();
    auto* b = static_cast<TIOBauteil*>(obj.release());
    b->MoveBy(200 + 400 * (int)blocks.size() - b->X, 1200 - b->Y);
    ab.Board.AddItem(b);
    ab.Board.CreatePinStubs(*b);
    blocks.push_back(b);
    if (auto* f = dynamic_cast<TBTFormel*>(b)) {
      // Its inputs change in every step: every step evaluates a new text.
      f->SetInputCount(3);
      ab.Board.CreatePinStubs(*f);
      f->Formula = "E0*SIN(E1)+LOG(ABS(E2)+1)^2-(E0-E1)/(E2*E2+1)";
    }
    ab.WireAll(src, *b);
  }
  ASSERT_GE(blocks.size(), 28u);
  ab.Start();
  ab.Step(3);
  const long before = g_allocations.load();
  for (int i = 0; i < 300; ++i) {
    for (int k = 0; k < 21; ++k)
      src.Values[(size_t)k] = ((i + k) % 3 == 0) ? 5.0L : std::sin(0.1L * i + k) * 4;
    ab.Clock.AdvanceMs(1);
    ab.Step();
    if (i % 50 == 0) ab.Tick();
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
}
