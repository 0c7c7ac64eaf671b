// Capturing allocates nothing in a step: the oscilloscope drawing live and at a fast timebase,
// the logic analyser on every clock, the XY plotter adding points.
#include <gtest/gtest.h>

#include "support/AllocCounter.h"

#include <chrono>
#include <cmath>

#include "../PanelBoard.h"
#include "blocks/panel/BT_Logikanalyser.h"
#include "blocks/panel/BT_Oszillograph.h"
#include "blocks/panel/BT_XY_Schreiber.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/FP_XY_Schreiber.h"
#include "panel/instruments/Logikanalyser.h"
#include "panel/instruments/Oszillograph.h"
#include "platform/TimeSource.h"

// Feeds one swinging level and ten bit levels to two scopes, an analyser and an XY plotter, and
// compares the global allocation counter before and after 2000 steps. Both scopes get the same
// signal and differ in their time base index. The final check on the curve's points shows that the
// plotter was drawing, so a zero difference can't come from an idle board.
TEST(InstrumentAllocation, CapturesStepWithoutAllocating) {
  timing::ManualTimeSource time;
  timing::ScopedTimeSource guard(time);
  PanelBoard b;
  TLevel& a = b.Add<TLevel>();
  TLevelSource& bits = b.Source(10);
  TBT_Scope& fast = b.Add<TBT_Scope>();
  TBT_Scope& slow = b.Add<TBT_Scope>();
  TBT_Analyser& an = b.Add<TBT_Analyser>();
  TBTXY& xy = b.Add<TBTXY>();
  b.Link<TFP_Scope>(fast);
  b.Link<TFP_Scope>(slow);
  b.Link<TFP_Analyser>(an);
  TFPXY& plot = b.Link<TFPXY>(xy);
  for (TBT_Scope* s : {&fast, &slow}) {
    b.Wire(a, 0, *s, 0);
    b.Wire(a, 0, *s, 1);
    s->ScopeForm()->SetTriggerIndex(0);
  }
  fast.ScopeForm()->CB_TimeBase.ItemIndex = 0;
  slow.ScopeForm()->CB_TimeBase.ItemIndex = 5;
  for (int i = 0; i < 10; ++i) b.Wire(bits, i, an, i);
  an.AnalyserForm()->SetTriggerIndex(1);
  b.Wire(a, 0, xy, 0);
  b.Wire(a, 0, xy, 1);
  b.Wire(bits, 0, xy, 2);
  b.Start();
  plot.PlotXYPoint(0, 0);  // the buckets are made on first use
  b.Step(3);
  // Read after the start, the first point and three steps, so their allocations stay out of the
  // difference.
  const long before = g_allocations.load();
  for (int i = 0; i < 2000; ++i) {
    a.Value = 5 * std::sin(0.01L * i);
    // Level k is bit k of i: at i = 5 levels 0 and 2 are high.
    for (int k = 0; k < 10; ++k) bits.Levels[(size_t)k] = ((i >> k) & 1) != 0;
    time.Advance(std::chrono::microseconds(300));
    b.Step();
    if (i % 50 == 0) an.TimerTick(), xy.TimerTick();
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_GT(plot.Chart.Curves[0]->Points.size(), 1u);
}
