/*
 * Keeps a macro block's pins and name and draws it, while the circuit inside is saved and loaded
 * through hooks. SetPinCount splits the pins evenly between the two sides, and SetMacroPinName
 * relies on that split. One field table serves both the properties dialog and ClassFields. Paint
 * draws the pins, then their live states, then the body on top; PaintPinMarks draws the edge
 * triangles separately. Both live displays look up a pin's source under the same index in
 * InputSources or OutputSources.
 */
#include "core/BT_Makro.h"

#include "core/BlockDialog.h"
#include "core/Schaltung.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr uint8_t kItalic = 2;
}

const TBlockClass TMakro::Row{
    .Name = "TMakro",
    .Kind = TClassKind::Item,
    .TypeName = {"Makro", "Macro", "Macro"},
    .Prefix = {"MCR"},
    .Inputs = 1,
    .Outputs = 1,
    .HelpContext = 13010,
    .HasProperties = true,
    .Create = &Construct<TMakro>,
};

TMakro::TMakro() : MacroBlock(Row) {}

TMakro::~TMakro() = default;

// A count of 5 becomes 6, giving 3 inputs and 3 outputs; a negative count becomes 0.
void TMakro::SetPinCount(int n) {
  if (n < 0) n = 0;
  if (n % 2) ++n;
  PinCount = n;
  if (InputCount != n / 2) SetInputCount(n / 2);
  if (OutputCount != n / 2) SetOutputCount(n / 2);
}

// With 6 pins, p = 4 is the first output (4 - 3 - 1 = 0) and p = 3 the last input. Numbers outside
// the pins, such as 0 or 7, are ignored. SetPinCount has to come first, since the split is taken
// from PinCount.
void TMakro::SetMacroPinName(int p, const std::string& name) {
  std::string cut = name.substr(0, 10);
  if (p > PinCount / 2) {
    int k = p - InputCount - 1;
    if (k >= 0 && (size_t)k < Outputs.size()) Outputs[(size_t)k].SetName(cut);
  } else {
    int k = p - 1;
    if (k >= 0 && (size_t)k < Inputs.size()) Inputs[(size_t)k].SetName(cut);
  }
}

std::string TMakro::GetTypeName() {
  if (!MacroName.empty()) return MacroName;
  return ProgramSettings().CurrentLanguage == 0 ? "Makro" : "Macro";
}

namespace {
// A macro's name has at most ten characters.
const TFieldTable<TMakro>& MakroFields() {
  using F = TFieldOf<TMakro>;
  // Built on the first call and shared by all macros, so it must hold nothing that belongs to a
  // single one.
  static const TFieldTable<TMakro> table{
      F::String("MacroName", &TMakro::MacroName,
                [](TMakro& m, const std::string& name) { m.MacroName = name.substr(0, 10); })
          .TextRow("Bezeichnung", 10, 64),
  };
  return table;
}
}  // namespace

int TMakro::EditProperties() {
  TBlockDialog dlg(*this, GetTypeName());
  dlg.AddAll(*this, MakroFields());
  int result = dlg.Show();
  // The board renames the macro whatever the result.
  if (OnNameChanged) OnNameChanged(*this);
  return result;
}

// Macro 3 named "Pump" gives "Pump 3", a line break and "Pump"; without a name the second line
// stays empty.
std::string TMakro::GetHint() {
  return GetTypeName() + " " + std::to_string(Number) + "\r" + MacroName;
}

const TBlockFields* TMakro::ClassFields() const { return BlockFields<TMakro, &MakroFields>(); }

// The block's own record goes first and the inner panel behind it. LoadFromStream has to read in
// the same order, and what OnWritePanel writes needs an OnReadPanel that takes it off the stream
// again.
void TMakro::SaveToStream(TStream& stream, TWriter& writer) {
  TIOBauteil::SaveToStream(stream, writer);
  if (OnWritePanel) OnWritePanel(*this, stream, writer);
}

void TMakro::LoadFromStream(TStream& stream, TReader& reader, uint8_t fileVersion) {
  TIOBauteil::LoadFromStream(stream, reader, fileVersion);
  if (OnReadPanel) OnReadPanel(*this, stream, reader);
}

