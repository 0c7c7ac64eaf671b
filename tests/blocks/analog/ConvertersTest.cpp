// Converters and analog multiplexers on real wired boards.
#include <gtest/gtest.h>

#include <cmath>

#include "AnalogBoard.h"
#include "blocks/analog/BT_Converters.h"
#include "services/Helpers.h"
#include "support/ScriptedPropDialog.h"
#include "services/Desktop.h"
#include "support/ScriptedDesktop.h"

namespace {
// Levels for the logic inputs. The source drives them as ordinary analog values, so one source can
// feed enable, select and signal pins alike.
constexpr Extended H = 5, L = 0;

// Folds the outputs into a number with output 0 as the most significant bit, matching the ADC's
// pin order from D7 down to D0. On two outputs, high then low gives 1 * 2 + 0 = 2.
int Code(const TIOBauteil& adc) {
  int code = 0;
  for (int i = 0; i < adc.OutputCount; ++i) code = code * 2 + (High(adc, i) ? 1 : 0);
  return code;
}
}  // namespace

TEST(Converters, AdcRoundsHalfToEvenAndClampsToTheRange) {
  ClockedRig ab;
  TValueSource& src = ab.Source(1);
  TBTADC& adc = ab.Add<TBTADC>();
  ab.Wire(src, 0, adc, 0);
  EXPECT_EQ(adc.Outputs[0].Name, "D7");
  EXPECT_EQ(adc.Outputs[7].Name, "D0");
  ab.Start();
  struct {
    Extended in;
    int code;
  } cases[] = {{1, 51}, {-1, 0}, {7, 255}, {5, 255}, {0, 0}};
  // The default range 0 to 5 is spread over 255 steps, so one unit is 51 codes and input 1 gives
  // 51. Inputs of -1 and 7 lie outside the range and must stop at 0 and 255 instead of wrapping.
  for (auto c : cases) {
    src.Values[0] = c.in;
    ab.Step();
    EXPECT_EQ(Code(adc), c.code) << (double)c.in;
  }
  // Halves go to the even code: 0..3 over 3 codes, so 0.5 and 1.5 are halves.
  ClockedRig ab2;
  TValueSource& s2 = ab2.Source(1);
  TBTADC& two = ab2.Add<TBTADC>();
  // SetBits changes the outputs of a block that is already on the board, so the pin stubs are
  // created for the new pins before anything is wired.
  two.SetBits(2);
  two.ScaleMax = 3;
  ab2.Board.CreatePinStubs(two);
  ab2.Wire(s2, 0, two, 0);
  EXPECT_EQ(two.Outputs[0].Name, "D1");
  EXPECT_EQ(two.Outputs[1].Name, "D0");
  ab2.Start();
  // The step is 1 here, so the input is already in units of codes. 2.5 tells the rounding rules
  // apart: half to even gives 2, half up would give 3.
  for (auto [in, code] :
       std::initializer_list<std::pair<Extended, int>>{{0.5, 0}, {1.5, 2}, {2.5, 2}}) {
    s2.Values[0] = in;
    ab2.Step();
    EXPECT_EQ(Code(two), code) << (double)in;
  }
}

TEST(Converters, DacAndAZeroWidthRange) {
  ClockedRig ab;
  TValueSource& src = ab.Source(8);
  TBTDAC& dac = ab.Add<TBTDAC>();
  ab.WireAll(src, dac);
  // The DAC counts its inputs from D0 upwards, the reverse of the ADC's outputs. Wiring the two
  // index by index would therefore mirror the bits.
  EXPECT_EQ(dac.Inputs[0].Name, "D0");
  ab.Start();
  std::fill(src.Values.begin(), src.Values.end(), H);
  ab.Step();
  EXPECT_NEAR((double)Out(dac), 5.0, 1e-15);
  std::fill(src.Values.begin(), src.Values.end(), L);
  // Input 7 is D7 with weight 128, so the expected value is 128 / 255 of the full 5, about 2.51.
  // The divisor is 255, not 256, which is why all ones reach exactly the maximum above.
  src.Values[7] = H;
  ab.Step();
  EXPECT_NEAR((double)Out(dac), 128 * 5.0 / 255, 1e-15);

  ClockedRig z;
  TValueSource& zs = z.Source(1);
  TBTADC& adc = z.Add<TBTADC>();
  // With both limits equal, a division by the width of the range has no usable result. The ADC
  // must answer code 0 even though the input 3 lies above the range.
  adc.ScaleMin = adc.ScaleMax = 2;
  z.Wire(zs, 0, adc, 0);
  TBTDAC& d = z.Add<TBTDAC>();
  d.ScaleMin = d.ScaleMax = 2;
  z.Start();
  zs.Values[0] = 3;
  z.Step();
  EXPECT_EQ(Code(adc), 0);
  EXPECT_EQ(Out(d), 2);  // open inputs read high: all ones, still the minimum
}

