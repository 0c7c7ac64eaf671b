// Gates and constants on real boards: truth tables over every input combination, open and
// inverted pins, wired-OR nets, the input-count dialog and the language-independent prefixes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "LogicBoard.h"
#include "blocks/logic/BT_Gates.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "services/ValueStream.h"
#include "support/StateScope.h"

namespace {

// The rule predicts a gate's output from how many inputs are high and how many there are. That is
// enough because the order of the inputs does not matter to these gates.
struct GateCase {
  const char* name;
  // A factory rather than an instance, since each board in the tests below needs a new gate of its
  // own.
  std::function<TMultiInputGate*()> make;
  std::function<bool(int trueCount, int n)> rule;
};

const GateCase kGates[] = {
    {"AND", [] { return new TBTAnd; }, [](int t, int n) { return t == n; }},
    {"NAND", [] { return new TBTNand; }, [](int t, int n) { return t != n; }},
    {"OR", [] { return new TBTOr; }, [](int t, int) { return t > 0; }},
    {"NOR", [] { return new TBTNor; }, [](int t, int) { return t == 0; }},
    {"EXOR", [] { return new TBTExor; }, [](int t, int) { return (t & 1) != 0; }},
};

}  // namespace

// The fixture holds nothing itself; it passes one GateCase to each test, so every TEST_P below
// runs once per row of kGates.
class GateTruthTable : public ::testing::TestWithParam<GateCase> {};

// Counts through all input patterns as a binary number, bit i being the level of input i. With n =
// 2, bits = 2 sets input 0 low and input 1 high, so t = 1: AND must be low, OR and EXOR high.
TEST_P(GateTruthTable, EveryCombinationOfTwoToFiveInputs) {
  const GateCase& gc = GetParam();
  for (int n = 2; n <= 5; ++n) {
    LogicBoard lb;
    TLevelSource& src = lb.Source(n);
    TMultiInputGate* gate = gc.make();
    // The count is set before the gate goes on the board and is wired, so that input pins up to n
    // - 1 exist when Wire asks for them.
    gate->SetInputCount(n);
    PlaceBlock(lb.Board, gate, 2000, 300);
    for (int i = 0; i < n; ++i) lb.Wire(src, i, *gate, i);
    lb.Start();
    for (int bits = 0; bits < (1 << n); ++bits) {
      int t = 0;
      for (int i = 0; i < n; ++i) {
        src.Levels[(size_t)i] = (bits >> i) & 1;
        t += (bits >> i) & 1;
      }
      // One step per pattern suffices because the source joined the board before the gate. No
      // reset happens between patterns, so a gate that held on to an earlier level would show up
      // too.
      lb.Step();
      EXPECT_EQ(Out(*gate, 0), gc.rule(t, n)) << gc.name << " n=" << n << " inputs=" << bits;
    }
  }
}

// An unconnected input counts as high, so the expected value is the rule with all n inputs true.
// AND and OR give high, NAND and NOR low, while EXOR depends on n: low for 2 and 16, high for 3.
TEST_P(GateTruthTable, OpenInputsReadHigh) {
  const GateCase& gc = GetParam();
  for (int n : {2, 3, 16}) {
    LogicBoard lb;
    TMultiInputGate* gate = gc.make();
    gate->SetInputCount(n);
    PlaceBlock(lb.Board, gate, 2000, 300);
    lb.Start();
    lb.Step();
    EXPECT_EQ(Out(*gate, 0), gc.rule(n, n)) << gc.name << " with " << n << " open inputs";
  }
}

// The case name becomes the suffix of the test name, so names in kGates must be unique and contain
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Gates, GateTruthTable, ::testing::ValuesIn(kGates),
                         [](const auto& info) { return std::string(info.param.name); });

