/*
 * Runs the editable surface of a front panel: it owns the placed elements, frames the selected
 * ones, moves, aligns and stacks them, and saves and loads the decorations. The order of elements_
 * is the stacking order, lowest first, with ZIndex as its 1-based copy, while tabOrder_ keeps the
 * order of creation. Selecting an element makes it a child of a TSizer frame, so its own Left and
 * Top then count from the frame, and code that needs surface coordinates asks ElementPos or
 * deselects first. Mouse events either start a rubber band or are passed to the frame just made,
 * whose callbacks lead back to SizerChanged and RefreshTransparency. Elements of other pages wait
 * on a hidden parking panel until ShowPanel brings them back.
 */
#include "panel/framework/Design.h"

#include "panel/framework/WebPublish.h"

#include "services/Desktop.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "panel/framework/ElementClasses.h"
#include "services/Globals.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

// Width of the border a frame adds on each side of its element: the frame starts M to the left of
// and above the element and is 2 * M wider and higher.
constexpr int M = kSizerMargin;

[[noreturn]] void Invalid() { throw EReadError(kInvalidValueMsg); }

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Nearest(Extended x) { return (int)RoundHalfEven(x); }

// A band dragged up or to the left has its corners swapped; this puts them in order before the
// rectangle is intersected with anything.
TRect Normalised(TRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}

// Both edges count, as the hit test of the surface takes them.
bool ContainsInclusive(const TRect& r, TPoint p) {
  return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

// Created on first need and kept here, so the same panel is handed out again if the pointer in
// RunState() has been reset.
TPanelControl* gOwnParking = nullptr;

}  // namespace

int PanelMessageBox(const std::string& caption, const std::string& text, TPromptIcon icon,
                    TPromptButtons buttons) {
  return Desktop().Message(caption, text, icon, buttons);
}

// A parking panel already set in RunState() takes precedence. The one made here is hidden and
// disabled, so elements parented to it are neither shown nor operated.
TPanelControl& EnsureParkingPanel() {
  if (!RunState().ParkingPanel) {
    if (!gOwnParking) {
      gOwnParking = new TPanelControl();
      gOwnParking->SetVisible(false);
      gOwnParking->SetEnabled(false);
    }
    RunState().ParkingPanel = gOwnParking;
  }
  return *RunState().ParkingPanel;
}

// ---------------------------------------------------------------------------------------------
// TPanelTabs

int TPanelTabs::Add(const std::string& text) {
  Tabs.push_back(text);
  if (OnTabsChanged) OnTabsChanged();
  return Count() - 1;
}

void TPanelTabs::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  Tabs.erase(Tabs.begin() + index);
  // Keeps the index inside the list: with three tabs and the last one current, deleting that one
  // moves TabIndex from 2 to 1. Deleting the sole tab gives -1, which means no tab.
  if (TabIndex >= Count()) TabIndex = Count() - 1;
  if (OnTabsChanged) OnTabsChanged();
}

void TPanelTabs::Clear() {
  Tabs.clear();
  TabIndex = -1;
  if (OnTabsChanged) OnTabsChanged();
}

void TPanelTabs::SetText(int index, const std::string& text) {
  if (index < 0 || index >= Count()) return;
  Tabs[index] = text;
  if (OnTabsChanged) OnTabsChanged();
}

// An index out of range selects nothing (-1). OnChange is not raised here; a caller that wants the
// page to switch calls Change() afterwards, as AddPanelPage does.
void TPanelTabs::SetTabIndex(int index) {
  TabIndex = (index >= 0 && index < Count()) ? index : -1;
  if (OnTabsChanged) OnTabsChanged();
}

void TPanelTabs::Change() {
  if (OnChange) OnChange();
}

// ---------------------------------------------------------------------------------------------
// TDesign: life

TDesign::TDesign() : TFP_Element(Row) {
  StoreBounds(0, 0, 60, 90);
  TabStop = false;
  BackgroundFollowsPanel = true;
}

// Dropping forward_ first leaves no pointer to a frame that is about to go. An element is taken
// off the list before it is deleted, so elements_ holds no dead pointer while destructors run.
TDesign::~TDesign() {
  forward_ = nullptr;
  // Frames first (each gives its element back), then the elements, topmost first.
  while (!sizers_.empty()) Deselect((int)sizers_.size() - 1);
  while (!elements_.empty()) {
    TFP_Element* e = elements_.back();
    elements_.pop_back();
    delete e;
  }
}

bool TDesign::IsDecorItem(const TFP_Element& element) {
  return IsDecorationClass(element.ClassName());
}

TFP_Element& TDesign::CreateElement(std::string_view className) {
  return AddElement(CreateElementByName(className));
}

// Takes ownership: from here on the raw pointer in elements_ is what keeps the element, until
// DeleteElement or the destructor frees it. A null pointer throws before anything has changed.
TFP_Element& TDesign::AddElement(std::unique_ptr<TFP_Element> element) {
  if (!element) throw std::logic_error("no element");
  TFP_Element* e = element.release();
  e->SetParent(this);
  // While the panel is edited its elements are disabled; SetisEditing switches the existing ones
  // in the same way.
  e->SetEnabled(!editing_);
  e->userEdit = true;
  e->SetFrontplattenNR(aktiveFrontplatte_);
  elements_.push_back(e);
  tabOrder_.push_back(e);
  // Counted after the push, so the first element gets 1 and the newest lies on top.
  e->ZIndex = (int)elements_.size();
  if (IsDecorItem(*e)) e->SetShowHint(false);
  return *e;
}

// An element that is not on this surface is ignored. The frame must go first, since it is the
// element's parent and points to it; then both lists drop the pointer before the object is freed.
// The reference is dead on return.
void TDesign::DeleteElement(TFP_Element& element) {
  int i = IndexOfElement(&element);
  if (i < 0) return;
  DeselectElement(element);
  elements_.erase(elements_.begin() + i);
  tabOrder_.erase(std::find(tabOrder_.begin(), tabOrder_.end(), &element));
  delete &element;
}

