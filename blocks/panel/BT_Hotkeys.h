#pragma once
// Blocks that work with the running front-panel window without owning an element: the
// receive-hotkey block (output high while its key is held on the panel), the send-hotkey block
// (types its key into the panel's key handlers) and the panel-activation block (brings a panel
// page to the front, and prints it, on a falling clock edge).
#include <cstdint>
#include <string>
#include <vector>

#include "core/BlockClass.h"
#include "core/GrundBT.h"
#include "services/FieldBinding.h"
#include "services/Hotkey.h"

class TBTHotkey_Empfangen : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTHotkey_Empfangen();
  ~TBTHotkey_Empfangen() override;
  TBTHotkey_Empfangen(const TBTHotkey_Empfangen&) = delete;
  TBTHotkey_Empfangen& operator=(const TBTHotkey_Empfangen&) = delete;

  THotkey Hotkey;

  void Calculate() override {}
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;
};

// Every receive-hotkey block that exists, in creation order; the panel's key handlers walk it.
const std::vector<TBTHotkey_Empfangen*>& HotkeyReceiveBlocks();
// The panel window's hook for the receive blocks (TFrontplatteModel::OnHotkeyBlocks): a press
// goes to each block's THotkey::KeyDown, a release to its KeyUp.
void DispatchHotkeyBlocks(uint16_t key, TShiftState shift, bool down);

class TBTHotkey_Senden : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTHotkey_Senden();

  THotkey Hotkey;
  bool LastSend = false;  // kept across runs

  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;
};

class TBTFPActivate : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTFPActivate();

  bool LastClock = false;
  int PanelCode = 1;  // 1-based panel number in the low 12 bits, $1000: print it

  std::string GetTypeName() override;
  void Calculate() override;
  void SimStart() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;
  static const TFieldTable<TBTFPActivate>& Fields();
};
