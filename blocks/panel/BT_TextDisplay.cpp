/*
 * Turns four digital inputs into a number from 0 to 15 and shows the text stored under it.
 * SimStart puts a translated start text on the element; Calculate then looks up Texts and writes
 * to the element when the text differs. ClassFields hands out a field table, built on first use,
 * through which the sixteen texts are read, written and edited.
 */
#include "blocks/panel/BT_TextDisplay.h"

#include "core/BlockDialog.h"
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
    .Inputs = 4,
    .Outputs = 0,
    .InputNames = PinList(kInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18035,
    .ElementClass = "TTDisplay",
    .HasProperties = true,
    .Create = &Construct<TBTTextDisplay>,
    .LibraryOrder = 9,
};

TNumDisplay* TBTTextDisplay::Display() const { return ElementAs<TNumDisplay>(); }

void TBTTextDisplay::SimStart() {
  if (TNumDisplay* d = Display()) d->SetNDUserText(Translate("Text"));
}

void TBTTextDisplay::Calculate() {
  TNumDisplay* d = Display();
  if (!d) return;
  // E0 is the lowest bit: E0 and E2 high give 1 + 4 = 5 and so Texts[5]. The sum stays within 0 to
  // 15, so the index fits the array.
  int index = (GetDigitalInput(0) ? 1 : 0) + (GetDigitalInput(1) ? 2 : 0) +
              (GetDigitalInput(2) ? 4 : 0) + (GetDigitalInput(3) ? 8 : 0);
  const std::string& t = Texts[(size_t)index];
  if (t != d->NDUserText) d->SetNDUserText(t);
}

namespace {
// The sixteen texts, one per input value "E = 0".."E = 15", each in a field of 50 characters.
const TFieldTable<TBTTextDisplay>& TextDisplayFields() {
  using T = TBTTextDisplay;
  using F = TFieldOf<T>;
  // Static, so the pointers taken with name.c_str() below stay valid as long as the table built
  // from them.
  static const auto names = [] {
    std::array<std::string, 16> n;
    for (size_t i = 0; i < n.size(); ++i) n[i] = "Texts[" + std::to_string(i) + "]";
    return n;
  }();
  static const auto captions = [] {
    std::array<std::string, 16> c;
    for (size_t i = 0; i < c.size(); ++i) c[i] = "E = " + std::to_string(i);
    return c;
  }();
  static const TFieldTable<T> table = [] {
    TFieldTable<T> t(std::initializer_list<TField<T>>{});
    // The lambdas capture i by value, since they run after the loop has ended. The setter cuts a
    // text to its first 50 characters; shorter and empty ones pass unchanged.
    for (size_t i = 0; i < names.size(); ++i)
      t.List.push_back(
          F::ShortString(
              names[i], T::kTextLength, [i](const T& b) { return b.Texts[i]; },
              [i](T& b, const std::string& text) { b.Texts[i] = text.substr(0, T::kTextLength); })
              .TextRow(captions[i], T::kTextLength, 180)
              .Verbatim());
    t.Layout.Rows.push_back(Section("Text"));
    for (const std::string& name : names) t.Layout.Rows.push_back(name.c_str());
    return t;
  }();
  return table;
}
}  // namespace

const TBlockFields* TBTTextDisplay::ClassFields() const {
  return BlockFields<TBTTextDisplay, &TextDisplayFields>();
}

void TBTTextDisplay::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  TRect b = BodyRect;
  // The box takes half the body height but at most 34: a body 60 high gives a box of 30 and a font
  // height of -20.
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
