/*
 * Defines the library rows, setting tables, dialogs and drawing of the arithmetic blocks, and the
 * calculations of the polynomial and math-function blocks. A row supplies a block's starting pins
 * and its factory, and the block's field table then links its members to the dialog. Where a
 * setting decides the number of pins, its setter changes the pin count itself, and Calculate works
 * from whatever count is in force. The math block is driven by one index that selects the name,
 * the pins and the formula, so its table and its switch must stay in the same order.
 */
#include "blocks/analog/BT_Arithmetic.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/BlockDialog.h"
#include "services/Helpers.h"
#include "services/RecordFields.h"
#include "services/Props.h"
#include "services/Translate.h"

using namespace analog;

namespace {
// Both ends are included, so 2 to 16 gives 15 items and item 0 stands for 2 inputs; the setter in
// OperatorFields relies on that offset.
std::vector<std::string> InputCountItems(int from, int to) {
  std::vector<std::string> items;
  for (int n = from; n <= to; ++n) items.push_back(std::to_string(n));
  return items;
}

// A triangle pointing to the outputs (to the left when mirrored), `width` wide, centred.
void Triangle(TCanvas& canvas, const TIOBauteil& b, int width, int cx, int cy) {
  // Half the width is used above and below the centre, so the triangle is as high as it is wide:
  // width 60 spans cy - 30 to cy + 30.
  int h = width / 2;
  int tip = b.Mirrored ? cx - width / 2 : cx + width / 2;
  int base = b.Mirrored ? cx + width / 2 : cx - width / 2;
  TPoint pts[3] = {{base, cy - h}, {tip, cy}, {base, cy + h}};
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = GlyphColor(b);
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Polygon(pts, 3);
  // Restores the solid brush, so that shapes drawn later on this canvas are filled again. The pen
  // keeps the glyph's width and colour.
  canvas.Brush.Style = TBrushStyle::bsSolid;
}
}  // namespace

// ---- rows ----

namespace {
constexpr const char* kA[] = {"A"};
constexpr const char* kX[] = {"x"};
constexpr const char* kY[] = {"y"};
constexpr const char* kAmpIn[] = {"In", "A", "Off"};
constexpr const char* kOut[] = {"Out"};
constexpr const char* kPolyX[] = {"X"};
constexpr const char* kPolyY[] = {"Y"};

// Builds the part the four operator rows share; they differ in name, texts, prefix, help number
// and the class that Create constructs. A new operator starts with the smallest permitted number
// of inputs.
template <class T>
constexpr TBlockClass OperatorRow(const char* name, TText3 type, const char* prefix, int help) {
  return TBlockClass{
      .Name = name,
      .TypeName = type,
      .LibraryPage = "Math.bib",
      .Prefix = {prefix},
      .Inputs = TAnalogOperator::MinInputs,
      .Outputs = 1,
      .InputNames = PinList({}, "E"),
      .OutputNames = PinList(kA),
      .HelpContext = help,
      .HasProperties = true,
      .Create = &Construct<T>,
  };
}
}  // namespace

const TBlockClass TBTAdd::Row =
    OnLibraryPage(OperatorRow<TBTAdd>("TBTAdd", {"Addierer", "Addition", "Addition"}, "ADD", 18465),
                  "Math.bib", 1);
const TBlockClass TBTSub::Row = OnLibraryPage(
    OperatorRow<TBTSub>("TBTSub", {"Subtrahierer", "Subtraction", "Soustraction"}, "SUB", 18470),
    "Math.bib", 2);
const TBlockClass TBTMul::Row = OnLibraryPage(
    OperatorRow<TBTMul>("TBTMul", {"Multiplizierer", "Multiplication", "Multiplication"}, "MUL",
                        18475),
    "Math.bib", 3);
const TBlockClass TBTDiv::Row = OnLibraryPage(
    OperatorRow<TBTDiv>("TBTDiv", {"Dividierer", "Division", "Division"}, "DIV", 18480), "Math.bib",
    4);

