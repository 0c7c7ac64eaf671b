// The pen-plotter block on a real board: the pins, the element's pen and range from the inputs,
// colour, width and fade levels, the reset edge, start and stop, the fading tick.
#include <gtest/gtest.h>

#include <cmath>

#include "PanelBoard.h"
#include "blocks/panel/BT_Stiftplotter.h"
#include "panel/controls/FP_Stiftplotter.h"

namespace {

struct PlotterRig {
  PanelBoard b;
  std::vector<TLevel*> in;
  TBTStiftplotter& block;
  TStiftplotter& plotter;
  PlotterRig() : block(Make()), plotter(b.Link<TStiftplotter>(block)) {
    for (int i = 0; i < 14; ++i) b.Wire(*in[(size_t)i], 0, block, i);
  }
  TBTStiftplotter& Make() {
    for (int i = 0; i < 14; ++i) in.push_back(&b.Add<TLevel>());
    return b.Add<TBTStiftplotter>();
  }
  TLevel& operator[](const char* name) {
    for (int i = 0; i < 14; ++i)
      if (block.Inputs[(size_t)i].Name == name) return *in[(size_t)i];
    throw std::logic_error(name);
  }
};

TEST(PlotterBlock, Pins) {
  TBTStiftplotter block;
  ASSERT_EQ(block.InputCount, 14);
  const char* names[] = {"X",  "Y", "OX", "OY", "RX",  "RY",  "D/U",
                         "PW", "R", "G",  "B",  "FAD", "CRS", "|RST"};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(block.Inputs[(size_t)i].Name, names[i]) << i;
  EXPECT_EQ(block.OutputCount, 0);
  EXPECT_EQ(block.DesignatorPrefix, "PLOT");
  EXPECT_TRUE(block.WantsTimerTick);
  EXPECT_EQ(block.ElementClassName, "TStiftplotter");
  // A block without its element steps without harm.
  block.Calculate();
  block.TimerTick();
}

TEST(PlotterBlock, LevelsOfColourFadeAndWidth) {
  struct Case {
    Extended volts;
    int top, expected;
  } cases[] = {{0, 255, 0},   {5, 255, 255}, {2.5L, 255, 128}, {-1, 255, 0},
               {9, 255, 255}, {5, 254, 254}, {NAN, 255, 0},    {0.01L, 255, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(PlotterLevelByte(c.volts, c.top), c.expected) << (double)c.volts;
}

TEST(PlotterBlock, InputsSetThePenAndTheRange) {
  PlotterRig r;
  r.b.Start();
  r["X"].Value = 3;
  r["Y"].Value = -2;
  r["OX"].Value = 2;
  r["RY"].Value = 2;  // RX stays 0: the range -10..10
  r["D/U"].Value = 5;
  r["CRS"].Value = 0;
  r["PW"].Value = 60;
  r["R"].Value = 5;
  r["G"].Value = 2.5L;
  r["FAD"].Value = 5;
  r["|RST"].Value = 5;
  r.b.Step();
  TStiftplotter& p = r.plotter;
  EXPECT_EQ(p.PenX, 3);
  EXPECT_EQ(p.PenY, -2);
  EXPECT_EQ(p.XMin, -12);
  EXPECT_EQ(p.XMax, 8);
  EXPECT_EQ(p.YMin, -20);
  EXPECT_EQ(p.YMax, 20);
  EXPECT_TRUE(p.PenDown);
  EXPECT_FALSE(p.PenMarker.Visible());
  EXPECT_EQ(p.PenWidth, 50);
  EXPECT_EQ(p.PenColor(), RGB(255, 128, 0));
  EXPECT_EQ(p.FadeLevel, 254);
  EXPECT_TRUE(p.LastPixelValid);
  r["PW"].Value = 2.5L;  // rounded half to even
  r.b.Step();
  EXPECT_EQ(p.PenWidth, 2);
}

TEST(PlotterBlock, DrawsAndClearsOnTheFallingResetEdge) {
  PlotterRig r;
  TStiftplotter& p = r.plotter;
  p.GridKind = 0;
  p.CentreLineX = p.CentreLineY = false;
  r["|RST"].Value = 5;
  r["D/U"].Value = 5;
  r["R"].Value = 5;
  r.b.Start();
  EXPECT_FALSE(p.PenDown);  // the start put the pen up at (0, 0)
  auto inked = [&] {
    int n = 0;
    for (int y = 0; y < p.Sheet().Height(); ++y)
      for (int x = 2; x < p.Sheet().Width() - 2; ++x) n += p.Sheet().ColorAt(x, y) == clRed;
    return n;
  };
  for (Extended x : {-8.0L, -4.0L, 0.0L, 4.0L}) {
    r["X"].Value = x;
    r["Y"].Value = 5;
    r.b.Step();
  }
  EXPECT_GT(inked(), 100);
  r["|RST"].Value = 0;
  r.b.Step();
  EXPECT_EQ(inked(), 0);
  EXPECT_FALSE(p.LastPixelValid);
  // Low again: no new edge; the next steps draw from where the pen is.
  r["X"].Value = 8;
  r.b.Step();
  r["X"].Value = 9;
  r.b.Step();
  EXPECT_GT(inked(), 0);
  // The stop clears the paper too.
  r.b.Stop();
  EXPECT_EQ(inked(), 0);
}

TEST(PlotterBlock, TimerTickFades) {
  PlotterRig r;
  TStiftplotter& p = r.plotter;
  r.b.Start();
  r["FAD"].Value = 2.5L;
  r.b.Step();
  p.Sheet().SetPixel(100, 30, PixelOf(clBlack));
  r.block.TimerTick();
  EXPECT_EQ(p.FadeLevel, 128);
  EXPECT_EQ(p.Sheet().ColorAt(100, 30), RGB(128, 128, 128));
}

}  // namespace
