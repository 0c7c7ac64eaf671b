// The numeric and hex display blocks on a real board: they drive their elements only on change
// and reset them at start and stop.
#include <gtest/gtest.h>

#include <memory>

#include "PanelBoard.h"
#include "blocks/panel/BT_NumDisplay.h"
#include "core/RecordingCanvas.h"
#include "panel/displays/FP_NumDisplay.h"

namespace {

TEST(DisplayBlocks, RowsGivePinsPrefixesAndElements) {
  TBTNumDisplay nd;
  TBTHexDisplay hd;
  EXPECT_EQ(nd.ElementClassName, "TNumDisplay");
  EXPECT_EQ(nd.DesignatorPrefix, "ND");
  EXPECT_EQ(nd.InputCount, 1);
  EXPECT_EQ(nd.OutputCount, 0);
  EXPECT_EQ(hd.ElementClassName, "THexDisplay");
  EXPECT_EQ(hd.DesignatorPrefix, "HD");
  EXPECT_EQ(hd.InputCount, 4);
  EXPECT_EQ(hd.Inputs[3].Name, "E3");
}

TEST(DisplayBlocks, NumericDisplayFollowsItsInputOnlyOnChange) {
  PanelBoard b;
  auto& level = b.Add<TLevel>();
  auto& nd = b.Add<TBTNumDisplay>();
  auto& d = b.Link<TNumDisplay>(nd);
  b.Wire(level, 0, nd, 0);
  level.Value = 4.75L;
  b.Start();
  b.Step();
  b.Step();
  EXPECT_EQ(d.GetNDValue(), 4.75);
  EXPECT_EQ(d.DisplayText, d.Format.FormatValue(4.75));
  d.ClearDirty();
  b.Step();
  EXPECT_TRUE(d.DirtyRects().empty());  // unchanged input: the element is not touched

  // Unformatted: the input's text goes in as the user text.
  d.SetNDFormat(TFormatOptions{TFormatOption::Unformatted});
  b.Step();
  EXPECT_EQ(d.NDUserText, nd.GetInputText(0));
  EXPECT_FALSE(d.NDUserText.empty());

  d.SetNDFormat(TFormatOptions{TFormatOption::Float});
  b.Stop();
  EXPECT_EQ(d.GetNDValue(), 0.0);
}

TEST(DisplayBlocks, HexDisplayShowsTheCodeAndAnOpenBoardShowsF) {
  PanelBoard b;
  auto& hd = b.Add<TBTHexDisplay>();
  auto& h = b.Link<THexDisplay>(hd);
  b.Start();
  b.Step();
  EXPECT_EQ(h.Stand, 15);  // open inputs read high
  b.Stop();
  EXPECT_EQ(h.Stand, 0);
  // A block without element (a library page) steps without harm.
  TBTHexDisplay lone;
  lone.Calculate();
  TBTNumDisplay lone2;
  lone2.Calculate();
  RecordingCanvas c;
  lone2.Paint(c);
  EXPECT_TRUE(c.FindText("1,23"));
}

}  // namespace
