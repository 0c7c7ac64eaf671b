/*
 * Draws a text label, measures it and stores it. Paint sets Width and Height from the text as
 * drawn, and GetBounds and through it HitTest work with that last painted size. One field table
 * describes the label both for its record and for the properties dialog, whose rows write to the
 * label only at Commit.
 */
#include "core/BT_Textlabel.h"

#include <algorithm>
#include <cstring>

#include "services/FieldBinding.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

const TBlockClass TText::Row{
    .Name = "TText", .Kind = TClassKind::Item, .HelpContext = 9000, .Create = &Construct<TText>};

TText::TText() {
  X = 0;
  Y = 0;
  Font.Name = "Arial";
  Font.Height = -27;  // size 20 at 96 pixels per inch
  Font.Style = 0;
  Font.Color = clBlack;
  // TBauteil's constructor takes no class row, so the properties flag and the help topic are set
  // by hand.
  HasProperties = 1;
  HelpContext = Row.HelpContext;
}

void TText::Paint(TCanvas& canvas) {
  // The font has to be on the canvas before TextExtent, or the size would be measured with
  // whatever font was used last.
  canvas.Font = Font;
  canvas.Brush.Style = TBrushStyle::bsClear;
  TSize ext = canvas.TextExtent(Text);
  // The text starts 10 units in, which leaves 20 behind it: a text 120 wide gives a Width of 150.
  Width = ext.cx + 30;
  Height = ext.cy;
  if (Selected) {
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 2;
    canvas.Rectangle(TRect{X + 2, Y + 2, X + Width - 2, Y + Height - 2});
    // Changes the canvas's copy only; the label's own Font keeps its colour for when the selection
    // ends.
    canvas.Font.Color = clRed;
  }
  canvas.TextOut(X + 10, Y, Text);
}

TRect TText::GetBounds() { return TRect{X, Y, X + Width, Y + Height}; }

// The bounds are converted to device pixels to match p, so the canvas needs the same scaling as at
// the last paint. Before the first paint the initial 200 by 200 counts.
bool TText::HitTest(TPoint p, TCanvas& canvas) {
  return canvas.LogicalToDevice(GetBounds()).Contains(p);
}

std::optional<TPoint> TText::HitPinTip(TPoint) { return std::nullopt; }

void TText::MoveBy(int dx, int dy) {
  X += dx;
  Y += dy;
}

// One tagged integer, then fixed-width fields; the 16-bit ones keep the low bits of the value.
namespace {
// The font is stored in parts (its style as the four style bits).
const TFieldTable<TText>& TextFields() {
  using F = TFieldOf<TText>;
  // The entries stand in stream order, so moving, adding or removing a stored one makes existing
  // records unreadable. Wrapping to 16 bits turns an X of 70000 into 4464. The last entry is for
  // the dialog only: a height of -27 is shown as 27, and OK then stores 27.
  static const TFieldTable<TText> table{
      F::ShortString(
          "font name", TText::MaxFontNameLength, [](const TText& t) { return t.Font.Name; },
          [](TText& t, const std::string& name) { t.Font.Name = name; })
          .FontRow("Name", "font size")
          .RowSets<std::string>([](TText& t, const std::string& name) {
            // A name from the dialog is cut to the 31 characters that the record's field can hold.
            t.Font.Name = name.substr(0, TText::MaxFontNameLength);
          }),
      F::RawInt16(
          "font height", [](const TText& t) { return t.Font.Height; },
          [](TText& t, int h) { t.Font.Height = h; })
          .InRange(TRange::Wrap16()),
      F::RawByte(
          "font style", [](const TText& t) { return t.Font.Style & 0x0F; },
          [](TText& t, int style) { t.Font.Style = (uint8_t)(style & 0x0F); })
          .FontStyleRow("Stil"),
      F::RawColour(
          "font colour", [](const TText& t) { return t.Font.Color; },
          [](TText& t, TColor c) { t.Font.Color = c; })
          .ColourRow("Farbe"),
      F::RawInt16("X", &TText::X).InRange(TRange::Wrap16()),
      F::RawInt16("Y", &TText::Y).InRange(TRange::Wrap16()),
      F::ShortString(
          "text", TText::MaxTextLength, &TText::Text,
          [](TText& t, const std::string& text) { t.Text = text.substr(0, TText::MaxTextLength); })
          .TextRow("Text", (int)TText::MaxTextLength, 190),
      // The font row shows the height as a size and sets the height to the size it shows.
      F::DialogOnly(
          "font size",
          [](const TText& t) { return t.Font.Height < 0 ? -t.Font.Height : t.Font.Height; },
          [](TText& t, int size) { t.Font.Height = size; }),
  };
  return table;
}
}  // namespace

void TText::RecordFields(TRecordFields& f) {
  // The base adds DataVersion, which has to be the first value of the record.
  TBauteil::RecordFields(f);
  f.Fields(*this, TextFields());
}

int TText::EditProperties() {
  TPropDialog& dlg = Default_Dlg();
  dlg.SetCaption(Translate("Text"));
  dlg.SetHelpContext(0);
  TPropSheet& sheet = dlg.Sheet();
  TFieldRows<TText> rows(*this, TextFields());
  rows.Add(sheet, "text");
  sheet.AddCaptionProp(Translate("Schriftart"));
  // This row brings the font size along, named in its FontRow entry, so the size has no Add of its
  // own.
  rows.Add(sheet, "font name");
  rows.Add(sheet, "font style");
  rows.Add(sheet, "font colour");
  int result = dlg.ShowModal();
  // Cancel changes nothing (not even the sign of the height).
  if (result == mrOk) rows.Commit();
  if (OnNeuZeichnen) OnNeuZeichnen(*this);
  return result;
}

// A label "Pump" gives "Text" and, on a second line, the quoted "Pump"; an empty label gives
// "Text" alone.
std::string TText::GetHint() {
  std::string hint = "Text";
  if (!Text.empty()) hint += "\r\"" + Text + "\"";
  return hint;
}
