// Arithmetic blocks on real wired boards, their dialogs and their records.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "AnalogBoard.h"
#include "blocks/analog/BT_Arithmetic.h"
#include "services/Helpers.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "services/Desktop.h"
#include "support/ScriptedDesktop.h"

namespace {
constexpr Extended kPi = std::numbers::pi_v<long double>;

// One block fed by a source with one output per input.
template <class T>
struct Rig {
  ClockedRig ab;
  TValueSource* src;
  T* block;
  // The input count must be settled before the stubs and wires are made, since both follow the
  // pins the block has by then. -1 keeps the count the block was built with.
  explicit Rig(int inputs = -1) {
    src = &ab.Source(16);
    block = &ab.template Add<T>();
    if (inputs >= 0) block->SetInputCount(inputs);
    ab.Board.CreatePinStubs(*block);
    ab.WireAll(*src, *block);
    ab.Start();
  }
  // Fills the source from output 0 on, lets the board take one step and reads the block. Outputs
  // beyond the given values keep what an earlier call put there, and the source has room for 16
  // values.
  Extended Run(std::initializer_list<Extended> in, int out = 0) {
    size_t i = 0;
    for (Extended v : in) src->Values[i++] = v;
    ab.Step();
    return Out(*block, out);
  }
};
}  // namespace

TEST(Operators, ComputeLeftToRightOnAWiredBoard) {
  Rig<TBTSub> sub(3);
  EXPECT_EQ(sub.Run({10, 3, 2}), 5);
  Rig<TBTDiv> div(3);
  // 8 / 2 = 4, and the zero divisor that follows turns the result into 1e12 instead of infinity.
  EXPECT_EQ(div.Run({8, 2, 0}), 1e12L);
  EXPECT_EQ(div.Run({8, 2, 4}), 1);
  Rig<TBTDiv> div2;
  EXPECT_EQ(div2.Run({0, 5}), 0);
  Rig<TBTMul> mul(4);
  EXPECT_EQ(mul.Run({2, -3, 0.5, 4}), -12);
  Rig<TBTAdd> add(16);
  std::initializer_list<Extended> ones = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(add.Run(ones), 16);
}

TEST(Operators, OpenInputsReadZeroInvertedInputsNegateOutputsOnOneNetSum) {
  ClockedRig ab;
  TValueSource& src = ab.Source(2);
  TBTAdd& a = ab.Add<TBTAdd>();
  TBTAdd& b = ab.Add<TBTAdd>();
  TBTMul& m = ab.Add<TBTMul>();
  ab.Wire(src, 0, a, 0);  // a's input 1 stays open
  ab.Wire(src, 1, b, 0);
  b.Inputs[1].Inverted = 1;  // open and inverted: still 0
  // The 3 from the source arrives negated at this inverted input.
  ab.Wire(src, 0, b, 1);
  // Both adders drive one net; the multiplier reads the sum twice.
  ab.Wire(a.Outputs[0], b.Outputs[0]);
  ab.Wire(a, 0, m, 0);
  ab.Wire(b, 0, m, 1);
  ab.Start();
  src.Values = {3, 10};
  ab.Step();
  // a = 3 + 0, b = 10 - 3; the net carries 10.
  EXPECT_EQ(Out(a), 10);
  EXPECT_EQ(Out(b), 10);
  // 10 * 10: the shared net does not add its drivers, as 3 + 10 = 13 on both inputs would give
  // 169.
  EXPECT_EQ(Out(m), 100);
  // An output's inversion may change while the board runs; the next step applies it to the
  // finished product.
  m.Outputs[0].Inverted = 1;
  ab.Step();
  EXPECT_EQ(Out(m), -100);
}

TEST(Operators, InputCountDialogAppliesOnOkOnly) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The row names and the caption below are those of language 1. The setting is global, so the
  // test puts it back to 0 at its end.
  ProgramSettings().CurrentLanguage = 1;
  TBTDiv d;
  // The list starts at 2 inputs, so index 3 would mean 5; after Cancel the block still has 2.
  dlg.SetIndex("Inputs", 3).Cancel();
  d.EditProperties();
  EXPECT_EQ(d.InputCount, 2);
  EXPECT_EQ(dlg.LastShown().Caption, "Division");
  EXPECT_EQ(dlg.LastShown().HelpContext, 18480);
  EXPECT_FALSE(dlg.LastShown().Has("Options"));
  // The choices run from 2 to 16 inputs, which makes 15 entries, the last at index 14.
  EXPECT_EQ(dlg.LastShown().Row("Inputs").Items.size(), 15u);
  dlg.SetIndex("Inputs", 14).Ok();
  d.EditProperties();
  EXPECT_EQ(d.InputCount, 16);
  EXPECT_EQ(d.Inputs[15].Name, "E15");
  ProgramSettings().CurrentLanguage = 0;
}

