/*
 * Computes a formula by text substitution: each step writes the current input values into the
 * formula and hands the resulting text to the evaluator. The text doubles as a change detector,
 * because equal text means equal inputs and formula, and the evaluation is then skipped. SimStart
 * and both setters of the formula clear LastEvaluated, which forces the next step with a non-empty
 * text to evaluate.
 */
#include "blocks/analog/BT_Formel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "blocks/analog/FormulaEval.h"
#include "core/BlockDialog.h"
#include "core/Schaltung.h"
#include "services/Globals.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

using namespace analog;

namespace {
constexpr const char* kA[] = {"A"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The 23-character number text of a value into a buffer, without the heap.
int NumberInto(char* buf, size_t size, long double v) {
  // Infinity and NaN would print as words the formula text cannot hold as numbers, so they count
  // as 0.
  if (!std::isfinite(v)) v = 0;
  if (v == 0) v = 0;
  char m[48];
  std::snprintf(m, sizeof m, "%.14Le", std::fabs(v));
  const char* e = std::strchr(m, 'e');
  const int exponent = e ? std::atoi(e + 1) : 0;
  // The mantissa is copied up to the "e" and the exponent rebuilt with at least four digits, since
  // printf varies its width. -0.05 becomes "(-5.00000000000000E-0002)", 25 characters, well within
  // the caller's 48.
  return std::snprintf(buf, size, "(%c%.*sE%c%04d)", v < 0 ? '-' : ' ', e ? (int)(e - m) : 0, m,
                       exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
}
}  // namespace

const TBlockClass TBTFormel::Row{
    .Name = "TBTFormel",
    .TypeName = {"Formel\runiversell", "Formula", "Formule"},
    .LibraryPage = "Math.bib",
    .Prefix = {"FRM"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = PinList({}, "E"),
    .OutputNames = PinList(kA),
    .HelpContext = 18500,
    .HasProperties = true,
    .Create = &Construct<TBTFormel>,
    .LibraryOrder = 5,
};

TBTFormel::TBTFormel() : TAnalogBlock(Row) {
  // Reserved once so that texts up to this length need no allocation during the steps.
  Substituted.reserve(256);
  LastEvaluated.reserve(256);
}

void TBTFormel::SimStart() {
  SetAnalogOutput(0, 0);
  // Without this, a restart with unchanged inputs would skip the evaluation and leave the 0 set
  // above.
  LastEvaluated.clear();
}

void TBTFormel::Substitute() {
  Substituted.clear();
  const std::string& f = Formula;
  const size_t n = f.size();
  for (size_t i = 0; i < n;) {
    const char c = f[i];
    // A name: "E" and digits, not behind a digit or point (there it is an exponent).
    if (c == 'E' && i + 1 < n && IsDigit(f[i + 1]) &&
        !(i > 0 && (IsDigit(f[i - 1]) || f[i - 1] == '.'))) {
      size_t j = i + 1;
      int index = 0;
      while (j < n && IsDigit(f[j])) {
        // Stops growing once it reaches 1000, so a long digit run cannot overflow, while j still
        // passes over all its digits.
        if (index < 1000) index = index * 10 + (f[j] - '0');
        ++j;
      }
      // Numbering starts at 0, so E0 is the first input. A name beyond the last input is not
      // replaced: its "E" is copied below and its digits follow one by one.
      if (index < InputCount) {
        char buf[48];
        int len = NumberInto(buf, sizeof buf, GetAnalogInput(index));
        Substituted.append(buf, (size_t)len);
        i = j;
        continue;
      }
    }
    Substituted.push_back(c);
    ++i;
  }
  formula::NormalizeSigns(Substituted);
}

void TBTFormel::Calculate() {
  Substitute();
  // An empty formula leaves the output untouched.
  if (Substituted.empty() || Substituted == LastEvaluated) return;
  long double value;
  // A formula that cannot be evaluated gives 0. Its text is remembered all the same, so it is not
  // tried again until the text changes.
  SetAnalogOutput(0, formula::EvaluateFormulaValue(Substituted, value) ? value : 0);
  LastEvaluated = Substituted;
}

void TBTFormel::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  const int cx = CentreX(BodyRect), cy = CentreY(BodyRect);
  if (InputCount <= 1) GlyphText(canvas, GlyphColor(*this), 52, cx - 18, cy - 38, "F");
  else GlyphText(canvas, GlyphColor(*this), 80, cx - 20, cy - 50, "F");
}

namespace {
// The record keeps the formula as stored; the dialog's formula row stores it in upper case with
// "." as the decimal point. The inputs are a row (the record keeps them in the pin counts).
const TFieldTable<TBTFormel>& FormelFields() {
  using F = TFieldOf<TBTFormel>;
  using B = TBTFormel;
  static const TFieldTable<B> table{
      F::String("Formula", &B::Formula,
                [](B& b, const std::string& text) {
                  b.Formula = text;
                  b.LastEvaluated.clear();
                }),
      F::DialogOnly("Inputs", &B::InputCount,
                    [](B& b, int n) {
                      if (n >= 1 && n <= B::MaxInputs) b.SetInputCount(n);
                    })
          .SpinRow("Eing\xE4nge", 1, B::MaxInputs, 64),
      F::DialogOnly("FormulaRow", &B::Formula,
                    [](B& b, std::string text) {
                      // "e0*2,5" is stored as "E0*2.5". The upper case matters because Substitute
                      // recognises only a capital "E" as an input name.
                      for (char& c : text) {
                        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
                        if (c == ',') c = '.';
                      }
                      b.Formula = text;
                      b.LastEvaluated.clear();
                    })
          .TextRow("Formel", 0, 250),
  };
  return table;
}
}  // namespace

int TBTFormel::EditProperties() {
  TBlockDialog dlg(*this);
  // The input count changes the pins, so it can be edited only with the simulation stopped and
  // outside standalone mode.
  if (!RunState().SimRunning && !ProgramSettings().StandaloneMode)
    dlg.Add(*this, FormelFields(), "Inputs");
  dlg.Add(*this, FormelFields(), "FormulaRow");
  dlg.AddOptions();
  return dlg.Show();
}

std::string TBTFormel::GetHint() {
  std::string hint = TAnalogBlock::GetHint();
  if (!Formula.empty()) hint += "\r" + Formula;
  return hint;
}

const TBlockFields* TBTFormel::ClassFields() const {
  return BlockFields<TBTFormel, &FormelFields>();
}
