#include "core/Bt_pin.h"

#include "services/RecordFields.h"

#include "services/Props.h"
#include "services/Translate.h"

const TBlockClass TBTPin::Row{
    .Name = "TBTPin",
    .TypeName = {"Pin (Makros)", "Macro pin", "Broche macro"},
    .Prefix = {"Pin"},
    .Inputs = 1,
    .InputNames = kBlankPins,
    .HelpContext = 18520,
    .HasProperties = true,
    .Create = &Construct<TBTPin>,
};

TBTPin::TBTPin() : TGrundBT(Row) { itemKind_ = TItemKind::Connector; }

void TBTPin::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 26;
  canvas.Font.Style = 0;
  canvas.Font.Color = Selected ? clRed : clBlack;
  canvas.Brush.Style = TBrushStyle::bsClear;
  int cx = BodyRect.Left + BodyRect.Width() / 2;
  int cy = BodyRect.Top + BodyRect.Height() / 2;
  canvas.TextOut(cx - canvas.TextWidth(PinName) / 2, cy - 24, PinName);
}

void TBTPin::RecordFields(TRecordFields& f) {
  TIOBauteil::RecordFields(f);
  f.String("PinName", PinName);
  if (f.Reading()) PinName = PinName.substr(0, 5);
}

int TBTPin::EditProperties() {
  TPropDialog& dlg = Default_Dlg();
  dlg.SetCaption(GetTypeName());
  dlg.SetHelpContext(HelpContext);
  dlg.Sheet().AddEditProp(Translate("Bezeichnung"), PinName, 5, 64);
  int result = dlg.ShowModal();
  PinName = PinName.substr(0, 5);
  if (OnNameChanged) OnNameChanged(*this);
  return result;
}

std::string TBTPin::GetHint() {
  std::string hint = TIOBauteil::GetHint();
  if (!PinName.empty()) hint += "\r" + PinName;
  return hint;
}

void TBTPin::Calculate() {}

void TBTPin::PaintLiveState(TCanvas&) {}