const TBlockClass TBTOffset::Row{
    .Name = "TBTOffset",
    .TypeName = {"Offset"},
    .LibraryPage = "Verstaerker.bib",
    .Prefix = {"BIAS"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = PinList(kX),
    .OutputNames = PinList(kY),
    .HelpContext = 18407,
    .HasProperties = true,
    .Create = &Construct<TBTOffset>,
    .LibraryOrder = 3,
};

const TBlockClass TBTGain::Row{
    .Name = "TBTGain",
    .TypeName = {"Verst\xE4rkung", "Gain", "Gain"},
    .LibraryPage = "Verstaerker.bib",
    .Prefix = {"GAIN"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18406,
    .HasProperties = true,
    .Create = &Construct<TBTGain>,
    .LibraryOrder = 2,
};

// HasProperties is not set here because gain and offset arrive on pins, which leaves nothing to
// edit.
const TBlockClass TBTVerstaerker::Row{
    .Name = "TBTVerstaerker",
    .TypeName = {"Verst\xE4rker", "Amplifier", "Amplificateur"},
    .LibraryPage = "Verstaerker.bib",
    .Prefix = {"AMP"},
    .Inputs = 3,
    .Outputs = 1,
    .InputNames = PinList(kAmpIn),
    .OutputNames = PinList(kOut),
    .HelpContext = 18405,
    .Create = &Construct<TBTVerstaerker>,
    .LibraryOrder = 1,
};

// Unlike the other rows here, this one gives a separate prefix for each language.
const TBlockClass TBTFest::Row{
    .Name = "TBTFest",
    .TypeName = {"Festwert", "Fixed value", "Valeur fixe"},
    .LibraryPage = "Quellen.bib",
    .Prefix = {"FW", "FV", "VF"},
    .Inputs = 0,
    .Outputs = 1,
    .OutputNames = kBlankPins,
    .HelpContext = 18440,
    .HasProperties = true,
    .Create = &Construct<TBTFest>,
};

// Three starting inputs are X, C0 and C1, so a new block computes a polynomial of degree 1.
const TBlockClass TBTPolynom::Row{
    .Name = "TBTPolynom",
    .TypeName = {"Polynom", "Polynomial", "Polynomial"},
    .LibraryPage = "Math.bib",
    .Prefix = {"Poly"},
    .Inputs = 3,
    .Outputs = 1,
    .InputNames = PinList(kPolyX, "C"),
    .OutputNames = PinList(kPolyY),
    .HelpContext = 18496,
    .HasProperties = true,
    .Create = &Construct<TBTPolynom>,
    .LibraryOrder = 7,
};

// One input and one output match function 0, which the constructor selects. Pin names are left out
// because they depend on the function and come from NameInputs and NameOutputs.
const TBlockClass TBTMath::Row{
    .Name = "TBTMath",
    .TypeName = {"Math"},
    .LibraryPage = "Math.bib",
    .Prefix = {"MATH"},
    .Inputs = 1,
    .Outputs = 1,
    .HelpContext = 18495,
    .HasProperties = true,
    .Create = &Construct<TBTMath>,
    .LibraryOrder = 6,
};

// ---- base ----

TPropDialog& TAnalogBlock::BeginDialog(const std::string& caption) {
  TPropDialog& dlg = Default_Dlg();
  dlg.SetCaption(caption);
  dlg.SetHelpContext(HelpContext);
  return dlg;
}

// ---- operators ----

namespace {
const TFieldTable<TAnalogOperator>& OperatorFields() {
  using F = TFieldOf<TAnalogOperator>;
  using O = TAnalogOperator;
  // One table serves all four operators, since the input count is their common setting. It is a
  // function-local static, so it is built on first use and does not depend on the initialisation
  // order of other files.
  static const TFieldTable<O> table =
      TFieldTable<O>{
          F::DialogOnly(
              "InputIndex", [](const O& o) { return o.InputCount - O::MinInputs; },
              [](O& o, int index) {
                // Index 0 means 2 inputs and index 14 means 16. An index outside that range leaves
                // the count as it was.
                if (index >= 0 && index <= O::MaxInputs - O::MinInputs)
                  o.SetInputCount(index + O::MinInputs);
              })
              .ComboRow(
                  "Eing\xE4nge", [] { return InputCountItems(O::MinInputs, O::MaxInputs); }, 64),
      }
          .Shown({.Options = false, .TypeNameTitle = true});
  return table;
}
}  // namespace

const TBlockFields* TAnalogOperator::ClassFields() const {
  return BlockFields<TAnalogOperator, &OperatorFields>();
}

void TAnalogOperator::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // The sign is placed by fixed offsets from the centre, not measured, so a different text height
  // needs new offsets. The base class paints first, which keeps the sign on top of the body.
  GlyphText(canvas, GlyphColor(*this), 80, CentreX(BodyRect) - 20, CentreY(BodyRect) - 50, sign_);
}

// ---- one setting ----

int TSettingBlock::EditProperties() {
  // The derived class contributes its number row through AddSettingRow; the options follow it, so
  // they come after the setting in each of these dialogs.
  TBlockDialog dlg(*this);
  AddSettingRow(dlg);
  dlg.AddOptions();
  return dlg.Show();
}

const TFieldTable<TBTOffset>& TBTOffset::Fields() {
  using F = TFieldOf<TBTOffset>;
  static const TFieldTable<TBTOffset> table{
      F::Float("Offset", &TBTOffset::Offset).DecimalRow("Offset").Verbatim(),
  };
  return table;
}

const TFieldTable<TBTGain>& TBTGain::Fields() {
  using F = TFieldOf<TBTGain>;
  static const TFieldTable<TBTGain> table{
      F::Float("Gain", &TBTGain::Gain).DecimalRow("Verst\xE4rkung"),
  };
  return table;
}

const TFieldTable<TBTFest>& TBTFest::Fields() {
  using F = TFieldOf<TBTFest>;
  static const TFieldTable<TBTFest> table{
      F::RawExtended("Value", &TBTFest::Value).DecimalRow("Wert"),
  };
  return table;
}

// Each class passes its own static table. The base class cannot do this for them, because Fields
// is not virtual and its type differs from class to class.
void TBTOffset::AddSettingRow(TBlockDialog& dlg) { dlg.AddAll(*this, Fields()); }
void TBTGain::AddSettingRow(TBlockDialog& dlg) { dlg.AddAll(*this, Fields()); }
void TBTFest::AddSettingRow(TBlockDialog& dlg) { dlg.AddAll(*this, Fields()); }

// Setting returns the derived class's number, so this one method serves offset, gain and fixed
// value. The carriage return puts the value on a line of its own.
std::string TSettingBlock::GetHint() {
  return TAnalogBlock::GetHint() + "\r= " + ValueToText(Setting());
}

void TBTOffset::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // A negative number brings its own sign, so a plus is added for zero and above: 0 shows as "+0".
  std::string text = (Offset >= 0 ? "+" : "") + ShortNumber(Offset, 3);
  CentredText(canvas, GlyphColor(*this), 25, CentreX(BodyRect), CentreY(BodyRect) - 14, text);
}

