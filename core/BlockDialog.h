#pragma once
// The property dialog of a block whose fields are declared once (services/FieldBinding.h): the
// shared dialog with the block's caption and help topic, rows of the block's field tables (and of
// its parts'), the options section; after OK every row is checked, then all are set in row order.
// A number text that is no number is reported and nothing is taken; Cancel takes nothing.
//
//   int TBTMonoFlop::EditProperties() {
//     TBlockDialog dlg(*this);
//     dlg.Add(*this, Fields(), "Duration");
//     dlg.Add(*this, Fields(), "Retrigger");
//     dlg.AddOptions();
//     return dlg.Show();  // the modal result; Applied tells whether the rows were taken
//   }
//
// A class whose dialog is only its table's rows in its layout's order writes none: its
// ClassFields() hands the table to TIOBauteil, which records it and makes this dialog.
#include <string>

#include "core/Iobt.h"
#include "services/FieldDialog.h"

// The class fields of block class C, for its override of TIOBauteil::ClassFields:
//   const TBlockFields* TBTHalve::ClassFields() const { return BlockFields<TBTHalve>(); }
// (or `BlockFields<TBTHalve, &TBTHalve::HalveFields>()` for a table of another name).
template <class C, auto Table = nullptr>
const TBlockFields* BlockFields() {
  return &kClassFieldsOf<C, TIOBauteil, Table>;
}

class TBlockDialog : public TFieldDialog {
public:
  // Caption: the block's label.
  explicit TBlockDialog(TIOBauteil& block);
  TBlockDialog(TIOBauteil& block, const std::string& caption);

  TIOBauteil& Block() { return block_; }

  // The rows of a class's own table, as its layout says.
  void AddClassRows(const TBlockFields& own) { own.AddRows(block_, rows_, Sheet()); }
  // "Optionen": the label and the run-time flag, only while the simulation is stopped and outside
  // standalone mode.
  void AddOptions();
  // Shows the dialog and takes the rows after OK; the modal result.
  int Show();
  bool Applied = false;

private:
  TIOBauteil& block_;
};
