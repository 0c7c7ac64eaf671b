/*
 * Supplies the class rows, the input-count dialog and the symbols of the gates, the inverter and
 * the two constant sources. Each Paint lets TGrundBT draw first and then puts its symbol on top,
 * placed relative to the centre of BodyRect. The five multi-input gates share the stroke and sign
 * helpers and one field table, whose combo index is turned into an input count. Pen, brush and
 * font settings stay on the canvas after a call, so the helpers set what they depend on before
 * drawing.
 */
#include "blocks/logic/BT_Gates.h"

#include <vector>

#include "blocks/logic/LogicCommon.h"
#include "core/BlockDialog.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
// Draws text in the symbol colour with a clear brush; the brush is solid again afterwards.
void SymbolText(TCanvas& canvas, TColor color, int height, int x, int y, const char* text) {
  // The font is set up in full because the canvas keeps what earlier drawing left; a leftover
  // Escapement, for example, would turn the symbol.
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = height;
  canvas.Font.Style = 0;
  canvas.Font.Escapement = 0;
  canvas.Font.Color = color;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextOut(x, y, text);
  canvas.Brush.Style = TBrushStyle::bsSolid;
}

// Integer division rounds an odd size down: Left 10 and width 25 give 22.
int CentreX(const TRect& r) { return r.Left + r.Width() / 2; }
int CentreY(const TRect& r) { return r.Top + r.Height() / 2; }
}  // namespace

// ---- rows ----

namespace {
// A new gate starts with MinInputs, that is 2 inputs, and the dialog can change that later, hence
// HasProperties. Type name and prefix are the same text, given once for all languages.
template <class T>
constexpr TBlockClass GateRow(const char* name, const char* type, int helpContext) {
  return TBlockClass{
      .Name = name,
      .TypeName = {type},
      .Prefix = {type},
      .Inputs = TMultiInputGate::MinInputs,
      .Outputs = 1,
      .InputNames = kBlankPins,
      .OutputNames = kBlankPins,
      .HelpContext = helpContext,
      .HasProperties = true,
      .PartsCount = TBlockClass::PerInputCount,
      .Create = &Construct<T>,
  };
}
}  // namespace

const TBlockClass TBTAnd::Row =
    OnLibraryPage(GateRow<TBTAnd>("TBTAnd", "AND", 18235), "gatter.bib", 1);
const TBlockClass TBTNand::Row =
    OnLibraryPage(GateRow<TBTNand>("TBTNand", "NAND", 18240), "gatter.bib", 2);
const TBlockClass TBTOr::Row = OnLibraryPage(GateRow<TBTOr>("TBTOr", "OR", 18245), "gatter.bib", 3);
const TBlockClass TBTNor::Row =
    OnLibraryPage(GateRow<TBTNor>("TBTNor", "NOR", 18250), "gatter.bib", 4);
const TBlockClass TBTExor::Row =
    OnLibraryPage(GateRow<TBTExor>("TBTExor", "EXOR", 18255), "gatter.bib", 5);

// Written out in full because GateRow is made for gates with a variable input count and a dialog,
// while the inverter has one fixed input. Its LibraryOrder of 6 follows the 1 to 5 of the gates on
// the same page.
const TBlockClass TBTInverter::Row{
    .Name = "TBTInverter",
    .TypeName = {"Inverter", "Inverter", "Inverseur"},
    .LibraryPage = "gatter.bib",
    .Prefix = {"INV"},
    .Inputs = 1,
    .Outputs = 1,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18230,
    .Create = &Construct<TBTInverter>,
    .LibraryOrder = 6,
};

const TBlockClass TBTVcc::Row{
    .Name = "TBTVcc",
    .TypeName = {"Vcc (+5V)"},
    .LibraryPage = "Masse.bib",
    .Outputs = 1,
    .OutputNames = kBlankPins,
    .HelpContext = 18530,
    .Create = &Construct<TBTVcc>,
    .LibraryOrder = 1,
};

const TBlockClass TBTMasse::Row{
    .Name = "TBTMasse",
    .TypeName = {"Masse", "Ground", "Masse"},
    .LibraryPage = "Masse.bib",
    .Outputs = 1,
    .OutputNames = kBlankPins,
    .HelpContext = 18525,
    .Create = &Construct<TBTMasse>,
    .LibraryOrder = 2,
};

// ---- multi-input gates ----