void TBTGain::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  int cx = CentreX(BodyRect), cy = CentreY(BodyRect);
  // The triangle sits below the centre to leave the upper part of the body to the gain text.
  Triangle(canvas, *this, 24, cx, cy + 8);
  CentredText(canvas, GlyphColor(*this), 25, cx, BodyRect.Top + 14, ShortNumber(Gain, 3));
}

// ---- amplifier ----

void TBTVerstaerker::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  Triangle(canvas, *this, 60, CentreX(BodyRect), CentreY(BodyRect));
}

// ---- fixed value ----

void TBTFest::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  CentredText(canvas, GlyphColor(*this), 30, CentreX(BodyRect), CentreY(BodyRect),
              ShortNumber(Value, 3));
}

// ---- polynomial ----

void TBTPolynom::Calculate() {
  // Two of the inputs are X and C0, so the rest give the degree. With 4 inputs, x = 2 and
  // coefficients 1, 3 and 0.5, the sum is 1 + 6 + 2 = 9.
  const int n = InputCount - 2;
  const Extended x = GetAnalogInput(0);
  Extended y = 0;
  for (int k = 0; k <= n; ++k) {
    Extended p;
    // Power gives 1 for k = 0 even when x is 0, so C0 counts there too. It fails when x is NaN or
    // the power overflows, and the whole sum is then given up.
    if (!Power(x, k, p)) {
      SetAnalogOutput(0, kLimit99);
      return;
    }
    y += GetAnalogInput(k + 1) * p;
  }
  // The powers may all be finite while a product or the sum is not, so the total needs its own
  // check.
  SetAnalogOutput(0, std::isfinite(y) ? y : kLimit99);
}

