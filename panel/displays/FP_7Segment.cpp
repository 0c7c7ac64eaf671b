/*
 * Draws seven-segment digits as polygons into bitmaps and shows them as a number or as one digit
 * with freely switched segments. Setters that affect a digit's look call PrepareDigits, which just
 * notes a recipe; MakeDigits draws the noted digits when Compose or DigitBitmap next needs them.
 * Compose copies the digits into one picture of the control's size, which Paint puts on the
 * canvas. T7Segment wraps one such display, fits it to its inner rectangle and hands it colours
 * from records and the property dialog.
 */
#include "panel/displays/FP_7Segment.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

#include <algorithm>
#include <cstdio>

#include "services/Props.h"
#include "services/RawRecord.h"
#include "services/Translate.h"

namespace {

// Lit segments of the digits 0..9, bit 0 = a .. bit 6 = g.
constexpr uint8_t kDigitSegments[10] = {
    0x3F,  // a b c d e f
    0x06,  // b c
    0x5B,  // a b d e g
    0x4F,  // a b c d g
    0x66,  // b c f g
    0x6D,  // a c d f g
    0x7D,  // a c d e f g
    0x07,  // a b c
    0x7F,  // a b c d e f g
    0x6F,  // a b c d f g
};

// Drawing order of the segments: a, f, b, g, e, c, d.
constexpr int kDrawOrder[7] = {0, 5, 1, 6, 4, 2, 3};

}  // namespace

// =============================================================================================
// TLcdDisplay

TLcdDisplay::TLcdDisplay() {
  StoreBounds(Left(), Top(), 168, 36);
  // The mode is off for this one call so that recipes for all ten digits are noted. With the mode
  // on, PrepareDigits touches digit 0 alone.
  BisteSeg7 = false;
  PrepareDigits();
  BisteSeg7 = true;
}

// The number of digits, like the value, matters only to Compose, so the digit bitmaps stay valid
// and a repaint is enough.
void TLcdDisplay::SetNumDigits(int v) {
  numDigits_ = v;
  Invalidate();
}
void TLcdDisplay::SetValue(int v) {
  value_ = v;
  Invalidate();
}
void TLcdDisplay::SetDigitHeight(int v) {
  digitHeight_ = v;
  PrepareDigits();
  Invalidate();
}
void TLcdDisplay::SetDigitWidth(int v) {
  digitWidth_ = v;
  PrepareDigits();
  Invalidate();
}
void TLcdDisplay::SetDigitLineWidth(int v) {
  lineWidth_ = v;
  PrepareDigits();
  Invalidate();
}
void TLcdDisplay::SetLightOnColor(TColor c) {
  lightOn_ = c;
  PrepareDigits();
  Invalidate();
}
void TLcdDisplay::SetLightOffColor(TColor c) {
  lightOff_ = c;
  PrepareDigits();
  Invalidate();
}
void TLcdDisplay::SetBackgroundColor(TColor c) {
  background_ = c;
  PrepareDigits();
}
void TLcdDisplay::SetSeg(int i, bool v) {
  if (i < 0 || i > 6 || Seg[(size_t)i] == v) return;
  Seg[(size_t)i] = v;
  PrepareDigits();
}

namespace {
// Corner points of one segment in a W by H digit with thickness L; neighbours meet along slanted
// edges. For 20 x 30 and thickness 5, h is 15 and l is 2: the top segment runs (0,0), (19,0),
// (15,4), (4,4), and the middle one is a hexagon from (0,15) to (19,15), reaching from y 13 to 17.
// An index outside 0 to 6 gives no points.
std::vector<TPoint> SegmentPointsOf(int i, int W, int H, int L) {
  const int h = H / 2, l = L / 2;
  switch (i) {
    case 0: return {{0, 0}, {W - 1, 0}, {W - L, L - 1}, {L - 1, L - 1}};
    case 5: return {{0, 0}, {L - 1, L - 1}, {L - 1, h - l}, {0, h}};
    case 1: return {{W - 1, 0}, {W - 1, h}, {W - L, h - l}, {W - L, L - 1}};
    case 6:
      return {{0, h}, {L - 1, h - l}, {W - L, h - l}, {W - 1, h}, {W - L, h + l}, {L - 1, h + l}};
    case 4: return {{0, h}, {L - 1, h + l}, {L - 1, H - L}, {0, H - 1}};
    case 2: return {{W - 1, h}, {W - 1, H - 1}, {W - L, H - L}, {W - L, h + l}};
    case 3: return {{0, H - 1}, {L - 1, H - L}, {W - L, H - L}, {W - 1, H - 1}};
    default: return {};
  }
}
}  // namespace

