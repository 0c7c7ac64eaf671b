#pragma once
// The byte-sequence dialog without its widgets: the 256 sequences of the sequence-sending COM
// block in a two-column grid, the hex preview of the current row, and the texts in three
// languages. The desktop's dialog for TByte_Dlg shows it (services/Desktop.h); without one the
// dialog cannot be shown and counts as cancelled.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "services/Props.h"

class TByte_Dlg : public TPropForm {
public:
  static constexpr int kRows = 257;  // heading + one row per bit pattern
  TByte_Dlg();

  std::string Caption;
  std::vector<std::string> HelpMemo;
  std::string Label3, Button1, Button2;
  // Grid[column][row]: column 0 " Nr." and " $00".." $FF", column 1 the sequences.
  std::array<std::vector<std::string>, 2> Grid;
  int Row = 1;              // the grid's current row
  std::string MonitorMemo;  // the preview line

  // The preview of the current row: a blank and two upper-case hex digits per byte, cut at
  // 255 characters.
  void setMonitor();
  void SetCaption(const std::string& caption) override { Caption = caption; }
  int ShowModal() override;
};

// The one dialog of the program (built on first use).
TByte_Dlg& Byte_Dlg();

// The desktop's dialog runs it modally and returns its result (mrOk / mrCancel); it edits
// column 1 of the grid in place.