// Three high inputs tell the two readings apart: odd parity gives high, "exactly one" would give
// low. Two high inputs must then give low.
TEST(Gates, ExorIsOddParityNotExactlyOne) {
  LogicBoard lb;
  TLevelSource& src = lb.Source(3);
  TBTExor& x = lb.Add<TBTExor>();
  x.SetInputCount(3);
  // Add has already placed the gate with its default two inputs, so the stubs are rebuilt for the
  // third pin before any wire is attached.
  lb.Board.RemovePinStubs(x);
  lb.Board.CreatePinStubs(x);
  for (int i = 0; i < 3; ++i) lb.Wire(src, i, x, i);
  lb.Start();
  src.Levels = {true, true, true};
  lb.Step();
  EXPECT_TRUE(Out(x, 0));
  src.Levels = {true, false, true};
  lb.Step();
  EXPECT_FALSE(Out(x, 0));
}

// Both gates share the two sources. The AND computes in0 and not in1, the OR becomes a NOR through
// its inverted output; for in0 = 1, in1 = 0 that is high and low.
TEST(Gates, InvertedPinsMakeInputsActiveLowAndInvertTheOutput) {
  LogicBoard lb;
  TLevelSource& src = lb.Source(2);
  TBTAnd& a = lb.Add<TBTAnd>();
  a.Inputs[1].Inverted = 1;
  TBTOr& o = lb.Add<TBTOr>();
  o.Outputs[0].Inverted = 1;
  lb.Wire(src, 0, a, 0);
  lb.Wire(src, 1, a, 1);
  lb.Wire(src, 0, o, 0);
  lb.Wire(src, 1, o, 1);
  lb.Start();
  struct Row {
    bool in0, in1, andOut, orOut;
  };
  const Row rows[] = {{false, false, false, true},
                      {true, false, true, false},
                      {true, true, false, false},
                      {false, true, false, false}};
  for (const Row& r : rows) {
    src.Levels = {r.in0, r.in1};
    lb.Step();
    EXPECT_EQ(Out(a, 0), r.andOut) << r.in0 << r.in1;
    EXPECT_EQ(Out(o, 0), r.orOut) << r.in0 << r.in1;
  }
}

// Inversion applies to the high level of an open pin as well. The AND sees low and high and stays
// low; the NOR sees two lows and goes high.
TEST(Gates, OpenInvertedInputReadsLow) {
  LogicBoard lb;
  TBTAnd& a = lb.Add<TBTAnd>();
  a.Inputs[0].Inverted = 1;
  TBTNor& n = lb.Add<TBTNor>();
  n.Inputs[0].Inverted = 1;
  n.Inputs[1].Inverted = 1;
  lb.Start();
  lb.Step();
  EXPECT_FALSE(Out(a, 0));
  EXPECT_TRUE(Out(n, 0));
}

// The blocks are added in signal order, source, inv, inv2, so a single step carries a new level
// through both inverters. The sequence covers a rise, a repeated level and a fall.
TEST(Gates, InverterNegatesAndFollowsItsSourceInTheSameStep) {
  LogicBoard lb;
  TLevelSource& src = lb.Source(1);
  TBTInverter& inv = lb.Add<TBTInverter>();
  TBTInverter& inv2 = lb.Add<TBTInverter>();
  lb.Wire(src, 0, inv, 0);
  lb.Wire(inv, 0, inv2, 0);
  lb.Start();
  for (bool level : {false, true, true, false}) {
    src.Levels[0] = level;
    lb.Step();
    EXPECT_EQ(Out(inv, 0), !level);
    EXPECT_EQ(Out(inv2, 0), level);
  }
}