std::vector<TPoint> TLcdDisplay::SegmentPoints(int i) const {
  return SegmentPointsOf(i, digitWidth_, digitHeight_, lineWidth_);
}

void TLcdDisplay::PrepareDigits() {
  ++prepareCount_;
  // Free-segment mode has a single digit, kept at index 0 and coloured from Seg; otherwise the
  // colours come from the digit table.
  int count = BisteSeg7 ? 1 : 10;
  for (int d = 0; d < count; ++d)
    for (int s = 0; s < 7; ++s) {
      bool lit = BisteSeg7 ? Seg[(size_t)s] : ((kDigitSegments[d] >> s) & 1) != 0;
      segmentColors_[(size_t)d][(size_t)s] = lit ? lightOn_ : lightOff_;
    }
  for (int d = 0; d < count; ++d) {
    // A later call replaces a recipe that was not drawn yet, so several setters in a row cost one
    // drawing.
    recipes_[(size_t)d] =
        DigitRecipe{digitWidth_, digitHeight_, lineWidth_, background_, segmentColors_[(size_t)d]};
    digits_[(size_t)d].Clear();
  }
}

// Draws the digits that have a recipe waiting and leaves the others as they are. It is const
// because DigitBitmap needs it, hence the mutable bitmaps and recipes.
void TLcdDisplay::MakeDigits() const {
  for (size_t d = 0; d < digits_.size(); ++d) {
    if (!recipes_[d]) continue;
    const DigitRecipe r = *recipes_[d];
    recipes_[d].reset();
    TBitmap& bmp = digits_[d];
    // A small element with a wide frame can give a digit size below zero, which is drawn as an
    // empty bitmap.
    bmp.SetSize(std::max(0, r.Width), std::max(0, r.Height), r.Background);
    for (int k : kDrawOrder)
      DrawPolygon(bmp, SegmentPointsOf(k, r.Width, r.Height, r.LineWidth), r.Background,
                  r.Colors[(size_t)k]);
  }
}

const TBitmap& TLcdDisplay::DigitBitmap(int digit) const {
  MakeDigits();
  return digits_[(size_t)digit];
}

const TBitmap& TLcdDisplay::Compose() {
  MakeDigits();
  // At least one digit, as the cell width below is divided by n.
  int n = std::max(1, numDigits_);
  char text[64];
  // Width and precision are both n, which pads with zeros: 42 with six digits becomes 000042.
  std::snprintf(text, sizeof text, "%*.*d", n, n, value_);
  compose_.SetSize(Width(), Height(), background_);
  // Each digit is centred in an equal cell. At 168 x 36 with six digits of 20 x 30 the cell is 28
  // wide, so the first digit starts at x 4, y 3 and the next at x 32.
  int cw = Width() / n;
  int y = (Height() - digitHeight_) / 2;
  int x = (cw - digitWidth_) / 2;
  for (int i = 0; i < n && text[i]; ++i, x += cw) {
    char c = text[i];
    // A character that is no digit, such as a minus sign, leaves its cell empty.
    if (c < '0' || c > '9') continue;
    const TBitmap& digit = digits_[(size_t)(c - '0')];
    for (int dy = 0; dy < digit.Height(); ++dy)
      for (int dx = 0; dx < digit.Width(); ++dx)
        compose_.SetPixel(x + dx, y + dy, digit.Pixel(dx, dy));
  }
  compose_.Transparent = true;
  // The bottom left pixel gives the transparent colour; an empty picture has no such pixel, so the
  // background colour stands in.
  compose_.TransparentColor =
      compose_.Empty() ? background_ : compose_.ColorAt(0, compose_.Height() - 1);
  compose_.Touch();
  return compose_;
}