namespace {
// The degree: the inputs beyond X and C0.
const TFieldTable<TBTPolynom>& PolynomFields() {
  using F = TFieldOf<TBTPolynom>;
  using P = TBTPolynom;
  static const TFieldTable<P> table =
      TFieldTable<P>{
          F::DialogOnly(
              "Degree", [](const P& p) { return p.InputCount - 2; },
              [](P& p, int n) {
                // Degree 15 needs 17 inputs, the most AcceptsPinCounts allows. Values out of range
                // are ignored.
                if (n >= 0 && n <= P::MaxDegree) p.SetInputCount(n + 2);
              })
              .SpinRow("n-Polynom", 0, P::MaxDegree, 80)
              .Verbatim(),
      }
          .Shown({.Options = false, .TypeNameTitle = true});
  return table;
}
}  // namespace

const TBlockFields* TBTPolynom::ClassFields() const {
  return BlockFields<TBTPolynom, &PolynomFields>();
}

void TBTPolynom::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  CentredText(canvas, GlyphColor(*this), 30, CentreX(BodyRect), CentreY(BodyRect), "Poly");
}

// ---- math ----

namespace {
// A null entry in In or Out means that the function has no such pin; Count and the naming methods
// depend on this.
struct TMathFunction {
  const char* Name;
  const char* In[2];
  const char* Out[2];
};
// The position in this table is the function's identity: the record stores it, the combo lists it
// and Calculate switches on it. Inserting or reordering entries would change the meaning of saved
// blocks and break the match with the case numbers.
const TMathFunction kMath[TBTMath::FunctionCount] = {
    {"sin", {"x"}, {"y"}},
    {"cos", {"x"}, {"y"}},
    {"tan", {"x"}, {"y"}},
    {"cotan", {"x"}, {"y"}},
    {"pi", {}, {"y"}},
    {"2*pi", {}, {"y"}},
    {"pi/2", {}, {"y"}},
    {"deg", {"x"}, {"y"}},
    {"rad", {"x"}, {"y"}},
    {"arcsin", {"x"}, {"y"}},
    {"arccos", {"x"}, {"y"}},
    {"arctan", {"x"}, {"y"}},
    {"sinh", {"x"}, {"y"}},
    {"cosh", {"x"}, {"y"}},
    {"tanh", {"x"}, {"y"}},
    {"arcsinh", {"x"}, {"y"}},
    {"arccosh", {"x"}, {"y"}},
    {"arctanh", {"x"}, {"y"}},
    {"ln", {"x"}, {"y"}},
    {"lg10", {"x"}, {"y"}},
    {"lg2", {"x"}, {"y"}},
    {"exp", {"x"}, {"y"}},
    {"exp10", {"x"}, {"y"}},
    {"exp2", {"x"}, {"y"}},
    {"x^y", {"x", "y"}, {"y"}},
    {"e", {}, {"y"}},
    {"1/x", {"x"}, {"y"}},
    {"rt2", {"x"}, {"y"}},
    {"rt", {"x", "y"}, {"y"}},
    {"abs", {"x"}, {"y"}},
    {"int", {"x"}, {"y"}},
    {"frac", {"x"}, {"y"}},
    {"pol", {"x", "y"}, {"w", "r"}},
    {"cart", {"r", "w"}, {"y", "x"}},
    {"comp", {"x", "y"}, {"L", "H"}},
    {"signum", {"x"}, {"y"}},
};

int Count(const char* const (&names)[2]) { return (names[0] ? 1 : 0) + (names[1] ? 1 : 0); }

constexpr Extended kPi = std::numbers::pi_v<long double>;
}  // namespace

const char* TBTMath::FunctionName(int index) {
  return index >= 0 && index < FunctionCount ? kMath[index].Name : "";
}