TEST(SettingBlocks, OffsetGainAmplifierAndFixedValue) {
  Rig<TBTOffset> off;
  off.block->Offset = -1.5;
  EXPECT_EQ(off.Run({4}), 2.5);
  Rig<TBTGain> gain;
  gain.block->Gain = 3;
  EXPECT_EQ(gain.Run({-2}), -6);
  Rig<TBTVerstaerker> amp;
  // The inputs are signal, gain and offset. The gain is cut to 1e12, and the product 1e27 is then
  // cut to 1e20.
  EXPECT_EQ(amp.Run({1e15L, 1e15L, 0}), 1e20L);
  EXPECT_EQ(amp.Run({2, 1e13L, 0}), 2e12L);        // gain held at 1e12
  // The expected value is computed in long double too, so both sides round alike: with a 64-bit
  // mantissa the numbers near 1e20 lie 8 apart and the 5 cannot show exactly.
  EXPECT_EQ(amp.Run({-1e25L, 1, 5}), -1e20L + 5);  // signal held at 1e20 before the offset
  EXPECT_EQ(amp.Run({2, 3, 1}), 7);

  ClockedRig ab;
  TBTFest& fw = ab.Add<TBTFest>();
  fw.Value = 42.5;
  ab.Start();
  EXPECT_EQ(Out(fw), 42.5);  // driven at start
  ab.Step(3);
  EXPECT_EQ(Out(fw), 42.5);
}

TEST(SettingBlocks, DialogCancelKeepsOkAppliesUntouchedKeepsExactBadTextIsRefused) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  std::vector<std::string> messages;
  TScriptedDesktop old;
  old.OnPrompt = [&](const std::string& t, TUserPromptKind) {
    messages.push_back(t);
    return false;
  };
  TBTGain g;
  g.Gain = 1.23456789012L;
  // The umlaut is a single byte in these texts. The escape ends before the r, which is no hex
  // digit.
  dlg.SetText("Verst\xE4rkung", "7").SetText("Name", "G").Cancel();
  g.EditProperties();
  EXPECT_EQ(g.Gain, 1.23456789012L);
  EXPECT_EQ(g.GetLabel(), "Verst\xE4rkung");
  // The row shows the gain rounded, so reading this text back would lose digits of the stored
  // value.
  EXPECT_EQ(dlg.LastShown().Row("Verst\xE4rkung").Text, ValueToText(1.2345679L));
  EXPECT_EQ(dlg.LastShown().Row("Verst\xE4rkung").Width, 64);

  dlg.SetText("Name", "G").SetChecked("Zur Laufzeit einstellbar", true).Ok();
  g.EditProperties();
  EXPECT_EQ(g.Gain, 1.23456789012L);  // untouched: every digit kept
  EXPECT_EQ(g.GetLabel(), "G");
  EXPECT_EQ(g.RuntimeEditable, 1);

  dlg.SetText("Verst\xE4rkung", "2,5e3").Ok();
  g.EditProperties();
  EXPECT_EQ(g.Gain, 2500);

  // One bad text refuses the whole OK: the valid new name X is dropped along with it.
  dlg.SetText("Verst\xE4rkung", "viel").SetText("Name", "X").Ok();
  g.EditProperties();
  EXPECT_EQ(g.Gain, 2500);
  EXPECT_EQ(g.GetLabel(), "G");
  // The cancelled dialog and the two accepted ones before raised no message.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("viel"), std::string::npos);

  // While running the options section is left out.
  RunState().SimRunning = true;
  dlg.Cancel();
  g.EditProperties();
  EXPECT_FALSE(dlg.LastShown().Has("Optionen"));
  RunState().SimRunning = false;
  old.OnPrompt = nullptr;
}