namespace {
// The number of inputs as the index of the combo "2".."16".
const TFieldTable<TMultiInputGate>& GateFields() {
  using F = TFieldOf<TMultiInputGate>;
  using G = TMultiInputGate;
  // Built on the first call and shared by all gates afterwards.
  static const TFieldTable<G> table =
      TFieldTable<G>{
          F::DialogOnly(
              "InputIndex", [](const G& g) { return g.InputCount - G::MinInputs; },
              [](G& g, int index) {
                // Index 0 stands for 2 inputs and 14 for 16, so index 3 calls SetInputCount(5). An
                // index outside that range, such as -1 for no selection, leaves the gate as it is.
                if (index >= 0 && index <= G::MaxInputs - G::MinInputs)
                  g.SetInputCount(index + G::MinInputs);
              })
              .ComboRow(
                  "Eing\xE4nge",
                  [] {
                    std::vector<std::string> items;
                    // The list must start at MinInputs and rise by one, since the index conversion
                    // above relies on it; it yields 15 entries.
                    for (int n = G::MinInputs; n <= G::MaxInputs; ++n)
                      items.push_back(std::to_string(n));
                    return items;
                  },
                  64),
      }
          .Shown({.Options = false, .TypeNameTitle = true});
  return table;
}
}  // namespace

const TBlockFields* TMultiInputGate::ClassFields() const {
  return BlockFields<TMultiInputGate, &GateFields>();
}

// Marks a negated output with a slanted line that touches the body 16 above its centre. With Right
// at 100 and the centre at 50 it runs from (116, 50) to (100, 34). A mirrored block gets it on the
// left side instead.
void TMultiInputGate::PaintNegationStroke(TCanvas& canvas) {
  int cy = CentreY(BodyRect);
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Width = 3;
  canvas.Pen.Color = SymbolColor();
  if (Mirrored) {
    canvas.MoveTo(BodyRect.Left - 17, cy);
    canvas.LineTo(BodyRect.Left, cy - 16);
  } else {
    canvas.MoveTo(BodyRect.Right + 16, cy);
    canvas.LineTo(BodyRect.Right, cy - 16);
  }
}

void TMultiInputGate::PaintOrSign(TCanvas& canvas) {
  int cx = CentreX(BodyRect), cy = CentreY(BodyRect);
  TColor c = SymbolColor();
  // A y offset of half the font height centres the text: 60 gives 30.
  SymbolText(canvas, c, 60, cx - 5, cy - 30, "1");
  // The two characters are drawn at the same x, 18 apart in height, so that together they read as
  // one greater-or-equal sign.
  SymbolText(canvas, c, 40, cx - 28, cy - 28, ">");
  SymbolText(canvas, c, 40, cx - 28, cy - 10, "=");
}

void TBTAnd::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SymbolText(canvas, SymbolColor(), 60, CentreX(BodyRect) - 20, CentreY(BodyRect) - 30, "&");
}

void TBTNand::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SymbolText(canvas, SymbolColor(), 60, CentreX(BodyRect) - 20, CentreY(BodyRect) - 30, "&");
  PaintNegationStroke(canvas);
}

void TBTOr::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintOrSign(canvas);
}

void TBTNor::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintOrSign(canvas);
  PaintNegationStroke(canvas);
}

void TBTExor::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  int cx = CentreX(BodyRect), cy = CentreY(BodyRect);
  SymbolText(canvas, SymbolColor(), 60, cx - 5, cy - 30, "1");
  // Drawn alone, the sign is centred on the body: height 40, offset 20.
  SymbolText(canvas, SymbolColor(), 40, cx - 28, cy - 20, "=");
}

// ---- inverter ----

void TBTInverter::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // The inverter does not derive from TMultiInputGate, so colour and stroke are repeated here with
  // the same offsets as in PaintNegationStroke; a change to one needs the other to match.
  TColor c = Selected ? clRed : clBlack;
  int cx = CentreX(BodyRect), cy = CentreY(BodyRect);
  SymbolText(canvas, c, 48, cx - 10, cy - 34, "1");
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Width = 3;
  canvas.Pen.Color = c;
  if (Mirrored) {
    canvas.MoveTo(BodyRect.Left - 17, cy);
    canvas.LineTo(BodyRect.Left, cy - 16);
  } else {
    canvas.MoveTo(BodyRect.Right + 16, cy);
    canvas.LineTo(BodyRect.Right, cy - 16);
  }
}

// ---- constants ----

void TBTVcc::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SymbolText(canvas, Selected ? clRed : clBlack, 80, CentreX(BodyRect) - 22, CentreY(BodyRect) - 38,
             "+");
}

void TBTMasse::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  TColor c = Selected ? clRed : clBlack;
  int cx = CentreX(BodyRect), cy = CentreY(BodyRect);
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = c;
  // An upright 6 wide and 30 high stands on a bar 50 wide and 16 high. Both meet at cy + 6, so no
  // gap shows between them.
  canvas.FillRect(TRect{cx - 3, cy - 24, cx + 3, cy + 6});
  canvas.FillRect(TRect{cx - 25, cy + 6, cx + 25, cy + 22});
}