// SetFunction must run first, because the naming methods walk the pins that exist at that moment.
TBTMath::TBTMath() : TAnalogBlock(Row) {
  SetFunction(0);
  NameInputs();
  NameOutputs();
}

void TBTMath::SetFunction(int index) {
  // An index outside the table selects entry 0, which keeps the later lookups in kMath within
  // bounds.
  if (index < 0 || index >= FunctionCount) index = 0;
  FunctionIndex = index;
  SetInputCount(Count(kMath[index].In));
  SetOutputCount(Count(kMath[index].Out));
}

void TBTMath::NameInputs() {
  const TMathFunction& f = kMath[FunctionIndex];
  // The number of pins can differ from what the function uses, because a loaded record keeps its
  // own. Surplus pins get an empty name, and the test on i keeps the two-element array from being
  // overrun.
  for (size_t i = 0; i < Inputs.size(); ++i) Inputs[i].Name = (i < 2 && f.In[i]) ? f.In[i] : "";
}

void TBTMath::NameOutputs() {
  const TMathFunction& f = kMath[FunctionIndex];
  for (size_t i = 0; i < Outputs.size(); ++i) Outputs[i].Name = (i < 2 && f.Out[i]) ? f.Out[i] : "";
}

void TBTMath::Calculate() {
  // A missing pin reads as 0, which covers constants without inputs and records with fewer pins
  // than the function uses.
  const Extended x = InputCount > 0 ? GetAnalogInput(0) : 0;
  const Extended y2 = InputCount > 1 ? GetAnalogInput(1) : 0;
  Extended r = 0, r1 = 0;
  bool ok = true;
  // The case numbers are positions in kMath.
  switch (FunctionIndex) {
    case 0: r = std::sin(x); break;
    case 1: r = std::cos(x); break;
    case 2: r = std::tan(x); break;
    case 3: {
      Extended s = std::sin(x);
      // The cotangent is undefined where the sine is 0, for example at x = 0.
      ok = s != 0;
      if (ok) r = std::cos(x) / s;
      break;
    }
    case 4: r = kPi; break;
    case 5: r = 2 * kPi; break;
    case 6: r = kPi / 2; break;
    // The factor is 180 / pi, from radians to degrees: pi becomes 180. The next case uses the
    // inverse factor.
    case 7: r = x * 57.295779513082320877L; break;
    case 8: r = x * 0.017453292519943295769L; break;
    case 9:
      // Both comparisons are false for NaN, so NaN is rejected along with values outside -1 to 1.
      ok = x >= -1 && x <= 1;
      if (ok) r = std::asin(x);
      break;
    case 10:
      ok = x >= -1 && x <= 1;
      if (ok) r = std::acos(x);
      break;
    case 11: r = std::atan(x); break;
    case 12: r = std::sinh(x); break;
    case 13: r = std::cosh(x); break;
    case 14: r = std::tanh(x); break;
    case 15: r = std::asinh(x); break;
    case 16:
      ok = x >= 1;
      if (ok) r = std::acosh(x);
      break;
    case 17:
      // The bounds are excluded because the result is infinite at -1 and 1.
      ok = x > -1 && x < 1;
      if (ok) r = std::atanh(x);
      break;
    case 18:
      ok = x > 0;
      if (ok) r = std::log(x);
      break;
    case 19:
      ok = x > 0;
      if (ok) r = std::log10(x);
      break;
    case 20:
      ok = x > 0;
      if (ok) r = std::log2(x);
      break;
    case 21: r = std::exp(x); break;
    case 22: ok = Power(10, x, r); break;
    case 23: ok = Power(2, x, r); break;
    case 24: ok = Power(x, y2, r); break;
    case 25: r = std::exp(1.0L); break;
    case 26:
      ok = x != 0;
      if (ok) r = 1 / x;
      break;
    case 27:
      ok = x >= 0;
      if (ok) r = std::sqrt(x);
      break;
    // The y-th root is x to the power 1 / y: 8 and 3 give about 2. A negative x fails when 1 / y
    // is not whole, so -8 and 3 leave the output unchanged.
    case 28: ok = y2 != 0 && Power(x, 1 / y2, r); break;
    case 29: r = std::fabs(x); break;
    // Rounds down, so -1.5 gives -2; the next case cuts towards zero and gives -0.5 for the same
    // input.
    case 30: r = std::floor(x); break;
    case 31: r = x - std::trunc(x); break;
    case 32: {
      // Radius on output 1, angle in [0, 2 pi) on output 0.
      r1 = (x == 0 && y2 == 0) ? 0 : std::sqrt(x * x + y2 * y2);
      // The arctangent covers just the right half plane, so the other quadrants are shifted: (1,
      // -1) gives -pi/4 + 2 pi = 7 pi/4, and (-1, -1) gives pi/4 + pi = 5 pi/4. x = 0 is handled
      // apart to avoid the division.
      if (x > 0) r = std::atan(y2 / x) + (y2 < 0 ? 2 * kPi : 0);
      else if (x < 0) r = std::atan(y2 / x) + kPi;
      else r = y2 > 0 ? kPi / 2 : (y2 < 0 ? 3 * kPi / 2 : 0);
      break;
    }
    case 33:
      // Here input 0 is the radius and input 1 the angle, the reverse of the output order in the
      // previous case. Output 0 is y and output 1 is x: radius 2 at angle pi/2 gives y = 2 and x
      // near 0.
      r = x * std::sin(y2);
      r1 = x * std::cos(y2);
      break;
    case 34:
      r = std::min(x, y2);
      r1 = std::max(x, y2);
      break;
    case 35: r = x > 0 ? 1 : (x < 0 ? -1 : 0); break;
    default: ok = false; break;
  }
  // A failed computation leaves the outputs as they are.
  if (!ok || !std::isfinite(r) || (OutputCount > 1 && !std::isfinite(r1))) return;
  // The second result is written when the pin exists, not when the function needs it; a one-result
  // function on a block with two outputs drives 0 there.
  if (OutputCount > 1) SetAnalogOutput(1, r1);
  SetAnalogOutput(0, r);
}

