#include "blocks/logic/BT_Arithmetic.h"

#include <vector>

#include "blocks/logic/DigitalBus.h"
#include "services/Translate.h"

namespace {
constexpr int kHelpAdder = 18375;
constexpr int kHelpComparator = 18380;
constexpr int kHelpBcd = 18350;
constexpr int kHelpSeg7 = 18355;
}  // namespace

const TArithmeticRow kAdderRows[3] = {
    {"TBTADD2", "2ADD", 2,
     {"2-bit-Volladdierer", "Full adder (2 bit)", "Additionneur\rcomplet 2 bits"},
     {"Addierer (2)", "Full Adder", "Additionneur"}},
    {"TBTADD4", "4ADD", 4,
     {"4-bit-Volladdierer", "Full adder (4 bit)", "Additionneur\rcomplet 4 bits"},
     {"Addierer (4)", "Full adder (4)", "Additionneur (4)"}},
    {"TBTADD8", "8ADD", 8,
     {"8-bit-Volladdierer", "Full adder (8 bit)", "Additionneur\rcomplet 8 bits"},
     {"Addierer (8)", "Full Adder (8)", "Additionneur (8)"}},
};

const TArithmeticRow kComparatorRows[2] = {
    {"TBTVGL4", "", 4, {"4-bit Vergleicher", "Comparator (4 bit)", "Comparateur\r4 bits"},
     {"Vergleicher (4)", "Comparator (4)", "Comparateur (4)"}},
    {"TBTVGL8", "", 8, {"8-bit Vergleicher", "Comparator (8 bit)", "Comparateur\r8 bits"},
     {"Vergleicher (8)", "Comparator (8)", "Comparateur (8)"}},
};

namespace {
std::string TypeNameOf(const TArithmeticRow& row) {
  return ByLanguage(row.TypeName[0], row.TypeName[1], row.TypeName[2]);
}
std::string TitleOf(const TArithmeticRow& row) {
  return logic::TitleByLanguage(row.Title[0], row.Title[1], row.Title[2]);
}
// "A0".., then "B0".. .
void NameOperands(std::vector<TBauteilPin>& pins, int bits) {
  for (int i = 0; i < 2 * bits && i < (int)pins.size(); ++i)
    pins[(size_t)i].SetName((i < bits ? "A" : "B") + std::to_string(i % bits));
}
}  // namespace

// ---- adders ----

TAdderBlock::TAdderBlock(const TArithmeticRow& row) : row_(row) {
  SetInputCount(2 * row.Bits + 1);
  SetOutputCount(row.Bits + 1);
  ElementClassName.clear();
  DesignatorPrefix = row.Prefix;
  HelpContext = kHelpAdder;
}

std::string TAdderBlock::GetTypeName() { return TypeNameOf(row_); }

void TAdderBlock::NameInputs() {
  NameOperands(Inputs, row_.Bits);
  if ((int)Inputs.size() > 2 * row_.Bits) Inputs[(size_t)(2 * row_.Bits)].SetName("C0");
}

void TAdderBlock::NameOutputs() {
  const int n = row_.Bits;
  for (int k = 0; k < (int)Outputs.size(); ++k)
    Outputs[(size_t)k].SetName(k == 0 ? "C" + std::to_string(n) : "S" + std::to_string(n - k));
}

// Output 0 is the carry (bit n), then the sum bits from n-1 down: the word high bit first.
void TAdderBlock::Calculate() {
  const int n = row_.Bits;
  const uint32_t a = logic::ReadBus(*this, 0, n), b = logic::ReadBus(*this, n, n);
  const uint32_t sum = a + b + (GetDigitalInput(2 * n) ? 1 : 0);
  logic::DriveWordHighFirst(*this, 0, n + 1, sum);
}

void TAdderBlock::SimStart() {
  for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, false);
}

void TAdderBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  logic::DrawTitle(*this, canvas, TitleOf(row_));
}

// ---- comparators ----

const char* ComparatorPrefix() {
  switch (CurrentLanguage) {
    case 0: return "VGL";
    case 1:
    case 2: return "CMP";
    default: return "";
  }
}

TComparatorBlock::TComparatorBlock(const TArithmeticRow& row) : row_(row) {
  SetInputCount(2 * row.Bits + 3);
  SetOutputCount(3);
  ElementClassName.clear();
  DesignatorPrefix = ComparatorPrefix();
  HelpContext = kHelpComparator;
}

std::string TComparatorBlock::GetTypeName() { return TypeNameOf(row_); }

void TComparatorBlock::NameInputs() {
  static const char* const cascade[] = {"A<B", "A>B", "A=B"};
  NameOperands(Inputs, row_.Bits);
  for (int i = 0; i < 3; ++i)
    if (2 * row_.Bits + i < (int)Inputs.size()) Inputs[(size_t)(2 * row_.Bits + i)].SetName(cascade[i]);
}

void TComparatorBlock::NameOutputs() {
  static const char* const names[] = {"A=B", "A>B", "A<B"};
  for (int k = 0; k < (int)Outputs.size() && k < 3; ++k) Outputs[(size_t)k].SetName(names[k]);
}

