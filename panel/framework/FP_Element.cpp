/*
 * Implements the widget-free model of a front-panel control and, on top of it, the element with
 * its frame, hotkeys, web settings and stream record. Controls form a tree whose child lists are
 * also the stacking order, the last child being topmost; a parent does not free its children.
 * Setters mostly compare first and call `Notify` on a change, which is how a view follows the
 * model. One description of the record, `RecordFields`, serves both reading and writing, with
 * steps that depend on the file version, so their order is part of the format.
 */
#include "panel/framework/FP_Element.h"
#include "panel/framework/ElementClasses.h"

#include "services/Desktop.h"
#include "services/FieldBinding.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>

#include "core/Iobt.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

// Record values beyond these are taken for corruption: no element has a border or bevel
// this wide, and the sums in FrameWidth stay far from overflowing.
constexpr int kMaxFrameValue = 0xFFFF;
// Panel pages are numbered from 0; the record stores the number - 10000 (negative).
constexpr int kPanelOffset = 10000;

[[noreturn]] void Invalid() { throw EReadError(kInvalidValueMsg); }

constexpr int kMaxElementSide = 16384;
constexpr int64_t kMaxElementPixels = int64_t(1) << 25;

// Made once and kept for the whole run, so that `ParseValue` reads "." as the decimal point
// whatever locale the process has set.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", (locale_t)0);
  return loc;
}

}  // namespace

// Side and area limits both apply: 16384 x 2048 is exactly 2^25 pixels and passes, while 16384 x
// 16384 fails on its area. Negative sides count as 0, and the product is formed in 64 bits so that
// it cannot overflow.
bool ElementSizeAllowed(int width, int height) {
  return width <= kMaxElementSide && height <= kMaxElementSide &&
         (int64_t)std::max(width, 0) * std::max(height, 0) <= kMaxElementPixels;
}

// Throws while reading only, so an element that is already larger can still be written.
void CheckElementSize(const TRecordFields& f, int width, int height) {
  if (f.Reading() && !ElementSizeAllowed(width, height)) Invalid();
}

void CheckStagedElementSize(const TStagedFields& staged, const TRecordFields& f) {
  CheckElementSize(f, (int)staged.Int("Width"), (int)staged.Int("Height"));
}

void CheckStagedClientSize(const TStagedFields& staged, const TRecordFields&) {
  if (!ElementSizeAllowed((int)staged.Int("ClientWidth"), (int)staged.Int("ClientHeight")))
    Invalid();
}

// ---------------------------------------------------------------------------------------------
// Painting helpers

TCanvasExtras* CanvasExtras(TCanvas& canvas) { return dynamic_cast<TCanvasExtras*>(&canvas); }

// Draws `width` nested rings of one pixel and shrinks `r` by them, so the caller can pass the same
// rectangle on to the next ring. With (0, 0, 10, 10) and a width of 2, `r` comes back as (2, 2, 8,
// 8).
void Frame3D(TCanvas& canvas, TRect& r, TColor topColor, TColor bottomColor, int width) {
  canvas.Pen.Width = 1;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Mode = TPenMode::pmCopy;
  // Right and bottom lie one past the last pixel; the lines need the last pixel itself. The two
  // additions after the loop undo this.
  r.Bottom -= 1;
  r.Right -= 1;
  while (width > 0) {
    --width;
    TPoint topLeft{r.Left, r.Top}, topRight{r.Right, r.Top};
    TPoint bottomLeft{r.Left, r.Bottom}, bottomRight{r.Right, r.Bottom};
    canvas.Pen.Color = topColor;
    TPoint first[3] = {bottomLeft, topLeft, topRight};
    canvas.Polyline(first, 3);
    canvas.Pen.Color = bottomColor;
    bottomLeft.X -= 1;
    TPoint second[3] = {topRight, bottomRight, bottomLeft};
    canvas.Polyline(second, 3);
    r.Left += 1;
    r.Top += 1;
    r.Right -= 1;
    r.Bottom -= 1;
  }
  r.Bottom += 1;
  r.Right += 1;
}