TEST(Constants, DriveOnlyAtStartAndCombineAsWiredOr) {
  LogicBoard lb;
  TLevelSource& src = lb.Source(1);
  TBTVcc& vcc = lb.Add<TBTVcc>();
  TBTMasse& gnd = lb.Add<TBTMasse>();
  TBTInverter& probeVcc = lb.Add<TBTInverter>();
  // Vcc shares its net with the source, which drives it low.
  lb.Wire(vcc.Outputs[0], src.Outputs[0]);
  // The probe shows what a reader of the shared net receives: its low output means the net is
  // high.
  lb.Wire(vcc, 0, probeVcc, 0);
  lb.Start();
  EXPECT_TRUE(Out(vcc, 0));
  EXPECT_FALSE(Out(gnd, 0));
  src.Levels[0] = false;
  lb.Step();
  // The source was told to drive low, yet its own output pin reads high, because a pin shows the
  // combined level of its net.
  EXPECT_TRUE(Out(src, 0)) << "Vcc keeps the net high";
  EXPECT_FALSE(Out(probeVcc, 0));
  lb.Stop();

  // Ground never pulls down a net another output drives high.
  LogicBoard lb2;
  TLevelSource& s2 = lb2.Source(1);
  TBTMasse& g2 = lb2.Add<TBTMasse>();
  TBTInverter& p2 = lb2.Add<TBTInverter>();
  lb2.Wire(g2.Outputs[0], s2.Outputs[0]);
  lb2.Wire(s2, 0, p2, 0);
  lb2.Start();
  s2.Levels[0] = true;
  lb2.Step();
  EXPECT_TRUE(Out(g2, 0));
  EXPECT_FALSE(Out(p2, 0));
  // Dropping the source again shows that the net follows the remaining drivers and does not retain
  // the earlier high.
  s2.Levels[0] = false;
  lb2.Step();
  EXPECT_TRUE(Out(p2, 0));
}

TEST(Constants, InvertedOutputGivesTheOppositeLevel) {
  LogicBoard lb;
  TBTVcc& vcc = lb.Add<TBTVcc>();
  vcc.Outputs[0].Inverted = 1;
  TBTMasse& gnd = lb.Add<TBTMasse>();
  gnd.Outputs[0].Inverted = 1;
  lb.Start();
  // Several steps are run to show that the inverted levels last beyond the start.
  lb.Step(3);
  EXPECT_FALSE(Out(vcc, 0));
  EXPECT_TRUE(Out(gnd, 0));
}

// The blocks are built once and then asked under several languages, so GetTypeName must look the
// language up on each call instead of keeping a name from construction.
TEST(Gates, ClassTableValues) {
  struct Row {
    std::unique_ptr<TGrundBT> block;
    const char* prefix;
    const char* typeDe;
    const char* typeEn;
    const char* typeFr;
    int inputs, help;
    bool props;
  };
  Row rows[] = {
      {std::make_unique<TBTAnd>(), "AND", "AND", "AND", "AND", 2, 18235, true},
      {std::make_unique<TBTNand>(), "NAND", "NAND", "NAND", "NAND", 2, 18240, true},
      {std::make_unique<TBTOr>(), "OR", "OR", "OR", "OR", 2, 18245, true},
      {std::make_unique<TBTNor>(), "NOR", "NOR", "NOR", "NOR", 2, 18250, true},
      {std::make_unique<TBTExor>(), "EXOR", "EXOR", "EXOR", "EXOR", 2, 18255, true},
      {std::make_unique<TBTInverter>(), "INV", "Inverter", "Inverter", "Inverseur", 1, 18230,
       false},
      {std::make_unique<TBTVcc>(), "", "Vcc (+5V)", "Vcc (+5V)", "Vcc (+5V)", 0, 18530, false},
      {std::make_unique<TBTMasse>(), "", "Masse", "Ground", "Masse", 0, 18525, false},
  };
  StateScope state;
  for (Row& r : rows) {
    TGrundBT& b = *r.block;
    EXPECT_EQ(b.DesignatorPrefix, r.prefix);
    EXPECT_EQ(b.InputCount, r.inputs) << r.typeDe;
    EXPECT_EQ(b.OutputCount, 1);
    EXPECT_EQ(b.HelpContext, r.help);
    EXPECT_EQ(b.HasProperties != 0, r.props);
    EXPECT_TRUE(b.ElementClassName.empty());
    for (const TBauteilPin& p : b.Inputs) EXPECT_EQ(p.Name, "");
    EXPECT_EQ(b.Outputs[0].Name, "");
    const char* names[] = {r.typeDe, r.typeEn, r.typeFr};
    for (uint8_t lang = 0; lang < 3; ++lang) {
      ProgramSettings().CurrentLanguage = lang;
      EXPECT_EQ(b.GetTypeName(), names[lang]);
    }
    // Any other language number gives the German name.
    ProgramSettings().CurrentLanguage = 7;
    EXPECT_EQ(b.GetTypeName(), r.typeDe);
  }
}

