// The numeric and hex display blocks on a real board: they drive their elements only on change
// and reset them at start and stop.
#include <gtest/gtest.h>

#include <memory>

#include "PanelBoard.h"
#include "blocks/panel/BT_NumDisplay.h"
#include "core/RecordingCanvas.h"
#include "panel/displays/FP_NumDisplay.h"

namespace {

// A block is added to a PanelBoard, linked to its panel element and wired to a TLevel for values
// or to a Source for logic levels; the tests then read what the element holds. A changed input
// reaches the element with the next Step, so each check follows one. Start and Stop put elements
// back to a resting state, except that the counter keeps its count. Open inputs read high, which
// several tests use in place of wiring.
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
  EXPECT_EQ(d.Text(), d.Format.FormatValue(4.75));
  // Forgets the marks of the earlier steps, so that a rectangle found below could only come from
  // the next one.
  d.ClearDirty();
  b.Step();
  EXPECT_TRUE(d.DirtyRects().empty());  // unchanged input: the element is not touched

  // Unformatted: the input's text goes in as the user text.
  d.SetNDFormat(TFormatOptions{TFormatOption::Unformatted});
  b.Step();
  EXPECT_EQ(d.NDUserText, nd.GetInputText(0));
  EXPECT_FALSE(d.NDUserText.empty());

  // Back to a numeric format before the stop, after which the value is expected to be 0.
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
  // Four high inputs give 1 + 2 + 4 + 8 = 15.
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
  // Without an element the block still paints a sample number, which the recording canvas lets the
  // test find as text.
  EXPECT_TRUE(c.FindText("1,23"));
}

}  // namespace

#include "blocks/panel/BT_Counter.h"
#include "blocks/panel/BT_LEDbar.h"
#include "blocks/panel/BT_TextDisplay.h"
#include "blocks/panel/BT_Zeigerinstrument.h"
#include "panel/controls/FP_LEDbar.h"
#include "panel/controls/FP_Leuchtbalken.h"
#include "panel/displays/FP_Counter.h"
#include "panel/displays/FP_Zeigerinstrument.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

TEST(DisplayBlocks, TextDisplayPicksItsTextByTheCode) {
  PanelBoard b;
  auto& src = b.Source(4);
  auto& td = b.Add<TBTTextDisplay>();
  auto& d = b.Link<TTDisplay>(td);
  for (int i = 0; i < 4; ++i) b.Wire(src, i, td, i);
  for (int i = 0; i < 16; ++i) td.Texts[(size_t)i] = "text " + std::to_string(i);
  b.Start();
  // Start already shows the translated default, before a step has picked one of the texts.
  EXPECT_EQ(d.NDUserText, Translate("Text"));
  src.Levels = {true, false, true, false};  // E0 and E2 high
  b.Step();
  // E0 counts 1 and E2 counts 4, which selects text 5.
  EXPECT_EQ(d.NDUserText, "text 5");
  b.Stop();
  EXPECT_EQ(d.NDUserText, Translate("Text"));

  // Unwired inputs read high: text 15.
  PanelBoard open;
  auto& td2 = open.Add<TBTTextDisplay>();
  auto& d2 = open.Link<TTDisplay>(td2);
  td2.Texts[15] = "fifteen";
  open.Start();
  open.Step();
  EXPECT_EQ(d2.NDUserText, "fifteen");

  // The record: 16 raw texts of 51 bytes after the block record.
  TBTTextDisplay a;
  // Longer than the field can hold: the 60 characters come back as 50, and the record has the same
  // size as one with empty texts.
  a.Texts[3] = std::string(60, 'x');
  TMemoryStream plain, with;
  {
    TBTTextDisplay empty;
    TWriter w(plain);
    empty.SaveToStream(plain, w);
    TWriter w2(with);
    a.SaveToStream(with, w2);
  }
  EXPECT_EQ(with.Bytes().size(), plain.Bytes().size());
  TBTTextDisplay c;
  TMemoryStream in(with.Bytes());
  TReader r(in);
  c.LoadFromStream(in, r, kNewestRecordVersion);
  EXPECT_EQ(c.Texts[3], std::string(50, 'x'));
}

// Inputs 0 and 1 count up and down, and input 2 is a reset that acts while low. An edge is the
// difference between two steps, so each level pattern needs a Step of its own before the next one
// is set.
TEST(DisplayBlocks, CounterCountsFallingEdgesAndHoldsThePresetWhileReset) {
  PanelBoard b;
  auto& src = b.Source(3);
  auto& co = b.Add<TBTCounter>();
  auto& k = b.Link<TCounter>(co);
  for (int i = 0; i < 3; ++i) b.Wire(src, i, co, i);
  k.Ziffern().Preset = 40;
  k.SetCZaehlerstand(7);
  src.Levels = {false, false, true};
  b.Start();
  b.Step();
  EXPECT_EQ(co.Outputs[0].Value, 7);
  src.Levels = {true, false, true};  // rising edge of UP: nothing
  b.Step();
  EXPECT_EQ(k.GetCZaehlerstand(), 7);
  src.Levels = {false, false, true};  // falling edge: counts
  b.Step();
  EXPECT_EQ(k.GetCZaehlerstand(), 8);
  EXPECT_EQ(co.Outputs[0].Value, 8);
  src.Levels = {true, true, true};
  b.Step();
  src.Levels = {false, false, true};  // both fall in one step
  b.Step();
  // One up and one down in the same step cancel out: 8 + 1 - 1 = 8.
  EXPECT_EQ(k.GetCZaehlerstand(), 8);
  src.Levels = {true, false, false};  // reset low: the preset, edges ignored
  b.Step();
  // UP falls here, but the reset is still low, so the count stays at the preset of 40 instead of
  // going to 41.
  src.Levels = {false, false, false};
  b.Step();
  EXPECT_EQ(k.GetCZaehlerstand(), 40);
  EXPECT_EQ(co.Outputs[0].Value, 40);
  b.Stop();
  EXPECT_EQ(k.GetCZaehlerstand(), 40);  // the count stays after stop
  co.SetOutputCount(4);
  // The block keeps its single output whatever count is asked for here.
  EXPECT_EQ(co.OutputCount, 1);
}

