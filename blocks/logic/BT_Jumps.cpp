/*
 * Passes a text from a labelled jump to targets on the same board, shows a net's value in a test
 * point, and ends the run when an input falls. At the start a target looks up its own label in the
 * board's jump list and keeps a pointer to the match, so the board must have built that list
 * beforehand. During the run the jump stores its input text and the target copies it through the
 * pointer to its output. For the test point, calculating and drawing meet in Value and ShownValue:
 * a difference between them asks for a repaint.
 */
#include "blocks/logic/BT_Jumps.h"

#include <vector>

#include "blocks/BlockDrawing.h"
#include "blocks/logic/DigitalBus.h"
#include "core/BlockDialog.h"
#include "core/Schaltung.h"
#include "core/SimulationControl.h"
#include "platform/Locale.h"
#include "services/DecimalText.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr int kHelpJump = 18532;
constexpr int kHelpTestPoint = 18531;
constexpr int kHelpStop = 18570;
constexpr TColor kGrey = RGB(128, 128, 128);

using blockdraw::CentreX;
using blockdraw::CentreY;

// The bounds of a block whose drawing is 20 units shorter at the top and at the bottom.
TRect Shrunk(TRect r) {
  // The same 20 units are left free by PaintArrow and by the test point's rectangle; change them
  // together.
  r.Top += 20;
  r.Bottom -= 20;
  return r;
}

// The arrow of the jump and the jump target, and the label on its shaft.
void PaintArrow(TIOBauteil& b, TCanvas& canvas) {
  const TRect& r = b.BodyRect;
  const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom, cy = CentreY(r);
  // Reflects x about the middle of a mirrored block: with L = 100 and R = 200, x(185) is 115 and
  // the tip x(R) lies at 100.
  auto x = [&](int v) { return b.Mirrored ? L + R - v : v; };
  canvas.Pen.Width = 3;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Color = logic::SymbolColor(b);
  canvas.Brush.Style = TBrushStyle::bsSolid;
  const TPoint points[5] = {
      {x(L), T + 20}, {x(R - 15), T + 20}, {x(R), cy}, {x(R - 15), B - 20}, {x(L), B - 20}};
  canvas.Polygon(points, 5);
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 25;
  canvas.Font.Style = 0;
  canvas.Font.Escapement = 0;
  canvas.Font.Color = clBlack;
  const std::string label = b.GetLabel();
  // The label is centred in the shaft without the 15 units of the tip, which are at the left when
  // the block is mirrored.
  const int shaftLeft = b.Mirrored ? L + 15 : L;
  const int shaftWidth = R - L - 15;
  const int w = canvas.TextWidth(label);
  // With a clear brush the text leaves the arrow's fill visible around the letters; solid is set
  // again for later drawing.
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextOut(shaftLeft + (shaftWidth - w) / 2, cy - 12, label);
  canvas.Brush.Style = TBrushStyle::bsSolid;
}
}  // namespace

// ---- jump ----

namespace {
constexpr const char* kTextOutput[] = {"$"};
constexpr const char* kStopInput[] = {"|Stp"};
}  // namespace

const TBlockClass TBTJump::Row{
    .Name = "TBTJump",
    .TypeName = {"Sprung", "Jump", "Report"},
    .LibraryPage = "Masse.bib",
    .Prefix = {"JMP"},
    .Inputs = 1,
    .Outputs = 0,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = kHelpJump,
    .HasProperties = true,
    .Create = &Construct<TBTJump>,
    .LibraryOrder = 5,
};

TBTJump::TBTJump() : TFixedPinBlock(Row) {}

// The targets read Text in their own Calculate, so a target that runs before this block in a step
// passes on the text of the step before.
void TBTJump::Calculate() { GetInputText(0, Text); }

TRect TBTJump::GetBounds() { return Shrunk(TGrundBT::GetBounds()); }

void TBTJump::Paint(TCanvas& canvas) {
  for (const TBauteilPin& p : Inputs) PaintPin(canvas, p, true);
  PaintArrow(*this, canvas);
}

namespace {
// The jump's name is its label, set only when it changed.
const TFieldTable<TBTJump>& JumpFields() {
  using F = TFieldOf<TBTJump>;
  // Built at the first call and shared by the jumps; the functions get the block as an argument
  // and hold no pointer to one. The cast is needed because GetLabel is not const.
  static const TFieldTable<TBTJump> table{
      F::DialogOnly(
          "Name", [](const TBTJump& j) { return const_cast<TBTJump&>(j).GetLabel(); },
          [](TBTJump& j, const std::string& name) { j.SetLabel(name); })
          .TextRow("Name", 6, 80)
          .WhenChanged(),
  };
  return table;
}
}  // namespace