// ---------------------------------------------------------------------------------------------
// TPanelControl

TPanelControl::TPanelControl() = default;

// Children are detached, not freed, so whoever owns them must still delete them. When Destroying
// is sent the derived class's part is already gone: an observer must not use the control as its
// derived type, and virtual calls end at this class.
TPanelControl::~TPanelControl() {
  Notify(TControlChange::Destroying);
  // Dropped before the tree is taken apart, so an observer hears nothing from this control after
  // Destroying.
  observers_.clear();
  for (TPanelControl* c : children_) {
    // Cleared before the child's observers are told, so a child that gets a new parent in response
    // does not alter the list this loop runs over.
    c->parent_ = nullptr;
    c->Notify(TControlChange::Parent);
  }
  children_.clear();
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    parent_->Notify(TControlChange::ChildrenChanged);
    parent_ = nullptr;
  }
}

// Clamps before it compares, so setting a width of -5 on a control of width 0 is no change. The
// four values are stored before the single Bounds notification, and observers never see a
// half-moved control.
void TPanelControl::StoreBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Notify(TControlChange::Bounds);
}

void TPanelControl::SetBounds(int left, int top, int width, int height) {
  StoreBounds(left, top, width, height);
}

bool TPanelControl::IsAncestorOf(const TPanelControl* other) const {
  for (const TPanelControl* p = other ? other->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

// A cycle is refused before anything has changed. The control enters the new parent's list at the
// end and so lies on top of its new siblings. The old parent is told after the child has left its
// list, the new one after it has entered.
void TPanelControl::SetParent(TPanelControl* parent) {
  if (parent == parent_) return;
  // A control cannot hold itself.
  if (parent == this || IsAncestorOf(parent)) throw std::logic_error("control parent cycle");
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    parent_->Notify(TControlChange::ChildrenChanged);
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  Notify(TControlChange::Parent);
  if (parent_) parent_->Notify(TControlChange::ChildrenChanged);
}

// Topmost is the end of the parent's list. A control already there sends no notification, which
// spares a needless restacking.
void TPanelControl::BringToFront() {
  if (!parent_) return;
  auto& s = parent_->children_;
  auto it = std::find(s.begin(), s.end(), this);
  if (it == s.end() || it + 1 == s.end()) return;
  s.erase(it);
  s.push_back(this);
  parent_->Notify(TControlChange::ChildrenChanged);
}

void TPanelControl::SendToBack() {
  if (!parent_) return;
  auto& s = parent_->children_;
  auto it = std::find(s.begin(), s.end(), this);
  if (it == s.end() || it == s.begin()) return;
  s.erase(it);
  s.insert(s.begin(), this);
  parent_->Notify(TControlChange::ChildrenChanged);
}

// Puts the control directly before `sibling` in the list, that is, one step beneath it. From the
// order 1, 2, 3, placing 3 behind 1 gives 3, 1, 2. A control with another parent, or the control
// itself as `sibling`, changes nothing.
void TPanelControl::PlaceBehind(const TPanelControl& sibling) {
  if (!parent_ || sibling.parent_ != parent_ || &sibling == this) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // Searched after the removal, since erasing shifts the entries and invalidates iterators.
  auto at = std::find(s.begin(), s.end(), &sibling);
  s.insert(at, this);
  parent_->Notify(TControlChange::ChildrenChanged);
}

// Adds the position of each control on the way up, without that of `ancestor` itself. For a
// control at (10, 20) in a panel at (5, 5) of the root, the point (1, 1) becomes (16, 26). A
// control without a parent adds nothing, so a null `ancestor`, or one that is not above this
// control, gives coordinates of the root.
TPoint TPanelControl::ClientToAncestor(TPoint p, const TPanelControl* ancestor) const {
  for (const TPanelControl* c = this; c && c != ancestor; c = c->parent_) {
    if (!c->parent_ && ancestor) break;
    if (!c->parent_) break;
    p.X += c->left_;
    p.Y += c->top_;
  }
  return p;
}

void TPanelControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Notify(TControlChange::Visible);
}

void TPanelControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Notify(TControlChange::Enabled);
}