TEST(DisplayBlocks, LedDisplayTakesColourAndEnableFromItsInputs) {
  PanelBoard b;
  auto& r = b.Add<TLevel>();
  auto& ld = b.Add<TBTLEDDisplay>();
  auto& d = b.Link<TLEDDisplay>(ld);
  b.Wire(r, 0, ld, 1);
  r.Value = 2.5L;
  b.Start();
  b.Step();
  // An input of 5 stands for full brightness, so 2.5 gives 2.5 / 5 * 255 = 127.5 before rounding.
  // Values outside that range are clamped, as -3 and 99 show below.
  EXPECT_EQ(d.LedRed, 128);  // 127.5 to the even neighbour
  EXPECT_EQ(d.LedGreen, 255);
  // Red is the lowest byte, then green, then blue. Green and blue are unwired and therefore at
  // 255.
  EXPECT_EQ(d.LedLabel().ActiveColor(), 128 + 255 * 256 + 255 * 65536);
  r.Value = -3;
  b.Step();
  EXPECT_EQ(d.LedRed, 0);
  r.Value = 99;
  b.Step();
  EXPECT_EQ(d.LedRed, 255);
  EXPECT_TRUE(d.NDEingeschaltet);  // open EN reads high
  EXPECT_EQ(ld.Inputs[4].Name, "EN");
}

TEST(DisplayBlocks, BarsAndMeterShowTheirMinimumUntilAValueArrives) {
  PanelBoard b;
  auto& v = b.Add<TLevel>();
  auto& le = b.Add<TBTLeuchtbalken>();
  auto& lb = b.Add<TBTLedBar>();
  auto& mz = b.Add<TBTZeiger>();
  auto& bar = b.Link<TLeuchtbalken>(le);
  auto& leds = b.Link<TLEDBAR>(lb);
  auto& meter = b.Link<TMeter>(mz);
  b.Wire(v, 0, le, 0);
  b.Wire(v, 0, lb, 0);
  b.Wire(v, 0, mz, 0);
  meter.SetMTraegheit(0);
  // Set to full beforehand, so that the 0 after Start is a real reset and not just the initial
  // value.
  leds.SetLEDProzent(100);
  b.Start();
  EXPECT_EQ(leds.GetLEDProzent(), 0);
  // LEDs are numbered from 1, so the loop includes LEDAnzahl.
  for (int i = 1; i <= leds.LEDAnzahl; ++i) EXPECT_FALSE(leds.LedLit(i)) << i;  // no peak left
  EXPECT_EQ(leds.GetLEDDecay(), 50);  // the timings come back
  EXPECT_TRUE(leds.GetLEDPeakHold());
  EXPECT_EQ(meter.GetMWert(), 0);
  EXPECT_EQ(bar.LEDProzent, 0);
  v.Value = 60;
  b.Step();
  // The same input value of 60 arrives unscaled in the LED bar, the meter and the light bar.
  EXPECT_EQ(leds.GetLEDProzent(), 60);
  EXPECT_EQ(meter.GetMWert(), 60);
  EXPECT_EQ(bar.LEDProzent, 60);
  b.Stop();
  EXPECT_EQ(leds.GetLEDProzent(), 0);
  EXPECT_EQ(meter.GetMWert(), 0);
}

}  // namespace

#include "blocks/panel/BT_ASCII_Display.h"
#include "panel/controls/FP_Memo.h"

namespace {

TEST(DisplayBlocks, AsciiTerminalLatchesOnTheRisingAndSendsOnTheFallingClock) {
  PanelBoard b;
  auto& src = b.Source(10);
  auto& ad = b.Add<TBTASCII_Display>();
  auto& d = b.Link<TASCII_Display>(ad);
  for (int i = 0; i < 10; ++i) b.Wire(src, i, ad, i);
  // Puts the byte on inputs 0 to 7, lowest bit first, the clock on 8 and the clear, which acts
  // while low, on 9. Each call makes one step, so a clock edge arises between two calls with
  // different clk.
  auto drive = [&](int byte, bool clk, bool clr) {
    for (int i = 0; i < 8; ++i) src.Levels[(size_t)i] = (byte >> i) & 1;
    src.Levels[8] = clk;
    src.Levels[9] = clr;
    b.Step();
  };
  b.Start();
  drive('A', false, true);
  drive('A', true, true);  // latched
  drive('B', true, true);  // no edge: the latch keeps 'A'
  EXPECT_EQ(ad.Latched(), 'A');
  // Nothing has been sent yet; no lines at all and an empty last line are both accepted.
  EXPECT_TRUE(d.Lines.empty() || d.Lines.back().empty());
  drive('B', false, true);  // sent
  ASSERT_FALSE(d.Lines.empty());
  EXPECT_EQ(d.Lines.back(), "A");
  drive(0, true, true);
  drive(0, false, true);  // a latched 0 adds nothing
  EXPECT_EQ(d.Lines.back(), "A");
  drive('C', true, true);
  drive('C', true, false);  // cleared: the latched byte is lost
  // The clock falls with 'C' still on the inputs, yet nothing appears: what is sent is the latch,
  // and the clear has emptied it.
  drive('C', false, true);
  EXPECT_TRUE(d.Lines.empty() || d.Lines.back().empty());
  EXPECT_EQ(ad.Latched(), 0);
}

}  // namespace
