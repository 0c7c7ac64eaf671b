// The formula evaluator and the formula block.
#include <gtest/gtest.h>

#include <cmath>

#include "AnalogBoard.h"
#include "blocks/analog/BT_Formel.h"
#include "blocks/analog/FormulaEval.h"
#include "support/ScriptedPropDialog.h"

using namespace formula;

namespace {
// The value of a formula, NAN for the error result.
double Eval(const std::string& f) {
  // The error result is caught before TextNumber, which reads text without a number as 0, so a
  // failed formula cannot pass for a zero. NAN then fails every EXPECT_NEAR.
  std::string r = EvaluateFormula(f);
  return r == kError ? NAN : (double)TextNumber(r);
}
}  // namespace

// 2^3^2 groups from the right, 2^(3^2) = 512, while 10-3-2 groups from the left. A power binds
// tighter than a leading sign, so -2^2 is -4 but (-2)^0 is 1.
TEST(FormulaEvaluator, PrecedenceAndAssociativity) {
  struct {
    const char* f;
    double v;
  } cases[] = {
      {"2+3*4", 14},
      {"(2+3)*4", 20},
      {"2^3^2", 512},
      {"-2^2", -4},
      {"10-3-2", 5},
      {"8/4/2", 1},
      {"2*-3", -6},
      {"-2*3", -6},
      {"(-2)^3", -8},
      {"(-2)^0", 1},
      {"1E3", 1000},
      {"1E3+1", 1001},
      {"2.5E-1*4", 1},
      {"5+3-10", -2},
      {"2-(-3)", 5},
      {"-3+5", 2},
      {"((1+2)*(3+4))", 21},
      {"12/4*3", 9},
      {"2^-1", 0.5},
      {"1-2-3", -4},
      {"7", 7},
      {"", 0},
      {"-(2+3)", -5},
      {"3*(2-5)^2", 27},
      {"SIN(1E-3)", std::sin(1e-3)},
      {"ABS(-2)*ABS(3-5)", 4},
  };
  for (const auto& c : cases) EXPECT_NEAR(Eval(c.f), c.v, 1e-12) << c.f;
}

// The text has a blank or minus, one digit, fourteen decimals and a four-digit exponent.
// -1E300*1E10 lies beyond the range of double, so it is compared as text and not through Eval.
TEST(FormulaEvaluator, FunctionsRoundToFifteenDigits) {
  EXPECT_EQ(EvaluateFormula("LOG(1000)"), " 3.00000000000000E+0000");
  EXPECT_EQ(EvaluateFormula("INT(-2.5)"), "-3.00000000000000E+0000");
  EXPECT_EQ(EvaluateFormula("INT(2.5)"), " 2.00000000000000E+0000");
  EXPECT_EQ(EvaluateFormula("1.5"), " 1.50000000000000E+0000");
  EXPECT_EQ(EvaluateFormula("0.001"), " 1.00000000000000E-0003");
  EXPECT_EQ(EvaluateFormula("-1E300*1E10"), "-1.00000000000000E+0310");
  EXPECT_NEAR(Eval("LN(COS(0))+SIN(0)"), 0, 0);
  EXPECT_NEAR(Eval("INT(SIN(2)*10)"), 9, 0);
  EXPECT_NEAR(Eval("LN(2.718281828459045)"), 1, 1e-14);
}

TEST(FormulaEvaluator, ErrorsGiveTheErrorResult) {
  // 1E4000*1E4000 overflows even the 80-bit type. The other rows are poles, a fractional power of
  // a negative base and unbalanced parentheses.
  for (const char* f : {"LN(0)", "LOG(-1)", "1/0", "(-8)^(1/3)", "0^-1", "SIN(1", "(1+2", "1+2)",
                        "2*(3", "1E4000*1E4000", "1/(2-2)"})
    EXPECT_EQ(EvaluateFormula(f), kError) << f;
  EXPECT_NEAR(Eval("0^2"), 0, 0);
  // 0^0 gives 0 here, unlike std::pow, which gives 1.
  EXPECT_NEAR(Eval("0^0"), 0, 0);
}

TEST(FormulaEvaluator, TextHelpers) {
  std::string t = "1 + -2 -- 3 +- 4";
  NormalizeSigns(t);
  EXPECT_EQ(t, "1-2+3-4");
  // The sign of an exponent becomes a letter, so a search for + or - as an operator does not split
  // the number there.
  t = "1.5E+0003-2E-0001";
  ProtectExponents(t);
  EXPECT_EQ(t, "1.5EP0003-2EM0001");
  UnprotectExponents(t);
  EXPECT_EQ(t, "1.5E+0003-2E-0001");
  EXPECT_EQ(FunctionArgument("SIN(", "2*SIN((1+2)*3)+1"), "(1+2)*3");
  EXPECT_EQ(FunctionArgument("SIN(", "SIN(1"), kError);
  EXPECT_EQ(LeftOperand("*", "1+2*3"), "2");
  EXPECT_EQ(RightOperand("*", "1+2*-3+4"), "-3");
  // A leading minus belongs to the operand, so the operator found in "-5-3" is the second minus.
  EXPECT_EQ(LeftOperand("-", "-5-3"), "-5");
  EXPECT_EQ(RightOperand("^", "2^3^2"), "3^2");
  EXPECT_EQ(LeftOperand("^", "(1+2)^2"), "(1+2)");
  EXPECT_EQ(LeftOperand("*", "1)*2"), kError);
  t = "abcabc";
  ReplaceFirst(t, "bc", "X");
  EXPECT_EQ(t, "aXabc");
  EXPECT_EQ(TextNumber("2.5XYZ"), 2.5L);
  EXPECT_EQ(TextNumber("XYZ"), 0);
  EXPECT_EQ(TextNumber("-4"), -4);
}

