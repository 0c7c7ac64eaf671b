// The slider and pot blocks on a real board: they feed their elements' values into the circuit
// in the next step, as one number or as eight bits.
#include <gtest/gtest.h>

#include <memory>

#include "PanelBoard.h"
#include "blocks/panel/BT_InputBlocks.h"
#include "panel/controls/FP_Poti.h"
#include "panel/controls/FP_Slider.h"

namespace {

// Checks that slider, pot and hex selector blocks turn the setting of a linked panel element into
// circuit outputs. A test adds blocks to a PanelBoard, links an element to each, sets the
// element's value and steps the board; the outputs are then read directly or through a wired
// probe. Analog blocks give the number itself, digital ones give one output per bit, highest bit
// first, at 5 or 0.
TEST(InputBlocks, RowsGiveNamesPinsPrefixesAndElements) {
  struct {
    std::unique_ptr<TIOBauteil> block;
    const char* name;
    const char* element;
    int outputs;
    const char* prefix;
  } cases[] = {
      {std::make_unique<TBTSlider>(), "TBTSlider", "TSlider", 1, "SR"},
      {std::make_unique<TBTDSlider>(), "TBTDSlider", "TDSlider", 8, "DSR"},
      {std::make_unique<TBTPoti>(), "TBTPoti", "TPoti", 1, "PT"},
      {std::make_unique<TBTDPoti>(), "TBTDPoti", "TDPoti", 8, "DPT"},
  };
  // Taken by reference because a case owns its block through a unique_ptr and cannot be copied.
  for (auto& c : cases) {
    EXPECT_EQ(c.block->ClassName(), c.name);
    EXPECT_EQ(c.block->ElementClassName, c.element);
    EXPECT_EQ(c.block->InputCount, 0) << c.name;
    EXPECT_EQ(c.block->OutputCount, c.outputs) << c.name;
    EXPECT_EQ(c.block->DesignatorPrefix, c.prefix) << c.name;
  }
  TBTDSlider d;
  EXPECT_EQ(d.Outputs[0].Name, "D7");
  EXPECT_EQ(d.Outputs[7].Name, "D0");
}

TEST(InputBlocks, AnalogSliderAndPotFeedTheNextStep) {
  PanelBoard b;
  auto& sb = b.Add<TBTSlider>();
  auto& pb = b.Add<TBTPoti>();
  auto& sp = b.Add<TProbe>();
  auto& pp = b.Add<TProbe>();
  b.Wire(sb, 0, sp, 0);
  b.Wire(pb, 0, pp, 0);
  auto& s = b.Link<TSlider>(sb);
  auto& p = b.Link<TPoti>(pb);
  b.Start();
  b.Step();
  // Two steps leave time for the value to pass from element to block and from block to probe.
  b.Step();
  EXPECT_EQ(sp.Seen, 0);
  EXPECT_EQ(pp.Seen, 0);
  s.SetWert(128);
  p.SetWert(33.5);
  b.Step();
  b.Step();
  EXPECT_EQ(sp.Seen, 128);
  EXPECT_DOUBLE_EQ((double)pp.Seen, 33.5);
  b.Stop();
}

TEST(InputBlocks, DigitalSliderAndPotDriveEightBits) {
  PanelBoard b;
  auto& sb = b.Add<TBTDSlider>();
  auto& pb = b.Add<TBTDPoti>();
  auto& s = b.Link<TDSlider>(sb);
  auto& p = b.Link<TDPoti>(pb);
  // Set before the start, so this also shows that starting keeps the element's value.
  s.SetWert(200);
  p.SetWert(5);
  b.Start();
  b.Step();
  // 200 is 128 + 64 + 8, so D7, D6 and D3 are high; 5 is 4 + 1, so D2 and D0 are.
  const bool bits200[8] = {1, 1, 0, 0, 1, 0, 0, 0};
  const bool bits5[8] = {0, 0, 0, 0, 0, 1, 0, 1};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(sb.Outputs[k].Value, bits200[k] ? 5.0L : 0.0L) << k;
    EXPECT_EQ(pb.Outputs[k].Value, bits5[k] ? 5.0L : 0.0L) << k;
  }
  b.Stop();
}

TEST(InputBlocks, BlocksWithoutElementsDriveNothing) {
  TBTSlider s;
  TBTDSlider ds;
  TBTPoti p;
  TBTDPoti dp;
  // The list type is spelled out because the four pointers have different types and none could be
  // deduced. The blocks are called without a board, so a missing element must be tolerated in both
  // calls.
  for (TIOBauteil* blk : std::initializer_list<TIOBauteil*>{&s, &ds, &p, &dp}) {
    blk->SimStart();
    blk->Calculate();
  }
  EXPECT_EQ(s.Outputs[0].Value, 0.0L);
}

}  // namespace

#include "panel/controls/FP_HexInput.h"

namespace {

TEST(InputBlocks, HexSelectorDrivesFourBitsAndItsDigitOnlyWhenMoved) {
  PanelBoard b;
  auto& hb = b.Add<TBTHexInput>();
  auto& h = b.Link<THexInput>(hb);
  EXPECT_EQ(hb.Outputs[0].Name, "D3");
  EXPECT_EQ(hb.Outputs[4].Name, "$");
  b.Start();
  b.Step();
  EXPECT_EQ(hb.Outputs[4].StrValue, "");  // at 0 nothing is driven
  h.SetStand(10);
  b.Step();
  // 10 is 8 + 2, so D3 and D1 are high, and the text output gives the same value as the hex digit
  // A.
  const bool bits[4] = {1, 0, 1, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(hb.Outputs[k].Value, bits[k] ? 5.0L : 0.0L) << k;
  EXPECT_EQ(hb.Outputs[4].StrValue, "A");
  b.Stop();
}

}  // namespace
