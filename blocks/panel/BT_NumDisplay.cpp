/*
 * Circuit values reach three display elements here, and each block's library symbol repeats what
 * its element shows. In a step, Calculate reads the input pins, converts them to a number, text,
 * colour or digit and passes that to the linked element. Without an element the step does nothing.
 * The LED block sets its colours and enable, then reuses the numeric block's DriveValue. For
 * drawing, Paint puts the value box on the body and keeps its content in drawn_, which
 * PaintLiveState compares with the current content to decide whether the box needs painting again.
 */
#include "blocks/panel/BT_NumDisplay.h"

#include <algorithm>
#include <cmath>

#include "panel/displays/FP_NumDisplay.h"

namespace {
constexpr TColor kBoxGrey = RGB(128, 128, 128);
constexpr TColor kLive = RGB(0, 255, 0);
constexpr TColor kSilver = RGB(192, 192, 192);
constexpr const char* kHexInputs[] = {"E0", "E1", "E2", "E3"};
constexpr const char* kLedInputs[] = {"IN", "R", "G", "B", "EN"};

// The display box in the body's upper part.
TRect BoxOf(const TRect& b) {
  // The box takes half the body's height but at most 34 pixels: a body 60 high gets a box of 30,
  // one 80 high gets 34. The rest of the body stays free below it.
  return TRect{b.Left + 6, b.Top + 8, b.Right - 6, b.Top + 8 + std::min(34, b.Height() / 2)};
}
}  // namespace

const TBlockClass TBTNumDisplay::Row{
    .Name = "TBTNumDisplay",
    .TypeName = {"Numerisches\rDisplay", "Numeric display", "Afficheur\rnum\xE9rique"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"ND"},
    .Inputs = 1,
    .Outputs = 0,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18030,
    .ElementClass = "TNumDisplay",
    .Create = &Construct<TBTNumDisplay>,
    .LibraryOrder = 7,
};

const TBlockClass TBTLEDDisplay::Row{
    .Name = "TBTLEDDisplay",
    .TypeName = {"LED-Display", "LED display", "Afficheur\rnum\xE9rique LED"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"LD"},
    .Inputs = 5,
    .Outputs = 0,
    .InputNames = PinList(kLedInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18044,
    .ElementClass = "TLEDDisplay",
    .Create = &Construct<TBTLEDDisplay>,
    .LibraryOrder = 8,
};

const TBlockClass TBTHexDisplay::Row{
    .Name = "TBTHexDisplay",
    .TypeName = {"HEX-Display", "HEX display", "Afficheur HEX"},
    .LibraryPage = "anzeigen.bib",
    .Prefix = {"HD"},
    .Inputs = 4,
    .Outputs = 0,
    .InputNames = PinList(kHexInputs),
    .OutputNames = kBlankPins,
    .HelpContext = 18040,
    .ElementClass = "THexDisplay",
    .Create = &Construct<TBTHexDisplay>,
    .LibraryOrder = 10,
};

// =============================================================================================
// TBTNumDisplay

TNumDisplay* TBTNumDisplay::Display() const { return ElementAs<TNumDisplay>(); }

void TBTNumDisplay::SimStart() {
  // The LED block inherits this start, so both kinds begin a simulation at 0.
  if (TNumDisplay* d = Display()) d->SetNDValue(0);
}

void TBTNumDisplay::Calculate() {
  if (TNumDisplay* d = Display()) DriveValue(*d, 0);
}

void TBTNumDisplay::DriveValue(TNumDisplay& d, int in) {
  // An unformatted display shows the input's text as it is, so the number is neither read nor set
  // in this mode.
  if (d.Format.Options.Has(TFormatOption::Unformatted)) {
    std::string t = GetInputText(in);
    if (t != d.NDUserText) d.SetNDUserText(t);
    return;
  }
  double v = (double)GetAnalogInput(in);
  // NaN compares unequal to itself, so a NaN input is passed on in every step.
  if (v != d.GetNDValue()) d.SetNDValue(v);
}

// =============================================================================================
// TBTLEDDisplay

TLEDDisplay* TBTLEDDisplay::LedDisplay() const { return ElementAs<TLEDDisplay>(); }

namespace {
// A colour input's level as a colour byte: 5 V gives 255; below 0 (and NaN) 0.
uint8_t ColourByte(Extended level) {
  // 1 V gives 51 and 2.5 V gives 127.5, which RoundHalfEven turns into 128.
  Extended c = level / 5 * 255;
  // The negated test also catches NaN, for which a plain "c < 0" would be false.
  if (!(c >= 0)) return 0;
  // Capping at 255 has to come before the cast, since a larger number does not fit into a byte: 6
  // V would give 306.
  return (uint8_t)RoundHalfEven(std::min<Extended>(c, 255));
}
}  // namespace

void TBTLEDDisplay::Calculate() {
  TLEDDisplay* d = LedDisplay();
  if (!d) return;
  d->LedRed = ColourByte(GetInputLevel(1));
  d->LedGreen = ColourByte(GetInputLevel(2));
  d->LedBlue = ColourByte(GetInputLevel(3));
  // Red sits in the lowest byte, as in a TColor: red 255, green 128 and blue 0 give 255 + 32768 =
  // 33023.
  TColor colour = d->LedRed + d->LedGreen * 256 + d->LedBlue * 65536;
  if (colour != d->LedLabel().ActiveColor()) d->LedLabel().SetActiveColor(colour);
  // EN is passed on in every step, and the value is driven whatever EN reads.
  d->SetNDEingeschaltet(GetDigitalInput(4));
  DriveValue(*d, 0);
}

std::string TBTNumDisplay::SymbolText() const {
  TNumDisplay* d = Display();
  // A fixed sample stands in while no live values are shown or no element is linked.
  if (!ShowStateMarkers || !d) return "1,23";
  const std::string& s = d->Text();
  // Leading blanks are skipped so that the four characters kept hold digits: "  12.345" becomes
  // "12.3". Text made only of blanks gives an empty string.
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i, 4);
}

