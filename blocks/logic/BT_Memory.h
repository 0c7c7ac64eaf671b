#pragma once
// Byte memories of 256 bytes to 64 KiB: the read-only memory and the read/write memory, edited
// in the memory contents editor and optionally loaded from a text file at every start.
//
// ROM: inputs "A0".."A(n-1)", n = 8..16; outputs "D7".."D0".
// RAM: inputs "A0".."A(n-1)", "Di0".."Di7", "|R/W"; outputs "D7".."D0". Writes on the falling
// edge of "|R/W".
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/logic/HexEditorModel.h"
#include "core/GrundBT.h"

class TMemoryBlock : public TGrundBT {
public:
  int32_t LastValue = 0;      // the byte driven last, -1 after the start
  std::vector<uint8_t> Data;  // 2^n bytes
  uint8_t ViewMode = 0;       // the editor view used last; not stored
  std::string FileName;       // loaded at the start when AutoLoad is set
  bool AutoLoad = false;

  // Address inputs n (8..16) and the memory's size 2^n.
  int AddressBits() const;
  int MemorySize() const { return 1 << AddressBits(); }

  void SetInputCount(int n) override;
  // 8..16 address inputs (and the RAM's nine more), eight outputs.
  bool AcceptsPinCounts(int inputs, int outputs) const override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
  int EditProperties() override;
  // Loads the file when AutoLoad is set; a missing or unreadable file is reported once and
  // leaves the contents zero.
  void SimStart() override;
  // Back to editing: nothing is loaded again.
  void SimStop() override;
  // The contents file when it is loaded at the start.
  std::vector<std::string> DataFiles() const override;

protected:
  // Inputs besides the address inputs (0 for the ROM, 9 for the RAM).
  TMemoryBlock(const TBlockClass& row, int extraInputs);
  void ResetRunState();
  void DriveByte(int value);

  // The contents as raw bytes, address 0 first.
  void DataField(TRecordFields& f);

private:
  int extraInputs_;
};

class TBTROM : public TMemoryBlock {
public:
  static const TBlockClass Row;
  TBTROM();
  // Record: the block record, 2^n raw bytes, AutoLoad, FileName (the last two from version 2 on).
  void RecordFields(TRecordFields& f) override;
  void Calculate() override;
};

class TBTRAM : public TMemoryBlock {
public:
  uint8_t PrevReadWrite = 0;

  static const TBlockClass Row;
  TBTRAM();
  // "A0".."A(n-1)", "Di0".."Di7", "|R/W".
  void NameInputs() override;
  // Record: the block record, AutoLoad, FileName, 2^n raw bytes (none of them before version 2).
  void RecordFields(TRecordFields& f) override;
  void Calculate() override;
  // Each run starts from the contents of the record (or of the file): what the circuit wrote is
  // dropped at the stop.
  void SimStart() override;
  void SimStop() override;
  int EditProperties() override;

private:
  std::vector<uint8_t> recordContents_;  // while running
};