// Each control keeps its own flag, so hiding a parent hides its children without changing theirs,
// and they reappear with it.
bool TPanelControl::Showing() const {
  for (const TPanelControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void TPanelControl::SetColor(TColor c) {
  if (c == color_) return;
  color_ = c;
  Invalidate();
}

void TPanelControl::SetBorderWidth(int v) {
  v = std::max(v, 0);
  if (v == borderWidth_) return;
  borderWidth_ = v;
  Invalidate();
}

void TPanelControl::SetBevelWidth(int v) {
  v = std::max(v, 0);
  if (v == bevelWidth_) return;
  bevelWidth_ = v;
  Invalidate();
}

void TPanelControl::SetBevelInner(TBevelCut v) {
  if (v == bevelInner_) return;
  bevelInner_ = v;
  Invalidate();
}

void TPanelControl::SetBevelOuter(TBevelCut v) {
  if (v == bevelOuter_) return;
  bevelOuter_ = v;
  Invalidate();
}

void TPanelControl::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  Notify(TControlChange::Hint);
}

void TPanelControl::SetShowHint(bool v) {
  parentShowHint_ = false;
  if (v == showHint_) return;
  showHint_ = v;
  Notify(TControlChange::Hint);
}

void TPanelControl::SetParentShowHint(bool v) {
  if (v == parentShowHint_) return;
  parentShowHint_ = v;
  Notify(TControlChange::Hint);
}

// Climbs as long as a control follows its parent; the first that does not, or the root, decides.
// At the root the follow flag has no effect.
bool TPanelControl::EffectiveShowHint() const {
  const TPanelControl* c = this;
  while (c->parentShowHint_ && c->parent_) c = c->parent_;
  return c->showHint_;
}

void TPanelControl::SetCursor(TCursor c) {
  if (c == cursor_) return;
  cursor_ = c;
  Notify(TControlChange::Cursor);
}

void TPanelControl::Invalidate() { Notify(TControlChange::Invalidate); }

// The notification carries just the kind of change, so the rectangle travels in a member. The next
// call overwrites it: observers must read it during the notification.
void TPanelControl::InvalidateRect(const TRect& r) {
  invalidRect_ = r;
  Notify(TControlChange::InvalidateRect);
}

// Works from the outside in: outer bevel, border, inner bevel, filling. Each `Frame3D` call
// shrinks `r` for the next, so the order is what nests them. With a border of 3 and two bevels of
// 1 the filling starts 5 px from each edge.
void TPanelControl::Paint(TCanvas& canvas) {
  TRect r = ClientRect();
  if (bevelOuter_ != bvNone) {
    bool lowered = bevelOuter_ == bvLowered;
    Frame3D(canvas, r, lowered ? clBtnShadow : clBtnHighlight,
            lowered ? clBtnHighlight : clBtnShadow, bevelWidth_);
  }
  Frame3D(canvas, r, color_, color_, borderWidth_);
  if (bevelInner_ != bvNone) {
    bool lowered = bevelInner_ == bvLowered;
    Frame3D(canvas, r, lowered ? clBtnShadow : clBtnHighlight,
            lowered ? clBtnHighlight : clBtnShadow, bevelWidth_);
  }
  canvas.Brush.Color = color_;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  // A frame wider than half the control leaves nothing to fill.
  if (!r.IsEmpty()) canvas.FillRect(r);
}

void TPanelControl::SetFocus() { Notify(TControlChange::SetFocus); }

void TPanelControl::FocusChanged(bool focused) { focused_ = focused; }

void TPanelControl::AddObserver(TControlObserver* o) {
  if (o && std::find(observers_.begin(), observers_.end(), o) == observers_.end())
    observers_.push_back(o);
}

void TPanelControl::RemoveObserver(TControlObserver* o) {
  auto it = std::find(observers_.begin(), observers_.end(), o);
  if (it == observers_.end()) return;
  // Erasing now would move later observers down one place, and the loop running in `Notify` would
  // skip one. An emptied slot is passed over instead.
  if (notifying_) {
    *it = nullptr;  // compacted after the notification
    observersDirty_ = true;
  } else {
    observers_.erase(it);
  }
}

// `notifying_` counts nesting, since an observer may change the control and so start another
// notification. The emptied slots are removed when the outermost one ends. An observer must not
// free the control from here, as the counter and the list are used after it returns.
void TPanelControl::Notify(TControlChange change) {
  ++notifying_;
  // Observers added during the notification hear the next one.
  size_t n = observers_.size();
  for (size_t i = 0; i < n && i < observers_.size(); ++i)
    if (TControlObserver* o = observers_[i]) o->ControlChanged(*this, change);
  if (--notifying_ == 0 && observersDirty_) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
    observersDirty_ = false;
  }
}