// Depth first: a nested design comes before its own children, and these come before its next
// sibling.
std::vector<TFP_Element*> TDesign::TabOrder() const {
  std::vector<TFP_Element*> order;
  for (TFP_Element* e : tabOrder_) {
    order.push_back(e);
    if (auto* d = dynamic_cast<TDesign*>(e)) {
      std::vector<TFP_Element*> inner = d->TabOrder();
      order.insert(order.end(), inner.begin(), inner.end());
    }
  }
  return order;
}

// Walks the flattened order in a circle, starting beside current and ending at current itself,
// which is therefore returned when it is the one usable stop. The result is null if nothing
// qualifies.
TFP_Element* TDesign::FindNextTabStop(const TFP_Element* current, bool forward) const {
  std::vector<TFP_Element*> order = TabOrder();
  const int n = (int)order.size();
  if (n == 0) return nullptr;
  int at = (int)(std::find(order.begin(), order.end(), current) - order.begin());
  // Not in the order: the walk starts just outside it.
  if (at == n) at = forward ? n - 1 : 0;
  // The whole chain of parents up to this surface has to be visible and enabled. An element on the
  // parking panel fails, as its chain does not reach this surface.
  auto usable = [this](const TFP_Element& e) {
    if (!e.TabStop || !e.Enabled()) return false;
    for (const TPanelControl* c = &e; c; c = c->Parent()) {
      if (!c->Visible() || !c->Enabled()) return false;
      if (c == this) return true;
    }
    return false;
  };
  for (int k = 1; k <= n; ++k) {
    // The second + n keeps the remainder from being negative: with n = 5, at = 0 and a backward
    // step, -1 % 5 is -1, and adding 5 gives 4, the last entry.
    TFP_Element* e = order[(size_t)(((at + (forward ? k : -k)) % n + n) % n)];
    if (usable(*e)) return e;
  }
  return nullptr;
}

int TDesign::IndexOfElement(const TFP_Element* element) const {
  // From the back: a panel is emptied from there, and new elements are asked for most.
  auto it = std::find(elements_.rbegin(), elements_.rend(), element);
  // The distance from a reverse iterator to rend() is the forward index plus one: the last of four
  // elements has distance 4 and so index 3. An element that is not found, null included, gives -1.
  return it == elements_.rend() ? -1 : (int)(elements_.rend() - it) - 1;
}

void TDesign::DeleteDecorItems() {
  // Backwards, so that a removal does not shift the elements still to be visited.
  for (int i = (int)elements_.size() - 1; i >= 0; --i)
    if (i < (int)elements_.size() && IsDecorItem(*elements_[i])) DeleteElement(*elements_[i]);
}

// Gives surface coordinates whether or not the element is selected. In a frame its own Left and
// Top are just the margin, so the position is worked out from the frame.
TPoint TDesign::ElementPos(const TFP_Element& element) const {
  if (TSizer* s = SizerOf(element)) return TPoint{s->Left() + M, s->Top() + M};
  return TPoint{element.Left(), element.Top()};
}

TRect TDesign::ElementRect(const TFP_Element& element) const {
  TPoint p = ElementPos(element);
  return TRect{p.X, p.Y, p.X + element.Width(), p.Y + element.Height()};
}

TRect TDesign::GetElementsBounds() {
  // The selection is given up on purpose: BoundsRect() of a framed element would be relative to
  // its frame and spoil the union.
  Deselect(-1);
  TRect r;
  for (TFP_Element* e : elements_) r = UnionRect(r, e->BoundsRect());
  return r;
}

// Looks for the first free spot on a raster, row by row from the top left, and keeps clear of the
// elements on the same page. The element keeps its size.
void TDesign::PlaceFree(TFP_Element& element) {
  const int gap = 8;
  // The raster is the grid, but at least 8 wide, so a very fine or zero grid size cannot make the
  // search crawl or stand still.
  const int step = std::max(ProgramSettings().GridSize, gap);
  const int w = element.Width(), h = element.Height();
  std::vector<TRect> taken;
  int bottom = 0;
  for (TFP_Element* e : elements_) {
    if (e == &element || e->FrontplattenNR != element.FrontplattenNR) continue;
    TRect r = ElementRect(*e);
    // Room around each one, so that neighbours do not touch.
    taken.push_back(TRect{r.Left - gap, r.Top - gap, r.Right + gap, r.Bottom + gap});
    bottom = std::max(bottom, r.Bottom);
  }
  auto free = [&](int x, int y) {
    TRect r{x, y, x + w, y + h};
    for (const TRect& t : taken)
      if (IntersectsRect(r, t)) return false;
    return true;
  };
  // The search area is at least as large as the element plus one step on either side, so even an
  // element larger than the surface has one position to try.
  int right = std::max(Width(), w + 2 * step);
  int lowest = std::max(Height(), h + 2 * step);
  for (int y = step; y + h <= lowest; y += step)
    for (int x = step; x + w <= right; x += step)
      if (free(x, y)) {
        element.SetBounds(x, y, w, h);
        return;
      }
  // Nothing was free, so it goes below the lowest element, rounded up to the raster: with bottom
  // 100, gap 8 and step 10 this is (100 + 8 + 9) / 10 * 10 = 110.
  int y = (bottom + gap + step - 1) / step * step;
  element.SetBounds(step, std::max(y, step), w, h);
}

TFP_Element& TDesign::DuplicateElement(TFP_Element& element) {
  // Out of its frame, the element's Left and Top are surface coordinates again, which the offset
  // of 4 below relies on. It also lets the duplicate command end its loop, which runs until no
  // frame is left.
  DeselectElement(element);
  TFP_Element& copy = CreateElement(element.ClassName());
  CopyRecord(element, copy, false);
  copy.SetBounds(element.Left() + 4, element.Top() + 4, copy.Width(), copy.Height());
  // The copied record may have brought the ZIndex of the source along; the numbers are set again
  // from the list, where the copy is last and so on top.
  RenumberZOrder();
  return copy;
}

