#pragma once
// What the board needs of a macro: its inner board and, from simulation start on, the outputs
// that drive the nets at its pins. The macro block (TMakro) derives from it.
#include <functional>
#include <vector>

#include "core/Iobt.h"

class MacroBlock : public TIOBauteil {
public:
  MacroBlock() { itemKind_ = TItemKind::Macro; }
  explicit MacroBlock(const TBlockClass& row) : TIOBauteil(row) { itemKind_ = TItemKind::Macro; }

  // The Board field of a macro points to its inner board.
  TPlatine* InnerBoard() const { return Board; }

  // One entry per input and per output, replaced at every simulation start; nil = no driver.
  std::vector<TBauteilPin*> InputSources;
  std::vector<TBauteilPin*> OutputSources;

  // The panel section behind the macro's record (sub-panel placement, inner circuit, sub-panel
  // design): the board that reads or writes the macro sets these, and the macro's SaveToStream
  // and LoadFromStream call them last when they are set.
  std::function<void(MacroBlock& macro, TStream& stream, TWriter& writer)> OnWritePanel;
  std::function<void(MacroBlock& macro, TStream& stream, TReader& reader)> OnReadPanel;

  // Live display of the macro's pins, called by the board.
  virtual void PaintPinMarks(TCanvas& canvas) = 0;
  virtual void PaintPinStates(TCanvas& canvas) = 0;
};
