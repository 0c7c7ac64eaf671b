/*
 * Shows a string input on a panel display, and puts text entered on the panel onto a string
 * output. The display block pulls: its Calculate reads the input and writes to the element when
 * the text differs. The edit block is pushed: SimStart installs a handler on its element, and an
 * accepted text goes through TextAccepted to output 0. That handler captures the block, so it is
 * taken off when the element changes or the block is destroyed.
 */
#include "blocks/panel/BT_StringPanel.h"

#include "blocks/BlockDrawing.h"
#include "panel/controls/FP_String_Eingabe.h"
#include "panel/displays/FP_NumDisplay.h"

namespace {
constexpr const char* kText[] = {"$"};
}  // namespace

// ---- text display ----

const TBlockClass TBTStrDisplay::Row{
    .Name = "TBTStrDisplay",
    .TypeName = {"$Display", "$Display", "$Afficheur"},
    .LibraryPage = "Strings.bib",
    .Prefix = {"$DSP"},
    .Inputs = 1,
    .Outputs = 0,
    .InputNames = PinList(kText),
    .OutputNames = kBlankPins,
    .HelpContext = 18042,
    .ElementClass = "TTDisplay",
    .Create = &Construct<TBTStrDisplay>,
    .LibraryOrder = 1,
};

TNumDisplay* TBTStrDisplay::Display() const { return ElementAs<TNumDisplay>(); }

void TBTStrDisplay::SimStart() {
  if (TNumDisplay* d = Display()) d->SetNDUserText("$String");
}

void TBTStrDisplay::Calculate() {
  TNumDisplay* d = Display();
  if (!d) return;
  std::string text = GetInputText(0);
  // Comparing with the text the element holds spares it a set on passes where nothing changed. The
  // first differing input also replaces the start text of SimStart.
  if (text != d->NDUserText) d->SetNDUserText(text);
}

void TBTStrDisplay::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  int cx = blockdraw::CentreX(BodyRect), cy = blockdraw::CentreY(BodyRect);
  canvas.Pen = TPen{SymbolPen(), 2};
  canvas.Brush = TBrush{Selected ? clRed : RGB(128, 128, 128), TBrushStyle::bsSolid};
  canvas.Rectangle(TRect{cx - 35, cy - 32, cx + 35, cy + 6});
  canvas.Pen.Width = 1;
  canvas.Font = TFont{};
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 25;
  canvas.Font.Style = 1;
  canvas.Font.Color = RGB(192, 192, 192);
  canvas.Brush.Style = TBrushStyle::bsClear;
  // The box is 38 high (cy - 32 to cy + 6), so a text 20 high starts 9 below its top. The clear
  // brush keeps the box visible behind the letters.
  canvas.TextOut(cx - 23, cy - 32 + (38 - canvas.TextHeight("$STR")) / 2, "$STR");
  canvas.Brush.Style = TBrushStyle::bsSolid;
}

// ---- text input ----

const TBlockClass TBTStrEdit::Row{
    .Name = "TBTStrEdit",
    .TypeName = {"$Eingabe", "$Edit",
                 "$Entr\xE9"
                 "e"},
    .LibraryPage = "Strings.bib",
    .Prefix = {"$EDT"},
    .Inputs = 0,
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = PinList(kText),
    .HelpContext = 18180,
    .ElementClass = "TFP_Str_Edit",
    .Create = &Construct<TBTStrEdit>,
    .LibraryOrder = 18,
};

TBTStrEdit::~TBTStrEdit() {
  if (TFP_Str_Edit* e = Input()) e->OnSetWert = nullptr;
}

TFP_Str_Edit* TBTStrEdit::Input() const { return ElementAs<TFP_Str_Edit>(); }

void TBTStrEdit::SetElement(TFP_Element* element) {
  // The old element keeps no handler of this block.
  if (TFP_Str_Edit* old = Input(); old && old != element) old->OnSetWert = nullptr;
  TBTFront::SetElement(element);
}

void TBTStrEdit::TextAccepted(TFP_Element* sender) {
  if (auto* e = dynamic_cast<TFP_Str_Edit*>(sender)) SetOutputText(0, e->CurrentText);
}

void TBTStrEdit::SimStart() {
  TFP_Str_Edit* e = Input();
  if (!e) return;
  // The handler must be in place before AcceptInput, or a text reported during that call would not
  // reach the output.
  e->OnSetWert = [this](TFP_Element* sender) { TextAccepted(sender); };
  e->AcceptInput();
}

void TBTStrEdit::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  blockdraw::Text(canvas, SymbolPen(), 35, blockdraw::CentreX(BodyRect) - 35,
                  blockdraw::CentreY(BodyRect) - 24, "$EDT");
}