TEST(Converters, DialogHintAndRecord) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTADC adc;
  // The hint shows the value range and below it the code range in hexadecimal. The upper code
  // follows the resolution: 00FFh for 8 bits, 0FFFh after the change to 12.
  EXPECT_NE(
      adc.GetHint().find("\r" + ValueToText(0) + " ... " + ValueToText(5) + "\r0000h ... 00FFh"),
      std::string::npos);
  // The script is set first and played by the next EditProperties. Rows are found by their German
  // caption, in which the umlaut is the single byte F6.
  dlg.SetSpin("Aufl\xF6sung [bit]", 12).SetRange("Bereich [min/max]", "-10", "10").Cancel();
  adc.EditProperties();
  EXPECT_EQ(adc.OutputCount, 8);
  EXPECT_EQ(adc.ScaleMin, 0);
  dlg.SetSpin("Aufl\xF6sung [bit]", 12).SetRange("Bereich [min/max]", "-10", "10").Ok();
  adc.EditProperties();
  EXPECT_EQ(adc.OutputCount, 12);
  EXPECT_EQ(adc.ScaleMin, -10);
  EXPECT_EQ(adc.ScaleMax, 10);
  EXPECT_NE(adc.GetHint().find("0FFFh"), std::string::npos);

  // A range text that is no number changes nothing.
  std::vector<std::string> msgs;
  TScriptedDesktop old;
  old.OnPrompt = [&](const std::string& t, TUserPromptKind) {
    msgs.push_back(t);
    return false;
  };
  // The 4 bits are valid on their own, but the bad range text rejects the whole dialog: the
  // resolution stays at 12 and one message appears.
  dlg.SetSpin("Aufl\xF6sung [bit]", 4).SetRange("Bereich [min/max]", "-10", "zehn").Ok();
  adc.EditProperties();
  EXPECT_EQ(adc.OutputCount, 12);
  EXPECT_EQ(adc.ScaleMax, 10);
  EXPECT_EQ(msgs.size(), 1u);
  old.OnPrompt = nullptr;

  // While running the resolution is not offered.
  RunState().SimRunning = true;
  dlg.Cancel();
  adc.EditProperties();
  EXPECT_FALSE(dlg.LastShown().Has("Aufl\xF6sung [bit]"));
  // The run state is shared beyond this test, so it must be put back or later dialogs would still
  // open as if running.
  RunState().SimRunning = false;

  // Record: ScaleMin, then ScaleMax, 10 raw bytes each, at the end.
  std::vector<uint8_t> rec = RecordBytes(adc);
  uint8_t lo[10], hi[10];
  ExtendedToBytes(-10, lo);
  ExtendedToBytes(10, hi);
  EXPECT_TRUE(std::equal(lo, lo + 10, rec.end() - 20));
  EXPECT_TRUE(std::equal(hi, hi + 10, rec.end() - 10));
  // A new ADC has 8 outputs, so the 12 on the copy can only come from the record.
  auto copy = Reloaded<TBTADC>(adc);
  EXPECT_EQ(copy->OutputCount, 12);
  EXPECT_EQ(copy->ScaleMin, -10);
  EXPECT_EQ(RecordBytes(*copy), rec);
}

