#pragma once
// Combinational arithmetic and decoders: full adders of 2, 4 and 8 bits, magnitude comparators
// of 4 and 8 bits with cascade inputs, the BCD to 1-of-10 decoder and the 7-segment decoder.
//
// Adder: inputs "A0"..,"B0"..,"C0"; outputs "C(n)", then "S(n-1)" .. "S0".
// Comparator: inputs "A0"..,"B0"..,"A<B","A>B","A=B"; outputs "A=B","A>B","A<B".
// BCD decoder: inputs "B0".."B3"; outputs "D9" .. "D0".
// 7-segment decoder: inputs "S0".."S3"; outputs "g","f","e","d","c","b","a".
#include <cstdint>
#include <string>

#include "core/GrundBT.h"

struct TArithmeticRow {
  const char* ClassName;
  const char* Prefix;  // the comparators' prefix depends on the language instead
  int Bits;
  const char* TypeName[3];
  const char* Title[3];
};

class TAdderBlock : public TGrundBT {
public:
  explicit TAdderBlock(const TArithmeticRow& row);
  int Bits() const { return row_.Bits; }
  std::string_view ClassName() const override { return row_.ClassName; }
  std::string GetTypeName() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  void NameOutputs() override;

private:
  const TArithmeticRow& row_;
};

class TComparatorBlock : public TGrundBT {
public:
  explicit TComparatorBlock(const TArithmeticRow& row);
  int Bits() const { return row_.Bits; }
  std::string_view ClassName() const override { return row_.ClassName; }
  std::string GetTypeName() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  void NameOutputs() override;

private:
  const TArithmeticRow& row_;
};

extern const TArithmeticRow kAdderRows[3];
extern const TArithmeticRow kComparatorRows[2];
// "VGL" under German, "CMP" under English or French, empty otherwise.
const char* ComparatorPrefix();

class TBTBCDDekoder : public TGrundBT {
public:
  TBTBCDDekoder();
  std::string_view ClassName() const override { return "TBTBCDDekoder"; }
  std::string GetTypeName() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  void NameOutputs() override;
};

class TBTSeg7Decoder : public TGrundBT {
public:
  int32_t LastValue = 0;  // the input decoded last, -1 none

  TBTSeg7Decoder();
  std::string_view ClassName() const override { return "TBTSeg7Decoder"; }
  std::string GetTypeName() override;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  void NameOutputs() override;
};

// Segments lit for v = 0..15, bit 0 = a .. bit 6 = g (6 and 9 with their tails, 10..15 blank).
uint8_t Seg7Pattern(int v);
