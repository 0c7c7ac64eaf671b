/*
 * Simulates adders, magnitude comparators, a BCD decoder and a 7-segment decoder as logic blocks.
 * Constant rows describe the pins, names and factory of each block; adders and comparators come in
 * several widths that share one class and take their bit count from the row. At simulation start
 * SimStart puts the outputs into a fixed state, then Calculate reads the inputs as binary numbers
 * and drives the outputs from them. Pin positions are fixed by convention between the name lists
 * and Calculate, so the two must be changed together.
 */
#include "blocks/logic/BT_Arithmetic.h"

#include <memory>
#include <span>
#include <vector>

#include "blocks/logic/DigitalBus.h"
#include "services/Translate.h"

namespace {
constexpr int kHelpAdder = 18375;
constexpr int kHelpComparator = 18380;
constexpr int kHelpBcd = 18350;
constexpr int kHelpSeg7 = 18355;
}  // namespace

namespace {
// The order is the one Calculate reads: operand A from pin 0, operand B from pin n, the carry
// input last at pin 2n.
constexpr const char* kAdd2In[] = {"A0", "A1", "B0", "B1", "C0"};
constexpr const char* kAdd4In[] = {"A0", "A1", "A2", "A3", "B0", "B1", "B2", "B3", "C0"};
constexpr const char* kAdd8In[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "B0",
                                   "B1", "B2", "B3", "B4", "B5", "B6", "B7", "C0"};
constexpr const char* kCarry2[] = {"C2"};
constexpr const char* kCarry4[] = {"C4"};
constexpr const char* kCarry8[] = {"C8"};
constexpr const char* kCmp4In[] = {"A0", "A1", "A2",  "A3",  "B0", "B1",
                                   "B2", "B3", "A<B", "A>B", "A=B"};
constexpr const char* kCmp8In[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6",  "A7",  "B0", "B1",
                                   "B2", "B3", "B4", "B5", "B6", "B7", "A<B", "A>B", "A=B"};
// Calculate addresses these outputs by position through its enum, which must keep the same order.
constexpr const char* kCmpOut[] = {"A=B", "A>B", "A<B"};

// The row is looked up through the array and an index only when a block is created. That lets a
// row hold the address of a factory that refers back to the same row.
template <class T, const TArithmeticRow* Rows, int I>
std::unique_ptr<TBauteil> MakeArithmetic() {
  return MakeBlock<T>(Rows[I]);
}

constexpr TArithmeticRow AdderRow(const char* name, const char* prefix, int bits, TText3 type,
                                  TText3 title, std::span<const char* const> inputs,
                                  std::span<const char* const> carry, TBlockClass::Factory make) {
  TArithmeticRow row;
  row.Name = name;
  row.TypeName = type;
  row.Prefix = {prefix};
  row.Bits = bits;
  row.Title = title;
  // Two operands and a carry input; with 4 bits that is 9 inputs and 5 outputs, and the name list
  // has to match.
  row.Inputs = 2 * bits + 1;
  row.Outputs = bits + 1;
  row.InputNames = PinList(inputs);
  // The carry name leads because Calculate drives the highest bit at output 0.
  row.OutputNames = PinList(carry, "S", true);
  row.HelpContext = kHelpAdder;
  row.LibraryPage = "arithm.bib";
  row.Create = make;
  return row;
}

constexpr TArithmeticRow ComparatorRow(const char* name, int bits, TText3 type, TText3 title,
                                       std::span<const char* const> inputs,
                                       TBlockClass::Factory make) {
  TArithmeticRow row;
  row.Name = name;
  row.TypeName = type;
  // Chosen by the language when the block is created; not stored.
  row.Prefix = {"VGL", "CMP", "CMP"};
  row.Bits = bits;
  row.Title = title;
  // Two operands and three cascade inputs: 11 pins for 4 bits, 19 for 8.
  row.Inputs = 2 * bits + 3;
  row.Outputs = 3;
  row.InputNames = PinList(inputs);
  row.OutputNames = PinList(kCmpOut);
  row.HelpContext = kHelpComparator;
  row.LibraryPage = "arithm.bib";
  row.Create = make;
  return row;
}
}  // namespace

