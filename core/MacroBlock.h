#pragma once
// What the board needs of a macro: its inner board and, from simulation start on, the outputs
// that drive the nets at its pins. The macro block (TMakro) derives from it.
#include <vector>

#include "core/Iobt.h"

class MacroBlock : public TIOBauteil {
public:
  // The Board field of a macro points to its inner board.
  TPlatine* InnerBoard() const { return Board; }

  // One entry per input and per output, replaced at every simulation start; nil = no driver.
  std::vector<TBauteilPin*> InputSources;
  std::vector<TBauteilPin*> OutputSources;

  // Live display of the macro's pins, called by the board.
  virtual void PaintPinMarks(TCanvas& canvas) = 0;
  virtual void PaintPinStates(TCanvas& canvas) = 0;
};