TEST(SettingBlocks, RecordsHintsAndTheLanguageOfTheFixedValuePrefix) {
  TBTOffset o;
  o.Offset = 0.25;
  std::vector<uint8_t> base;
  {
    // A plain block with the same pins and label gives the size of the common part, so the
    // difference is what the offset alone adds. The label must match because a text of another
    // length would shift the count.
    TIOBauteil plain;
    plain.SetInputCount(1);
    plain.SetOutputCount(1);
    plain.SetLabel(o.GetLabel());
    base = RecordBytes(plain);
  }
  std::vector<uint8_t> rec = RecordBytes(o);
  ASSERT_EQ(rec.size(), base.size() + 11);  // tag + 10 bytes
  EXPECT_EQ(Reloaded<TBTOffset>(o)->Offset, 0.25L);
  EXPECT_NE(o.GetHint().find("\r= " + ValueToText(0.25L)), std::string::npos);

  ProgramSettings().CurrentLanguage = 1;
  TBTFest fv;
  EXPECT_EQ(fv.DesignatorPrefix, "FV");
  fv.Value = -3.75L;
  std::vector<uint8_t> frec = RecordBytes(fv);
  uint8_t raw[10];
  ExtendedToBytes(-3.75L, raw);
  // The value is the record's last 10 bytes, untagged.
  ASSERT_GE(frec.size(), 10u);
  EXPECT_TRUE(std::equal(raw, raw + 10, frec.end() - 10));
  // The language changes between saving and loading: the loaded block takes its prefix from the
  // current language, and the equal records below show that the prefix is not stored.
  ProgramSettings().CurrentLanguage = 0;
  auto loaded = Reloaded<TBTFest>(fv);
  EXPECT_EQ(loaded->DesignatorPrefix, "FW");
  EXPECT_EQ(loaded->Value, -3.75L);
  EXPECT_EQ(RecordBytes(*loaded), frec);

  // A gain that was never set comes back as 1.
  TBTGain g;
  EXPECT_EQ(Reloaded<TBTGain>(g)->Gain, 1.0L);
}

TEST(Polynomial, SumsPowersAndFailsTo1e99) {
  Rig<TBTPolynom> p;  // n = 1: X, C0, C1
  EXPECT_EQ(p.block->Inputs[0].Name, "X");
  EXPECT_EQ(p.block->Inputs[2].Name, "C1");
  // C0 + C1 * X = 1 + 3 * 2 = 7. Degree n needs n + 2 inputs.
  EXPECT_EQ(p.Run({2, 1, 3}), 7);
  EXPECT_EQ(p.Run({0, 4, 3}), 4);
  // The product would be 1e6000, beyond the range of an 80-bit long double, which ends near
  // 1.2e4932.
  EXPECT_EQ(p.Run({1e3000L, 0, 1e3000L}), 1e99L);  // overflow
  Rig<TBTPolynom> c(2);                            // n = 0: C0 only
  // X = 0 must still leave C0 whole, so its power of zero counts as 1.
  EXPECT_EQ(c.Run({0, 9}), 9);
  EXPECT_EQ(c.Run({123, 9}), 9);
  Rig<TBTPolynom> q(5);  // X^3 - 2 X
  // The coefficients are 0, -2, 0 and 1: -2 * -2 = 4 and (-2)^3 = -8 make -4.
  EXPECT_EQ(q.Run({-2, 0, -2, 0, 1}), -4);

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTPolynom b;
  dlg.SetSpin("n-Polynom", 15).Ok();
  b.EditProperties();
  EXPECT_EQ(b.InputCount, 17);
  EXPECT_EQ(b.Inputs[16].Name, "C15");
  EXPECT_EQ(dlg.LastShown().Row("n-Polynom").Max, 15);
  EXPECT_EQ(dlg.LastShown().Caption, "Polynom");
}

TEST(MathBlock, FunctionsOnAWiredBoard) {
  // Function 30 rounds down, -2.5 to -3, while 31 cuts towards zero and keeps the sign, -0.5, so
  // the two do not add up to x. Function 32 puts the angle on output 0, from 0 up to a full turn
  // and not negative: (1, -1) gives 7/4 pi with radius sqrt(2) on output 1. At the origin both are
  // 0.
  struct Case {
    int fn;
    Extended x, y;
    Extended out0, out1;
  } cases[] = {
      {0, kPi / 2, 0, 1, 0}, {7, kPi, 0, 180, 0},
      {30, -2.5, 0, -3, 0},  {30, -2, 0, -2, 0},
      {30, 2.7L, 0, 2, 0},   {31, -2.5, 0, -0.5, 0},
      {32, 0, 0, 0, 0},      {32, 0, -1, 3 * kPi / 2, 1},
      {32, -1, 0, kPi, 1},   {32, 1, -1, 7 * kPi / 4, std::sqrt(2.0L)},
      {34, 3, 7, 3, 7},      {34, 7, 3, 3, 7},
      {33, 2, 0, 0, 2},      {35, -0.1L, 0, -1, 0},
      {24, 2, 10, 1024, 0},  {28, 27, 3, 3, 0},
      {22, 3, 0, 1000, 0},   {19, 1000, 0, 3, 0},
      {26, 4, 0, 0.25, 0},   {5, 0, 0, 2 * kPi, 0},
  };
  for (const Case& c : cases) {
    ClockedRig ab;
    TValueSource& src = ab.Source(2);
    TBTMath& m = ab.Add<TBTMath>();
    // The function decides how many pins the block has, so it is chosen before stubs and wires are
    // made.
    m.SetFunction(c.fn);
    ab.Board.CreatePinStubs(m);
    ab.WireAll(src, m);
    ab.Start();
    src.Values = {c.x, c.y};
    ab.Step();
    // Doubles near 1000 lie about 1.1e-13 apart, so with this tolerance the larger results must
    // round to the very same double.
    EXPECT_NEAR((double)Out(m, 0), (double)c.out0, 1e-15) << TBTMath::FunctionName(c.fn);
    if (m.OutputCount > 1) {
      EXPECT_NEAR((double)Out(m, 1), (double)c.out1, 1e-15);
    }
  }
}

