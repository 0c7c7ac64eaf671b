/*
 * Turns mouse events and menu commands into changes of a board's items, selection, zoom and scroll
 * position. Mode decides what a press means: MouseDown passes it to selecting, wiring, text or
 * zooming, MouseMove updates the drag or rubber rectangle that follows, and MouseUp finishes it,
 * for drags through DragEnd. Inserted circuits use the same drag path, with the previous mode
 * saved until they are dropped. Mouse positions arrive in device pixels and are converted with the
 * present zoom and scroll, so a board point must be taken before either changes. Views learn of
 * changes through the board's observer and the optional callbacks.
 */
#include "core/BoardEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "core/BT_Textlabel.h"
#include "core/CircuitStream.h"
#include "core/Iobt.h"
#include "core/MacroBlock.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/Wiring.h"
#include "services/Translate.h"

namespace {
using K = TBauteil::TItemKind;
// Nil is accepted and gives nil. The item kind is what makes the static cast valid, so the result
// is nil for anything that is not a segment.
TSegment* AsSegment(TBauteil* item) {
  return item && item->ItemKind() == K::Segment ? static_cast<TSegment*>(item) : nullptr;
}
bool IsStub(TBauteil* item) {
  TSegment* s = AsSegment(item);
  return s && s->IsPinStub();
}
bool IsWire(TBauteil* item) {
  TSegment* s = AsSegment(item);
  return s && !s->IsPinStub();
}
TIOBauteil* AsBlock(TBauteil* item) {
  return item && item->IsBlockItem() ? static_cast<TIOBauteil*>(item) : nullptr;
}
// The casts through uint32_t keep a negative coordinate from spreading its sign bits into the
// other half: (1, -1) gives 0x00000001FFFFFFFF.
uint64_t PointKey(TPoint p) { return ((uint64_t)(uint32_t)p.X << 32) | (uint32_t)p.Y; }
// The grid step is 20 board units. Ties go to the even multiple, so 30 and 50 both become 40,
// while 10 becomes 0.
int SnapCoord(int v) { return (int)RoundHalfEven((long double)v / 20) * 20; }
}  // namespace

BoardEditor::BoardEditor(TPlatine& board) : Board(board) {}

// ---------------------------------------------------------------- mapping

int BoardEditor::PixelsPer254() const {
  // A zoom that is no number never equals itself and is worked out every time.
  if (Zoom != pixelsZoom_) {
    // At zoom 1 a length of 254 board units takes 16 pixels. The scale is a whole number, so zoom
    // 1.1 gives 17.6 and is used as 18.
    pixelsPer254_ = (int)RoundHalfEven((long double)Zoom * 16);
    pixelsZoom_ = Zoom;
  }
  return pixelsPer254_;
}

// The product is formed in 64 bits because scale times board size could pass the range of int
// before the division.
int BoardEditor::ControlSize() const { return (int)((int64_t)PixelsPer254() * kBoardUnits / 254); }

// `px` is relative to the visible part, so the scroll offset is added before scaling. At zoom 1
// without scrolling, pixel 8 is board unit 127 (8 * 254 / 16).
TPoint BoardEditor::DeviceToBoard(TPoint px) const {
  int r = PixelsPer254();
  return TPoint{(int)std::lround((px.X + ScrollX) * 254.0 / r),
                (int)std::lround((px.Y + ScrollY) * 254.0 / r)};
}

TPoint BoardEditor::BoardToDevice(TPoint b) const {
  int r = PixelsPer254();
  return TPoint{(int)std::lround(b.X * r / 254.0) - ScrollX,
                (int)std::lround(b.Y * r / 254.0) - ScrollY};
}

TRect BoardEditor::BoardToDevice(const TRect& r) const {
  TPoint a = BoardToDevice(TPoint{r.Left, r.Top});
  TPoint b = BoardToDevice(TPoint{r.Right, r.Bottom});
  return TRect{a.X, a.Y, b.X, b.Y};
}

TPoint BoardEditor::SnapToGrid(TPoint p) { return TPoint{SnapCoord(p.X), SnapCoord(p.Y)}; }

// One canvas serves the hit tests. It is set to the present zoom and scroll and emptied on each
// call, so a reference from an earlier call must not be relied on after a later one.
RecordingCanvas& BoardEditor::HitCanvas() {
  hitCanvas_.Scale = PixelsPer254() / 254.0;
  hitCanvas_.Offset = TPoint{-ScrollX, -ScrollY};
  hitCanvas_.Clear();
  return hitCanvas_;
}

// ---------------------------------------------------------------- events

void BoardEditor::Changed() {
  if (Board.Observer) Board.Observer->Changed(Board);
}
void BoardEditor::ToolsChanged() {
  if (Board.Observer) Board.Observer->ToolsChanged(Board);
}
void BoardEditor::ModeChanged() {
  if (Board.Observer) Board.Observer->ModeChanged(Board);
}
void BoardEditor::Invalidate() {
  if (Board.Observer) Board.Observer->InvalidateRect(Board, TRect{0, 0, kBoardUnits, kBoardUnits});
}

// ---------------------------------------------------------------- zoom

void BoardEditor::ScrollTo(int x, int y) {
  // The inner max keeps the upper limit from going negative when the board is smaller than the
  // view; std::clamp needs its low bound no greater than its high one. Such a board stays at
  // scroll 0.
  int size = ControlSize();
  ScrollX = std::clamp(x, 0, std::max(0, size - ViewWidth));
  ScrollY = std::clamp(y, 0, std::max(0, size - ViewHeight));
}