void TComparatorBlock::Calculate() {
  enum { kEq, kGt, kLt };
  const int n = row_.Bits;
  const uint32_t a = logic::ReadBus(*this, 0, n), b = logic::ReadBus(*this, n, n);
  const bool inLt = GetDigitalInput(2 * n), inGt = GetDigitalInput(2 * n + 1),
             inEq = GetDigitalInput(2 * n + 2);
  SetDigitalOutput(kEq, false);
  SetDigitalOutput(kGt, false);
  SetDigitalOutput(kLt, false);
  if (a < b) SetDigitalOutput(kLt, true);
  if (a > b) SetDigitalOutput(kGt, true);
  if (a != b) return;
  // Equal operands: the cascade inputs decide; "A=B" wins, then "A>B", then "A<B", and none of
  // them gives equality.
  if (inEq || (!inGt && !inLt))
    SetDigitalOutput(kEq, true);
  else if (inGt)
    SetDigitalOutput(kGt, true);
  else
    SetDigitalOutput(kLt, true);
}

void TComparatorBlock::SimStart() {
  for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, false);
}

void TComparatorBlock::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  logic::DrawTitle(*this, canvas, TitleOf(row_));
}

// ---- BCD decoder ----

TBTBCDDekoder::TBTBCDDekoder() {
  SetInputCount(4);
  SetOutputCount(10);
  ElementClassName.clear();
  DesignatorPrefix = "BCD";
  HelpContext = kHelpBcd;
}

std::string TBTBCDDekoder::GetTypeName() {
  return ByLanguage("BCD-Dekoder", "BCD Decoder", "D\xE9""codeur BCD");
}

void TBTBCDDekoder::NameInputs() {
  for (int i = 0; i < (int)Inputs.size(); ++i) Inputs[(size_t)i].SetName("B" + std::to_string(i));
}

void TBTBCDDekoder::NameOutputs() {
  const int n = (int)Outputs.size();
  for (int k = 0; k < n; ++k) Outputs[(size_t)k].SetName("D" + std::to_string(n - 1 - k));
}

void TBTBCDDekoder::Calculate() {
  const int v = (int)logic::ReadBus(*this, 0, 4);
  for (int k = 0; k < 10; ++k) SetDigitalOutput(k, 9 - k == v);
}

void TBTBCDDekoder::SimStart() {
  for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, true);
}

void TBTBCDDekoder::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  logic::DrawTitle(*this, canvas,
                   logic::TitleByLanguage("BCD-Dekoder", "BCD Decoder", "D\xE9""codeur BCD"));
}

// ---- 7-segment decoder ----

uint8_t Seg7Pattern(int v) {
  // bit 0 a, 1 b, 2 c, 3 d, 4 e, 5 f, 6 g
  static const uint8_t kPatterns[16] = {
      0x3F,  // 0: a b c d e f
      0x06,  // 1: b c
      0x5B,  // 2: a b d e g
      0x4F,  // 3: a b c d g
      0x66,  // 4: b c f g
      0x6D,  // 5: a c d f g
      0x7D,  // 6: a c d e f g
      0x07,  // 7: a b c
      0x7F,  // 8: all
      0x6F,  // 9: a b c d f g
      0, 0, 0, 0, 0, 0};
  return v >= 0 && v < 16 ? kPatterns[v] : 0;
}

TBTSeg7Decoder::TBTSeg7Decoder() {
  SetInputCount(4);
  SetOutputCount(7);
  ElementClassName.clear();
  DesignatorPrefix = "7SDEC";
  HelpContext = kHelpSeg7;
}

std::string TBTSeg7Decoder::GetTypeName() {
  return ByLanguage("7-Segment-\rDekoder", "7-Segment\rDecoder", "D\xE9""codeur\r7 segments");
}

void TBTSeg7Decoder::NameInputs() {
  for (int i = 0; i < (int)Inputs.size(); ++i) Inputs[(size_t)i].SetName("S" + std::to_string(i));
}

void TBTSeg7Decoder::NameOutputs() {
  static const char* const names[] = {"g", "f", "e", "d", "c", "b", "a"};
  for (int k = 0; k < (int)Outputs.size() && k < 7; ++k) Outputs[(size_t)k].SetName(names[k]);
}

void TBTSeg7Decoder::Calculate() {
  const int v = (int)logic::ReadBus(*this, 0, 4);
  if (v == LastValue) return;
  const uint8_t p = Seg7Pattern(v);
  // a first: segment s sits at output 6 - s.
  for (int s = 0; s < 7; ++s) SetDigitalOutput(6 - s, ((p >> s) & 1) != 0);
  LastValue = v;
}

void TBTSeg7Decoder::SimStart() {
  for (int k = 0; k < OutputCount; ++k) SetDigitalOutput(k, true);
  LastValue = -1;
}

void TBTSeg7Decoder::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  logic::DrawTitle(*this, canvas,
                   logic::TitleByLanguage("Seg7-Dekoder", "Seg7-Decoder", "D\xE9""codeur 7 seg."));
}