// The last template argument of each factory must equal the row's position here; a wrong one would
// create a block with the pins and width of another row.
const TArithmeticRow kAdderRows[3] = {
    OnLibraryPage(
        AdderRow("TBTADD2", "2ADD", 2,
                 {"2-bit-Volladdierer", "Full adder (2 bit)", "Additionneur\rcomplet 2 bits"},
                 {"Addierer (2)", "Full Adder", "Additionneur"}, kAdd2In, kCarry2,
                 &MakeArithmetic<TAdderBlock, kAdderRows, 0>),
        "arithm.bib", 1),
    OnLibraryPage(
        AdderRow("TBTADD4", "4ADD", 4,
                 {"4-bit-Volladdierer", "Full adder (4 bit)", "Additionneur\rcomplet 4 bits"},
                 {"Addierer (4)", "Full adder (4)", "Additionneur (4)"}, kAdd4In, kCarry4,
                 &MakeArithmetic<TAdderBlock, kAdderRows, 1>),
        "arithm.bib", 2),
    OnLibraryPage(
        AdderRow("TBTADD8", "8ADD", 8,
                 {"8-bit-Volladdierer", "Full adder (8 bit)", "Additionneur\rcomplet 8 bits"},
                 {"Addierer (8)", "Full Adder (8)", "Additionneur (8)"}, kAdd8In, kCarry8,
                 &MakeArithmetic<TAdderBlock, kAdderRows, 2>),
        "arithm.bib", 3),
};

const TArithmeticRow kComparatorRows[2] = {
    OnLibraryPage(ComparatorRow("TBTVGL4", 4,
                                {"4-bit Vergleicher", "Comparator (4 bit)", "Comparateur\r4 bits"},
                                {"Vergleicher (4)", "Comparator (4)", "Comparateur (4)"}, kCmp4In,
                                &MakeArithmetic<TComparatorBlock, kComparatorRows, 0>),
                  "arithm.bib", 4),
    OnLibraryPage(ComparatorRow("TBTVGL8", 8,
                                {"8-bit Vergleicher", "Comparator (8 bit)", "Comparateur\r8 bits"},
                                {"Vergleicher (8)", "Comparator (8)", "Comparateur (8)"}, kCmp8In,
                                &MakeArithmetic<TComparatorBlock, kComparatorRows, 1>),
                  "arithm.bib", 5),
};

namespace {
std::string TitleOf(const TArithmeticRow& row) { return logic::TitleOf(row.Title); }
}  // namespace

// ---- adders ----

TAdderBlock::TAdderBlock(const TArithmeticRow& row) : TFixedPinBlock(row), bits_(row.Bits) {}

// Output 0 is the carry (bit n), then the sum bits from n-1 down: the word high bit first.
void TAdderBlock::Calculate() {
  const int n = bits_;
  const uint32_t a = logic::ReadBus(*this, 0, n), b = logic::ReadBus(*this, n, n);
  // At most (2^n - 1) * 2 + 1 = 2^(n+1) - 1, so the sum fits the n + 1 outputs without masking;
  // for 4 bits the limit is 31.
  const uint32_t sum = a + b + (GetDigitalInput(2 * n) ? 1 : 0);
  // With 4 bits, 9 + 8 and a carry in give 18, binary 10010: the carry output and S1 go high, the
  // others low.
  logic::DriveWordHighFirst(*this, 0, n + 1, sum);
}

// All low is also the result for all-low inputs.
void TAdderBlock::SimStart() {
  for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, false);
}

// The base class paints first so that the title ends up on top.
void TAdderBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  logic::DrawTitle(*this, canvas, TitleOf(Arithmetic()));
}

// ---- comparators ----

TComparatorBlock::TComparatorBlock(const TArithmeticRow& row)
    : TFixedPinBlock(row), bits_(row.Bits) {
  // No prefix under a language number outside 0..2.
  if (ProgramSettings().CurrentLanguage > 2) DesignatorPrefix.clear();
}

// The operands decide first and the cascade inputs count only when they are equal, which lets
// blocks be chained for wider numbers. Comparing 0x35 with 0x32 in two 4-bit blocks, the upper one
// sees 3 and 3 and passes on the "A>B" of the lower one, which saw 5 and 2. Inputs run A<B, A>B,
// A=B but outputs run the other way round, so a chain is wired by name and not by position.
void TComparatorBlock::Calculate() {
  enum { kEq, kGt, kLt };
  const int n = bits_;
  const uint32_t a = logic::ReadBus(*this, 0, n), b = logic::ReadBus(*this, n, n);
  const bool inLt = GetDigitalInput(2 * n), inGt = GetDigitalInput(2 * n + 1),
             inEq = GetDigitalInput(2 * n + 2);
  // All three are cleared first, so each path below has to set just the one output that applies
  // and no old result remains.
  SetDigitalOutput(kEq, false);
  SetDigitalOutput(kGt, false);
  SetDigitalOutput(kLt, false);
  if (a < b) SetDigitalOutput(kLt, true);
  if (a > b) SetDigitalOutput(kGt, true);
  if (a != b) return;
  // Equal operands: the cascade inputs decide; "A=B" wins, then "A>B", then "A<B", and none of
  // them gives equality.
  if (inEq || (!inGt && !inLt)) SetDigitalOutput(kEq, true);
  else if (inGt) SetDigitalOutput(kGt, true);
  else SetDigitalOutput(kLt, true);
}