// ---------------------------------------------------------------------------------------------
// TFP_Element

TFP_Element::TFP_Element(const TElementClass& row) : TFP_Element() {
  // Kept by address, so a row must live as long as its elements, as the static class rows do.
  class_ = &row;
  if (!row.Hint.Empty()) SetHint(row.Hint.Get());
}

std::string_view TFP_Element::ClassName() const { return class_ ? class_->Name : "TFP_Element"; }

int TFP_Element::HelpContext() const { return class_ ? class_->HelpContext : 0; }

TFP_Element::TFP_Element() {
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  SetBevelWidth(1);
  SetBorderWidth(0);
  HintergrundFarbe = ProgramSettings().PanelColor;
  StoreColor(ProgramSettings().PanelColor);
  // Positions below 32, such as a start value of 0, are raised to the first place of the cascade
  // that `NextDefaultPosition` steps through.
  if (RunState().DefaultElementPos.X < 32) RunState().DefaultElementPos.X = 32;
  if (RunState().DefaultElementPos.Y < 32) RunState().DefaultElementPos.Y = 32;
  StoreBounds(RunState().DefaultElementPos.X, RunState().DefaultElementPos.Y, Width(), Height());
  NextDefaultPosition();
  TFP_Element::SetBisteTransparent(false);
  TabStop = false;
  SetParentShowHint(true);
  DoubleBuffered = false;
}

// An empty result means that nothing could be measured, which callers must tell from the zero size
// of an empty text.
std::optional<TSize> MeasureElementText(const TFont& font, const std::string& text) {
  TSize extent{0, 0};
  if (!Desktop().MeasureText(font, text, extent)) return std::nullopt;
  return extent;
}

// The block is changed only while it still points here; one that has been given another element
// meanwhile keeps it.
TFP_Element::~TFP_Element() {
  // An element deleted before its block leaves the block without an element, not with a
  // dangling one.
  if (Block && Block->Element == this) Block->SetElement(nullptr);
}

// Steps through 25 places, 5 columns by 5 rows from 32 to 160, so that new elements do not cover
// each other. After (160, 32) comes (32, 64), and after (160, 160) it starts again at (32, 32).
void TFP_Element::NextDefaultPosition() {
  RunState().DefaultElementPos.X += 32;
  if (RunState().DefaultElementPos.X > 160) {
    RunState().DefaultElementPos.X = 32;
    RunState().DefaultElementPos.Y += 32;
  }
  if (RunState().DefaultElementPos.Y > 160) {
    RunState().DefaultElementPos.X = 32;
    RunState().DefaultElementPos.Y = 32;
  }
}

// Both bevels share one width: a border of 2 with two bevels of 1 gives 4, with one bevel 3.
int TFP_Element::FrameWidth() const {
  int fw = BorderWidth();
  if (BevelOuter() != bvNone) fw += BevelWidth();
  if (BevelInner() != bvNone) fw += BevelWidth();
  return fw;
}

// Not clamped: an element 10 px wide with a frame of 6 gets Left 6 and Right 4, so callers must
// expect an empty rectangle.
TRect TFP_Element::InnerRect() const {
  int fw = FrameWidth();
  return TRect{fw, fw, Width() - fw, Height() - fw};
}