int TBTJump::EditProperties() {
  TBlockDialog dlg(*this, Translate("Sprung"));
  dlg.AddAll(*this, JumpFields());
  return dlg.Show();
}

// ---- jump target ----

const TBlockClass TBTJumpTarget::Row{
    .Name = "TBTJumpTarget",
    .TypeName = {"Sprung (Ziel)", "Jump (Destination)", "Report (Destination)"},
    .LibraryPage = "Masse.bib",
    .Prefix = {"JMPT"},
    .Inputs = 0,
    .Outputs = 1,
    .OutputNames = PinList(kTextOutput),
    .HelpContext = kHelpJump,
    .HasProperties = true,
    .Create = &Construct<TBTJumpTarget>,
    .LibraryOrder = 6,
};

// The same label that the dialog's setter writes when no jump is chosen.
TBTJumpTarget::TBTJumpTarget() : TFixedPinBlock(Row) { SetLabel("?"); }

// Source is cleared first, so without a board or a matching label it stays null and Calculate
// leaves the output alone.
void TBTJumpTarget::SimStart() {
  Source = nullptr;
  if (!Board) return;
  // The board collected its jumps when it built its lists for this start.
  const std::string label = GetLabel();
  // There is no break, so of several jumps with this label the last in the list wins. The cast
  // requires that the listed blocks really are TBTJump objects.
  for (TIOBauteil* j : Board->JumpList)
    if (j->GetLabel() == label) Source = static_cast<TBTJump*>(j);
}

// While editing, a jump can be deleted, and a pointer kept from the run would then dangle.
void TBTJumpTarget::SimStop() { Source = nullptr; }

void TBTJumpTarget::Calculate() {
  if (Source) SetOutputText(0, Source->Text);
}

TRect TBTJumpTarget::GetBounds() { return Shrunk(TGrundBT::GetBounds()); }

void TBTJumpTarget::Paint(TCanvas& canvas) {
  // The "$" of the text output is not written.
  for (const TBauteilPin& p : Outputs) {
    // A fresh pin that takes over just position and connection, so the name is left behind and the
    // real pin stays unchanged.
    TBauteilPin shown;
    shown.X = p.X;
    shown.Y = p.Y;
    shown.Connected = p.Connected;
    PaintPin(canvas, shown, false);
  }
  PaintArrow(*this, canvas);
}

namespace {
// The labels of the board's jumps, in board order.
std::vector<std::string> JumpLabels(const TBTJumpTarget& target) {
  std::vector<std::string> labels;
  if (TPlatine* board = target.Board) {
    // Collected anew because jumps may have been added, removed or renamed since the list was last
    // built.
    board->CollectJumpBlocks();
    for (TIOBauteil* j : board->JumpList) labels.push_back(j->GetLabel());
  }
  return labels;
}

// The target names its jump by the jump's label: the row chooses among the board's jumps.
const TFieldTable<TBTJumpTarget>& JumpTargetFields() {
  using F = TFieldOf<TBTJumpTarget>;
  using T = TBTJumpTarget;
  static const TFieldTable<T> table{
      F::DialogOnly(
          "Jump",
          [](const T& t) {
            // Getter, setter and EditProperties each collect the labels themselves; an index means
            // the same jump in all of them as long as the board's jumps do not change in between.
            std::vector<std::string> labels = JumpLabels(t);
            const std::string label = const_cast<T&>(t).GetLabel();
            for (size_t i = 0; i < labels.size(); ++i)
              if (labels[i] == label) return (int)i;
            // No jump has this label, as with a new target's "?". Handed to the setter, -1 gives
            // "?" again.
            return -1;
          },
          [](T& t, int index) {
            std::vector<std::string> labels = JumpLabels(t);
            t.SetLabel(index >= 0 && (size_t)index < labels.size() ? labels[(size_t)index]
                                                                   : std::string("?"));
          })
          .ComboRow("Sprung", std::vector<std::string_view>{}, 100),
  };
  return table;
}
}  // namespace