namespace {
// The record keeps the index and the pins as they are (only their names follow the function);
// the dialog sets the function with its pin counts.
const TFieldTable<TBTMath>& MathFields() {
  using F = TFieldOf<TBTMath>;
  using M = TBTMath;
  static const TFieldTable<M> table = TFieldTable<M>{
      {
          F::Integer("FunctionIndex", [](const M& m) { return m.FunctionIndex; })
              .Check(0, M::FunctionCount - 1),
          F::DialogOnly(
              "Function", [](const M& m) { return m.FunctionIndex; },
              [](M& m, int index) {
                // Returning here keeps the present function; SetFunction on its own would switch
                // to entry 0.
                if (index < 0 || index >= M::FunctionCount) return;
                m.SetFunction(index);
                m.NameInputs();
                m.NameOutputs();
              })
              .ComboRow(
                  "Funktion",
                  [] {
                    std::vector<std::string> names;
                    // The items must follow the table order, since the combo index is used
                    // directly as the function index.
                    for (int i = 0; i < M::FunctionCount; ++i) names.emplace_back(kMath[i].Name);
                    return names;
                  },
                  80),
      },
      {},
      [](M& m, const TStagedFields& staged) {
        // The index is assigned directly, not through SetFunction, which would replace the pin
        // counts taken from the record. The names still have to be refreshed for the new index.
        m.FunctionIndex = (int)staged.Int("FunctionIndex");
        m.NameInputs();
        m.NameOutputs();
      }}.Shown({.Options = false, .TypeNameTitle = true});
  return table;
}
}  // namespace

void TBTMath::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  CentredText(canvas, GlyphColor(*this), 30, CentreX(BodyRect), CentreY(BodyRect),
              FunctionName(FunctionIndex));
}

std::string TBTMath::GetHint() {
  return TAnalogBlock::GetHint() + "\r" + FunctionName(FunctionIndex);
}

// ---- records ----

const TBlockFields* TBTOffset::ClassFields() const { return BlockFields<TBTOffset>(); }

const TBlockFields* TBTGain::ClassFields() const { return BlockFields<TBTGain>(); }

const TBlockFields* TBTFest::ClassFields() const { return BlockFields<TBTFest>(); }

const TBlockFields* TBTMath::ClassFields() const { return BlockFields<TBTMath, &MathFields>(); }
