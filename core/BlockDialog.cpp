/*
 * Builds a block's property dialog on the shared field dialog and takes its rows after OK.
 */
#include "core/BlockDialog.h"

#include "core/Schaltung.h"
#include "services/Globals.h"
#include "services/Translate.h"

TBlockDialog::TBlockDialog(TIOBauteil& block) : TBlockDialog(block, block.GetLabel()) {}

TBlockDialog::TBlockDialog(TIOBauteil& block, const std::string& caption)
    : TFieldDialog(caption, block.HelpContext), block_(block) {}

void TBlockDialog::AddOptions() {
  if (RunState().SimRunning || ProgramSettings().StandaloneMode) return;
  Sheet().AddCaptionProp(Translate("Optionen"));
  Add(block_, TIOBauteil::OptionFields(), "Label");
  Add(block_, TIOBauteil::OptionFields(), "RuntimeEditable");
}

int TBlockDialog::Show() {
  int result = dlg_.ShowModal();
  if (result != mrOk) return result;
  // A refused row still leaves the result at mrOk, so a caller that needs to know whether the
  // fields changed must read Applied.
  TRefusedRow refused;
  if (rows_.Commit(&refused)) Applied = true;
  else RejectNumberText(refused.Caption, refused.Text);
  return result;
}
