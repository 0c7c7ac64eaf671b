/*
 * Turns the ticks between StartTicks and CurrentTicks into a text of hours, minutes, seconds and
 * milliseconds and paints it in two font sizes. InvalidateChangedDigits makes TimeText and marks
 * the digits that differ from ShownText, and Paint only draws TimeText, so new ticks show after
 * that call. Hotkeys and menu both end in Command, which hands start, stop and reset to the
 * owner's callbacks.
 */
#include "panel/controls/FP_Stoppuhr.h"

#include "panel/framework/ElementDialog.h"

#include <cmath>
#include <cstdio>

#include "panel/controls/FP_Schaltuhr.h"
#include "panel/controls/InputDialogRows.h"
#include "platform/TimeSource.h"
#include "services/FieldBinding.h"
#include "services/Props.h"
#include "services/Translate.h"

TStopUhr::TStopUhr() : TFP_Element(Row) {
  SetBevelOuter(bvLowered);
  SetBevelWidth(2);
  SetHintergrundFarbe(0xC0C0C0);
  MakeHotkeys(10, {" ---", "= RUN", "= STP", "= RST"}, [this](THotkey* k) { Command(k->Action); });
  SetBounds(Left(), Top(), 128, 32);
}

// Actions 1 to 3 match the hotkey labels and the menu tags. The separator's 0 finds no event, and
// an unset callback is skipped because calling an empty std::function throws.
void TStopUhr::Command(int action) {
  const std::function<void()>* event = action == 1   ? &OnStart
                                       : action == 2 ? &OnStop
                                       : action == 3 ? &OnReset
                                                     : nullptr;
  if (event && *event) (*event)();
}

std::vector<TStopUhr::TMenuItem> TStopUhr::PopupMenuItems() const {
  return {{"Start", 1}, {"Stop", 2}, {"-", 0}, {"Reset", 3}};
}

void TStopUhr::MenuClick(int tag) { Command(tag); }

std::string TStopUhr::FormatStopwatchTime() {
  int64_t freq = timing::Time().Frequency();
  // The product is taken in 128 bits so that a large tick count times 1000 can't overflow. A
  // frequency of 0 reads as zero time.
  int64_t ms = freq > 0 ? (int64_t)((__int128)(CurrentTicks - StartTicks) * 1000 / freq) : 0;
  int64_t hours = ms / 3600000;
  // Formatting can thus call the owner: from 99 hours on it asks for a stop, while the hours still
  // fit two digits.
  if (hours > 98 && OnStop) OnStop();
  int64_t rest = ms - hours * 3600000;
  int64_t minutes = rest / 60000;
  rest -= minutes * 60000;
  char text[64];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%03lld", (long long)hours,
                (long long)minutes, (long long)(rest / 1000), (long long)(rest % 1000));
  std::string t = text;
  // 3723456 ms reads 01:02:03:456 when stopped and 01:02:03:400 while running, so only the tenths
  // change among the small digits. IsRunning is read after OnStop, which may have changed it.
  if (IsRunning && t.size() >= 2) t.replace(t.size() - 2, 2, "00");
  return t;
}

TFont TStopUhr::DigitFont() const {
  TFont font;
  font.Name = "Arial";
  // With a frame width of 2, a height of 32 gives 24 here and 18 in SmallFont.
  font.Height = Height() - 2 * FrameWidth() - 4;
  font.Color = TextColor;
  return font;
}

TFont TStopUhr::SmallFont() const {
  TFont font = DigitFont();
  font.Height = (int)std::lround(font.Height * 3 / 4.0);
  return font;
}

void TStopUhr::InvalidateChangedDigits() {
  TimeText = FormatStopwatchTime();
  if (TimeText == ShownText) return;
  auto width = [](const TFont& font, const std::string& text) {
    return MeasureElementText(font, text).value_or(TSize{0, 0}).cx;
  };
  std::optional<TSize> zero = MeasureElementText(DigitFont(), "0");
  if (!zero || TimeText.size() != ShownText.size()) {
    // Without the text's measure the whole face is painted again.
    ShownText = TimeText;
    Invalidate();
    return;
  }
  TFont font = DigitFont(), small = SmallFont();
  int f = FrameWidth(), x0 = TextLeft();
  int height = zero->cy;
  for (size_t i = 0; i < TimeText.size(); ++i) {
    if (TimeText[i] == ShownText[i]) continue;
    if (i < 8) {
      // The digit's place is the measured width of the text before it. Places 0 to 7 are the large
      // hours, minutes and seconds.
      int x = x0 + width(font, TimeText.substr(0, i));
      int w = width(font, TimeText.substr(i, 1));
      InvalidateRect(TRect{x, f + 2, x + w, f + 2 + height});
    } else if (i == 9) {
      // This must repeat the layout in Paint: large text, a gap as wide as "l", then the small
      // colon before the tenths.
      int x = x0 + width(font, TimeText.substr(0, 8)) + width(font, "l") + width(small, ":");
      int w = width(small, TimeText.substr(9, 1));
      InvalidateRect(TRect{x, f + 2, x + w, f + 2 + height});
    }
  }
  ShownText = TimeText;
}

void TStopUhr::Paint(TCanvas& canvas) {
  PaintClockFace(*this, canvas);
  int f = FrameWidth(), x = TextLeft();
  canvas.Font = DigitFont();
  // The length is tested because substr throws when its start lies beyond the end.
  std::string head = TimeText.substr(0, 8), tail = TimeText.size() > 8 ? TimeText.substr(8) : "";
  canvas.TextOut(x, f + 2, head);
  x += canvas.TextWidth(head) + canvas.TextWidth("l");
  canvas.Font = SmallFont();
  canvas.TextOut(x, f + 2, tail);
  if (TCanvasExtras* e = CanvasExtras(canvas)) e->ResetClip();
}

const TFieldTable<TStopUhr>& TStopUhr::Fields() {
  using F = TFieldOf<TStopUhr>;
  static const TFieldTable<TStopUhr> table{
      {
          F::RawInt16("Width",
                      [](const TStopUhr& e) { return std::clamp(e.Width(), -32768, 32767); }),
          F::RawInt16("Height",
                      [](const TStopUhr& e) { return std::clamp(e.Height(), -32768, 32767); }),
          F::RawColour("TextColor", &TStopUhr::TextColor).ColourRow("Farbe"),
          F::RawColour("HintergrundFarbe", [](const TStopUhr& e) { return e.HintergrundFarbe; }),
      },
      CheckStagedElementSize,
      [](TStopUhr& e, const TStagedFields& staged) {
        // Width, height and background have no setter in the table, so they are applied here, both
        // sizes in one call.
        e.SetBounds(e.Left(), e.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        e.SetHintergrundFarbe((TColor)staged.Int("HintergrundFarbe"));
        e.Invalidate();
      }};
  return table;
}

const TElementFields* TStopUhr::ClassFields() const { return ElementFields<TStopUhr>(); }

int TStopUhr::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TStopUhr> rows(*this, Fields());
  rows.Add(s, "TextColor");
  if (OffersBackgroundRow()) rows.Add(s, TFP_Element::Fields(), "Background");
  AddHotkeyAndOptionRows(rows, *this, s);
  int result = d.ShowModal();
  if (result == mrOk) rows.Commit();
  Invalidate();
  return result;
}