// The hint puts prefix and number on a first line, separated from the type name by a carriage
// return. With an empty prefix that line and its separator are both dropped.
TEST(Gates, EmptyPrefixGivesNoDesignatorLineInTheHint) {
  StateScope state;
  ProgramSettings().CurrentLanguage = 1;
  TBTMasse gnd;
  EXPECT_EQ(gnd.GetHint(), "Ground");
  TBTAnd a;
  a.SetNumber(3);
  EXPECT_EQ(a.GetHint(), "AND 3\rAND");
}

// Entry i of the combo box stands for i + 2 inputs: five inputs appear as index 3, and the 15
// entries run from 2 to 16.
TEST(Gates, InputCountDialog) {
  StateScope state;
  ProgramSettings().CurrentLanguage = 1;
  TScriptedPropDialog dlg;
  TDefaultDlgScope scope(dlg);

  TBTOr gate;
  gate.SetInputCount(5);
  gate.Inputs[4].Inverted = 1;
  // Index 0 would mean two inputs, so a count that is still five afterwards proves the cancelled
  // choice was not applied.
  dlg.SetIndex("Inputs", 0).Cancel();
  EXPECT_EQ(gate.EditProperties(), mrCancel);
  EXPECT_EQ(gate.InputCount, 5);
  EXPECT_EQ(gate.Inputs[4].Inverted, 1) << "Cancel leaves the pins alone";
  const auto& shown = dlg.LastShown();
  EXPECT_EQ(shown.Caption, "OR");
  EXPECT_EQ(shown.HelpContext, 18245);
  ASSERT_EQ(shown.Rows.size(), 1u);
  EXPECT_EQ(shown.Rows[0].Kind, TPropKind::Combo);
  EXPECT_EQ(shown.Rows[0].Width, 64);
  // The index is the one the dialog opened with, not the 0 the script selected.
  EXPECT_EQ(shown.Rows[0].Index, 3);
  ASSERT_EQ(shown.Rows[0].Items.size(), 15u);
  EXPECT_EQ(shown.Rows[0].Items.front(), "2");
  EXPECT_EQ(shown.Rows[0].Items.back(), "16");

  // Shrinking from five to three must remove the surplus pins and resize the body, not just change
  // InputCount.
  dlg.Choose("Inputs", "3").Ok();
  EXPECT_EQ(gate.EditProperties(), mrOk);
  EXPECT_EQ(gate.InputCount, 3);
  EXPECT_EQ(gate.Inputs.size(), 3u);
  EXPECT_EQ(gate.BodyRect.Height(), 160);

  ProgramSettings().CurrentLanguage = 0;
  // The row is found by its caption, which follows the current language, hence the German text
  // here. The umlaut is a single byte, as in the program's other strings.
  dlg.Choose("Eing\xE4nge", "16").Ok();
  gate.EditProperties();
  EXPECT_EQ(gate.InputCount, 16);
  EXPECT_EQ(gate.GetWidth(), 160);
}

// The receiving gate starts with two inputs, so loading has to create the seven pins before it can
// restore the inversion of the last one.
TEST(Gates, InputCountAndInversionsTravelInTheBlockRecord) {
  TBTNand a;
  a.SetInputCount(7);
  a.Inputs[6].Inverted = 1;
  a.Outputs[0].Inverted = 1;
  TMemoryStream ms;
  {
    TWriter w(ms);
    a.SaveToStream(ms, w);
  }
  // Writing left the position at the end of the stream, so it is rewound before the reader is
  // created.
  ms.Seek(0);
  TBTNand b;
  TReader r(ms);
  b.LoadFromStream(ms, r, 44);
  EXPECT_EQ(b.InputCount, 7);
  EXPECT_EQ(b.Inputs[6].Inverted, 1);
  EXPECT_EQ(b.Outputs[0].Inverted, 1);
  EXPECT_EQ(b.Inputs[6].Name, "");
  // Loading must consume exactly what saving wrote; an additional field written by the gate but
  // not read back would leave bytes here.
  EXPECT_EQ(r.BytesLeft(), 0) << "gates add no fields of their own";
}
