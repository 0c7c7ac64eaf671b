/*
 * Builds an element's property dialog on the shared field dialog and takes the edited rows when it
 * closes with OK.
 */
#include "panel/framework/ElementDialog.h"

TElementDialog::TElementDialog(TFP_Element& element) : TElementDialog(element, element.Hint()) {}

TElementDialog::TElementDialog(TFP_Element& element, const std::string& caption)
    : TFieldDialog(caption, element.HelpContext()), element_(element) {}

void TElementDialog::AddRuntimeEditable() {
  if (element_.userEdit) Add(element_, TFP_Element::Fields(), "RuntimeEditable");
}

int TElementDialog::Show() {
  int result = dlg_.ShowModal();
  // The modal result stays mrOk even when a row is refused, so callers must test `Applied` before
  // acting on new values.
  if (result == mrOk) Applied = rows_.Commit(&Refused);
  return result;
}
