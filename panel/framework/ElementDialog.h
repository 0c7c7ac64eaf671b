#pragma once
// The property dialog of an element whose fields are declared once (services/FieldBinding.h): the
// shared dialog with the element's hint (or a caption of its own) and its help topic, rows of the
// element's field tables; after OK every row is checked, then all are set in row order. Cancel,
// or a refused row, takes nothing.
//
//   int TRahmen::EditProperties() {
//     TElementDialog dlg(*this, Translate("Rahmen"));
//     dlg.Add(*this, Fields(), "FrameBevel.Shape");
//     dlg.AddRuntimeEditable();
//     int result = dlg.Show();         // the modal result
//     if (dlg.Applied) Invalidate();   // the rows were taken
//     return result;
//   }
#include <string>

#include "panel/framework/FP_Element.h"
#include "services/FieldDialog.h"

// The class fields of element class C, for its override of TFP_Element::ClassFields:
//   const TElementFields* TBulb::ClassFields() const { return ElementFields<TBulb>(); }
// (or `ElementFields<TBTHalve, &TBTHalve::HalveFields>()` for a table of another name).
template <class C, auto Table = nullptr>
const TElementFields* ElementFields() {
  return &kClassFieldsOf<C, TFP_Element, Table>;
}

class TElementDialog : public TFieldDialog {
public:
  // Caption: the element's hint.
  explicit TElementDialog(TFP_Element& element);
  TElementDialog(TFP_Element& element, const std::string& caption);

  // The rows of a class's own table, as its layout says.
  void AddClassRows(const TElementFields& own) { own.AddRows(element_, rows_, Sheet()); }
  // "Zur Laufzeit einstellbar", while the user edits the panel.
  void AddRuntimeEditable();
  // The values the rows of `object`'s table took (after Show applied them).
  template <class C>
  const TStagedFields& Committed(std::type_identity_t<C>& object, const TFieldTable<C>& table) {
    return rows_.For(object, table).Committed();
  }

  // Shows the dialog and takes the rows after OK; the modal result.
  int Show();
  bool Applied = false;
  // After OK: the row that refused its text (nothing was taken then).
  TRefusedRow Refused;

private:
  TFP_Element& element_;
};