namespace {
struct FormulaRig {
  ClockedRig ab;
  TValueSource* src;
  TBTFormel* block;
  FormulaRig(int inputs, const std::string& formula) {
    src = &ab.Source(16);
    block = &ab.Add<TBTFormel>();
    // The input count comes before the stubs and wires, which are made for the pins that exist
    // then.
    block->SetInputCount(inputs);
    block->Formula = formula;
    ab.Board.CreatePinStubs(*block);
    ab.WireAll(*src, *block);
    ab.Start();
  }
  Extended Run(std::initializer_list<Extended> in) {
    size_t i = 0;
    for (Extended v : in) src->Values[i++] = v;
    ab.Step();
    return Out(*block);
  }
};
}  // namespace

TEST(FormulaBlock, InputsAreParenthesisedValuesAndExponentsStayNumbers) {
  // The value goes in with its parentheses: (-3)^2 is 9, whereas a bare -3^2 would be -9.
  FormulaRig sq(1, "E0^2");
  EXPECT_EQ(sq.Run({-3}), 9);
  // With four inputs an E3 exists, yet the E3 inside 1E3 must stay an exponent.
  FormulaRig num(4, "1E3");
  EXPECT_EQ(num.Run({1, 2, 3, 4}), 1000);
  FormulaRig mix(2, "E0*SIN(E1)+2");
  EXPECT_NEAR((double)mix.Run({2, 0.5}), 2 * std::sin(0.5) + 2, 1e-13);
  // E1 must not be replaced inside E10. The result is 10 - 1 = 9.
  FormulaRig big(12, "E10-E1");
  std::initializer_list<Extended> v = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0};
  EXPECT_EQ(big.Run(v), 9);
  FormulaRig neg(2, "E0-E1");
  EXPECT_EQ(neg.Run({-2, -5}), 3);
  FormulaRig unknown(1, "E5+1");  // no such input: the name reads as 0
  EXPECT_EQ(unknown.Run({7}), 1);
}

TEST(FormulaBlock, ErrorsDriveZeroAndUnchangedTextsAreNotEvaluatedAgain) {
  FormulaRig bad(1, "SIN(1");
  EXPECT_EQ(bad.Run({1}), 0);
  FormulaRig div(1, "1/E0");
  EXPECT_EQ(div.Run({4}), 0.25);
  EXPECT_EQ(div.Run({0}), 0);
  EXPECT_EQ(div.Run({2}), 0.5);
  // The same inputs give the same text: the output is not driven again.
  div.block->Outputs[0].Value = 99;
  div.ab.Step();
  EXPECT_EQ(Out(*div.block), 99);
  // An empty formula leaves the output alone, so the 5 written by hand survives the step.
  FormulaRig empty(1, "");
  empty.block->Outputs[0].Value = 5;
  empty.ab.Step();
  EXPECT_EQ(Out(*empty.block), 5);
}

TEST(FormulaBlock, DialogRecordAndHint) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTFormel f;
  dlg.SetText("Formel", "e0*1,5").SetSpin("Eing\xE4nge", 3).Cancel();
  f.EditProperties();
  EXPECT_EQ(f.Formula, "");
  EXPECT_EQ(f.InputCount, 1);
  // The same answers now end in Ok: letters become upper case and the decimal comma a point before
  // the formula is stored.
  dlg.SetText("Formel", "e0*1,5").SetSpin("Eing\xE4nge", 3).Ok();
  f.EditProperties();
  EXPECT_EQ(f.Formula, "E0*1.5");
  EXPECT_EQ(f.InputCount, 3);
  EXPECT_EQ(f.Inputs[2].Name, "E2");
  EXPECT_EQ(dlg.LastShown().Row("Formel").Width, 250);
  EXPECT_NE(f.GetHint().find("\rE0*1.5"), std::string::npos);
  auto copy = Reloaded<TBTFormel>(f);
  EXPECT_EQ(copy->Formula, "E0*1.5");
  EXPECT_EQ(RecordBytes(*copy), RecordBytes(f));
  RunState().SimRunning = true;
  dlg.Cancel();
  f.EditProperties();
  EXPECT_FALSE(dlg.LastShown().Has("Eing\xE4nge"));
  EXPECT_TRUE(dlg.LastShown().Has("Formel"));
  // The flag is shared by the whole program and has to be cleared for the tests that follow.
  RunState().SimRunning = false;
}
