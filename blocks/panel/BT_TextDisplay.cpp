#include "blocks/panel/BT_TextDisplay.h"

#include "core/Schaltung.h"
#include "panel/displays/FP_NumDisplay.h"
#include "services/Globals.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr const char* kInputs[] = {"E0", "E1", "E2", "E3"};
constexpr TColor kBoxGrey = RGB(128, 128, 128);
}  // namespace

const TBlockClass TBTTextDisplay::Row{
    .Name = "TBTTextDisplay",
    .TypeName = {"Text-Display", "Text display", "Afficheur texte"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"TD"},
    .Inputs = 4, .Outputs = 0,
    .InputNames = PinList(kInputs), .OutputNames = kBlankPins,
    .HelpContext = 18035,
    .ElementClass = "TTDisplay",
    .HasProperties = true,
    .Create = &Construct<TBTTextDisplay>,
};

TNumDisplay* TBTTextDisplay::Display() const { return dynamic_cast<TNumDisplay*>(Element); }

void TBTTextDisplay::SimStart() {
  if (TNumDisplay* d = Display()) d->SetNDUserText(Translate("Text"));
}

void TBTTextDisplay::Calculate() {
  TNumDisplay* d = Display();
  if (!d) return;
  int index = (GetDigitalInput(0) ? 1 : 0) + (GetDigitalInput(1) ? 2 : 0) +
              (GetDigitalInput(2) ? 4 : 0) + (GetDigitalInput(3) ? 8 : 0);
  const std::string& t = Texts[(size_t)index];
  if (t != d->NDUserText) d->SetNDUserText(t);
}

void TBTTextDisplay::RecordFields(TRecordFields& f) {
  TBTFront::RecordFields(f);
  for (size_t i = 0; i < Texts.size(); ++i)
    f.ShortString(f.Listing() ? "Texts[" + std::to_string(i) + "]" : std::string(), Texts[i],
                  kTextLength);
}

int TBTTextDisplay::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(GetLabel());
  d.SetHelpContext(HelpContext);
  TPropSheet& s = d.Sheet();
  std::array<std::string, 16> texts = Texts;
  s.AddCaptionProp(Translate("Text"));
  for (size_t i = 0; i < texts.size(); ++i)
    s.AddEditProp("E = " + std::to_string(i), texts[i], kTextLength, 180);
  const bool full = !SimRunning && !StandaloneMode;
  std::string label = GetLabel();
  bool runtime = RuntimeEditable != 0;
  if (full) {
    s.AddCaptionProp(Translate("Optionen"));
    s.AddEditProp(Translate("Name"), label, 0, 120);
    s.AddCheckProp(Translate("Zur Laufzeit einstellbar"), runtime);
  }
  int result = d.ShowModal();
  if (result != mrOk) return result;
  for (size_t i = 0; i < texts.size(); ++i) Texts[i] = texts[i].substr(0, kTextLength);
  if (full) {
    if (label != GetLabel()) SetLabel(label);
    RuntimeEditable = runtime ? 1 : 0;
  }
  return result;
}

void TBTTextDisplay::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  TRect b = BodyRect;
  TRect box{b.Left + 6, b.Top + 8, b.Right - 6, b.Top + 8 + std::min(34, b.Height() / 2)};
  canvas.Pen = TPen{SymbolPen(), 1};
  canvas.Brush = TBrush{kBoxGrey};
  canvas.Rectangle(box);
  canvas.Font = TFont{};
  canvas.Font.Height = -std::max(8, box.Height() - 10);
  canvas.Font.Style = 1;
  canvas.Font.Color = RGB(192, 192, 192);
  canvas.Brush.Style = TBrushStyle::bsClear;
  TSize sz = canvas.TextExtent("TXT");
  canvas.TextOut(box.Left + (box.Width() - sz.cx) / 2, box.Top + (box.Height() - sz.cy) / 2, "TXT");
}