void TBTNumDisplay::PaintText(TCanvas& canvas) {
  TRect box = BoxOf(BodyRect);
  canvas.Pen = TPen{SymbolPen(), 1};
  canvas.Brush = TBrush{kBoxGrey};
  canvas.Rectangle(box);
  // PaintLiveState compares with this text, so it has to be stored whenever the box is painted.
  drawn_ = SymbolText();
  canvas.Font = TFont{};
  // A negative height sets the character height without the internal leading. A box of 34 gives
  // 24, and tiny boxes still get 8.
  canvas.Font.Height = -std::max(8, box.Height() - 10);
  canvas.Font.Style = 1;
  canvas.Font.Color = ShowStateMarkers ? kLive : kSilver;
  canvas.Brush.Style = TBrushStyle::bsClear;
  TSize sz = canvas.TextExtent(drawn_);
  canvas.TextOut(box.Left + (box.Width() - sz.cx) / 2, box.Top + (box.Height() - sz.cy) / 2,
                 drawn_);
}

void TBTNumDisplay::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintText(canvas);
}

void TBTNumDisplay::PaintLiveState(TCanvas& canvas) {
  // PaintText fills the whole box first, so the old text needs no separate erasing.
  if (SymbolText() != drawn_) PaintText(canvas);
  TBTFront::PaintLiveState(canvas);
}

// =============================================================================================
// TBTHexDisplay

THexDisplay* TBTHexDisplay::Display() const { return ElementAs<THexDisplay>(); }

void TBTHexDisplay::SimStart() {
  if (THexDisplay* d = Display()) d->SetStand(0);
}

void TBTHexDisplay::Calculate() {
  THexDisplay* d = Display();
  if (!d) return;
  // E0 is the lowest bit: E0 and E2 high give 1 + 4 = 5, and all four give 15.
  int v = (GetDigitalInput(0) ? 1 : 0) + (GetDigitalInput(1) ? 2 : 0) +
          (GetDigitalInput(2) ? 4 : 0) + (GetDigitalInput(3) ? 8 : 0);
  if (v != d->Stand) d->SetStand(v);
}

char TBTHexDisplay::SymbolGlyph() const {
  THexDisplay* d = Display();
  // The condition groups as (ShowStateMarkers && d), so the element is touched only when it
  // exists. Otherwise the sample digit is "F".
  return ShowStateMarkers && d ? d->Glyph : 'F';
}

void TBTHexDisplay::PaintGlyph(TCanvas& canvas) {
  TRect box = BoxOf(BodyRect);
  canvas.Pen = TPen{SymbolPen(), 1};
  canvas.Brush = TBrush{kBoxGrey};
  canvas.Rectangle(box);
  drawn_ = SymbolGlyph();
  char s[2] = {drawn_, 0};
  canvas.Font = TFont{};
  canvas.Font.Height = -std::max(8, box.Height() - 6);
  canvas.Font.Style = 1;
  canvas.Font.Color = ShowStateMarkers ? kLive : kSilver;
  canvas.Brush.Style = TBrushStyle::bsClear;
  TSize sz = canvas.TextExtent(s);
  canvas.TextOut(box.Left + (box.Width() - sz.cx) / 2, box.Top + (box.Height() - sz.cy) / 2, s);
  // The caption goes below the box in its own size and colour, so it must follow the digit, which
  // uses the font set before.
  canvas.Font.Height = -11;
  canvas.Font.Color = clBlack;
  sz = canvas.TextExtent("HEX");
  canvas.TextOut(box.Left + (box.Width() - sz.cx) / 2, box.Bottom + 2, "HEX");
}

void TBTHexDisplay::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  PaintGlyph(canvas);
}

void TBTHexDisplay::PaintLiveState(TCanvas& canvas) {
  if (SymbolGlyph() != drawn_) PaintGlyph(canvas);
  TBTFront::PaintLiveState(canvas);
}