// Copies by writing the source as a record into memory and reading that record into the target, so
// whatever the element's stream methods cover is copied without a second list of properties.
void TDesign::CopyRecord(TFP_Element& from, TFP_Element& to, bool keepPlace) {
  TMemoryStream ms;
  {
    // The inner scope ends the writer before the stream is rewound, so nothing can be written
    // after the seek.
    TWriter w(ms);
    from.WriteElementData(ms, w);
  }
  ms.Seek(0);
  int z = to.ZIndex, nr = to.FrontplattenNR;
  {
    TReader r(ms);
    // 255 is the highest version a uint8_t can hold, so the record just written is read as the
    // newest format.
    to.ReadElementData(ms, r, 255);
  }
  if (keepPlace) {
    // Copying the properties of one element to others leaves each in its place in the stacking
    // order and on its page.
    to.ZIndex = z;
    to.SetFrontplattenNR(nr);
  }
}

// ---------------------------------------------------------------------------------------------
// Selection

TSizer* TDesign::SizerOf(const TFP_Element& element) const {
  for (TSizer* s : sizers_)
    if (s->Element() == &element) return s;
  return nullptr;
}

bool TDesign::IsSelected(const TFP_Element& element) const { return SizerOf(element) != nullptr; }

std::vector<TFP_Element*> TDesign::Selection() const {
  std::vector<TFP_Element*> sel;
  for (TSizer* s : sizers_) sel.push_back(s->Element());
  return sel;
}

// Wraps the element in a new frame. Bad indexes, elements already selected, hidden ones and those
// with another parent, such as the parking panel, are passed over silently, so callers need not
// test first.
void TDesign::SelectElement(int index) {
  if (index < 0 || index >= (int)elements_.size()) return;
  TFP_Element* e = elements_[index];
  if (IsSelected(*e) || e->Parent() != this || !e->Visible()) return;
  auto* s = new TSizer();
  s->Owner = this;
  s->SetParent(this);
  s->MachTransparent = [this](TSizer&) { RefreshTransparency(); };
  s->SetColor(HintergrundFarbe);
  s->OnChange = [this](TSizer& x) { SizerChanged(x); };
  s->OnSetMoving = [this](TSizer& x) { SizerMoveStart(x); };
  s->OnResetMoving = [this](TSizer& x) { SizerMoveEnd(x); };
  s->SetSizeable(sizers_.empty());
  s->SetElement(e);
  // Must come before the element changes its parent, while its Left and Top still count from the
  // surface.
  s->SetBounds(e->Left() - M, e->Top() - M, e->Width() + 2 * M, e->Height() + 2 * M);
  // The frame takes the element's place among the controls before the element moves into it, so
  // selecting does not change what covers what.
  s->PlaceBehind(*e);
  sizers_.push_back(s);
  e->SetParent(s);
  e->SetBounds(M, M, e->Width(), e->Height());
  // Resizing is offered for a single selection; a second frame takes it away from the first as
  // well.
  for (TSizer* x : sizers_) x->SetSizeable(sizers_.size() == 1);
  Invalidate();
}

// A negative index clears the whole selection, and an index past the end does nothing. Elements go
// back to the surface at the place their frame had, so a move of the frame becomes a move of the
// element here.
void TDesign::Deselect(int index) {
  if (index >= (int)sizers_.size()) return;
  std::vector<TSizer*> affected;
  // Worked on as a copy, because sizers_ shrinks inside the loop.
  if (index < 0) affected = sizers_;
  else affected.push_back(sizers_[index]);
  for (TSizer* s : affected) {
    sizers_.erase(std::find(sizers_.begin(), sizers_.end(), s));
    if (forward_ == s) forward_ = nullptr;
    if (TFP_Element* e = s->Element()) {
      // The frame's position and stacking place are read while it still exists, and the element is
      // moved out of it before it is deleted.
      e->SetBounds(s->Left() + M, s->Top() + M, e->Width(), e->Height());
      e->SetParent(this);
      e->PlaceBehind(*s);
    }
    s->SetElement(nullptr);
    // Remembered before the delete, so that the overlay is redrawn once the frame is gone.
    bool outline = s->OutlineShown;
    delete s;
    if (outline) OverlayChanged();
  }
  for (TSizer* x : sizers_) x->SetSizeable(sizers_.size() == 1);
  Invalidate();
}

void TDesign::DeselectElement(TFP_Element& element) {
  for (size_t i = 0; i < sizers_.size(); ++i)
    if (sizers_[i]->Element() == &element) {
      Deselect((int)i);
      return;
    }
}