void BoardEditor::SetZoom(double z) {
  Zoom = std::clamp(z, 0.5, 20.0);
  // The board's pixel size follows the zoom, so the old scroll position may now lie past the end
  // and is limited again.
  ScrollTo(ScrollX, ScrollY);
  Changed();
}

// Works with the zoom already in force, so callers set Zoom first. Near the board's edge ScrollTo
// limits the position and `b` ends up off the middle.
void BoardEditor::CentreOn(TPoint b) {
  int r = PixelsPer254();
  ScrollTo((int)((int64_t)b.X * r / 254) - ViewWidth / 2,
           (int)((int64_t)b.Y * r / 254) - ViewHeight / 2);
}

void BoardEditor::ZoomAll() {
  // An exact fit would need the factor 254 / 16 = 15.875. With 15 the board fills about 94% of the
  // tighter side, unless the zoom limits apply.
  Zoom = std::clamp(std::min(ViewWidth * 15.0 / kBoardUnits, ViewHeight * 15.0 / kBoardUnits), 0.5,
                    20.0);
  ScrollTo(0, 0);
  Invalidate();
  Changed();
}

void BoardEditor::ZoomToItems(bool selectedOnly) {
  TRect b;
  // With nothing to show, zoom and scroll stay as they are and no event is sent.
  if (!GetItemsBounds(selectedOnly, b)) return;
  double r = PixelsPer254() / 254.0;
  // These are the pixel sizes at the present zoom, so the fit below is a ratio applied to Zoom.
  // The minimum of 1 keeps a flat item such as a level wire from dividing by zero. At zoom 2,
  // bounds 2540 units wide take 320 pixels; a view of 670 less the 30 margin gives 640 / 320 * 2 =
  // 4.
  double w = std::max(1, b.Width()) * r, h = std::max(1, b.Height()) * r;
  Zoom = std::clamp(std::min((ViewWidth - 30) / w, (ViewHeight - 30) / h) * Zoom, 0.5, 20.0);
  CentreOn(TPoint{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
  Invalidate();
  Changed();
}

void BoardEditor::ZoomToItemsAtMost(double maxZoom) {
  TRect b;
  if (!GetItemsBounds(false, b)) return;
  ZoomToItems(false);
  // The fit is made first and only replaced when it came out too large, so a big circuit is still
  // shown whole.
  if (Zoom <= maxZoom) return;
  Zoom = std::clamp(maxZoom, 0.5, 20.0);
  CentreOn(TPoint{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
  Invalidate();
  Changed();
}

void BoardEditor::ZoomInAt(TPoint px) {
  // Taken before Zoom changes, since the conversion uses it. The point then moves to the middle of
  // the view instead of staying under the pointer.
  TPoint b = DeviceToBoard(px);
  Zoom = std::clamp(Zoom * 1.4, 0.5, 20.0);
  CentreOn(b);
  Invalidate();
  Changed();
}

void BoardEditor::ZoomOutAt(TPoint px) {
  TPoint b = DeviceToBoard(px);
  Zoom = std::clamp(Zoom / 1.4, 0.5, 20.0);
  CentreOn(b);
  Invalidate();
  Changed();
}

void BoardEditor::ZoomWheel(bool up, TPoint px) {
  // The wheel is ignored while wiring, placing text or inserting.
  if (Mode != TPlatineMode::pmZoom && Mode != TPlatineMode::pmSelect) return;
  TPoint b = DeviceToBoard(px);
  Zoom = std::clamp(up ? Zoom * 1.1 : Zoom / 1.1, 0.5, 20.0);
  // ScrollTo may hold the view back at the board's edge, so the point's place is worked out afresh
  // below and not assumed to be the middle.
  CentreOn(b);
  Invalidate();
  Changed();
  // The pointer stays on the board point it was over.
  LastMouse = BoardToDevice(b);
  if (OnMoveMouse) OnMoveMouse(LastMouse);
}

// ---------------------------------------------------------------- queries

bool BoardEditor::HasSelection() const {
  return std::any_of(Board.Items.begin(), Board.Items.end(),
                     [](TBauteil* i) { return i->Selected; });
}

bool BoardEditor::ClipboardHasData() const { return Clipboard && Clipboard->Size() > 0; }

// Wires and pin stubs are left out, so a block selected together with its wires counts as one.
int BoardEditor::SelectedCount() const {
  int n = 0;
  for (TBauteil* i : Board.Items)
    if (i->Selected && !AsSegment(i)) ++n;
  return n;
}

TBauteil* BoardEditor::SingleSelectedItem() const {
  if (SelectedCount() != 1) return nullptr;
  for (TBauteil* i : Board.Items)
    if (i->Selected && !AsSegment(i)) return i;
  return nullptr;
}

// Counts blocks alone: selected labels or wires beside the block do not matter, unlike in
// SingleSelectedItem, where a label counts too.
bool BoardEditor::SingleBlockSelected() const {
  int n = 0;
  for (TBauteil* i : Board.Items)
    if (i->Selected && AsBlock(i)) ++n;
  return n == 1;
}

bool BoardEditor::SingleMacroSelected() const {
  if (!SingleBlockSelected()) return false;
  for (TBauteil* i : Board.Items)
    if (i->Selected && AsBlock(i)) return i->ItemKind() == K::Macro;
  return false;
}

// One item needs properties of its own. Several must share the C++ class of the first that has
// properties, because EditSelectedProperties copies one item's record into the others.
bool BoardEditor::CanEditProperties() const {
  std::vector<TBauteil*> sel;
  for (TBauteil* i : Board.Items)
    if (i->Selected && !AsSegment(i)) sel.push_back(i);
  if (sel.empty()) return false;
  bool some =
      std::any_of(sel.begin(), sel.end(), [](TBauteil* i) { return i->HasProperties != 0; });
  if (sel.size() == 1) return some;
  if (!some) return false;
  const TBauteil* first =
      *std::find_if(sel.begin(), sel.end(), [](TBauteil* i) { return i->HasProperties; });
  return std::all_of(sel.begin(), sel.end(),
                     [&](TBauteil* i) { return typeid(*i) == typeid(*first); });
}

// Pin stubs are left out of the bounds. When no item qualifies the result is false and `r` is not
// written.
bool BoardEditor::GetItemsBounds(bool selectedOnly, TRect& r) const {
  bool any = false;
  for (TBauteil* i : Board.Items) {
    if (selectedOnly && !i->Selected) continue;
    if (IsStub(i)) continue;
    TRect b = i->GetBounds();
    r = any ? UnionRect(r, b) : b;
    any = true;
  }
  return any;
}

// ---------------------------------------------------------------- commands

void BoardEditor::SelectItem(TBauteil& item, bool b) {
  // Selected may hold any nonzero value, so it is reduced to a bool before comparing. An unchanged
  // item is not repainted, which InsertFromStream has to work around.
  if ((item.Selected != 0) == b) return;
  item.SetSelected(b);
  Board.InvalidateObject(item);
}

void BoardEditor::SelectAll(bool b) {
  for (TBauteil* i : Board.Items)
    if (!IsStub(i)) SelectItem(*i, b);
}

void BoardEditor::DeleteSelected() {
  DetachSelection(Board);
  std::vector<TBauteil*> victims;
  bool connector = false;
  // The victims are collected first because deleting changes the item list.
  for (TBauteil* i : Board.Items)
    if (i->Selected && !IsStub(i)) victims.push_back(i);
  for (TBauteil* i : victims) {
    // Deleting one victim may take another with it. The pointer must therefore be looked up in the
    // list before anything is read through it.
    if (Board.IndexOf(i) < 0) continue;
    connector = connector || i->ItemKind() == K::Connector;
    Board.DeleteItem(i);
  }
  if (!victims.empty()) RunState().ProjectModified = true;
  Invalidate();
  if (connector && OnConnectorsChanged) OnConnectorsChanged();
  ToolsChanged();
}

void BoardEditor::BringToFront() {
  std::vector<TBauteil*>& items = Board.Items;
  // The stable partition keeps the order within both groups, so selected items that overlap do not
  // change places among themselves.
  std::stable_partition(items.begin(), items.end(), [](TBauteil* i) { return !i->Selected; });
  for (TBauteil* i : items)
    if (i->Selected) Board.InvalidateObject(*i);
  Board.InvalidateSimulation();
  RunState().ProjectModified = true;
}

// With A and C selected, the order A b C d becomes C A b d.
void BoardEditor::SendToBack() {
  std::vector<TBauteil*>& items = Board.Items;
  std::vector<TBauteil*> moved, rest;
  for (TBauteil* i : items) (i->Selected ? moved : rest).push_back(i);
  // Each selected item moved to the front in turn: they end up in reverse order.
  std::reverse(moved.begin(), moved.end());
  for (TBauteil* i : moved) Board.InvalidateObject(*i);
  moved.insert(moved.end(), rest.begin(), rest.end());
  items.swap(moved);
  Board.InvalidateSimulation();
  RunState().ProjectModified = true;
}

// Opens the dialog of the first selected item that has properties. If the user agrees, the result
// is copied to the other selected items by saving that item's record and loading it into each of
// them.
void BoardEditor::EditSelectedProperties() {
  TBauteil* edited = nullptr;
  for (TBauteil* i : Board.Items)
    if (i->Selected && i->HasProperties) {
      edited = i;
      break;
    }
  if (!edited) return;
  int result = edited->EditProperties();
  if (result == 1 && SelectedCount() > 1 && AskYesNo &&
      AskYesNo(Translate("Eigenschaften"),
               Translate("S\xE4mtliche Eigenschaften f\xFCr gew\xE4hlte Objekte \xFC"
                         "bernehmen?"))) {
    TMemoryStream record;
    {
      // The inner scope ends the writer before the record is read back.
      TWriter w(record);
      edited->SaveToStream(record, w);
    }
    // The targets are taken first: renewing a block's pin stubs deletes segments, so the item
    // list must not be walked while it changes.
    std::vector<TBauteil*> targets;
    bool after = false;
    // `edited` is the first selected item with properties, so selected items ahead of it have none
    // to receive and are passed over.
    for (TBauteil* i : Board.Items) {
      if (i == edited) after = true;
      else if (after && i->Selected && !AsSegment(i)) targets.push_back(i);
    }
    for (TBauteil* i : targets) {
      // The record carries the position of the edited item too, so each target's own place is kept
      // and put back after loading. Without this the items would all land on one spot.
      int x = i->X, y = i->Y;
      record.Seek(0);
      TReader r(record);
      TIOBauteil* block = AsBlock(i);
      if (block) DetachSelection(Board);
      i->LoadFromStream(record, r, 255);
      i->X = x;
      i->Y = y;
      if (block) {
        // Loading may change size and pins, so the geometry is renewed first and the stubs are
        // then made anew from it.
        block->UpdateGeometry();
        Board.RemovePinStubs(*block);
        Board.CreatePinStubs(*block);
        block->SetSelected(true);
      }
    }
    Board.InvalidateSimulation();
  }
  NormalizeSelection(Board);
  RunState().ProjectModified = true;
  Invalidate();
}

// Mirrors the first selected block in item order and returns at once. Replacing the stubs changes
// the item list, so the loop must not go on after it.
void BoardEditor::MirrorSelected() {
  for (TBauteil* i : Board.Items) {
    TIOBauteil* b = AsBlock(i);
    if (!b || !b->Selected) continue;
    DetachSelection(Board);
    b->SetMirrored(!b->Mirrored);
    Board.RemovePinStubs(*b);
    // The old stubs are gone, so the flags that a wire ends at them are cleared before new stubs
    // are made at the mirrored places.
    for (TBauteilPin& p : b->Inputs) p.Connected = 0;
    for (TBauteilPin& p : b->Outputs) p.Connected = 0;
    Board.CreatePinStubs(*b);
    b->SetSelected(true);
    NormalizeSelection(Board);
    Board.InvalidateSimulation();
    RunState().ProjectModified = true;
    Invalidate();
    return;
  }
}

// Deletes wires of no length, then selects at most one wire with an open end; true means it found
// one. Selected segments are not counted as neighbours, so the next step treats that wire as gone
// and can find the one behind it.
bool BoardEditor::TidyUpStep() {
  // Wires of length zero go first.
  std::vector<TBauteil*> zero;
  for (TBauteil* i : Board.Items)
    if (IsWire(i)) {
      auto* s = static_cast<TSegment*>(i);
      if (s->StartPoint() == s->EndPoint()) zero.push_back(i);
    }
  for (TBauteil* i : zero) Board.DeleteItem(i);
  if (!zero.empty()) RunState().ProjectModified = true;
  std::unordered_map<uint64_t, int> ends;
  for (TBauteil* i : Board.Items) {
    TSegment* s = AsSegment(i);
    if (!s || s->Selected) continue;
    // Pin stubs are counted as well, so a wire end on a pin's tip reaches 2 and is not open.
    ++ends[PointKey(s->StartPoint())];
    if (s->EndPoint() != s->StartPoint()) ++ends[PointKey(s->EndPoint())];
  }
  for (size_t k = Board.Items.size(); k-- > 0;) {
    TBauteil* i = Board.Items[k];
    if (!IsWire(i) || i->Selected) continue;
    auto* s = static_cast<TSegment*>(i);
    // Its own end counts once at each point.
    if (ends[PointKey(s->StartPoint())] < 2 || ends[PointKey(s->EndPoint())] < 2) {
      SelectItem(*s, true);
      return true;
    }
  }
  return false;
}

void BoardEditor::TidyUp() {
  SelectAll(false);
  // For wires a-b and b-c with c open, the first step selects b-c; then b has a single end left
  // and a-b is selected too. The loop ends because each further round needs another unselected
  // wire. The wires found stay selected and are not deleted here.
  while (TidyUpStep()) {}
  ToolsChanged();
}

void BoardEditor::Copy() {
  if (!Clipboard) return;
  CopyToClipboard(Board, *Clipboard);
}

void BoardEditor::Cut() {
  // Without a clipboard nothing is deleted, as the items could not be pasted back.
  if (!Clipboard) return;
  CopyToClipboard(Board, *Clipboard);
  DeleteSelected();
  RunState().ProjectModified = true;
}

void BoardEditor::Paste() {
  if (!Clipboard) return;
  InsertFromStream(*Clipboard, kCircuitFileVersion);
}

// Goes through the clipboard and replaces its content; the copy then hangs on the mouse until it
// is dropped.
void BoardEditor::Duplicate() {
  Copy();
  Paste();
}

void BoardEditor::InsertFromStream(TStream& stream, uint8_t fileVersion) {
  // A second insertion is refused while one is under way, since it would overwrite the saved mode
  // with pmInsert and DragEnd could not return to the earlier one.
  if (Mode == TPlatineMode::pmInsert || stream.Size() < 3) return;
  std::vector<TBauteil*> added = InsertCircuit(Board, stream, fileVersion);
  if (added.empty()) return;
  RunState().ProjectModified = true;
  SavedMode = Mode;
  SavedCursor = Cursor;
  Mode = TPlatineMode::pmInsert;
  Cursor = TBoardCursor::Hand;
  TRect b;
  GetItemsBounds(true, b);
  // The drag starts at the middle of the new items in device pixels, so the first mouse move
  // shifts them by the whole distance to the pointer.
  DragStart = BoardToDevice(TPoint{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
  Dragging = true;
  MovedFlag = false;
  ConfineMouse(true);
  AutoScrollEnabled = !OpenHwPropsAfterInsert;
  // The items follow the mouse from the middle of the visible board.
  LastMouse = TPoint{ViewWidth / 2, ViewHeight / 2};
  if (OnMoveMouse) OnMoveMouse(LastMouse);
  for (TBauteil* i : added)
    if (!IsStub(i)) {
      // SelectItem does nothing for an item that is already selected; clearing the flag first
      // makes sure it is repainted.
      i->SetSelected(false);
      SelectItem(*i, true);
    }
  bool connector = std::any_of(added.begin(), added.end(),
                               [](TBauteil* i) { return i->ItemKind() == K::Connector; });
  if (connector && OnConnectorsChanged) OnConnectorsChanged();
  ModeChanged();
  ToolsChanged();
  Invalidate();
}

void BoardEditor::SetMode(TPlatineMode m) {
  // An insertion can be left only through DragEnd, which keeps or deletes the hanging items and
  // restores the saved mode.
  if (Mode == TPlatineMode::pmInsert) return;
  // Drops just the piece being drawn; pieces laid by earlier presses are already on the board.
  if (WireInProgress) {
    WireInProgress = false;
    Dragging = false;
  }
  Mode = m;
  Cursor = m == TPlatineMode::pmZoom   ? TBoardCursor::Zoom
           : m == TPlatineMode::pmText ? TBoardCursor::Text
           : m == TPlatineMode::pmWire ? TBoardCursor::None
                                       : TBoardCursor::Default;
  ModeChanged();
  Invalidate();
}

// ---------------------------------------------------------------- mouse

TSegment* BoardEditor::PinAreaAt(TPoint b) {
  RecordingCanvas& c = HitCanvas();
  for (TBauteil* i : Board.Items) {
    TSegment* s = AsSegment(i);
    if (s && s->IsPinStub() && s->HitPinArea(b, c)) return s;
  }
  return nullptr;
}

// Gives the pin's tip and not the pressed point, so a wire begun anywhere in the pin's reach still
// meets the pin.
std::optional<TPoint> BoardEditor::PinReachAt(TPoint b) {
  RecordingCanvas& c = HitCanvas();
  for (TBauteil* i : Board.Items) {
    TSegment* s = AsSegment(i);
    if (!s || !s->IsPinStub()) continue;
    if (std::optional<TPoint> t = s->HitPinReach(b, c)) return t;
  }
  return std::nullopt;
}

std::optional<TPoint> BoardEditor::SelectModeWireStart(TPoint b) {
  std::optional<TPoint> reach = PinReachAt(b);
  if (!reach) return reach;
  // A pin's name may lie over another block's body: there the body is what the user grabs, and
  // only a pin's tip itself starts a wire.
  for (TBauteil* i : Board.Items)
    if (auto* block = dynamic_cast<TIOBauteil*>(i)) {
      // The first block in item order whose body holds the point decides, its edges included. Tips
      // of all pins are then tried, not just those of this block.
      const TRect& r = block->BodyRect;
      if (b.X < r.Left || b.X > r.Right || b.Y < r.Top || b.Y > r.Bottom) continue;
      for (TBauteil* j : Board.Items)
        if (TSegment* s = AsSegment(j); s && s->IsPinStub())
          if (std::optional<TPoint> tip = s->HitPinTip(b)) return tip;
      return std::nullopt;
    }
  return reach;
}

void BoardEditor::MouseDown(TBoardButton button, TShiftState shift, TPoint px) {
  if (SkipNextMouseDown) {
    SkipNextMouseDown = false;
    return;
  }
  LastMouse = px;
  if (button == TBoardButton::mbRight) {
    if (RubberRect) {
      RubberRect.reset();
      Invalidate();
    }
    // Selects what lies under the pointer before the popup is requested below, so the menu acts on
    // that item.
    if (Mode == TPlatineMode::pmSelect) SelectPress(button, shift, px);
    if (Mode == TPlatineMode::pmText) {
      SetMode(TPlatineMode::pmSelect);
      // Returning here matters: the mode is now pmSelect, and the switch below would open the
      // popup.
      return;
    }
  }
  TPoint p = DeviceToBoard(px);
  if (button == TBoardButton::mbLeft) {
    if (Mode == TPlatineMode::pmSelect) {
      TSegment* area = PinAreaAt(p);
      PendingInversion = nullptr;
      if (!area && SelectModeWireStart(p)) {
        // The mode changes ahead of the switch below, so this same press reaches WirePress and
        // sets the wire's start.
        Mode = TPlatineMode::pmWire;
        Cursor = TBoardCursor::None;
        ModeChanged();
      } else if (area) {
        // Only noted here. MouseUp toggles the inversion if nothing was moved, so dragging a block
        // by this spot leaves the pin alone.
        PendingInversion = area->Pin();
      }
    }
    switch (Mode) {
      case TPlatineMode::pmZoom:
        RubberAnchor = p;
        RubberRect = TRect{p.X, p.Y, p.X, p.Y};
        break;
      case TPlatineMode::pmSelect: SelectPress(button, shift, px); break;
      case TPlatineMode::pmWire: WirePress(button, px); break;
      case TPlatineMode::pmText: {
        TPoint g = SnapToGrid(p);
        auto* label = new TText();
        label->X = g.X;
        label->Y = g.Y;
        // The callback holds this editor, so the editor must still exist whenever the label asks
        // to be repainted.
        label->OnNeuZeichnen = [this](TText& t) { Board.RepaintItem(t); };
        Board.AddItem(label);
        SelectAll(false);
        SelectItem(*label, true);
        label->EditProperties();
        Mode = TPlatineMode::pmSelect;
        Cursor = TBoardCursor::Default;
        RunState().ProjectModified = true;
        ModeChanged();
        Invalidate();
        break;
      }
      case TPlatineMode::pmInsert: break;
    }
  } else if (button == TBoardButton::mbRight) {
    switch (Mode) {
      case TPlatineMode::pmSelect:
        if (OnPopupRequest) OnPopupRequest();
        break;
      case TPlatineMode::pmWire: WirePress(button, px); break;
      // The right button gives the insertion up: DragEnd then deletes the selected items.
      case TPlatineMode::pmInsert: DragEnd(TBoardButton::mbRight); break;
      case TPlatineMode::pmZoom: ZoomOutAt(px); break;
      default: break;
    }
  }
}

// With Shift each item under the pointer is toggled. Without it, an unselected hit replaces the
// selection, so of several overlapping items the last in item order remains. If all items hit were
// already selected, the selection stays whole and can be dragged together.
void BoardEditor::SelectPress(TBoardButton button, TShiftState shift, TPoint px) {
  RecordingCanvas& c = HitCanvas();
  bool hit = false;
  for (TBauteil* i : std::vector<TBauteil*>(Board.Items)) {
    if (IsStub(i) || !i->HitTest(px, c)) continue;
    hit = true;
    if ((shift & ssShift)) {
      SelectItem(*i, !i->Selected);
    } else if (!i->Selected) {
      SelectAll(false);
      SelectItem(*i, true);
    }
  }
  if (hit) {
    // Only the left button starts a drag or a rubber rectangle; the right one just selects.
    if (button == TBoardButton::mbLeft) StartDrag(px);
  } else if (button == TBoardButton::mbLeft) {
    if (!(shift & ssShift)) SelectAll(false);
    TPoint p = DeviceToBoard(px);
    RubberAnchor = p;
    RubberRect = TRect{p.X, p.Y, p.X, p.Y};
  }
  ToolsChanged();
}

void BoardEditor::StartDrag(TPoint px) {
  // While selecting or inserting, DragStart is a device point; while wiring it is a board point.
  // Code that reads it must know the mode.
  DragStart = px;
  Dragging = true;
  MovedFlag = false;
  // Must run before the first move, while the selected wires still touch their unselected
  // neighbours.
  BuildRubberBands();
  ConfineMouse(true);
  AutoScrollEnabled = true;
}

// Finds the points where a selected segment's end meets an unselected one. Start stays at the old
// place and End follows the drag, so DragEnd can bridge the gap with a new wire.
void BoardEditor::BuildRubberBands() {
  RubberBandPoints.clear();
  std::unordered_map<uint64_t, int> unselectedEnds;
  for (TBauteil* i : Board.Items) {
    TSegment* s = AsSegment(i);
    if (!s || s->Selected) continue;
    unselectedEnds[PointKey(s->StartPoint())]++;
    unselectedEnds[PointKey(s->EndPoint())]++;
  }
  for (TBauteil* i : Board.Items) {
    TSegment* s = AsSegment(i);
    if (!s || !s->Selected) continue;
    for (TPoint p : {s->StartPoint(), s->EndPoint()}) {
      if (!unselectedEnds.count(PointKey(p))) continue;
      // Several selected wires may meet at one point; one band there is enough.
      bool dup = std::any_of(RubberBandPoints.begin(), RubberBandPoints.end(),
                             [&](const TGummibandPoint& g) { return g.Start == p; });
      if (!dup) RubberBandPoints.push_back({p, p});
    }
  }
  RubberBandActive = !RubberBandPoints.empty();
}

// Puts the end on the longer axis, a tie going to the vertical. From (100, 100), a pointer at
// (130, 205) gives (100, 205), snapped to (100, 200).
TPoint BoardEditor::WireCorner(TPoint p) const {
  TPoint s = DragStart;
  TPoint c = std::abs(p.Y - s.Y) >= std::abs(p.X - s.X) ? TPoint{s.X, p.Y} : TPoint{p.X, s.Y};
  return SnapToGrid(c);
}

// The first left press only sets the start. Each later one lays wire up to its point and continues
// from there. A right press ends the run, and another one leaves wire mode.
void BoardEditor::WirePress(TBoardButton button, TPoint px) {
  TPoint p = DeviceToBoard(px);
  if (button == TBoardButton::mbLeft) {
    if (!WireInProgress) {
      SelectAll(false);
      WireInProgress = true;
      Dragging = true;
      ConfineMouse(true);
      AutoScrollEnabled = true;
      // A press on a pin (its name too) starts at its tip, which need not lie on the grid.
      std::optional<TPoint> tip = PinReachAt(p);
      DragStart = tip ? *tip : SnapToGrid(p);
      WireEnd = DragStart;
    } else if (std::optional<TPoint> tip = PinReachAt(p); tip && *tip != DragStart) {
      // A press anywhere on a pin ends the wire at its tip, so the pin connects: straight when
      // the tip is in line, else down or up to the pin's height and across into it.
      TPoint s0 = DragStart, t = *tip;
      // From (100, 100) to a tip at (200, 160) the corner is (100, 160), which gives one vertical
      // and one horizontal piece.
      if (s0.X != t.X && s0.Y != t.Y) {
        TPoint k{s0.X, t.Y};
        AddWire(Board, s0, k);
        s0 = k;
      }
      AddWire(Board, s0, t);
      RunState().ProjectModified = true;
      DragStart = t;
      WireEnd = t;
    } else {
      TPoint c = WireCorner(p);
      AddWire(Board, DragStart, c);
      RunState().ProjectModified = true;
      DragStart = c;
      WireEnd = c;
    }
    Invalidate();
  } else if (button == TBoardButton::mbRight) {
    if (WireInProgress) {
      WireInProgress = false;
      Dragging = false;
      ConfineMouse(false);
      AutoScrollEnabled = false;
    } else {
      Mode = TPlatineMode::pmSelect;
      Cursor = TBoardCursor::Default;
      ModeChanged();
    }
    RunState().ProjectModified = true;
    Invalidate();
  }
}

void BoardEditor::MouseMove(TShiftState shift, TPoint px) {
  LastMouse = px;
  TPoint p = DeviceToBoard(px);
  UpdateCursor(p);
  if (RubberRect) {
    int dx = p.X - RubberAnchor.X, dy = p.Y - RubberAnchor.Y;
    if ((shift & ssShift)) {
      int m = std::max(std::abs(dx), std::abs(dy));
      dx = dx < 0 ? -m : m;
      dy = dy < 0 ? -m : m;
    }
    // Shift makes the rectangle square and Ctrl grows it around the anchor. From (100, 100) to
    // (160, 130), Shift gives the corner (160, 160), and Ctrl as well puts the opposite one at
    // (40, 40).
    TPoint a = (shift & ssCtrl) ? TPoint{RubberAnchor.X - dx, RubberAnchor.Y - dy} : RubberAnchor;
    TPoint b{RubberAnchor.X + dx, RubberAnchor.Y + dy};
    // The pointer may be on any side of the anchor, so the corners are put in order; the overlap
    // test in MouseUp and the size test in FinishZoomRect depend on it.
    RubberRect =
        TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    Invalidate();
  }
  if (Dragging) {
    if (Mode == TPlatineMode::pmSelect || Mode == TPlatineMode::pmInsert) {
      MoveSelection(px);
    } else if (Mode == TPlatineMode::pmWire && WireInProgress) {
      // Over a pin in line with the start the line shows where the wire will end: at its tip.
      std::optional<TPoint> tip = PinReachAt(p);
      TPoint c = tip && (tip->X == DragStart.X || tip->Y == DragStart.Y) ? *tip : WireCorner(p);
      if (c != WireEnd) {
        WireEnd = c;
        Invalidate();
      }
    }
  }
  if (Mode == TPlatineMode::pmSelect) UpdateHint(px);
  if (Mode == TPlatineMode::pmWire) {
    TPoint g = SnapToGrid(p);
    // Repaints only when the crosshair reaches another grid point, not on each mouse move.
    if (g != Crosshair) {
      Crosshair = g;
      Invalidate();
    }
  }
  UpdateAutoScroll(px);
}

void BoardEditor::MoveSelection(TPoint px) {
  TPoint now = DeviceToBoard(px), start = DeviceToBoard(DragStart);
  TPoint delta{SnapCoord(now.X - start.X), SnapCoord(now.Y - start.Y)};
  TRect b;
  if (!GetItemsBounds(true, b)) return;
  TRect moved{b.Left + delta.X, b.Top + delta.Y, b.Right + delta.X, b.Bottom + delta.Y};
  // A move that would take any part of the selection off the board is refused as a whole, not
  // shortened. DragStart stays, so the distance is still there for the next mouse move.
  if (moved.Left < 0 || moved.Top < 0 || moved.Right > kBoardUnits || moved.Bottom > kBoardUnits)
    return;
  if (delta.X == 0 && delta.Y == 0) return;
  MovedFlag = true;
  // The selection is detached once per drag, at the first real move; a plain click leaves it
  // attached. DragEnd sets the flag for the next drag.
  if (UndoPending) {
    UndoPending = false;
    DetachSelection(Board);
  }
  for (TBauteil* i : Board.Items)
    if (i->Selected) i->MoveBy(delta.X, delta.Y);
  Board.InvalidateSimulation();
  if (Board.Observer) {
    Board.Observer->InvalidateRect(Board,
                                   TRect{b.Left - 50, b.Top - 50, b.Right + 50, b.Bottom + 50});
    Board.Observer->InvalidateRect(
        Board, TRect{moved.Left - 50, moved.Top - 50, moved.Right + 50, moved.Bottom + 50});
  }
  if (RubberBandActive) {
    for (TGummibandPoint& g : RubberBandPoints)
      g.End = TPoint{g.End.X + delta.X, g.End.Y + delta.Y};
    // The points all move by the same delta, so the first one speaks for the rest. A band must
    // differ from its start in exactly one axis. Once it does not, bands stay off until the next
    // drag.
    const TGummibandPoint& f = RubberBandPoints.front();
    bool orthogonal = (f.Start.X == f.End.X) != (f.Start.Y == f.End.Y);
    if (!orthogonal) RubberBandActive = false;
  }
  // Movement below a grid step accumulates.
  int r = PixelsPer254();
  // DragStart advances by the distance applied, not to the pointer, so the remainder carries over.
  // At zoom 4 a step of 20 units moves it 5 pixels (20 * 64 / 254 = 5.04).
  DragStart = TPoint{DragStart.X + (int)std::lround(delta.X * r / 254.0),
                     DragStart.Y + (int)std::lround(delta.Y * r / 254.0)};
}

void BoardEditor::MouseUp(TBoardButton button, TShiftState, TPoint px) {
  LastMouse = px;
  if (button == TBoardButton::mbLeft) {
    if (Mode == TPlatineMode::pmZoom && RubberRect) {
      FinishZoomRect(px);
    } else if ((Mode == TPlatineMode::pmSelect || Mode == TPlatineMode::pmInsert) && RubberRect) {
      TRect r = *RubberRect;
      RubberRect.reset();
      for (TBauteil* i : Board.Items) {
        if (IsStub(i)) continue;
        TRect b = i->GetBounds();
        // Touching the rectangle is enough; an item need not lie inside it. Items are only added
        // here, since the press already cleared the selection unless Shift was held.
        bool meets =
            b.Left <= r.Right && r.Left <= b.Right && b.Top <= r.Bottom && r.Top <= b.Bottom;
        if (meets) SelectItem(*i, true);
      }
      Invalidate();
    }
    // Has to come before DragEnd, which resets MovedFlag.
    if (TBauteilPin* pin = PendingInversion; pin && !MovedFlag && Mode == TPlatineMode::pmSelect) {
      pin->Inverted = pin->Inverted ? 0 : 1;
      RunState().ProjectModified = true;
      Invalidate();
    }
    PendingInversion = nullptr;
    // A wire run lasts over several clicks, so releasing the button does not end it.
    if (Dragging && Mode != TPlatineMode::pmWire) DragEnd(button);
  }
  ToolsChanged();
}

// Ends a move or an insertion. The left button keeps the items where they are; any other deletes
// them.
void BoardEditor::DragEnd(TBoardButton button) {
  if (RubberBandActive && MovedFlag) {
    for (const TGummibandPoint& g : RubberBandPoints) {
      bool orthogonal = (g.Start.X == g.End.X) != (g.Start.Y == g.End.Y);
      if (!orthogonal) continue;
      TSegment* s = Board.AddSegment(g.Start, g.End);
      // The bridging wire joins the selection, so it is deleted with the rest when the drag is
      // given up.
      s->SetSelected(true);
    }
  }
  if (button == TBoardButton::mbLeft) {
    NormalizeSelection(Board);
  } else {
    DeleteSelected();
  }
  if (MovedFlag) RunState().ProjectModified = true;
  MovedFlag = false;
  bool openHwProps = false;
  if (Mode == TPlatineMode::pmInsert) {
    Mode = SavedMode;
    Cursor = SavedCursor;
    ModeChanged();
    // A hardware block taken from the library asks for its device settings once it lies on the
    // board (the dialog needs the mouse free).
    if (OpenHwPropsAfterInsert && button == TBoardButton::mbLeft) {
      ConfineMouse(false);
      // The last item that is not a wire (the block's pin stubs and split wires follow it).
      TBauteil* last = nullptr;
      for (auto it = Board.Items.rbegin(); it != Board.Items.rend() && !last; ++it)
        if (!AsSegment(*it)) last = *it;
      auto* block = dynamic_cast<TIOBauteil*>(last);
      openHwProps = block && block->Class().PropertiesOnInsert;
    }
  }
  RubberBandActive = false;
  RubberBandPoints.clear();
  Dragging = false;
  AutoScrollEnabled = false;
  OpenHwPropsAfterInsert = false;
  UndoPending = true;
  ConfineMouse(false);
  Invalidate();
  // Comes last, when the drag state is reset and the mouse is free, because the dialog may run for
  // long and must not find a drag still active.
  if (openHwProps) EditSelectedProperties();
}

void BoardEditor::ConfineMouse(bool on) {
  // Reports changes only, so callers may ask for the same state repeatedly.
  if (MouseConfined == on) return;
  MouseConfined = on;
  if (OnConfineMouse) OnConfineMouse(on);
}

// Needs a rubber rectangle, which MouseUp has checked. One under 5 pixels in either direction
// counts as a click and zooms in a step.
void BoardEditor::FinishZoomRect(TPoint px) {
  TRect r = *RubberRect;
  RubberRect.reset();
  TRect d = BoardToDevice(r);
  if (d.Width() < 5 || d.Height() < 5) {
    ZoomInAt(px);
    return;
  }
  // In a view of 800 by 600, a rectangle of 200 by 100 pixels gives min(4, 6) = 4, so zoom 2
  // becomes 8.
  Zoom = std::clamp(std::min((double)ViewWidth / d.Width(), (double)ViewHeight / d.Height()) * Zoom,
                    0.5, 20.0);
  CentreOn(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  Invalidate();
  Changed();
}

void BoardEditor::DoubleClick(TPoint) {
  if (Mode != TPlatineMode::pmSelect || !CanEditProperties()) return;
  // The next press is swallowed by MouseDown, so it can neither change the selection nor start a
  // drag.
  SkipNextMouseDown = true;
  // A drag started by the first click of the double click ends here.
  Dragging = false;
  EditSelectedProperties();
}

void BoardEditor::UpdateCursor(TPoint b) {
  if (Mode == TPlatineMode::pmSelect) {
    // Tests in the same order as MouseDown, so the cursor shows what a left press would do here.
    if (PinAreaAt(b)) Cursor = TBoardCursor::Invert;
    else if (SelectModeWireStart(b)) Cursor = TBoardCursor::Connect;
    else Cursor = TBoardCursor::Default;
  } else if (Mode == TPlatineMode::pmWire) {
    Cursor = TBoardCursor::None;
  } else if (Mode == TPlatineMode::pmInsert) {
    Cursor = TBoardCursor::Hand;
  }
}

void BoardEditor::UpdateAutoScroll(TPoint px) {
  int d = 0;
  if (px.X > ViewWidth - 20) d = 4;
  if (px.X < 20) d = 3;
  if (px.Y > ViewHeight - 20) d = 2;
  // Later tests override earlier ones, so in a corner the vertical direction wins over the
  // horizontal.
  if (px.Y < 20) d = 1;
  AutoScrollDirection = d;
}

void BoardEditor::AutoScrollTick() {
  if (!AutoScrollEnabled || AutoScrollDirection == 0) return;
  // The step grows with the zoom, 8 pixels at zoom 4, so the board passes at about the same speed
  // in board units.
  int step = (int)RoundHalfEven((long double)Zoom * 2);
  int x = ScrollX, y = ScrollY;
  switch (AutoScrollDirection) {
    case 1: y -= step; break;
    case 2: y += step; break;
    case 3: x -= step; break;
    case 4: x += step; break;
  }
  ScrollTo(x, y);
  Changed();
}

void BoardEditor::UpdateHint(TPoint px) {
  std::string hint;
  // The first item hit in item order supplies the text. With hints off or nothing hit it stays
  // empty, which clears a hint shown before.
  if (ComponentHints) {
    RecordingCanvas& c = HitCanvas();
    for (TBauteil* i : Board.Items) {
      if (IsStub(i) || !i->HitTest(px, c)) continue;
      hint = i->GetHint();
      break;
    }
  }
  if (hint != HoverHint) {
    HoverHint = hint;
    if (Board.Observer) Board.Observer->ShowHint(hint);
  }
}