void TLcdDisplay::Paint(TCanvas& canvas) {
  // A canvas without the extra drawing functions gets nothing painted.
  if (TCanvasExtras* x = CanvasExtras(canvas)) x->DrawBitmap(0, 0, Compose());
}

// =============================================================================================
// T7Segment

T7Segment::T7Segment() : TFP_Element(Row), lcd_(std::make_unique<TLcdDisplay>()) {
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  SetBevelWidth(1);
  BackgroundFollowsPanel = false;
  HintergrundFarbe = clBlack;
  SetColor(clBlack);
  lcd_->SetParent(this);
  // With one digit and the value left at 0, Compose picks the bitmap at index 0, the one that
  // free-segment mode redraws.
  lcd_->SetNumDigits(1);
  lcd_->SetBackgroundColor(clBlack);
  lcd_->SetEnabled(false);
  SetBounds(Left(), Top(), 32, 64);
}

T7Segment::~T7Segment() = default;

void T7Segment::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, std::max(width, 10), std::max(height, 16));
  Resized();
}

void T7Segment::Resized() {
  // Guards against a resize that arrives before the display exists.
  if (!lcd_) return;
  TRect r = InnerRect();
  lcd_->SetBounds(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
  int fw = FrameWidth();
  // The digit keeps 4 pixels less than the space inside the frame, and the segments grow with the
  // height. Without a frame, 32 x 64 gives a digit of 28 x 60 with thickness 64 / 10 + 2 = 8.
  lcd_->SetDigitHeight(Height() - 2 * fw - 4);
  lcd_->SetDigitWidth(Width() - 2 * fw - 4);
  lcd_->SetDigitLineWidth((Height() - 2 * fw) / 10 + 2);
}

void T7Segment::SetHintergrundFarbe(TColor c) {
  // The display is asked for new digits only if the colour differs; the base class gets the colour
  // in either case.
  if (lcd_ && lcd_->BackgroundColor() != c) lcd_->SetBackgroundColor(c);
  TFP_Element::SetHintergrundFarbe(c);
}

const TFieldTable<T7Segment>& T7Segment::Fields() {
  using F = TFieldOf<T7Segment>;
  static const TFieldTable<T7Segment> table{
      {
          F::Integer("Width", &T7Segment::Width).Check(0, 32767),
          F::Integer("Height", &T7Segment::Height).Check(0, 32767),
          // Composed at once (after the size, when read), so the dialog's colours show without
          // waiting for a segment change.
          F::RawColour("LightOnColor", [](const T7Segment& s) { return s.lcd_->LightOnColor(); })
              .ColourRow("Segment [H]")
              .Verbatim()
              .RowSets<TColor>([](T7Segment& s, TColor c) { s.lcd_->SetLightOnColor(c); }),
          F::RawColour("LightOffColor", [](const T7Segment& s) { return s.lcd_->LightOffColor(); })
              .ColourRow("Segment [L]")
              .Verbatim()
              .RowSets<TColor>([](T7Segment& s, TColor c) { s.lcd_->SetLightOffColor(c); }),
      },
      CheckStagedElementSize,
      [](T7Segment& s, const TStagedFields& staged) {
        // The size goes through SetBounds, so a record with less than 10 x 16 is raised to that
        // minimum.
        s.SetBounds(s.Left(), s.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        s.lcd_->SetLightOnColor((TColor)staged.Int("LightOnColor"));
        s.lcd_->SetLightOffColor((TColor)staged.Int("LightOffColor"));
        s.Invalidate();
      }};
  return table;
}

const TElementFields* T7Segment::ClassFields() const { return ElementFields<T7Segment>(); }

int T7Segment::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<T7Segment> rows(*this, Fields());
  rows.Add(s, "LightOnColor");
  rows.Add(s, "LightOffColor");
  rows.Add(s, TFP_Element::Fields(), "Hint");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  // The row setters have already changed the display; this repaints the element around it, and is
  // skipped when the commit fails.
  if (result == mrOk && rows.Commit()) Invalidate();
  return result;
}
