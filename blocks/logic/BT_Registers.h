#pragma once
// Multi-bit storage: transparent latches and edge-triggered registers of 2, 4, 8 and 16 bits, and
// bidirectional shift registers of 4, 8 and 16 bits with and without parallel load. Each family
// is one class over the rows of its widths; the contents are kept across runs.
//
// Outputs of all: "Q(n-1)" .. "Q0" (output k carries bit n-1-k of State).
// Latches and registers: inputs 0 "/RST", 1 "CK" (latch, a level) or "|CK" (register), then
// "D0".. . Shift registers: 0 "|CK", 1 "/RST", 2 "L/R", 3 "DL", 4 "DR", loadable: 5 "/LD", then
// "D0".. .
#include <cstdint>
#include <string>

#include "core/GrundBT.h"

// What distinguishes one class of a family from another.
struct TRegisterRow {
  enum Kind : uint8_t { Latch, Edge, Shift, ShiftLoad };
  const char* ClassName;
  const char* Prefix;
  Kind kind;
  int Bits;
  const char* TypeName[3];  // German, English, French
  const char* Title[3];
};

class TRegisterBlock : public TGrundBT {
public:
  int32_t State = 0;          // retained as "State"
  int32_t StateInternal = 0;  // master stage of the edge registers, retained as "StateInternal"
  uint8_t PrevClock = 0;
  uint8_t SerialLeft = 0, SerialRight = 0;
  int32_t LoadValue = 0;

  explicit TRegisterBlock(const TRegisterRow& row);
  const TRegisterRow& Row() const { return row_; }
  int Bits() const { return row_.Bits; }

  std::string_view ClassName() const override { return row_.ClassName; }
  std::string GetTypeName() override;
  void Paint(TCanvas& canvas) override;
  void SaveState(TIniFile& ini, const std::string& section) override;
  void LoadState(TIniFile& ini, const std::string& section, int mode) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  void NameOutputs() override;

private:
  int DataInput() const;
  void Show(uint32_t v);
  const TRegisterRow& row_;
};

// The fourteen classes in library order: latches, edge registers, shift registers, loadable
// shift registers.
extern const TRegisterRow kRegisterRows[14];
