#pragma once
// One-bit storage blocks: master-slave D, JK and RS flip-flops, the transparent D latch, the
// clocked RS latch and the plain RS latch. Outputs: 0 "/Q", 1 "Q" (drawn above "/Q").
#include <cstdint>
#include <string>

#include "core/GrundBT.h"

// The part every flip-flop shares: the two outputs and driving them from one level.
class TFlipFlopBlock : public TGrundBT {
public:
  uint8_t QState = 0;  // stored output level

  void NameOutputs() override;

protected:
  // "Q" := q, then "/Q" := not q.
  void DriveQ(bool q) {
    SetDigitalOutput(1, q);
    SetDigitalOutput(0, !q);
  }
  void Init(int inputs, const char* prefixDe, const char* prefixEn, const char* prefixFr,
            int helpContext);
};

// Edge-triggered (master-slave) D flip-flop: inputs "/S", "1D", "|C1", "/R".
class TBTDFFF : public TFlipFlopBlock {
public:
  uint8_t MasterState = 0;
  uint8_t PrevClock = 0;

  TBTDFFF();
  std::string_view ClassName() const override { return "TBTDFFF"; }
  void Paint(TCanvas& canvas) override;
  void SaveState(TIniFile& ini, const std::string& section) override;
  void LoadState(TIniFile& ini, const std::string& section, int mode) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  std::string GetTypeName() override;
};

// Transparent D latch: inputs "1D", "C1".
class TBTDFFZ : public TFlipFlopBlock {
public:
  TBTDFFZ();
  std::string_view ClassName() const override { return "TBTDFFZ"; }
  void Paint(TCanvas& canvas) override;
  void SaveState(TIniFile& ini, const std::string& section) override;
  void LoadState(TIniFile& ini, const std::string& section, int mode) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  std::string GetTypeName() override;
};

// Master-slave JK flip-flop: inputs "/S", "1J", "|C1", "1K", "/R".
class TBTJKFF : public TFlipFlopBlock {
public:
  uint8_t JMaster = 0, KMaster = 0;
  uint8_t PrevClock = 0;

  TBTJKFF();
  std::string_view ClassName() const override { return "TBTJKFF"; }
  void Paint(TCanvas& canvas) override;
  void SaveState(TIniFile& ini, const std::string& section) override;
  void LoadState(TIniFile& ini, const std::string& section, int mode) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  std::string GetTypeName() override;
};

// Master-slave RS flip-flop: inputs "/S", "1S", "|C1", "1R", "/R".
class TBTRSFFF : public TFlipFlopBlock {
public:
  uint8_t MasterState = 0;
  uint8_t PrevClock = 0;

  TBTRSFFF();
  std::string_view ClassName() const override { return "TBTRSFFF"; }
  void Paint(TCanvas& canvas) override;
  void SaveState(TIniFile& ini, const std::string& section) override;
  void LoadState(TIniFile& ini, const std::string& section, int mode) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  std::string GetTypeName() override;
};

// Clocked RS latch: inputs "1S", "C1", "1R".
class TBTRSFFZ : public TFlipFlopBlock {
public:
  TBTRSFFZ();
  std::string_view ClassName() const override { return "TBTRSFFZ"; }
  void Paint(TCanvas& canvas) override;
  void SaveState(TIniFile& ini, const std::string& section) override;
  void LoadState(TIniFile& ini, const std::string& section, int mode) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  std::string GetTypeName() override;
};

// Plain RS latch: inputs "S", "R".
class TBTRSFF : public TFlipFlopBlock {
public:
  TBTRSFF();
  std::string_view ClassName() const override { return "TBTRSFF"; }
  void Paint(TCanvas& canvas) override;
  void SaveState(TIniFile& ini, const std::string& section) override;
  void LoadState(TIniFile& ini, const std::string& section, int mode) override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  std::string GetTypeName() override;
};
