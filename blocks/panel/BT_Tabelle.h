#pragma once
// The value-table block: appends a row of its input values, with the time and the date, to its
// element's table on each falling edge of "|Add"; a low "/RST" empties the table. The element's
// channel count sets the block's inputs: n values, then "|Add" and "/RST".
#include "blocks/panel/BT_Front.h"
#include "services/FieldBinding.h"

class TTabelle;

class TBTTabelle : public TBTFront {
public:
  static const TBlockClass Row;
  TBTTabelle();

  bool LastAdd = false;

  TTabelle* Table() const;
  // Channels: the element's, else what the inputs say (a block without an element).
  int Channels() const;
  // One row of the inputs at the end of the table (the oldest goes when it is full).
  void AddRow();
  // The channel count from its combo index (0: one channel): the element's and the inputs.
  void SetChannels(int index);

  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void Calculate() override;
  void SimStart() override;
  void NameInputs() override;
  bool AcceptsPinCounts(int inputs, int outputs) const override;
  static const TFieldTable<TBTTabelle>& Fields();
};
