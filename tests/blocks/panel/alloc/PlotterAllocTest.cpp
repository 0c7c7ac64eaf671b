// The pen plotter draws and the value table waits for its edges without allocating in a step.
#include <gtest/gtest.h>

#include "support/AllocCounter.h"

#include <cmath>

#include "../PanelBoard.h"
#include "blocks/panel/BT_Stiftplotter.h"
#include "blocks/panel/BT_Tabelle.h"
#include "panel/controls/FP_Stiftplotter.h"
#include "panel/recorders/FP_Tabelle.h"

// Draws a curve from a sine and a cosine with the pen down for 2000 steps and compares the
// allocation counter before and after. The sheet's version must have changed by then, which shows
// that the plotter really drew while nothing was allocated.
TEST(PlotterAllocation, DrawingAndWaitingStepWithoutAllocating) {
  PanelBoard b;
  TLevel& x = b.Add<TLevel>();
  TLevel& y = b.Add<TLevel>();
  TLevel& high = b.Add<TLevel>();
  TBTStiftplotter& plot = b.Add<TBTStiftplotter>();
  TBTTabelle& table = b.Add<TBTTabelle>();
  TStiftplotter& paper = b.Link<TStiftplotter>(plot);
  b.Link<TTabelle>(table);
  b.Wire(x, 0, plot, 0);
  b.Wire(y, 0, plot, 1);
  b.Wire(high, 0, plot, 6);  // pen down
  b.Wire(high, 0, plot, 7);  // width 5
  b.Wire(high, 0, plot, 8);  // red
  b.Wire(x, 0, table, 0);
  high.Value = 5;
  b.Start();
  b.Step(3);
  // Version and counter are both taken after the start and three steps, so what those allocate or
  // draw doesn't count.
  const uint64_t version = paper.Sheet().Version();
  const long before = g_allocations.load();
  for (int i = 0; i < 2000; ++i) {
    x.Value = 9 * std::sin(0.01L * i);
    y.Value = 9 * std::cos(0.013L * i);
    b.Step();
    if (i % 50 == 0) plot.TimerTick();
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_NE(paper.Sheet().Version(), version);
}
