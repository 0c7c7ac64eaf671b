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

#include "blocks/logic/FixedPinBlock.h"

struct TArithmeticRow : TBlockClass {
  int Bits = 4;
  TText3 Title;
};

class TAdderBlock : public TFixedPinBlock {
public:
  explicit TAdderBlock(const TArithmeticRow& row);
  const TArithmeticRow& Arithmetic() const { return static_cast<const TArithmeticRow&>(Class()); }
  int Bits() const { return bits_; }
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;

private:
  int bits_;
};

class TComparatorBlock : public TFixedPinBlock {
public:
  explicit TComparatorBlock(const TArithmeticRow& row);
  const TArithmeticRow& Arithmetic() const { return static_cast<const TArithmeticRow&>(Class()); }
  int Bits() const { return bits_; }
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;

private:
  int bits_;
};

extern const TArithmeticRow kAdderRows[3];
extern const TArithmeticRow kComparatorRows[2];

class TBTBCDDekoder : public TFixedPinBlock {
public:
  static const TBlockClass Row;
  TBTBCDDekoder() : TFixedPinBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;
};

class TBTSeg7Decoder : public TFixedPinBlock {
public:
  int32_t LastValue = 0;  // the input decoded last, -1 none

  static const TBlockClass Row;
  TBTSeg7Decoder() : TFixedPinBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;
};

// Segments lit for v = 0..15, bit 0 = a .. bit 6 = g (6 and 9 with their tails, 10..15 blank).
uint8_t Seg7Pattern(int v);