int TDesign::ElementAt(TPoint p) const {
  // From the top of the stack down, so the element the user sees at the point wins. A selected
  // element is hit anywhere in its frame, margin included.
  for (int i = (int)elements_.size() - 1; i >= 0; --i) {
    TFP_Element* e = elements_[i];
    // What is not shown cannot be clicked.
    if (!e->Visible()) continue;
    if (TSizer* s = SizerOf(*e)) {
      if (s->Visible() && ContainsInclusive(s->BoundsRect(), p)) return i;
    } else if (e->Parent() == this && ContainsInclusive(e->BoundsRect(), p)) {
      return i;
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Stacking

void TDesign::BringToFront() {
  // The selected elements keep their order among themselves: from A, b, C, d with b and d selected
  // comes A, C, b, d.
  std::vector<TFP_Element*> sel, rest;
  for (TFP_Element* e : elements_) (IsSelected(*e) ? sel : rest).push_back(e);
  for (TFP_Element* e : sel) {
    SizerOf(*e)->BringToFront();
    rest.push_back(e);
  }
  elements_ = rest;
  RenumberZOrder();
}

void TDesign::SendToBack() {
  std::vector<TFP_Element*> sel, rest;
  for (TFP_Element* e : elements_) (IsSelected(*e) ? sel : rest).push_back(e);
  // Backwards, because the frame sent last ends up lowest: the first selected element has to go
  // last to stay below the others.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) SizerOf(**it)->SendToBack();
  sel.insert(sel.end(), rest.begin(), rest.end());
  elements_ = sel;
  RenumberZOrder();
}

void TDesign::RenumberZOrder() {
  for (size_t i = 0; i < elements_.size(); ++i) elements_[i]->ZIndex = (int)i + 1;
}

// Rebuilds elements_ and the order of the controls from the ZIndex values by lifting the elements
// to the front in rising order. Equal numbers keep their present order: A, B, C with 2, 1, 2
// becomes B, A, C.
void TDesign::RestoreZOrder() {
  const int n = (int)elements_.size();
  for (int z = 1; z <= n; ++z) {
    // Collected first, since the list is rearranged while the hits are moved.
    std::vector<TFP_Element*> hit;
    for (TFP_Element* e : elements_)
      if (e->ZIndex == z) hit.push_back(e);
    for (TFP_Element* e : hit) {
      if (TSizer* s = SizerOf(*e)) s->BringToFront();
      else e->BringToFront();
      elements_.erase(std::find(elements_.begin(), elements_.end(), e));
      elements_.push_back(e);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Moving

void TDesign::SizerChanged(TSizer& sizer) {
  if (!sizer.Moving) return;
  int dx = sizer.MoveDelta.X, dy = sizer.MoveDelta.Y;
  for (TSizer* r : sizers_) {
    // A frame may stick out by its margin, so that the element itself can reach the edge. An
    // element at 20 has its frame at 20 - M; a step of -30 is cut to -20 and the element stops at
    // 0. To the right and below, a step that goes too far is dropped altogether.
    if (r->Left() + dx < -M) dx = -r->Left() - M;
    if (r->Top() + dy < -M) dy = -r->Top() - M;
    if (r->Left() + r->Width() + dx > Width() + M) dx = 0;
    if (r->Top() + r->Height() + dy > Height() + M) dy = 0;
  }
  if (dx != 0 || dy != 0) {
    RunState().ProjectModified = true;
    Moved = true;
    for (TSizer* r : sizers_) {
      r->SetBounds(r->Left() + dx, r->Top() + dy, r->Width(), r->Height());
      TFP_Element* e = r->Element();
      bool offGridX = dx != 0 && dx != ProgramSettings().GridSize;
      bool offGridY = dy != 0 && dy != ProgramSettings().GridSize;
      if (e && e->GetBisteTransparent() && (offGridX || offGridY)) {
        // Hidden while it captures what lies beneath, or it would find its own picture in the
        // background.
        e->SetVisible(false);
        r->Invalidate();
        e->CaptureBackground();
        e->SetVisible(true);
      }
    }
  }
  for (TFP_Element* e : elements_) e->Invalidate();
}

// Marks all frames as moving, not just the one grabbed, since they travel together. Moved is
// cleared so that SizerMoveEnd can tell a drag from a mere click.
void TDesign::SizerMoveStart(TSizer&) {
  Moved = false;
  for (TSizer* s : sizers_)
    if (!s->Moving) {
      s->Moving = true;
      s->Invalidate();
    }
  RunState().DefaultElementPos = TDefaultElementPos{32, 32};
}

void TDesign::SizerMoveEnd(TSizer&) {
  for (TSizer* s : sizers_)
    if (s->Moving) {
      s->Moving = false;
      s->Invalidate();
    }
  // The costly refresh is skipped when the mouse went down and up without moving anything.
  if (Moved) {
    RefreshTransparency();
    Moved = false;
  }
}

void TDesign::NudgeSelection(int dx, int dy) {
  if (sizers_.empty()) return;
  TSizer* s = sizers_.front();
  s->MoveDelta = TPoint{dx, dy};
  // SizerChanged ignores a frame that is not moving, so the first one is marked for the length of
  // the call; its delta carries the whole selection along.
  s->Moving = true;
  SizerChanged(*s);
  s->Moving = false;
}

// Kinds 0 to 3 stand for the left, right, top and bottom edge, 4 and 5 for the horizontal and
// vertical centre. One element is aligned to the grid and selected again; several are aligned to
// the one selected last, and the selection is then empty.
void TDesign::AlignSelection(int kind) {
  if (sizers_.empty() || kind < 0 || kind > 5) return;
  if (sizers_.size() == 1) {
    const int g = ProgramSettings().GridSize;
    if (g < 2) return;
    TFP_Element* e = sizers_.front()->Element();
    Deselect(0);
    int l = e->Left(), t = e->Top(), w = e->Width(), h = e->Height();
    // With a grid of 10, an element at 14 that is 33 wide has its right edge at 47. The nearest
    // line is 50, so kind 1 moves it to 17. An edge at 25 goes to 20, as ties round to even.
    auto nearestLine = [g](Extended v) { return Nearest(v / g) * g; };
    switch (kind) {
      case 0: l = nearestLine(l); break;
      case 1: l = nearestLine(l + w) - w; break;
      case 2: t = nearestLine(t); break;
      case 3: t = nearestLine(t + h) - h; break;
      case 4: l = nearestLine(l + w / 2.0L) - Nearest(w / 2.0L); break;
      case 5: t = nearestLine(t + h / 2.0L) - Nearest(h / 2.0L); break;
    }
    e->SetBounds(l, t, w, h);
    RefreshTransparency();
    SelectElement(IndexOfElement(e));
    return;
  }
  TFP_Element* ref = sizers_.back()->Element();
  // The reference leaves its frame first: its coordinates count from the surface again, and the
  // loop below does not touch it.
  Deselect((int)sizers_.size() - 1);
  int v = 0;
  switch (kind) {
    case 0: v = ref->Left(); break;
    case 1: v = ref->Left() + ref->Width(); break;
    case 2: v = ref->Top(); break;
    case 3: v = ref->Top() + ref->Height(); break;
    // Whole-number halves: a reference at 10 with width 25 has its centre at 22, and an element 8
    // wide then goes to 18.
    case 4: v = ref->Left() + ref->Width() / 2; break;
    case 5: v = ref->Top() + ref->Height() / 2; break;
  }
  while (!sizers_.empty()) {
    TFP_Element* e = sizers_.front()->Element();
    Deselect(0);
    int l = e->Left(), t = e->Top(), w = e->Width(), h = e->Height();
    switch (kind) {
      case 0: l = v; break;
      case 1: l = v - w; break;
      case 2: t = v; break;
      case 3: t = v - h; break;
      case 4: l = v - w / 2; break;
      case 5: t = v - h / 2; break;
    }
    e->SetBounds(l, t, w, h);
  }
  RefreshTransparency();
}

// Renews the background of the transparent elements. All of them are hidden first, then shown
// again from the lowest up, so each one captures those below it but not those above. Nested
// designs follow at the end.
void TDesign::RefreshTransparency() {
  ResizePending = false;
  Desktop().PanelHint(std::string());
  std::vector<TFP_Element*> transparent;
  for (TFP_Element* e : elements_)
    if (e->GetBisteTransparent()) transparent.push_back(e);
  for (TFP_Element* e : transparent) {
    if (TSizer* s = SizerOf(*e)) s->SetVisible(false);
    else e->SetVisible(false);
  }
  Invalidate();
  for (TFP_Element* e : transparent) {
    e->CaptureBackground();
    // A framed element was hidden through its frame and comes back the same way. Without a frame
    // it becomes visible if it belongs to the active page.
    if (TSizer* s = SizerOf(*e)) s->SetVisible(true);
    else e->SetVisible(e->FrontplattenNR == aktiveFrontplatte_);
    Invalidate();
  }
  for (TFP_Element* e : elements_)
    if (auto* d = dynamic_cast<TDesign*>(e)) d->RefreshTransparency();
}

// ---------------------------------------------------------------------------------------------
// Modes and pages

void TDesign::SetisEditing(bool v) {
  editing_ = v;
  // Frames exist for editing; leaving that mode returns the elements to the surface before they
  // are enabled.
  if (!v) Deselect(-1);
  for (TFP_Element* e : elements_) {
    e->SetEnabled(!v);
    e->userEdit = v;
  }
}

void TDesign::SetisVisible(bool v) {
  visible_ = v;
  SetVisible(v);
  // A nested design with no real content stays hidden even when this one is shown.
  for (TFP_Element* e : elements_)
    if (auto* d = dynamic_cast<TDesign*>(e)) d->SetisVisible(v && !IsEmptyDesign(*d));
}

void TDesign::SetAktiveFrontplatte(int n) {
  aktiveFrontplatte_ = n;
  for (TFP_Element* e : elements_)
    if (auto* d = dynamic_cast<TDesign*>(e)) d->SetAktiveFrontplatte(n);
  ShowPanel(n);
}

// Gives the elements of page n this surface as parent and parks all others. Selected elements of
// page n are left alone, because their parent has to remain the frame.
void TDesign::ShowPanel(int n) {
  TPanelControl& parking = EnsureParkingPanel();
  // A selected element leaves its frame before it is parked.
  for (int i = (int)sizers_.size() - 1; i >= 0; --i)
    if (sizers_[i]->Element() && sizers_[i]->Element()->FrontplattenNR != n) Deselect(i);
  for (int i = (int)elements_.size() - 1; i >= 0; --i) {
    TFP_Element* e = elements_[i];
    if (IsSelected(*e)) continue;
    e->SetParent(e->FrontplattenNR != n ? &parking : static_cast<TPanelControl*>(this));
  }
  // Changing parents can disturb the order of the controls, so it is set up again from ZIndex.
  RestoreZOrder();
}

// Changes the page number alone; the elements leave the surface when the page is next switched, so
// RunMenuCommand changes the tab afterwards.
void TDesign::MoveSelectionToPanel(int n) {
  for (TFP_Element* e : Selection()) e->SetFrontplattenNR(n);
  Deselect(-1);
}

std::string TDesign::DefaultPanelName() const {
  int tabs = TabControl ? TabControl->Count() : 0;
  // Numbered from the tab count: with two tabs present the next name ends in 3.
  return std::string(ByLanguage("Frontplatte ", "Front panel ", "Panneau de contr\xF4le ")) +
         std::to_string(tabs + 1);
}

void TDesign::AddPanelPage() {
  if (!TabControl) return;
  int i = TabControl->Add(DefaultPanelName());
  TabControl->SetTabIndex(i);
  TabControl->Change();
}

// ---------------------------------------------------------------------------------------------
// Streams

void TDesign::WriteElementPlacement(TFP_Element& element, TStream& stream, TWriter& writer) {
  TPoint p = ElementPos(element);
  writer.WriteInteger((int32_t)p.X);
  writer.WriteInteger((int32_t)p.Y);
  element.WriteElementData(stream, writer);
}

void TDesign::ReadElementPlacement(TFP_Element& element, TStream& stream, uint8_t fileVersion,
                                   TReader& reader) {
  // A frame would make the coordinates read below relative to itself.
  DeselectElement(element);
  int left = reader.ReadInteger();
  int top = reader.ReadInteger();
  element.SetBounds(left, top, element.Width(), element.Height());
  element.ReadElementData(stream, reader, fileVersion);
  // A project file read into memory stands for the file as much as the file itself does.
  if (!IsFileStream(stream)) element.SetFrontplattenNR(FrontplattenNR);
}

// Writes the number of decorations, then class name, position and record for each, then the
// settings of the surface. Other elements are not written here. LoadDesign depends on this order.
void TDesign::SaveDesign(TStream& stream, TWriter& w) {
  std::vector<TFP_Element*> decor;
  for (TFP_Element* e : elements_)
    if (IsDecorItem(*e)) decor.push_back(e);
  w.WriteInteger((int32_t)decor.size());
  for (TFP_Element* e : decor) {
    w.WriteString(std::string(e->ClassName()));
    WriteElementPlacement(*e, stream, w);
  }
  TRecordFields f(w);
  SettingsFields(f);
}

// One field list for both directions: SaveDesign passes a writer, LoadDesign a reader with the
// file version. A field added here is therefore written and read at the same place.
void TDesign::SettingsFields(TRecordFields& f) {
  if (f.Since(40)) FrameAndWebFields(f);
}

void TDesign::LoadDesign(TStream& stream, TReader& r, uint8_t fileVersion) {
  // The count is checked before anything is created: with 40 bytes left, more than 10 decorations
  // cannot be right, and the file is refused.
  int32_t n = r.ReadInteger();
  // Each decoration takes at least its class name and two integers.
  if (n < 0 || n > r.BytesLeft() / 4) Invalid();
  for (int32_t i = 0; i < n; ++i) {
    std::string name = r.ReadString();
    TFP_Element& e = CreateElement(name);
    try {
      ReadElementPlacement(e, stream, fileVersion, r);
    } catch (...) {
      // An element whose record fails halfway is removed again before the error goes on.
      // Decorations read before it stay on the surface.
      DeleteElement(e);
      throw;
    }
  }
  TRecordFields f(r, fileVersion);
  SettingsFields(f);
}

// ---------------------------------------------------------------------------------------------
// Mouse on the surface

void TDesign::BeforeEdit() {
  if (RunState().ProjectModified) Desktop().BeforePanelEdit();
}

void TDesign::MarkModified() { RunState().ProjectModified = true; }

void TDesign::OverlayChanged() {
  if (OnOverlayChanged) OnOverlayChanged();
}

// Hands out the frame once and clears the pointer. The address is looked up in sizers_ without
// being dereferenced, so a frame deleted in the meantime yields null.
TSizer* TDesign::TakeForward() {
  TSizer* s = forward_;
  forward_ = nullptr;
  if (s && std::find(sizers_.begin(), sizers_.end(), s) == sizers_.end()) return nullptr;
  return s;
}

// On an element it selects, adding to the selection with Shift and replacing it without. On empty
// ground it clears the selection unless Shift is held, and prepares a rubber band.
void TDesign::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!editing_) return;
  BeforeEdit();
  TPoint p{x, y};
  PressPoint = p;
  forward_ = nullptr;
  int i = ElementAt(p);
  if (i >= 0) {
    if (!(shift & ssShift)) Deselect(-1);
    SelectElement(i);
    // The frame now under the cursor takes the drag that follows, as the press let go of the
    // mouse for it.
    if (button == mbLeft) forward_ = SizerOf(*elements_[i]);
    return;
  }
  if (!sizers_.empty()) {
    if (!(shift & ssShift)) Deselect(-1);
    Invalidate();
    RefreshTransparency();
  }
  RubberBand = TRect{x, y, x, y};
  bandActive_ = true;
  clip_ = TRect{2, 2, Width() - 4, Height() - 4};
}

void TDesign::MouseMove(TShiftState shift, int x, int y) {
  if (ResizePending) RefreshTransparency();
  if (!editing_) return;
  if (forward_ && (shift & ssLeft)) {
    if (std::find(sizers_.begin(), sizers_.end(), forward_) != sizers_.end()) {
      TSizer* s = forward_;
      // The frame expects coordinates from its own corner, so its position is subtracted.
      s->MouseMove(shift, x - s->Left(), y - s->Top());
      return;
    }
    forward_ = nullptr;
  }
  if (shift & ssLeft) {
    if (!bandActive_) return;
    TPoint p{x, y};
    if (!clip_.IsEmpty()) {
      // The right edge is exclusive: on a surface 100 wide the clip runs from 2 to 96, and a
      // cursor at 150 gives 95. The max keeps the upper bound from falling below the lower one,
      // which std::clamp does not allow.
      p.X = std::clamp(p.X, clip_.Left, std::max(clip_.Left, clip_.Right - 1));
      p.Y = std::clamp(p.Y, clip_.Top, std::max(clip_.Top, clip_.Bottom - 1));
    }
    RubberBand.Right = p.X;
    RubberBand.Bottom = p.Y;
    RubberBandShown = true;
    OverlayChanged();
    return;
  }
  HoverHint(TPoint{x, y});
}

void TDesign::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbRight) return;
  if (TSizer* s = TakeForward()) {
    s->MouseUp(button, shift, x - s->Left(), y - s->Top());
  }
  if (RubberBandShown) {
    RubberBandShown = false;
    OverlayChanged();
    // Needed before the intersection test, as the band may have been drawn towards the upper left.
    RubberBand = Normalised(RubberBand);
    // SelectElement changes parents but not the order of elements_, so the index stays valid.
    // Framed and parked elements have another parent and are passed over.
    for (size_t i = 0; i < elements_.size(); ++i) {
      TFP_Element* e = elements_[i];
      if (e->Parent() == this && IntersectsRect(e->BoundsRect(), RubberBand)) SelectElement((int)i);
    }
  }
  bandActive_ = false;
  clip_ = TRect{};
  if (RunState().TransparencyRefreshPending) {
    RunState().TransparencyRefreshPending = false;
    Invalidate();
  }
}

void TDesign::HoverHint(TPoint p) {
  bool busy = false;
  for (TSizer* s : sizers_)
    if (s->Moving || s->Resizing() || s->OverHandle) busy = true;
  // While a frame is being moved or resized, or the cursor is on a handle, the panel hint is
  // cleared instead of naming an element.
  int i = busy ? -1 : ElementAt(p);
  if (i < 0) {
    Desktop().PanelHint(std::string());
    return;
  }
  TFP_Element* e = elements_[i];
  std::string text = e->Visible() ? e->Hint() + " " + e->ElementName : std::string();
  if (!text.empty() && text != " ") Desktop().PanelHint(text);
}

// Moves the selection from the given element to the one on top at p. Returns false, changing
// nothing, if there is none or it is already selected.
bool TDesign::SelectUnderCursor(TFP_Element& element, TPoint p) {
  int i = ElementAt(p);
  if (i < 0 || IsSelected(*elements_[i])) return false;
  DeselectElement(element);
  SelectElement(i);
  return true;
}

void TDesign::SizerMouseMove(TPoint p) {
  if (ResizePending) RefreshTransparency();
  if (editing_) HoverHint(p);
}

void TDesign::SizerOutlineChanged(TSizer&) { OverlayChanged(); }

// ---------------------------------------------------------------------------------------------
// Popup menu

std::vector<TDesignMenuItem> TDesign::PopupMenuItems() const {
  std::vector<TFP_Element*> sel = Selection();
  const size_t n = sel.size();
  bool oneClass = true;
  for (TFP_Element* e : sel)
    if (e->ClassName() != sel.front()->ClassName()) oneClass = false;
  // With nothing selected the command concerns the surface itself. Several elements share one
  // properties dialog if they are of the same class; a nested design has none here.
  bool propertiesEnabled = n == 0 || (oneClass && sel.front()->ClassName() != "TDesign");
  bool allDecor = n > 0;
  for (TFP_Element* e : sel)
    if (!IsDecorItem(*e)) allDecor = false;

  std::vector<TDesignMenuItem> m;
  auto add = [&](int cmd, const char* de, const char* en, const char* fr, bool enabled) {
    TDesignMenuItem it;
    it.Command = cmd;
    it.Caption = ByLanguage(de, en, fr);
    it.Enabled = enabled;
    m.push_back(it);
  };
  auto sep = [&] { m.push_back(TDesignMenuItem{}); };
  add(dcProperties, "Eigenschaften...", "Properties...", "Propri\xE9t\xE9s...", propertiesEnabled);
  add(dcFrameAndBackground, "Rahmen && Hintergrund...", "Frame && Background...",
      "Cadre && Fond...", n < 2);
  add(dcWeb, "Web...", "Web...", "Web...", n == 1 && CanBePublished(*sel.front()));
  sep();
  // The literal is split because a hex escape takes in all hex digits that follow: without the
  // break, the a of the next word would become part of the character code. The same holds for the
  // other split captions.
  add(dcToFront, "Nach vorne holen", "To front",
      "Vers l\xB4"
      "avant",
      n > 0);
  add(dcToBack, "Nach hinten setzen", "To back",
      "Vers l\xB4"
      "arri\xE8re",
      n > 0);
  sep();
  add(dcAddLabel, "Neuer Text", "Add label", "Ajouter texte", true);
  add(dcAddShape,
      "Neue Fl\xE4"
      "che",
      "Add shape", "Ajouter forme", true);
  add(dcAddFrame, "Neuer Rahmen", "Add frame", "Ajouter cadre", true);
  add(dcAddBitmap, "Neue Bitmap", "Add bitmap", "Ajouter image", true);
  add(dcAddScale, "Neue Skale", "Add scale",
      "Ajouter \xE9"
      "chelle",
      true);
  sep();
  // Deleting and duplicating are offered when the selection consists of decorations throughout;
  // one other element disables both.
  add(dcDelete, "L\xF6schen", "Delete", "Effacer", allDecor);
  sep();
  add(dcDuplicate, "Duplizieren", "Dublicate", "Dupliquer", allDecor);
  sep();
  if (TabControl) {
    add(dcNewPanel, "Neue Frontplatte hinzuf\xFCgen", "Add new front panel",
        "Ajouter nouveau panneau de contr\xF4le", true);
    m.back().Name = "NEUEFP";
    add(dcMoveToPanel, "Auf andere Frontplatte setzen...", "Move to front panel...",
        "D\xE9placer vers panneau de contr\xF4le...", n > 0 && CanMoveToPanel);
    // A reference into m: adding another item to m while it is in use could move the storage and
    // leave it dangling.
    TDesignMenuItem& sub = m.back();
    sub.Name = "FPLSUB";
    TDesignMenuItem first;
    first.Command = dcMoveToPanel;
    first.Caption = ByLanguage("Neue Frontplatte hinzuf\xFCgen", "Add new front panel",
                               "Ajouter nouveau panneau de contr\xF4le");
    // Tags tell the entries apart: -2 asks for a new page, -1 marks the separator, and from 0 up
    // they are tab indexes, as RunMenuCommand reads them.
    first.Tag = -2;
    sub.Items.push_back(first);
    TDesignMenuItem line;
    line.Tag = -1;
    sub.Items.push_back(line);
    for (int i = 0; i < TabControl->Count(); ++i) {
      TDesignMenuItem t;
      t.Command = dcMoveToPanel;
      t.Caption = TabControl->Tabs[i];
      t.Tag = i;
      sub.Items.push_back(t);
    }
  }
  return m;
}

void TDesign::RunMenuCommand(int command, int tag) {
  switch (command) {
    case dcProperties: EditSelectionProperties(); break;
    case dcFrameAndBackground: EditSelectionFrame(); break;
    case dcWeb: EditSelectionWeb(); break;
    case dcToFront: BringToFront(); break;
    case dcToBack: SendToBack(); break;
    case dcAddLabel: CreateElement("TBeschriftung"); break;
    case dcAddShape: CreateElement("TFlaeche"); break;
    case dcAddFrame: CreateElement("TRahmen"); break;
    case dcAddBitmap: CreateElement("TLogo"); break;
    case dcAddScale: CreateElement("TSkale"); break;
    case dcDelete:
      // Called once, before the first change. The loops here end because DeleteElement and
      // DuplicateElement both take the element out of the selection.
      Desktop().BeforePanelEdit();
      while (!sizers_.empty()) DeleteElement(*sizers_.front()->Element());
      break;
    case dcDuplicate:
      Desktop().BeforePanelEdit();
      while (!sizers_.empty()) DuplicateElement(*sizers_.front()->Element());
      break;
    case dcNewPanel: AddPanelPage(); break;
    case dcMoveToPanel:
      if (!TabControl) break;
      if (tag == -2) {
        // The page number is fixed before the page exists: with tabs 0 to 2 the elements get 3,
        // which is the index AddPanelPage then creates and shows.
        MoveSelectionToPanel(TabControl->Count());
        AddPanelPage();
      } else if (tag >= 0 && tag < TabControl->Count()) {
        MoveSelectionToPanel(tag);
        TabControl->SetTabIndex(tag);
        TabControl->Change();
      }
      break;
    default: break;
  }
}

// Edits the first selected element and, after OK and a confirmation, copies its record to the
// others, which keep their stacking place and page. The selection is cleared even when the dialog
// is cancelled.
void TDesign::EditSelectionProperties() {
  std::vector<TFP_Element*> sel = Selection();
  if (sel.empty()) {
    if (OnProperties) OnProperties(*this);
    return;
  }
  TFP_Element* first = sel.front();
  first->ApplyAspectRatio();
  first->Invalidate();
  int result = first->EditProperties();
  if (result == mrOk && sel.size() > 1 &&
      PanelMessageBox(Translate("Eigenschaften"),
                      Translate("S\xE4mtliche Eigenschaften f\xFCr gew\xE4hlte Objekte \xFC"
                                "bernehmen?"),
                      TPromptIcon::Question, TPromptButtons::YesNo) == mrYes) {
    for (size_t i = 1; i < sel.size(); ++i) {
      CopyRecord(*first, *sel[i], true);
      sel[i]->ApplyAspectRatio();
      sel[i]->Invalidate();
    }
  }
  Deselect(-1);
}

void TDesign::EditSelectionFrame() {
  std::vector<TFP_Element*> sel = Selection();
  if (sel.empty()) {
    EditFrameAndBackground();
    return;
  }
  TFP_Element* e = sel.front();
  e->EditFrameAndBackground();
  e->ApplyAspectRatio();
  // The dialog may have changed the element's size; the frame is fitted around it again, with the
  // margin on both sides.
  if (TSizer* s = SizerOf(*e))
    s->SetBounds(s->Left(), s->Top(), e->Width() + 2 * M, e->Height() + 2 * M);
  RefreshTransparency();
  e->Invalidate();
}

void TDesign::EditSelectionWeb() {
  std::vector<TFP_Element*> sel = Selection();
  if (sel.empty()) return;
  TFP_Element* e = sel.front();
  e->ApplyAspectRatio();
  e->Invalidate();
  if (e->ShowWebDialog() == mrOk) {
    // Done before the properties are copied, so the edited element already has its final number by
    // then.
    RenumberWebOrder(*e);
    if (sel.size() > 1 &&
        PanelMessageBox(Translate("Eigenschaften"),
                        Translate("S\xE4mtliche Eigenschaften f\xFCr gew\xE4hlte Objekte \xFC"
                                  "bernehmen?"),
                        TPromptIcon::Question, TPromptButtons::YesNo) == mrYes) {
      for (size_t i = 1; i < sel.size(); ++i) CopyRecord(*e, *sel[i], true);
    }
  }
  Deselect(-1);
}

// Makes room at the number the edited element asked for, then numbers the published ones from 1
// without gaps. If it asks for 2 while others have 1, 2 and 3, these become 1, 3 and 4.
// Unpublished elements take no number in the final count.
void TDesign::RenumberWebOrder(TFP_Element& edited) {
  for (TFP_Element* e : elements_)
    if (e != &edited && e->WebSortOrder >= edited.WebSortOrder) ++e->WebSortOrder;
  std::vector<TFP_Element*> order = elements_;
  // Stable, so elements with equal numbers stay in stacking order.
  std::stable_sort(order.begin(), order.end(), [](TFP_Element* a, TFP_Element* b) {
    return a->WebSortOrder < b->WebSortOrder;
  });
  int k = 0;
  for (TFP_Element* e : order)
    if (e->IsPublished()) e->WebSortOrder = ++k;
}

// ---------------------------------------------------------------------------------------------
// Passed on to the children

std::string TDesign::ChildPrefix(const std::string& prefix) const {
  return ElementName.empty() ? prefix : prefix + "." + ElementName;
}

void TDesign::ApplyPreset() {
  for (size_t i = 0; i < elements_.size(); ++i) elements_[i]->ApplyPreset();
}

void TDesign::ResetContents() {
  for (size_t i = 0; i < elements_.size(); ++i) elements_[i]->ResetContents();
}

// A nested design takes its children along, or they would be parked when its page is shown.
void TDesign::SetFrontplattenNR(int nr) {
  TFP_Element::SetFrontplattenNR(nr);
  for (int i = (int)elements_.size() - 1; i >= 0; --i) elements_[i]->SetFrontplattenNR(nr);
}

void TDesign::SaveSettings(TIniFile& ini, const std::string& prefix) {
  std::string p = ChildPrefix(prefix);
  for (int i = (int)elements_.size() - 1; i >= 0; --i) elements_[i]->SaveSettings(ini, p);
}

bool TDesign::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string p = ChildPrefix(prefix);
  bool ok = true;
  // Goes on after a failure, so the remaining elements are still loaded or checked; the result is
  // true if all of them succeeded.
  for (int i = (int)elements_.size() - 1; i >= 0; --i)
    if (!elements_[i]->LoadSettings(ini, p, checkOnly)) ok = false;
  return ok;
}

bool TDesign::SetQualifiedName(const std::string& prefix, const std::string& wanted) {
  QualifiedName = ChildPrefix(prefix);
  bool any = false;
  // No early exit on a match, because the call also gives each child its qualified name.
  for (TFP_Element* e : elements_)
    if (e->SetQualifiedName(QualifiedName, wanted)) any = true;
  return any;
}

void TDesign::HotkeyDown(uint16_t key, TShiftState shift) {
  for (int i = (int)elements_.size() - 1; i >= 0; --i) elements_[i]->HotkeyDown(key, shift);
}

void TDesign::HotkeyUp(uint16_t key, TShiftState shift) {
  for (int i = (int)elements_.size() - 1; i >= 0; --i) elements_[i]->HotkeyUp(key, shift);
}

void TDesign::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  const TPanelControl* p = Parent();
  // The grid belongs to the outermost design. A nested one has a design as parent, or a frame
  // while it is selected, and leaves the grid out.
  if (dynamic_cast<const TDesign*>(p) || dynamic_cast<const TSizer*>(p)) return;
  const int g = ProgramSettings().GridSize;
  if (!ProgramSettings().GridVisible || g < 2 || ProgramSettings().StandaloneMode ||
      RunState().SimRunning)
    return;
  canvas.Pen = TPen{ProgramSettings().GridColor, 0};
  for (int k = 0; k <= Width() / g + 1; ++k) {
    // Shifts the lines so that they fall on multiples of g in the parent's coordinates: at Left 23
    // with g = 10 they are drawn at -3, 7 and 17, which is 20, 30 and 40 there. The shift is why
    // the loop runs one line further.
    int x = k * g - Left() % g;
    canvas.Line(x, 0, x, Height());
  }
  for (int k = 0; k <= Height() / g + 1; ++k) {
    int y = k * g - Top() % g;
    canvas.Line(0, y, Width(), y);
  }
}

// A design counts as empty if it holds nothing, or nothing but designs that are empty themselves,
// to any depth.
bool IsEmptyDesign(const TDesign& design) {
  for (TFP_Element* e : design.Elements()) {
    auto* d = dynamic_cast<TDesign*>(e);
    if (!d || !IsEmptyDesign(*d)) return false;
  }
  return true;
}

const TElementClass TDesign::Row{.Name = "TDesign", .Create = &MakeElement<TDesign>};

void RegisterDesignClass() { ElementClasses().Register(TDesign::Row); }