std::string TFP_Element::FormatValue(Extended value) { return ValueToText(value); }

// Accepts a comma or a point as decimal sign, reads as far as the text is a number and returns 0
// when it does not start with one. "1,5" gives 1.5 and "12 V" gives 12. Just the first comma is
// replaced, so "1,234.5" becomes "1.234.5" and is read as 1.234: thousands separators are not
// supported.
Extended TFP_Element::ParseValue(const std::string& text) {
  std::string s = text;
  size_t comma = s.find(',');
  if (comma != std::string::npos) s[comma] = '.';
  // Hexadecimal and the words inf/nan are not decimal numbers.
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  if (j >= s.size() || !((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) return 0;
  // Without this test `strtold_l` would read "0x10" as 16.
  if (s.compare(j, 2, "0x") == 0 || s.compare(j, 2, "0X") == 0) return 0;
  return strtold_l(s.c_str() + i, nullptr, CLocale());
}

void TFP_Element::PaintFocusMark(TCanvas& canvas) {
  canvas.Pen = TPen{clRed, 1};
  canvas.Brush = TBrush{clRed, TBrushStyle::bsSolid};
  TPoint pts[3] = {{3, 0}, {5, 5}, {0, 3}};
  canvas.Polygon(pts, 3);
}

// The ratio is width to height of the area inside the frame, and the width follows the height.
// With height 56, frame width 3 and ratio 2, the inside is 50 high and 100 wide, so the width
// becomes 106. A ratio of 0 or less leaves the size free.
void TFP_Element::ApplyAspectRatio() {
  Extended r = AspectRatio();
  if (r <= 0) return;
  int f = 2 * FrameWidth();
  SetWidth((int)RoundHalfEven((Extended)(Height() - f) * r) + f);
}

void TFP_Element::Paint(TCanvas& canvas) {
  // A transparent element shows the captured background and no frame or filling. On the parking
  // panel it is painted like an opaque one instead.
  if (GetBisteTransparent() && !(RunState().ParkingPanel && Parent() == RunState().ParkingPanel)) {
    if (TCanvasExtras* x = CanvasExtras(canvas); x && BackgroundBitmap.Kind != TPicture::None)
      x->StretchDraw(TRect{0, 0, BackgroundBitmap.Width, BackgroundBitmap.Height},
                     BackgroundBitmap);
    return;
  }
  // The panel colour is looked up at each paint, so a changed setting reaches the elements that
  // follow it without a pass over all of them.
  if (FrameFollowsPanel && Color() != ProgramSettings().PanelColor)
    StoreColor(ProgramSettings().PanelColor);
  TPanelControl::Paint(canvas);
  TColor fill = BackgroundFollowsPanel ? ProgramSettings().PanelColor : HintergrundFarbe;
  SetHintergrundFarbe(fill);
  canvas.Brush = TBrush{fill, TBrushStyle::bsSolid};
  canvas.Pen = TPen{fill, 0};
  canvas.Rectangle(InnerRect());
}

void TFP_Element::WriteElementData(TStream&, TWriter& w) { WriteRecord(*this, w); }

void TFP_Element::ReadElementData(TStream&, TReader& r, uint8_t fileVersion) {
  ReadRecord(*this, r, fileVersion);
  // A class that sizes itself from other fields (a border, a picture) must not grow beyond what
  // a record can hold either.
  if (!ElementSizeAllowed(Width(), Height())) Invalid();
}

// These two items stand ahead of the first version test in `CommonFields`, so records of every
// file version have them.
const TFieldTable<TFP_Element>& TFP_Element::HeadFields() {
  using F = TFieldOf<TFP_Element>;
  static const TFieldTable<TFP_Element> table{{
      F::Integer("ZIndex", &TFP_Element::ZIndex),
      F::Boolean("Transparent", &TFP_Element::GetBisteTransparent,
                 &TFP_Element::SetBisteTransparent),
  }};
  return table;
}

const TFieldTable<TFP_Element>& TFP_Element::Fields() {
  using F = TFieldOf<TFP_Element>;
  static const TFieldTable<TFP_Element> table{{
      F::String("Hint", &TFP_Element::Hint, &TFP_Element::SetHint)
          .Since(3)
          .TextRow("Hinweistext", 0, 190),
      F::Boolean("RuntimeEditable", &TFP_Element::RuntimeEditable)
          .Since(3)
          .CheckRow("Zur Laufzeit einstellbar"),
      // The record keeps the colour as it stands; the dialog sets it as the user does.
      F::DialogOnly("Background", &TFP_Element::HintergrundFarbe, &TFP_Element::SetHintergrundFarbe)
          .ColourRow("Hintergrund"),
  }};
  return table;
}

// The background colour is bound to the member, not to `SetHintergrundFarbe`, because that setter
// would also overwrite `Color`, an item of its own. The limits keep the bevel cuts inside their
// three values and the largest frame at 3 x 65535 = 196605, far from overflow.
const TFieldTable<TFP_Element>& TFP_Element::FrameFields() {
  using F = TFieldOf<TFP_Element>;
  static const TFieldTable<TFP_Element> table{{
      F::Integer("BorderWidth", &TFP_Element::BorderWidth, &TFP_Element::SetBorderWidth)
          .Check(0, kMaxFrameValue)
          .Since(40),
      F::Integer("BevelWidth", &TFP_Element::BevelWidth, &TFP_Element::SetBevelWidth)
          .Check(0, kMaxFrameValue)
          .Since(40),
      F::Integer("BevelInner", &TFP_Element::BevelInner, &TFP_Element::SetBevelInner)
          .Check(0, 2)
          .Since(40),
      F::Integer("BevelOuter", &TFP_Element::BevelOuter, &TFP_Element::SetBevelOuter)
          .Check(0, 2)
          .Since(40),
      F::Integer("BackgroundColour", &TFP_Element::HintergrundFarbe).Since(40),
      F::Integer("Color", &TFP_Element::Color, &TFP_Element::SetColor).Since(40),
      F::Boolean("FrameFollowsPanel", &TFP_Element::FrameFollowsPanel).Since(40),
      F::Boolean("BackgroundFollowsPanel", &TFP_Element::BackgroundFollowsPanel).Since(40),
  }};
  return table;
}

const TFieldTable<TFP_Element>& TFP_Element::WebFields() {
  using F = TFieldOf<TFP_Element>;
  static const TFieldTable<TFP_Element> table{{
      F::Integer("WebSortOrder", &TFP_Element::WebSortOrder)
          .Since(43)
          .SpinRow("Sortierung", -1, 10000, 60),
      // Written as the element publishes itself; read into the flag.
      F::Boolean("WebPublish", &TFP_Element::IsPublished,
                 [](TFP_Element& e, bool v) { e.WebPublish = v; })
          .Since(43),
      F::Boolean("WebTitle", &TFP_Element::WebTitle).Since(43).CheckRow("Titel"),
      F::Lines("HtmlHeader", &TFP_Element::HtmlHeader)
          .Since(43)
          .MemoRow("", 250, 150)
          .CaptionFrom([] { return "HTML (" + Translate("Kopf") + ")"; }),
      F::Lines("HtmlFooter", &TFP_Element::HtmlFooter)
          .Since(43)
          .MemoRow("", 250, 150)
          .CaptionFrom([] { return "HTML (" + Translate("Fuss") + ")"; }),
      // The dialog edits the flag itself, whatever the element's class makes of it.
      F::DialogOnly("Publish", &TFP_Element::WebPublish)
          .CheckRow("Ver\xF6"
                    "ffentlichen"),
  }};
  return table;
}

// The common part comes first, then the tables of the derived classes from below TFP_Element on. A
// class that returns no `ClassFields` has the common part alone.
void TFP_Element::RecordFields(TRecordFields& f) {
  CommonFields(f);
  if (const TElementFields* own = ClassFields()) own->RecordAfter(typeid(TFP_Element), *this, f);
}

// The record grew with the file version: head fields alone before 3, then panel number, size, hint
// and the runtime flag, from 40 on frame and hotkeys, from 43 on the web fields. Reading an older
// file stops at the matching step and leaves the later fields as they are, except for the web
// order.
void TFP_Element::CommonFields(TRecordFields& f) {
  f.Fields(*this, HeadFields());
  if (!f.Since(3)) return;
  // A panel number of 10000 or more would turn the item positive and the reader would skip the
  // size that follows; page numbers stay far below that, so it is held inside the range.
  int32_t panel = std::clamp(FrontplattenNR, 0, kPanelOffset - 1) - kPanelOffset;
  // Page 0 is stored as -10000 and page 5 as -9995. The sign tells the reader what follows: a
  // negative item has the size behind it, while 0 or more is a plain page number without one.
  f.Integer("PanelNumber - 10000", panel);
  if (panel < 0) {
    if (f.Reading()) {
      if (panel + kPanelOffset < 0) Invalid();
      // Set through the method and not the field, because a sub-panel passes the number on to its
      // children.
      SetFrontplattenNR(panel + kPanelOffset);
    }
    // The size items hold 16 bits, so larger values are cut to 32767 for writing. When reading,
    // both variables are overwritten with the stored size.
    int w = std::clamp(ClientWidth(), 0, 32767), h = std::clamp(ClientHeight(), 0, 32767);
    f.RawInt16("ClientWidth", w);
    f.RawInt16("ClientHeight", h);
    if (f.Reading()) {
      if (!ElementSizeAllowed(w, h)) Invalid();
      SetBounds(Left(), Top(), w, h);
    }
  } else if (f.Reading()) {
    SetFrontplattenNR(panel);
  }
  f.Fields(*this, Fields());
  if (!f.Since(40)) return;
  FrameAndWebFields(f);
}

void TFP_Element::FrameAndWebFields(TRecordFields& f) {
  f.Fields(*this, FrameFields());
  // No count is stored here, so an element must have made its hotkeys before it is read, and as
  // many as when it was written; otherwise the items behind them would be read from the wrong
  // place.
  for (size_t i = 0; i < Hotkeys.size(); ++i)
    Hotkeys[i]->RecordFields(f, f.Listing() ? "Hotkey " + std::to_string(i + 1) + " " : "");
  if (!f.Since(43)) {
    // Files from before the web fields have no web order; the stacking position takes its place.
    if (f.Reading()) WebSortOrder = ZIndex;
    return;
  }
  f.Fields(*this, WebFields());
}

int TFP_Element::EditProperties() { return mrNone; }

// The dialog works on copies of the values, and the element takes them after mrOk alone. Without
// an answer from the desktop the result counts as Cancel.
void TFP_Element::EditFrameAndBackground() {
  TPanelDlgRequest request;
  request.Subject = Hint() + " " + ElementName;
  TPanelDlgValues& v = request.Values;
  v.Transparent = GetBisteTransparent();
  v.BevelInner = BevelInner();
  v.BevelOuter = BevelOuter();
  v.BorderWidth = BorderWidth();
  v.BevelWidth = BevelWidth();
  v.FrameColor = Color();
  v.BackgroundColor = HintergrundFarbe;
  v.FrameAdapt = FrameFollowsPanel;
  v.BackgroundAdapt = BackgroundFollowsPanel;
  if (Desktop().RunDialog(request, mrCancel) == mrOk) {
    SetBisteTransparent(v.Transparent);
    // Clamped before the cast, so that whatever the dialog returns becomes one of the three bevel
    // cuts; the widths keep to the limits the record accepts.
    SetBevelInner((TBevelCut)std::clamp(v.BevelInner, 0, 2));
    SetBevelOuter((TBevelCut)std::clamp(v.BevelOuter, 0, 2));
    SetBorderWidth(std::clamp(v.BorderWidth, 0, kMaxFrameValue));
    SetBevelWidth(std::clamp(v.BevelWidth, 0, kMaxFrameValue));
    BackgroundFollowsPanel = v.BackgroundAdapt;
    // This also sets `Color`, so the frame colour must be set after it or it would be lost.
    SetHintergrundFarbe(v.BackgroundColor);
    FrameFollowsPanel = v.FrameAdapt;
    SetColor(v.FrameColor);
  }
  Invalidate();
}

// Takes no pixels itself: the picture gets its kind and the element's present size, and the
// notification then asks an observer for the content.
void TFP_Element::CaptureBackground() {
  BackgroundBitmap.Clear();
  BackgroundBitmap.Kind = TPicture::Captured;
  BackgroundBitmap.Width = Width();
  BackgroundBitmap.Height = Height();
  Notify(TControlChange::CaptureBackground);
}

void TFP_Element::SetBisteTransparent(bool v) { transparent_ = v; }

bool TFP_Element::GetBisteTransparent() const { return transparent_; }

void TFP_Element::SetFrontplattenNR(int nr) { FrontplattenNR = nr; }

// The name is stored before it is compared, so a search that finds nothing still renews the
// qualified names it passes. Prefix "Panel" and element name "S1" give "Panel.S1".
bool TFP_Element::SetQualifiedName(const std::string& prefix, const std::string& wanted) {
  QualifiedName = prefix + "." + ElementName;
  return QualifiedName == wanted;
}

// Colours the frame along with the background. A caller that wants a different frame colour sets
// it afterwards; an unchanged background leaves the frame as it is.
void TFP_Element::SetHintergrundFarbe(TColor c) {
  if (c == HintergrundFarbe) return;
  HintergrundFarbe = c;
  Invalidate();
  SetColor(c);
}

void TFP_Element::HotkeyDown(uint16_t key, TShiftState shift) {
  for (auto& hk : Hotkeys) hk->KeyDown(key, shift);
}

// The shift state is not handed on, so a release goes by the key alone, even if Shift or Ctrl was
// let go first.
void TFP_Element::HotkeyUp(uint16_t key, TShiftState shift) {
  for (auto& hk : Hotkeys) hk->KeyUp(key);
}

void TFP_Element::FocusChanged(bool focused) {
  TPanelControl::FocusChanged(focused);
  Invalidate();
}

void TFP_Element::Click() {
  if (Enabled() && Visible()) SetFocus();
}

// Opens the properties while the panel is being edited, or at run time for elements that allow it.
// The repaint follows whatever the dialog returned.
void TFP_Element::DblClick() {
  if (userEdit || RuntimeEditable) {
    EditProperties();
    Invalidate();
  }
}

// Every hotkey gets its own copy of the two handlers. A further call appends hotkeys but replaces
// the list of action names, which all of them share.
void TFP_Element::MakeHotkeys(int count, std::vector<std::string> actions,
                              THotkey::TNotifyEvent onDown, THotkey::TNotifyEvent onUp) {
  for (int i = 0; i < count; ++i) {
    auto h = std::make_unique<THotkey>();
    h->OnKeyDown = onDown;
    h->OnKeyUp = onUp;
    Hotkeys.push_back(std::move(h));
  }
  HotkeyActions = std::make_unique<std::vector<std::string>>(std::move(actions));
}

// The sheet gets references to the hotkeys and a plain pointer to the action names, so the element
// must stay alive as long as the sheet uses them. Rows are numbered from 1, as in the record
// listing.
void TFP_Element::AddHotkeyRows(TPropSheet& sheet) {
  for (size_t i = 0; i < Hotkeys.size(); ++i)
    sheet.AddHotkeyProp(Translate("Hotkey") + " " + std::to_string(i + 1), *Hotkeys[i],
                        HotkeyActions.get());
}

// Offered while editing only, so a user who may open the dialog at run time cannot take that
// permission away there.
void TFP_Element::AddRuntimeEditableRow(TPropSheet& sheet) {
  if (userEdit) sheet.AddCheckProp(Translate("Zur Laufzeit einstellbar"), RuntimeEditable);
}

// ---------------------------------------------------------------------------------------------
// Raw record items