TEST(Multiplexers, RouteTheSelectedChannel) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  ClockedRig ab;
  TValueSource& src = ab.Source(7);
  TBTAnalogMux& mux = ab.Add<TBTAnalogMux>();
  // The pins are one enable, the select lines and the channels: 1 + 3 + 8 = 12 by default, 1 + 2 +
  // 4 = 7 for four channels and 1 + 4 + 16 = 21 for sixteen.
  EXPECT_EQ(mux.InputCount, 12);
  dlg.SetIndex("Kan\xE4le", 1).Ok();
  mux.EditProperties();
  EXPECT_EQ(dlg.LastShown().Caption, "AMUX");
  ASSERT_EQ(mux.InputCount, 7);
  EXPECT_EQ(mux.Inputs[2].Name, "S1");
  EXPECT_EQ(mux.Inputs[3].Name, "I0");
  ab.Board.CreatePinStubs(mux);
  ab.WireAll(src, mux);
  ab.Start();
  // Enable is high, S0 low and S1 high, which selects channel 2. The channels start at input 3, so
  // I2 is input 5 with the value 12. Taking enable low then forces the output to 0.
  src.Values = {H, L, H, 10, 11, 12, 13};
  ab.Step();
  EXPECT_EQ(Out(mux), 12);
  src.Values[0] = L;
  ab.Step();
  EXPECT_EQ(Out(mux), 0);

  TBTAnalogMux big;
  dlg.SetIndex("Kan\xE4le", 3).Ok();
  big.EditProperties();
  EXPECT_EQ(big.InputCount, 21);
  EXPECT_EQ(big.Inputs[20].Name, "I15");
  auto copy = Reloaded<TBTAnalogMux>(big);
  EXPECT_EQ(copy->Channels(), 16);
  EXPECT_EQ(copy->Inputs[4].Name, "S3");
  dlg.SetIndex("Kan\xE4le", 0).Cancel();
  big.EditProperties();
  EXPECT_EQ(big.InputCount, 21);
}

TEST(Multiplexers, DemuxDrivesOnlyOnChanges) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  ClockedRig ab;
  TValueSource& src = ab.Source(3);
  TBTAnalogDemux& d = ab.Add<TBTAnalogDemux>();
  EXPECT_EQ(d.Outputs[0].Name, "A7");
  dlg.SetIndex("Kan\xE4le", 0).Ok();
  d.EditProperties();
  ASSERT_EQ(d.InputCount, 3);
  ASSERT_EQ(d.OutputCount, 2);
  EXPECT_EQ(d.Outputs[0].Name, "A1");
  EXPECT_EQ(d.Inputs[2].Name, "S0");
  ab.Board.CreatePinStubs(d);
  ab.WireAll(src, d);
  ab.Start();
  // The inputs are enable, signal and S0. S0 high selects A1, which is output 0 because the
  // outputs are listed from the highest channel down.
  src.Values = {H, 7, H};
  ab.Step();
  EXPECT_EQ(Out(d, 0), 7);  // "A1"
  EXPECT_EQ(Out(d, 1), 0);
  src.Values[1] = 8;
  d.Outputs[1].Value = 99;  // not driven again while the selection stays
  ab.Step();
  EXPECT_EQ(Out(d, 0), 8);
  EXPECT_EQ(Out(d, 1), 99);
  // Losing enable counts as a change, so both outputs are driven again and the planted 99 is
  // cleared too.
  src.Values[0] = L;
  ab.Step();
  EXPECT_EQ(Out(d, 0), 0);
  EXPECT_EQ(Out(d, 1), 0);

  // A record whose pin count fits no channel count is refused.
  TBTAnalogDemux bad;
  // Two inputs are enable and signal, the rest select lines: two channels need 3 inputs, eight
  // need 5. Nine would mean seven select lines.
  bad.SetInputCount(9);
  std::vector<uint8_t> rec = RecordBytes(bad);
  TMemoryStream ms(rec);
  TReader r(ms);
  TBTAnalogDemux loaded;
  EXPECT_THROW(loaded.LoadFromStream(ms, r, 44), EReadError);
}
