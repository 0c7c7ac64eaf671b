#pragma once
// Routing blocks: multiplexers with 2, 4, 8 and 16 data inputs, demultiplexers with 2, 4, 8 and
// 16 outputs, the bus driver with 2 to 16 channels and the address decoder.
//
// Multiplexer: inputs "EN", "S0".., "D0"..; outputs 0 "/Q", 1 "Q".
// Demultiplexer: inputs "EN", "S0"..; outputs "Q(n-1)" .. "Q0".
// Bus driver: inputs "D0".."D(n-1)", "EN"; outputs "D(n-1)" .. "D0".
// Address decoder: inputs "A0".."A(m-1)"; output "CS".
#include <cstdint>
#include <string>

#include "blocks/logic/FixedPinBlock.h"

struct TMuxRow : TBlockClass {
  int SelectBits = 1;  // channels = 2^SelectBits
  bool Demux = false;
  const char* Title = "";
};

// Both families: a multiplexer drives both outputs in every step; a demultiplexer drives only when
// the selection changed.
class TMuxBlock : public TFixedPinBlock {
public:
  explicit TMuxBlock(const TMuxRow& row);
  const TMuxRow& Mux() const { return static_cast<const TMuxRow&>(Class()); }
  int Channels() const { return 1 << selectBits_; }

  int32_t LastSelect = 0;  // demultiplexers: the selection driven last, -1 none

  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;

private:
  int selectBits_;
  bool demux_;
};

extern const TMuxRow kMultiplexerRows[4];
extern const TMuxRow kDemultiplexerRows[4];

// The channel-count choice of the bus driver and the address decoder: index 0..3 stand for 2, 4,
// 8, 16; any count but 2, 4 and 16 shows as index 2.
int ChannelIndexOf(int count);
int ChannelsOfIndex(int index);

class TBTBustreiber : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTBustreiber();
  int Channels() const { return InputCount - 1; }
  // Sets n channels: n + 1 inputs and n outputs, named anew.
  void SetChannels(int n);

  void Paint(TCanvas& canvas) override;
  const TBlockFields* ClassFields() const override;
  void Calculate() override;
  void SimStart() override;
  // "D0".."D(n-1)", then "EN".
  void NameInputs() override;
  // n + 1 inputs for n = 1..16 outputs.
  bool AcceptsPinCounts(int inputs, int outputs) const override;

private:
  void Release();
};

class TBTAdressdekoder : public TGrundBT {
public:
  int32_t AddressFrom = 0, AddressTo = 0;

  static const TBlockClass Row;
  TBTAdressdekoder() : TGrundBT(Row) {}
  void SetAddressInputs(int m);

  void Paint(TCanvas& canvas) override;
  // The block record, then AddressFrom and AddressTo as raw little-endian 32-bit integers.
  const TBlockFields* ClassFields() const override;
  // 1..16 address inputs, one output.
  bool AcceptsPinCounts(int inputs, int outputs) const override;
  int EditProperties() override;
  // The block's hint, then the range as "h0010 - h001F".
  std::string GetHint() override;
  void Calculate() override;
};

// At least four upper-case hexadecimal digits.
std::string HexAddressText(int32_t v);