void TMakro::Paint(TCanvas& canvas) {
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 26;
  canvas.Font.Style = kItalic;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Width = 3;
  auto side = [&](TPinList& pins, bool isInput) {
    // Inputs lie on the left and outputs on the right, and mirroring swaps them. Lines run 40
    // units from the pin tip towards the body.
    bool left = isInput != (Mirrored != 0);
    for (TBauteilPin& p : pins) {
      // The first match wins: printing in black overrides the selection colour, which overrides
      // the connection state.
      TColor line = Monochrome ? clBlack : Selected ? clRed : p.Connected ? clBlack : clSilver;
      canvas.Pen.Color = line;
      canvas.MoveTo(p.X, p.Y);
      canvas.LineTo(left ? p.X + 40 : p.X - 40, p.Y);
      canvas.Brush.Style = TBrushStyle::bsClear;
      canvas.Font.Color = Monochrome    ? clBlack
                          : Selected    ? clRed
                          : p.Connected ? clMaroon
                                        : clSilver;
      std::string name = p.Name.str();
      // Names stand outside the body with a gap of 6: on the left the text width is subtracted so
      // that the name ends there, on the right it starts there.
      int x = left ? BodyRect.Left - canvas.TextWidth(name) - 6 : BodyRect.Right + 6;
      canvas.TextOut(x, p.Y - 26, name);
    }
  };
  side(Inputs, true);
  side(Outputs, false);
  canvas.Font.Style = 0;
  // Comes after the plain pin lines, which it draws over, and before the body, which covers any
  // overlap.
  if (ShowPinStates) PaintPinStates(canvas);
  // Body with a notch in the middle of its top edge (bottom when mirrored).
  canvas.Pen.Width = 8;
  canvas.Pen.Color = clBlack;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = Monochrome ? clWhite : clBlack;
  int L = BodyRect.Left, T = BodyRect.Top, R = BodyRect.Right, B = BodyRect.Bottom - 1, a = 20;
  // Swapping the corners and negating a turns the outline by half a turn with the same formulas.
  // For a body from 100 to 200, m is 150 either way and the notch spans 130 to 170, cut down from
  // the top or, mirrored, up from the bottom.
  if (Mirrored) {
    L = BodyRect.Right;
    R = BodyRect.Left;
    T = BodyRect.Bottom;
    B = BodyRect.Top;
    a = -20;
  }
  int m = L + (R - L) / 2;
  TPoint body[8] = {{L, T},     {m - a, T}, {m - a, T + a}, {m + a, T + a},
                    {m + a, T}, {R, T},     {R, B},         {L, B}};
  canvas.Polygon(body, 8);
  canvas.Brush.Style = TBrushStyle::bsClear;
  DrawVerticalTitle(canvas, MacroName, Monochrome ? clBlack : clWhite);
  if (!DesignatorPrefix.empty()) {
    std::string d = (DesignatorPrefix + std::to_string(Number)).substr(0, 20);
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 26;
    canvas.Font.Style = kItalic;
    canvas.Font.Color = Monochrome ? clBlack : clSilver;
    // Centred in BodyRect itself, not in the swapped corners, so the designator stays at the lower
    // edge of a mirrored macro too.
    canvas.TextOut(BodyRect.Left + (BodyRect.Width() - canvas.TextWidth(d)) / 2,
                   BodyRect.Bottom - 30, d);
    canvas.Font.Style = 0;
  }
}

void TMakro::PaintPinMark(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high) {
  canvas.Pen.Width = 1;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  if (high && RunState().SimRunning) {
    canvas.Pen.Color = clGray;
    canvas.Brush.Color = clLime;
  } else {
    canvas.Pen.Color = clBlack;
    canvas.Brush.Color = clSilver;
  }
  // Inputs sit on the left edge and outputs on the right, the other way round when mirrored. The
  // tip points along the signal: for e = 100 and a pin at Y = 60 the corners are (93,53), (107,60)
  // and (93,67); a negative d makes it point left.
  int e = isInput == (Mirrored != 0) ? BodyRect.Right : BodyRect.Left;
  int d = Mirrored ? -7 : 7;
  TPoint tri[3] = {{e - d, pin.Y - d}, {e + d, pin.Y}, {e - d, pin.Y + d}};
  canvas.Polygon(tri, 3);
}

void TMakro::PaintPinMarks(TCanvas& canvas) {
  for (size_t i = 0; i < Inputs.size(); ++i) {
    const TBauteilPin* s = i < InputSources.size() ? InputSources[i] : nullptr;
    // An input without a source counts as high, while an output without one counts as low below.
    // The size checks allow the source lists to be shorter than the pin lists.
    PaintPinMark(canvas, Inputs[i], true, RunState().SimRunning && (!s || s->Value >= 2.5L));
  }
  for (size_t k = 0; k < Outputs.size(); ++k) {
    const TBauteilPin* s = k < OutputSources.size() ? OutputSources[k] : nullptr;
    PaintPinMark(canvas, Outputs[k], false, RunState().SimRunning && s && s->Value >= 2.5L);
  }
}

void TMakro::PaintPinStates(TCanvas& canvas) {
  canvas.Pen.Width = 3;
  canvas.Pen.Style = TPenStyle::psSolid;
  auto line = [&](const TBauteilPin& p, const TBauteilPin* s, bool isInput) {
    // Red stands for 2.5 and above, and also for a pin without a source, on both sides.
    canvas.Pen.Color = (!s || s->Value >= 2.5L) ? clRed : clBlack;
    bool towardsRight = isInput != (Mirrored != 0);
    canvas.MoveTo(p.X, p.Y);
    canvas.LineTo(towardsRight ? p.X + 40 : p.X - 40, p.Y);
  };
  for (size_t i = 0; i < Inputs.size(); ++i)
    line(Inputs[i], i < InputSources.size() ? InputSources[i] : nullptr, true);
  for (size_t k = 0; k < Outputs.size(); ++k)
    line(Outputs[k], k < OutputSources.size() ? OutputSources[k] : nullptr, false);
}

void TMakro::Renumbered() {
  if (OnRenumbered) OnRenumbered(*this);
}
