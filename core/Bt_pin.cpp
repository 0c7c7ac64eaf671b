/*
 * Implements the connector block that stands for a macro's pin: it draws its name, edits it and
 * shows it in the hint, and computes nothing itself. One field table supplies both the properties
 * dialog and the class fields, and a callback passes an edited name on to the board.
 */
#include "core/Bt_pin.h"

#include "core/BlockDialog.h"
#include "services/RecordFields.h"

#include "services/Props.h"
#include "services/Translate.h"

const TBlockClass TBTPin::Row{
    .Name = "TBTPin",
    .TypeName = {"Pin (Makros)", "Macro pin", "Broche macro"},
    .LibraryPage = "diverses.bib",
    .Prefix = {"Pin"},
    .Inputs = 1,
    .InputNames = kBlankPins,
    .HelpContext = 18520,
    .HasProperties = true,
    .Create = &Construct<TBTPin>,
    .LibraryOrder = 1,
};

// The board's handler setup casts to TBTPin on this kind alone, so no unrelated class may set it.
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
  // Centring measures with the font set above: a name 40 wide around cx 100 starts at 80.
  canvas.TextOut(cx - canvas.TextWidth(PinName) / 2, cy - 24, PinName);
}

namespace {
// A connector's name has at most five characters.
const TFieldTable<TBTPin>& PinFields() {
  using F = TFieldOf<TBTPin>;
  // Longer names are cut, not rejected: "Eingang" becomes "Einga".
  static const TFieldTable<TBTPin> table{
      F::String("PinName", &TBTPin::PinName,
                [](TBTPin& p, const std::string& name) { p.PinName = name.substr(0, 5); })
          .TextRow("Bezeichnung", 5, 64),
  };
  return table;
}
}  // namespace

const TBlockFields* TBTPin::ClassFields() const { return BlockFields<TBTPin, &PinFields>(); }

int TBTPin::EditProperties() {
  TBlockDialog dlg(*this, GetTypeName());
  dlg.AddAll(*this, PinFields());
  // The callback below is empty until a board attaches its handlers, hence the test.
  int result = dlg.Show();
  // The macro renames its pin whatever the result.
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