int TBTJumpTarget::EditProperties() {
  TBlockDialog dlg(*this, GetTypeName());
  // The table's row has an empty item list, since the choices depend on the board; they are
  // supplied here.
  dlg.Add(*this, JumpTargetFields(), "Jump", JumpLabels(*this));
  return dlg.Show();
}

// ---- test point ----

const TBlockClass TBTTestpunkt::Row{
    .Name = "TBTTestpunkt",
    .TypeName = {"Test"},
    .LibraryPage = "Masse.bib",
    .Prefix = {"TP"},
    .Inputs = 1,
    .Outputs = 0,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = kHelpTestPoint,
    .Create = &Construct<TBTTestpunkt>,
    .LibraryOrder = 3,
};

TBTTestpunkt::TBTTestpunkt() : TFixedPinBlock(Row) {}

void TBTTestpunkt::Calculate() { Value = GetAnalogInput(0); }

void TBTTestpunkt::SimStart() {
  // Differs from Value on purpose: the first PaintLiveState of the run then asks for a repaint,
  // and "TEST" gives way to the number even if the value stays the same.
  ShownValue = Value - 1;
  TGrundBT::SimStart();
}

bool TBTTestpunkt::ShowsLiveValue() const { return ShowStateMarkers && RunState().SimRunning; }

std::string TBTTestpunkt::ShownText() const {
  if (!ShowsLiveValue()) return "TEST";
  std::string text = GeneralText(Value, 3, 0);
  // The point is exchanged after the conversion, so 2.5 reads "2,5" where the locale uses a comma.
  const char sep = LocaleInfo().DecimalSeparator;
  for (char& c : text)
    if (c == '.') c = sep;
  return text;
}

void TBTTestpunkt::PaintLiveState(TCanvas& canvas) {
  // Value is compared with what was last announced for drawing, so a steady net causes no
  // repaints.
  if (ShowsLiveValue() && Value != ShownValue) {
    ShownValue = Value;
    if (Board) Board->InvalidateObject(*this);
  }
  TGrundBT::PaintLiveState(canvas);
}

TRect TBTTestpunkt::GetBounds() { return Shrunk(TGrundBT::GetBounds()); }

void TBTTestpunkt::Paint(TCanvas& canvas) {
  for (const TBauteilPin& p : Inputs) PaintPin(canvas, p, true);
  const bool live = ShowsLiveValue();
  const TColor textColor = live ? clRed : kGrey;
  canvas.Pen.Width = 3;
  canvas.Pen.Style = TPenStyle::psSolid;
  // Groups as (Selected || live): the frame is red for a selected block too, while the text is red
  // for a live value only.
  canvas.Pen.Color = Selected || live ? clRed : clBlack;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Rectangle(TRect{BodyRect.Left, BodyRect.Top + 20, BodyRect.Right, BodyRect.Bottom - 20});
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 25;
  canvas.Font.Style = 0;
  canvas.Font.Escapement = 0;
  canvas.Font.Color = textColor;
  const std::string text = ShownText();
  const int w = canvas.TextWidth(text);
  canvas.TextOut(CentreX(BodyRect) - w / 2, CentreY(BodyRect) - 12, text);
  canvas.Brush.Style = TBrushStyle::bsSolid;
}

// ---- simulation stop ----

const TBlockClass TBTStop::Row{
    .Name = "TBTStop",
    .TypeName = {"Simulation\rStop"},
    .LibraryPage = "Masse.bib",
    .Prefix = {"Stp"},
    .Inputs = 1,
    .Outputs = 0,
    .InputNames = PinList(kStopInput),
    .OutputNames = kBlankPins,
    .HelpContext = kHelpStop,
    .Create = &Construct<TBTStop>,
    .LibraryOrder = 4,
};

TBTStop::TBTStop() : TFixedPinBlock(Row) {}

// Starting from low, an input that is low from the first step on does not end the run; it must
// have been high in this run first.
void TBTStop::SimStart() { PrevInput = 0; }

void TBTStop::Calculate() {
  const bool in = GetDigitalInput(0);
  // Compares with the previous step before PrevInput is updated: levels 1, 1, 0 request the end in
  // the third step, levels 0, 0 do not.
  if (PrevInput && !in) RequestSimulationEnd();
  PrevInput = in ? 1 : 0;
}

void TBTStop::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  logic::SymbolText(canvas, logic::SymbolColor(*this), 35, CentreX(BodyRect) - 40,
                    CentreY(BodyRect) - 34, "STOP");
}