// Even "A=B" starts low; equality shows only once Calculate has run.
void TComparatorBlock::SimStart() {
  for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, false);
}

void TComparatorBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  logic::DrawTitle(*this, canvas, TitleOf(Arithmetic()));
}

// ---- BCD decoder ----

const TBlockClass TBTBCDDekoder::Row{
    .Name = "TBTBCDDekoder",
    .TypeName = {"BCD-Dekoder", "BCD Decoder",
                 "D\xE9"
                 "codeur BCD"},
    .LibraryPage = "dekoder.bib",
    .Prefix = {"BCD"},
    .Inputs = 4,
    .Outputs = 10,
    .InputNames = PinList({}, "B"),
    .OutputNames = PinList({}, "D", true),
    .HelpContext = kHelpBcd,
    .Create = &Construct<TBTBCDDekoder>,
    .LibraryOrder = 1,
};

// Output k stands for the digit 9 - k, so the value 3 raises output 6. The inputs can also give 10
// to 15, which match no output and leave all ten low.
void TBTBCDDekoder::Calculate() {
  const int v = (int)logic::ReadBus(*this, 0, 4);
  for (int k = 0; k < 10; ++k) SetDigitalOutput(k, 9 - k == v);
}

// All outputs start high, a state that Calculate itself never produces, as it raises one at most.
void TBTBCDDekoder::SimStart() {
  for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, true);
}

void TBTBCDDekoder::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  logic::DrawTitle(*this, canvas,
                   logic::TitleByLanguage("BCD-Dekoder", "BCD Decoder",
                                          "D\xE9"
                                          "codeur BCD"));
}

// ---- 7-segment decoder ----

uint8_t Seg7Pattern(int v) {
  // bit 0 a, 1 b, 2 c, 3 d, 4 e, 5 f, 6 g
  static const uint8_t kPatterns[16] = {0x3F,  // 0: a b c d e f
                                        0x06,  // 1: b c
                                        0x5B,  // 2: a b d e g
                                        0x4F,  // 3: a b c d g
                                        0x66,  // 4: b c f g
                                        0x6D,  // 5: a c d f g
                                        0x7D,  // 6: a c d e f g
                                        0x07,  // 7: a b c
                                        0x7F,  // 8: all
                                        0x6F,  // 9: a b c d f g
                                        0,    0, 0, 0, 0, 0};
  // Values outside 0 to 15 must not index the table and give a dark display, as 10 to 15 do
  // through their zero entries.
  return v >= 0 && v < 16 ? kPatterns[v] : 0;
}

namespace {
// In output order, the reverse of the pattern's bit order: "g" is output 0 and "a" output 6.
constexpr const char* kSegments[] = {"g", "f", "e", "d", "c", "b", "a"};
}

const TBlockClass TBTSeg7Decoder::Row{
    .Name = "TBTSeg7Decoder",
    .TypeName = {"7-Segment-\rDekoder", "7-Segment\rDecoder",
                 "D\xE9"
                 "codeur\r7 segments"},
    .LibraryPage = "dekoder.bib",
    .Prefix = {"7SDEC"},
    .Inputs = 4,
    .Outputs = 7,
    .InputNames = PinList({}, "S"),
    .OutputNames = PinList(kSegments),
    .HelpContext = kHelpSeg7,
    .Create = &Construct<TBTSeg7Decoder>,
    .LibraryOrder = 2,
};

// Drives the segments only when the input value has changed. The value 1 has the pattern 0x06, so
// bits 1 and 2 raise outputs 5 and 4, the segments b and c.
void TBTSeg7Decoder::Calculate() {
  const int v = (int)logic::ReadBus(*this, 0, 4);
  // The outputs still show this value from the call that stored it, so there is nothing to do.
  if (v == LastValue) return;
  const uint8_t p = Seg7Pattern(v);
  // a first: segment s sits at output 6 - s.
  for (int s = 0; s < 7; ++s) SetDigitalOutput(6 - s, ((p >> s) & 1) != 0);
  LastValue = v;
}

// The outputs start with every segment on. LastValue must be reset along with them: -1 equals no
// 4-bit value, so the first Calculate writes the real pattern. With a value kept from an earlier
// run, unchanged inputs would leave all segments lit.
void TBTSeg7Decoder::SimStart() {
  for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, true);
  LastValue = -1;
}

// The title is chosen by language at each paint and is a shorter text than the type name in the
// row.
void TBTSeg7Decoder::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  logic::DrawTitle(*this, canvas,
                   logic::TitleByLanguage("Seg7-Dekoder", "Seg7-Decoder",
                                          "D\xE9"
                                          "codeur 7 seg."));
}