TEST(MathBlock, AFailedComputationKeepsTheOutputs) {
  for (int fn : {18, 9, 16, 17, 26, 27, 3, 21}) {
    ClockedRig ab;
    TValueSource& src = ab.Source(1);
    TBTMath& m = ab.Add<TBTMath>();
    m.SetFunction(fn);
    ab.Board.CreatePinStubs(m);
    ab.WireAll(src, m);
    ab.Start();
    src.Values = {0.5};
    ab.Step();
    // Taken after a step with 0.5, which each of these functions can compute, so a value left from
    // the start would not pass for a kept one.
    Extended before = Out(m);
    // Each function gets an input it has no result for: 1e6 for 21, 2 for 9 and 17, -1 for 18 and
    // 27, 0 for 3, 16 and 26. Function 26, the reciprocal, gave 2 for 0.5 and must still show 2
    // after the 0.
    src.Values = {fn == 21 ? 1e6L
                           : (fn == 16                 ? 0.0L
                              : (fn == 9 || fn == 17)  ? 2.0L
                              : (fn == 18 || fn == 27) ? -1.0L
                                                       : 0.0L)};
    ab.Step();
    EXPECT_EQ(Out(m), before) << TBTMath::FunctionName(fn);
  }
}

TEST(MathBlock, PinsFollowTheFunctionAndTheRecord) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTMath m;
  EXPECT_EQ(m.InputCount, 1);
  EXPECT_EQ(m.Inputs[0].Name, "x");
  dlg.Choose("Funktion", "x^y").Ok();
  m.EditProperties();
  ASSERT_EQ(m.InputCount, 2);
  EXPECT_EQ(m.Inputs[1].Name, "y");
  EXPECT_EQ(m.FunctionIndex, 24);
  EXPECT_EQ(dlg.LastShown().Row("Funktion").Items.size(), 36u);
  EXPECT_EQ(dlg.LastShown().Caption, "Math");
  dlg.Choose("Funktion", "pi").Ok();
  m.EditProperties();
  // A constant takes no input, so both pins of x^y are gone.
  EXPECT_EQ(m.InputCount, 0);
  dlg.Choose("Funktion", "cart").Ok();
  m.EditProperties();
  EXPECT_EQ(m.Inputs[0].Name, "r");
  EXPECT_EQ(m.Inputs[1].Name, "w");
  dlg.Choose("Funktion", "pol").Cancel();
  m.EditProperties();
  // Cancel leaves cart, number 33, in place; pol would be 32.
  EXPECT_EQ(m.FunctionIndex, 33);
  dlg.Choose("Funktion", "pol").Ok();
  m.EditProperties();
  EXPECT_EQ(m.Outputs[0].Name, "w");
  EXPECT_EQ(m.Outputs[1].Name, "r");
  EXPECT_NE(m.GetHint().find("\rpol"), std::string::npos);

  // Output 1 exists only with a function of two outputs, so loading has to bring back the pin as
  // well as its flag.
  m.Outputs[1].Inverted = 1;
  auto copy = Reloaded<TBTMath>(m);
  EXPECT_EQ(copy->FunctionIndex, 32);
  EXPECT_EQ(copy->Inputs[0].Name, "x");
  EXPECT_EQ(copy->Outputs[1].Name, "r");
  EXPECT_EQ(copy->Outputs[1].Inverted, 1);
  EXPECT_EQ(RecordBytes(*copy), RecordBytes(m));

  // An unknown function number is a read error.
  std::vector<uint8_t> rec = RecordBytes(m);
  // The number is the record's last byte, and 99 lies outside the 36 functions, 0 to 35. It fits
  // in one byte like the 32 it replaces, so the record's layout stays the same.
  rec[rec.size() - 1] = 99;  // tag 2 + one byte for 32
  TMemoryStream ms(rec);
  TReader r(ms);
  TBTMath bad;
  EXPECT_THROW(bad.LoadFromStream(ms, r, kCircuitFileVersion), EReadError);
}
