// Steps and ticks of the controllers, transfer elements, generators, clocks, timing blocks and a
// running I2C sequence allocate nothing.
#include <gtest/gtest.h>

#include "support/AllocCounter.h"

#include "../TimingRig.h"
#include "blocks/analog/BT_Controllers.h"
#include "blocks/analog/BT_Generators.h"
#include "blocks/analog/BT_Transfer.h"
#include "blocks/logic/BT_Clocks.h"
#include "blocks/logic/BT_I2C_Master.h"

// One block of each listed class and an I2C master share a six-output source and run 2000 steps of
// one millisecond, with the allocation counter read before and after. Building, wiring, the start
// and the step that triggers the I2C program come before the first reading, because they may
// allocate. The counter is global, so whatever the loop itself calls between the two readings, rig
// helpers included, must not allocate either.
TEST(TimingAllocation, StepsAndTicksAllocateNothing) {
  SourceRig rig(6);
  // Positions matter: entries 3 and 9 are cast below to the PID controller and the differentiator.
  // The static_cast is not checked at run time, so an entry inserted before them calls for new
  // indices.
  std::vector<TIOBauteil*> blocks = {&rig.Add<TBT_P_Regler>(),
                                     &rig.Add<TBT_PI_Regler>(),
                                     &rig.Add<TBT_PD_Regler>(),
                                     &rig.Add<TBT_PID_Regler>(),
                                     &rig.Add<TBT_2_Punkt_Regler>(),
                                     &rig.Add<TBTPT1>(),
                                     &rig.Add<TBTPT2>(),
                                     &rig.Add<TBTDT1>(),
                                     &rig.Add<TBTIntegrierer>(),
                                     &rig.Add<TBTDifferenzierer>(),
                                     &rig.Add<TBTRampenGenerator>(),
                                     &rig.Add<TBTPulse>(),
                                     &rig.Add<TBTFktGenerator>(),
                                     &rig.Add<TBTHiTakt>(),
                                     &rig.Add<TBTVCO>(),
                                     &rig.Add<TBTTaktgeber_ES>(),
                                     &rig.Add<TBTFreqCount>(),
                                     &rig.Add<TBTMonoFlop>(),
                                     &rig.Add<TBTMonoFlopDyn>(),
                                     &rig.Add<TBTOnOffDelay>(),
                                     &rig.Add<TBTPowerOnReset>(),
                                     &rig.Add<TBTVerzoegerung>()};
  auto& i2c = rig.Add<TBT_I2C_Master>();
  i2c.Program = {i2cStart, i2cSendWriteAddress, i2cWaitAck, i2cReceiveData, i2cNoAck, i2cStop};
  for (TIOBauteil* b : blocks)
    for (int i = 0; i < b->InputCount && i < 6; ++i) rig.Lb.Wire(*rig.Src, i, *b, i);
  static_cast<TSampledBlock*>(blocks[3])->SetSamplePeriodIndex(1);
  static_cast<TBT_PID_Regler*>(blocks[3])->GetFilter().Enabled = true;
  static_cast<TBTDifferenzierer*>(blocks[9])->GetFilter().Enabled = true;
  rig.Lb.Wire(*rig.Src, 5, i2c, 5);  // "|NOW"
  // The trigger input is high for one step first, so that the drop to 0 below is a falling edge.
  rig.Set(5, 5);
  rig.Lb.Start();
  rig.StepAfterMs(1);
  rig.Set(5, 0);  // the trigger expands the program (that step may allocate)
  rig.StepAfterMs(1);
  // Shows that the trigger really filled the queue; otherwise the empty queue at the end would
  // prove nothing.
  ASSERT_GT(i2c.QueueSize(), 20u);
  long before = g_allocations.load();
  for (int i = 0; i < 2000; ++i) {
    // Input 0 ramps from 0 to 9.75 in 40 steps and input 2 runs through 1, 2 and 3 without
    // reaching 0. Inputs 3 and 4 switch between 0 and 5 every 100 and 30 steps: at i = 130 they
    // are 5 and 0.
    rig.Set(0, (i % 40) * 0.25L);
    rig.Set(1, (i % 7) * 0.5L);
    rig.Set(2, 1 + (i % 3));
    rig.Set(3, (i / 100) % 2 ? 5 : 0);
    rig.Set(4, (i / 30) % 2 ? 5 : 0);
    rig.StepAfterMs(1);
    if (i % 50 == 0) rig.Tick();
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_EQ(i2c.QueueSize(), 0u);  // the sequence ran to its end within the counted steps
}
