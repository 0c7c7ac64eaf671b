#include "core/Schaltung.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "core/BT_Textlabel.h"
#include "core/Bt_pin.h"
#include "core/GrundBT.h"
#include "core/MacroBlock.h"
#include "core/Segment.h"
#include "core/Wiring.h"
#include "platform/Memory.h"
#include "services/Translate.h"

namespace {
using TItemKind = TBauteil::TItemKind;
MacroBlock* AsMacro(TBauteil* item) {
  return item && item->ItemKind() == TItemKind::Macro ? static_cast<MacroBlock*>(item) : nullptr;
}
TBTPin* AsConnector(TBauteil* item) {
  return item && item->ItemKind() == TItemKind::Connector ? static_cast<TBTPin*>(item) : nullptr;
}
TIOBauteil* AsBlock(TBauteil* item) {
  return item && item->IsBlockItem() ? static_cast<TIOBauteil*>(item) : nullptr;
}
TSegment* AsSegment(TBauteil* item) {
  return item && item->ItemKind() == TItemKind::Segment ? static_cast<TSegment*>(item) : nullptr;
}

// Keeps the step depth right even when a Calculate throws.
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
};

// Circuits from this many blocks on hand their preparation's freed memory back (below, it is
// little and soon reused).
constexpr size_t kReleaseAfterBlocks = 5000;

const char* PreparingCaption() {
  switch (ProgramSettings().CurrentLanguage) {
    case 1: return "Preparing... ";
    case 2: return "Pr\xE9paration... ";
    default: return "Schaltung vorbereiten... ";
  }
}
}  // namespace

TPlatine::TPlatine() = default;

TPlatine::~TPlatine() {
  // The host hears of every block (from the back: their elements are found at the back of
  // their panels); numbering and names no longer matter.
  for (size_t i = Items.size(); i-- > 0;)
    if (TIOBauteil* b = AsBlock(Items[i])) Host->BlockRemoving(*this, *b);
  for (TBauteil* item : Items) delete item;
  Items.clear();
}

void TPlatine::DeleteAllItems() {
  if (StepDepth() > 0) throw std::logic_error("the board was emptied during a simulation step");
  InvalidateSimulation();
  for (size_t i = Items.size(); i-- > 0;)
    if (TIOBauteil* b = AsBlock(Items[i])) Host->BlockRemoving(*this, *b);
  std::vector<TBauteil*> items;
  items.swap(Items);
  LastSegment = nullptr;
  for (TBauteil* item : items) delete item;
  if (Observer && !items.empty())
    Observer->InvalidateRect(*this, TRect{0, 0, kBoardUnits, kBoardUnits});
}

// ---------------------------------------------------------------- items

void TPlatine::AddItem(TBauteil* item) {
  if (!item) return;
  if (!AsMacro(item)) item->Board = this;
  Items.push_back(item);
}

void TPlatine::SetRootRecursive(TPlatine* root) {
  RootBoard = root;
  for (TBauteil* item : Items)
    if (MacroBlock* m = AsMacro(item))
      if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->SetRootRecursive(root);
}

void TPlatine::LinkInnerBoard(MacroBlock& macro, TPlatine& inner) {
  macro.Board = &inner;
  inner.OuterBoard = this;
  inner.OwnerMacro = &macro;
  inner.SetRootRecursive(RootBoard);
}

int TPlatine::IndexOf(const TBauteil* item) const {
  // Items are unique; the newest are the likeliest to be asked for (deleting from the back).
  auto it = std::find(Items.rbegin(), Items.rend(), item);
  return it == Items.rend() ? -1 : (int)(Items.rend() - it) - 1;
}

void TPlatine::RemoveItemAt(size_t index) {
  TBauteil* item = Items[index];
  Items.erase(Items.begin() + (std::ptrdiff_t)index);
  if (item == LastSegment) LastSegment = nullptr;
  if (TSegment* s = AsSegment(item))
    if (TBauteilPin* pin = s->Pin(); pin && pin->Stub == s) pin->Stub = nullptr;
  delete item;
}

void TPlatine::DeleteItem(TBauteil* item) {
  int index = IndexOf(item);
  if (index < 0) return;
  if (StepDepth() > 0) throw std::logic_error("an item was deleted during a simulation step");
  InvalidateSimulation();
  TRect bounds = item->GetBounds();
  TIOBauteil* block = AsBlock(item);
  const void* key = block ? block->NumberingKey() : nullptr;
  if (block) {
    Host->BlockRemoving(*this, *block);
    // Its stubs would point to a freed block.
    RemovePinStubs(*block);
    index = IndexOf(item);
  }
  RemoveItemAt((size_t)index);
  if (Observer) Observer->InvalidateRect(*this, bounds);
  // Only a block's deletion changes designator numbers (and a macro's the names of inner
  // boards); after a wire or a label, renumbering and re-applying the names would change
  // nothing, and a board being emptied item by item would walk all its items for each.
  if (!block) return;
  RenumberClass(key);
  SetBoardName(BoardName);
  RefreshDdeServers();
}

void TPlatine::CreatePinStubs(TIOBauteil& block) {
  auto make = [&](TPinList& pins, bool isInput) {
    for (size_t i = 0; i < pins.size(); ++i) {
      TPinStub* s = new TPinStub(TPoint{pins[i].X, pins[i].Y}, block, isInput, (int)i);
      s->Selected = 1;
      AddItem(s);
      RepaintItem(*s);
      LastSegment = s;
      pins[i].Stub = s;
    }
  };
  make(block.Inputs, true);
  make(block.Outputs, false);
}

void TPlatine::RemovePinStubs(TIOBauteil& block) {
  for (size_t i = Items.size(); i-- > 0;) {
    TSegment* s = AsSegment(Items[i]);
    if (s && s->OwnerBlock() == &block) {
      TRect bounds = s->GetBounds();
      RemoveItemAt(i);
      if (Observer) Observer->InvalidateRect(*this, bounds);
    }
  }
}

void TPlatine::PinsChangedHandler(TIOBauteil& block) {
  if (IndexOf(&block) < 0) return;
  RemovePinStubs(block);
  CreatePinStubs(block);
  NormalizeSelection(*this);
  // The new stubs follow their block's selection again.
  for (TPinList* pins : {&block.Inputs, &block.Outputs})
    for (TBauteilPin& p : *pins)
      if (p.Stub) p.Stub->Selected = block.Selected;
  // A macro's own area is enough; a block's pin names may reach anywhere near it.
  if (AsMacro(&block)) InvalidateObject(block);
  else if (Observer) Observer->InvalidateRect(*this, TRect{0, 0, kBoardUnits, kBoardUnits});
}

void TPlatine::PinsChangingHandler(TIOBauteil& block) {
  if (IndexOf(&block) >= 0) DetachSelection(*this);
}

TSegment* TPlatine::AddSegment(TPoint a, TPoint b) {
  TSegment* s = new TSegment(a.X, a.Y, b.X, b.Y);
  s->Normalize();
  AddItem(s);
  RepaintItem(*s);
  LastSegment = s;
  return s;
}

void TPlatine::InvalidateObject(TBauteil& item) {
  if (Observer) Observer->InvalidateRect(*this, item.GetBounds());
}

void TPlatine::RepaintItem(TBauteil& item) {
  if (Observer) Observer->RepaintObject(*this, item);
}

// ---------------------------------------------------------------- preparation

void TPlatine::ClearSimState() {
  for (TBauteil* item : Items) {
    if (TIOBauteil* b = AsBlock(item)) {
      b->SkipCalculate.Attach(nullptr);
      for (TBauteilPin& p : b->Outputs) p.Value.Rehome(nullptr);
      for (TBauteilPin& p : b->Inputs) p.SourcePin = nullptr;
      for (TBauteilPin& p : b->Outputs) p.WiredOutputs.clear();
      if (MacroBlock* m = AsMacro(item)) {
        m->InputSources.clear();
        m->OutputSources.clear();
        if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->ClearSimState();
      }
    } else if (TSegment* s = AsSegment(item)) {
      s->DriverPin = nullptr;
    }
  }
  EvalList.clear();
  TickList.clear();
  MacroList.clear();
  SegmentList.clear();
}

void TPlatine::InvalidateSimulation() {
  TPlatine& root = Root();
  if (!root.prepared_) return;
  root.prepared_ = false;
  root.ClearSimState();
  // The entries are left alone while a step walks them; the walk stops at the flag.
  if (root.stepDepth_ == 0) {
    root.native_.Clear(root.entries_);
    root.entries_.clear();
    root.values_ = std::vector<Extended>();
    root.levels_ = std::vector<uint8_t>();
  }
}

void TPlatine::BuildSimLists() {
  TPlatine& root = Root();
  for (TBauteil* item : Items)
    if (TSegment* s = AsSegment(item)) s->NetNumber = 0;
  // The lists are kept while running: exactly as long as needed.
  size_t blocks = 0, segments = 0;
  for (TBauteil* item : Items) {
    blocks += AsBlock(item) ? 1 : 0;
    segments += AsSegment(item) ? 1 : 0;
  }
  EvalList.clear();
  EvalList.reserve(blocks);
  SegmentList.clear();
  SegmentList.reserve(segments);
  TickList.clear();
  MacroList.clear();
  size_t visited = 0;
  for (TBauteil* item : Items) {
    if (TIOBauteil* b = AsBlock(item)) {
      b->SetIdleBoard(&root);
      EvalList.push_back(b);
      b->SimPrepare();
      for (TPinList* pins : {&b->Inputs, &b->Outputs})
        for (TBauteilPin& p : *pins)
          if (p.IsTextual()) p.StrValue.Make();
    }
    if (item->WantsTimerTick) TickList.push_back(item);
    if (MacroBlock* m = AsMacro(item)) {
      MacroList.push_back(m);
      m->InputSources.assign(m->Inputs.size(), nullptr);
      m->OutputSources.assign(m->Outputs.size(), nullptr);
    }
    if (TSegment* s = AsSegment(item)) {
      if (TPinStub* stub = s->AsPinStub()) stub->SimIndex = (int)SegmentList.size();
      SegmentList.push_back(s);
      s->DriverPin = nullptr;
    }
    item->ShowPinStates = root.ShowWireStates;
    item->PinStatesDirty = 0;
    // Keep the progress window painted, without handing the loop to the user for every item.
    if ((++visited & 0xFF) == 0 && root.Observer) root.Observer->ProcessMessages();
  }
  for (TIOBauteil* b : EvalList) b->PrepareHardware();
  // Once per board, for the jump targets' start (each would otherwise walk every item).
  CollectJumpBlocks();
  for (MacroBlock* m : MacroList)
    if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->BuildSimLists();
}

// Net numbering over every board of the tree. The flood follows the specified recursive order
// exactly (an explicit stack keeps deep wiring off the call stack); segment ends are found
// through a sorted index of end points instead of a scan of the whole board.
struct TPlatine::NetBuilder {
  // The flood visits segments in the order of a depth-first walk that takes, at each segment, the
  // other segments sharing an end point in segment order. Instead of listing those neighbours
  // for every segment entered (quadratic where many segments meet at one point), each point keeps
  // its segments in order with skip links over the ones the current flood already entered, so a
  // walk resumes at the next one not yet entered.
  // A segment end (12 bytes: the index is the preparation's peak). Sorted by its point's
  // coordinates; once the points are numbered, the same bytes hold its point and skip link.
  struct End {
    union {
      uint32_t x;
      int point;  // after indexing: the point it lies on
    };
    union {
      uint32_t y;
      int skip;  // after indexing, once entered: the next position to look at
    };
    int seg;
    bool operator<(const End& o) const {
      return x != o.x ? x < o.x : y != o.y ? y < o.y : seg < o.seg;
    }
    bool SamePoint(const End& o) const { return x == o.x && y == o.y; }
  };
  struct BoardData {
    TPlatine* board = nullptr;
    std::vector<End> ends;        // sorted by point, then segment
    std::vector<int> pointBegin;  // point p: ends[pointBegin[p] .. pointBegin[p + 1])
    std::vector<int> stamp;       // flood for which a point's skip links hold
    std::vector<int> endOf;       // segment i: its ends at 2i and 2i + 1, -1 = none
    // Segments that are a connector's pin stub, with their connector, by segment index (few).
    std::vector<std::pair<int, TBTPin*>> connectorStubs;
    std::unordered_map<int, TBTPin*> firstConnector;  // connector number -> first connector
    int carryingNet = 0;
    std::vector<TBTPin*> carrying;  // connectors whose stub carries carryingNet
  };
  struct Frame {
    BoardData* bd;
    int seg;
    int phase = 0;
    size_t k = 0;
    int at[2] = {-1, -1};  // next position in the end lists of the segment's two points
  };

  std::vector<std::unique_ptr<BoardData>> boards;
  std::unordered_map<const TPlatine*, BoardData*> byBoard;
  std::vector<Frame> stack;
  int counter = 0;

  void Index(TPlatine& b) {
    auto d = std::make_unique<BoardData>();
    d->board = &b;
    const auto& segs = b.SegmentList;
    size_t endCount = 0;
    for (const TSegment* s : segs) endCount += (s->x2 != s->x1 || s->y2 != s->y1) ? 2 : 1;
    d->ends.reserve(endCount);
    for (size_t i = 0; i < segs.size(); ++i) {
      TSegment* s = segs[i];
      d->ends.push_back(End{(uint32_t)s->x1, (uint32_t)s->y1, (int)i});
      if (s->x2 != s->x1 || s->y2 != s->y1)
        d->ends.push_back(End{(uint32_t)s->x2, (uint32_t)s->y2, (int)i});
      if (TBTPin* c = AsConnector(s->OwnerBlock());
          c && !c->Inputs.empty() && c->Inputs[0].Stub == s)
        d->connectorStubs.emplace_back((int)i, c);
    }
    std::sort(d->ends.begin(), d->ends.end());
    const size_t n = d->ends.size();
    size_t points = 0;
    for (size_t j = 0; j < n; ++j)
      points += (j == 0 || !d->ends[j].SamePoint(d->ends[j - 1])) ? 1 : 0;
    d->pointBegin.reserve(points + 1);
    d->endOf.assign(segs.size() * 2, -1);
    uint32_t px = 0, py = 0;
    for (size_t j = 0; j < n; ++j) {
      End& e = d->ends[j];
      if (j == 0 || e.x != px || e.y != py) {
        d->pointBegin.push_back((int)j);
        px = e.x;
        py = e.y;
      }
      e.point = (int)d->pointBegin.size() - 1;
      e.skip = 0;
      int* slot = &d->endOf[(size_t)e.seg * 2];
      slot[slot[0] < 0 ? 0 : 1] = (int)j;
    }
    d->stamp.assign(d->pointBegin.size(), 0);
    d->pointBegin.push_back((int)n);
    // The first connector of each number in item order (FindMacroPin).
    for (TBauteil* item : b.Items)
      if (TBTPin* c = AsConnector(item)) d->firstConnector.emplace(c->Number, c);
    byBoard[&b] = d.get();
    boards.push_back(std::move(d));
    for (MacroBlock* m : b.MacroList)
      if (TPlatine* inner = m->InnerBoard(); inner && inner != &b) Index(*inner);
  }

  BoardData* Data(const TPlatine* b) {
    auto it = byBoard.find(b);
    return it == byBoard.end() ? nullptr : it->second;
  }

  // Skip links of point p for flood v, made when v first looks at the point.
  void Touch(BoardData& d, int p, int v) {
    if (d.stamp[(size_t)p] == v) return;
    d.stamp[(size_t)p] = v;
    for (int j = d.pointBegin[(size_t)p]; j < d.pointBegin[(size_t)p + 1]; ++j) {
      const TSegment* s = d.board->SegmentList[(size_t)d.ends[(size_t)j].seg];
      d.ends[(size_t)j].skip = s->NetNumber == v ? j + 1 : j;
    }
  }

  // The first position from j on at point p whose segment flood v has not entered; the point's
  // end when there is none.
  int NextOpen(BoardData& d, int p, int j, int v) {
    Touch(d, p, v);
    const int end = d.pointBegin[(size_t)p + 1];
    while (j < end && d.ends[(size_t)j].skip != j) {
      int next = d.ends[(size_t)j].skip;
      if (next < end) d.ends[(size_t)j].skip = d.ends[(size_t)next].skip;  // path halving
      j = next;
    }
    return j;
  }

  // The connector whose pin stub segment q is; nil for nearly every segment.
  static TBTPin* ConnectorOfStub(const BoardData& d, int q) {
    if (d.connectorStubs.empty()) return nullptr;
    auto it = std::lower_bound(d.connectorStubs.begin(), d.connectorStubs.end(), q,
                               [](const std::pair<int, TBTPin*>& e, int v) { return e.first < v; });
    return it != d.connectorStubs.end() && it->first == q ? it->second : nullptr;
  }

  // Step 1 of the flood: mark and enter the segment unless it already carries v.
  void Enter(BoardData& d, int q, int v) {
    TSegment* s = d.board->SegmentList[(size_t)q];
    if (s->NetNumber == v) return;
    s->NetNumber = v;
    Frame f{&d, q};
    for (int e = 0; e < 2; ++e) {
      int j = d.endOf[(size_t)q * 2 + (size_t)e];
      if (j < 0) continue;
      int p = d.ends[(size_t)j].point;
      if (d.stamp[(size_t)p] == v) d.ends[(size_t)j].skip = j + 1;
      f.at[e] = d.pointBegin[(size_t)p];
    }
    if (TBTPin* c = ConnectorOfStub(d, q)) {
      if (d.carryingNet != v) {
        d.carryingNet = v;
        d.carrying.clear();
      }
      d.carrying.push_back(c);
    }
    stack.push_back(f);
  }

  // The next segment of frame f sharing an end point with it, in segment order, that flood v has
  // not entered; -1 when there is none.
  int NextNeighbour(Frame& f, int v) {
    BoardData& d = *f.bd;
    int best = -1, pos[2] = {-1, -1};
    for (int e = 0; e < 2; ++e) {
      if (f.at[e] < 0) continue;
      int p = d.ends[(size_t)d.endOf[(size_t)f.seg * 2 + (size_t)e]].point;
      int j = NextOpen(d, p, f.at[e], v);
      f.at[e] = j;
      if (j >= d.pointBegin[(size_t)p + 1]) continue;
      pos[e] = j;
      int s = d.ends[(size_t)j].seg;
      if (best < 0 || s < best) best = s;
    }
    for (int e = 0; e < 2; ++e)
      if (pos[e] >= 0 && d.ends[(size_t)pos[e]].seg == best) f.at[e] = pos[e] + 1;
    return best;
  }

  // Enters pin stub s of board b when it is one of that board's listed segments.
  void EnterSegment(TPlatine* b, TSegment* s, int v) {
    BoardData* d = Data(b);
    TPinStub* stub = s ? s->AsPinStub() : nullptr;
    if (!d || !stub || stub->SimIndex < 0 || (size_t)stub->SimIndex >= b->SegmentList.size() ||
        b->SegmentList[(size_t)stub->SimIndex] != s)
      return;
    Enter(*d, stub->SimIndex, v);
  }

  void Flood(BoardData& start, int q, int v) {
    Enter(start, q, v);
    while (!stack.empty()) {
      size_t top = stack.size() - 1;
      BoardData& d = *stack[top].bd;
      TPlatine& B = *d.board;
      int qi = stack[top].seg;
      TSegment* qs = B.SegmentList[(size_t)qi];
      if (stack[top].phase == 0) {
        // 2. every other segment sharing an end point
        if (int s = NextNeighbour(stack[top], v); s >= 0) {
          Enter(d, s, v);
          continue;
        }
        stack[top].phase = 1;
        // 3. a macro pin whose stub is q continues at its connector inside the macro
        if (MacroBlock* m = AsMacro(qs->OwnerBlock())) {
          TPlatine* inner = m->InnerBoard();
          TBauteilPin* pin = qs->Pin();
          BoardData* id = inner ? Data(inner) : nullptr;
          if (id && inner != &B && inner->OuterBoard == &B && pin && pin->Stub == qs) {
            int p = qs->IsInput ? qs->PinIndex() + 1 : m->InputCount + qs->PinIndex() + 1;
            auto found = id->firstConnector.find(p);
            TBTPin* c = found == id->firstConnector.end() ? nullptr : found->second;
            if (c && !c->Inputs.empty() && c->Inputs[0].Stub && c->Inputs[0].Stub->NetNumber == 0) {
              EnterSegment(inner, c->Inputs[0].Stub, v);
              continue;
            }
          }
        }
      }
      if (stack[top].phase == 1) {
        stack[top].phase = 2;
        stack[top].k = 0;
      }
      // 4. on an inner board, connectors already carrying v continue at their macro pins outside
      MacroBlock* owner = B.OwnerMacro;
      TPlatine* outer = B.OuterBoard;
      bool pushed = false;
      if (owner && outer && d.carryingNet == v) {
        while (stack[top].k < d.carrying.size()) {
          TBTPin* c = d.carrying[stack[top].k++];
          TSegment* cs = c->Inputs.empty() ? nullptr : c->Inputs[0].Stub;
          if (!cs || cs == qs || cs->NetNumber != v) continue;
          int p = c->Number;
          TBauteilPin* pin = nullptr;
          if (p >= 1 && p <= owner->InputCount) pin = &owner->Inputs[(size_t)(p - 1)];
          else if (p > owner->InputCount && p - owner->InputCount - 1 < owner->OutputCount)
            pin = &owner->Outputs[(size_t)(p - owner->InputCount - 1)];
          if (pin && pin->Stub && pin->Stub->NetNumber == 0) {
            EnterSegment(outer, pin->Stub, v);
            pushed = true;
            break;
          }
        }
      }
      if (pushed) continue;
      stack.pop_back();
    }
  }

  void NumberBoard(TPlatine& b) {
    BoardData* d = Data(&b);
    if (!d) return;
    for (size_t i = 0; i < b.SegmentList.size(); ++i)
      if (b.SegmentList[i]->NetNumber == 0) Flood(*d, (int)i, ++counter);
    for (MacroBlock* m : b.MacroList) {
      TPlatine* inner = m->InnerBoard();
      if (!inner || inner == &b) continue;
      if (ProgressSink* p = b.Root().Progress) p->SetCaption(m->GetTypeName());
      NumberBoard(*inner);
    }
  }
};

void TPlatine::NumberNets() {
  int nets = 0;
  {
    // The flood's tables go before the driver table is made (they are the preparation's peak).
    NetBuilder nb;
    nb.Index(*this);
    nb.NumberBoard(*this);
    nets = nb.counter;
  }
  // Driver of every net: the first output, in block collection order from the root. The root
  // keeps the table until the inputs are bound.
  std::vector<TIOBauteil*> blocks;
  TPlatine& root = Root();
  root.CollectBlocks(blocks);
  std::vector<TBauteilPin*>& drivers = root.netDrivers_;
  drivers.assign((size_t)nets + 1, nullptr);
  for (TIOBauteil* b : blocks)
    for (TBauteilPin& o : b->Outputs)
      if (o.Stub && o.Stub->NetNumber > 0 && o.Stub->NetNumber <= nets &&
          !drivers[(size_t)o.Stub->NetNumber])
        drivers[(size_t)o.Stub->NetNumber] = &o;
}

void TPlatine::CollectBlocks(std::vector<TIOBauteil*>& out) const {
  for (TBauteil* item : Items) {
    if (MacroBlock* m = AsMacro(item)) {
      if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->CollectBlocks(out);
    } else if (AsConnector(item)) {
      continue;
    } else if (TIOBauteil* b = AsBlock(item)) {
      out.push_back(b);
    }
  }
}

TBauteilPin* TPlatine::FindNetDriver(int n) const {
  std::vector<TIOBauteil*> blocks;
  Root().CollectBlocks(blocks);
  for (TIOBauteil* b : blocks)
    for (TBauteilPin& o : b->Outputs)
      if (o.Stub && o.Stub->NetNumber == n) return &o;
  return nullptr;
}

void TPlatine::BindSources() {
  TPlatine& root = Root();
  const std::vector<TBauteilPin*>& drivers = root.netDrivers_;
  auto driverOf = [&](const TSegment* stub) -> TBauteilPin* {
    if (!stub || stub->NetNumber <= 0) return nullptr;
    if ((size_t)stub->NetNumber < drivers.size()) return drivers[(size_t)stub->NetNumber];
    return FindNetDriver(stub->NetNumber);
  };
  if (root.Progress) {
    std::string caption = PreparingCaption();
    if (OwnerMacro) caption += OwnerMacro->GetTypeName();
    root.Progress->SetCaption(caption);
  }
  for (TIOBauteil* b : EvalList) {
    if (MacroBlock* m = AsMacro(b)) {
      m->InputSources.assign(m->Inputs.size(), nullptr);
      m->OutputSources.assign(m->Outputs.size(), nullptr);
      for (size_t i = 0; i < m->Inputs.size(); ++i)
        m->InputSources[i] = driverOf(m->Inputs[i].Stub);
      for (size_t k = 0; k < m->Outputs.size(); ++k)
        m->OutputSources[k] = driverOf(m->Outputs[k].Stub);
    } else if (!AsConnector(b)) {
      for (TBauteilPin& in : b->Inputs) in.SourcePin = driverOf(in.Stub);
    }
  }
  size_t n = SegmentList.size();
  for (size_t i = 0; i < n; ++i) {
    TSegment* s = SegmentList[i];
    if (!s->DriverPin) s->DriverPin = driverOf(s);
    if (root.Progress && n > 0 && (i & 0xFF) == 0) root.Progress->SetPosition((int)(i * 100 / n));
  }
  for (MacroBlock* m : MacroList)
    if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->BindSources();
}

void TPlatine::LinkDdeClients() {
  for (TIOBauteil* b : EvalList) b->DdeLink();
  for (MacroBlock* m : MacroList)
    if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->LinkDdeClients();
}

void TPlatine::ClearWiredOutputs() {
  for (TIOBauteil* b : EvalList)
    if (!AsConnector(b))
      for (TBauteilPin& o : b->Outputs) o.WiredOutputs.clear();
  for (MacroBlock* m : MacroList)
    if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->ClearWiredOutputs();
}

void TPlatine::BuildWiredOutputs() {
  std::vector<TIOBauteil*> blocks;
  CollectBlocks(blocks);
  // Outputs of each net in collection order.
  std::vector<std::pair<int, TBauteilPin*>> byNet;
  for (TIOBauteil* b : blocks)
    for (TBauteilPin& o : b->Outputs) {
      if (o.Stub && o.Stub->NetNumber > 0) byNet.emplace_back(o.Stub->NetNumber, &o);
      else if (o.WiredOutputs.empty()) o.WiredOutputs.push_back(&o);  // no stub: alone
    }
  std::stable_sort(byNet.begin(), byNet.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < byNet.size();) {
    size_t j = i;
    while (j < byNet.size() && byNet[j].first == byNet[i].first) ++j;
    for (size_t q = i; q < j; ++q) {
      TWiredOutputs& w = byNet[q].second->WiredOutputs;
      if (w.empty()) {
        // The outputs of a net are distinct pins: no search needed.
        w.reserve(j - i);
        for (size_t s = i; s < j; ++s) w.push_back(byNet[s].second);
        continue;
      }
      for (size_t s = i; s < j; ++s)
        if (std::find(w.begin(), w.end(), byNet[s].second) == w.end()) w.push_back(byNet[s].second);
    }
    i = j;
  }
}

size_t TPlatine::CountFlat() const {
  size_t n = EvalList.size();
  for (MacroBlock* m : MacroList)
    if (TPlatine* inner = m->InnerBoard(); inner && inner != this) n += inner->CountFlat();
  return n;
}

void TPlatine::AppendFlat(std::vector<TIOBauteil*>& flat) {
  flatBegin_ = flat.size();
  for (TIOBauteil* b : EvalList) flat.push_back(b);
  for (MacroBlock* m : MacroList)
    if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->AppendFlat(flat);
  flatEnd_ = flat.size();
}

void TPlatine::PrepareSimulation() {
  if (this != RootBoard) {
    RootBoard->PrepareSimulation();
    return;
  }
  if (StepDepth() > 0) throw std::logic_error("the simulation was prepared during a step");
  TPlatine& root = *this;
  root.prepared_ = false;
  if (Progress) {
    Progress->SetPosition(0);
    Progress->SetCaption("Start...");
    Progress->Show();
  }
  try {
    if (Observer) Observer->ProcessMessages();
    for (TBauteil* item : Items) item->SetSelected(false);
    BuildSimLists();
    for (TSegment* s : SegmentList) s->NetNumber = 0;
    NumberNets();
    BindSources();
    netDrivers_ = std::vector<TBauteilPin*>();
    LinkDdeClients();
    ClearWiredOutputs();
    BuildWiredOutputs();
    {
      // Every block of the tree in step order, needed only to make the entries (the step walks
      // the entries alone).
      std::vector<TIOBauteil*> flat;
      flat.reserve(root.CountFlat());
      root.AppendFlat(flat);
      root.CompileEntries(flat);
    }
    root.prepared_ = true;
    StartBlocks();
    // The preparation's tables (net index, driver table, sorted wired outputs) are gone; for a
    // large circuit their pages go back to the system instead of staying with the program for
    // the whole run.
    if (root.entries_.size() >= kReleaseAfterBlocks) memory::ReleaseFreed();
  } catch (...) {
    // A block that failed to prepare or start leaves no half-built lists behind: later edits
    // would not clear them, and the display tick would walk freed items.
    root.prepared_ = false;
    root.ClearSimState();
    root.native_.Clear(root.entries_);
    root.entries_.clear();
    root.values_ = std::vector<Extended>();
    root.levels_ = std::vector<uint8_t>();
    netDrivers_ = std::vector<TBauteilPin*>();
    if (Progress) Progress->Close();
    throw;
  }
  if (Progress) Progress->Close();
}

// ---------------------------------------------------------------- running

void TPlatine::StartBlocks() {
  for (TIOBauteil* b : EvalList) b->SimStart();
  for (MacroBlock* m : MacroList)
    if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->StartBlocks();
}

void TPlatine::StopSimulation() {
  // The emitted code goes at Stop; steps after it (until the next start) interpret the list.
  if (this == RootBoard) DropNativeCode();
  for (TBauteil* item : Items)
    if (TIOBauteil* b = AsBlock(item)) {
      b->SimStop();
      b->SetIdleBoard(nullptr);
    }
  for (TBauteil* item : Items)
    if (MacroBlock* m = AsMacro(item))
      if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->StopSimulation();
  for (TBauteil* item : Items)
    if (TIOBauteil* b = AsBlock(item)) b->DdeUnlink();
}

void TPlatine::DropNativeCode() { Root().native_.Clear(Root().entries_); }

bool TPlatine::BuildNativeCode() {
  TPlatine& root = Root();
  if (!root.prepared_ || !root.CompileEvaluation) return false;
  return root.native_.Build(root.entries_, root.levels_.data(), root.levels_.size());
}

void TPlatine::CompileEntries(const std::vector<TIOBauteil*>& flat) {
  // Nothing points into the old entries while the new ones are made.
  native_.Clear(entries_);
  for (TIOBauteil* b : flat) b->SkipCalculate.Attach(nullptr);
  // Output values side by side in step order; a value moves with its bytes unchanged. Outputs
  // of blocks that write only levels, alone on their nets and holding a level now, keep a byte.
  auto keepsByte = [this](const TIOBauteil& b, const TBauteilPin& o) {
    return CompileEvaluation && b.LevelOutputs() && o.WiredOutputs.size() <= 1 && !o.IsTextual() &&
           o.Value.HoldsLevel();
  };
  size_t outputs = 0, bytes = 0;
  for (TIOBauteil* b : flat)
    for (TBauteilPin& o : b->Outputs) ++(keepsByte(*b, o) ? bytes : outputs);
  std::vector<Extended> values(outputs);
  std::vector<uint8_t> levels(bytes);
  size_t k = 0, l = 0;
  for (TIOBauteil* b : flat)
    for (TBauteilPin& o : b->Outputs) {
      if (keepsByte(*b, o)) o.Value.RehomeLevel(&levels[l++]);
      else o.Value.Rehome(&values[k++]);
    }
  values_.swap(values);
  levels_.swap(levels);
  entries_ = std::vector<TEvalEntry>();
  entries_.assign(flat.size(), TEvalEntry());
  for (size_t i = 0; i < flat.size(); ++i) {
    TIOBauteil* b = flat[i];
    TEvalEntry& e = entries_[i];
    if (!(CompileEvaluation && b->CompileEntry(e))) {
      e = TEvalEntry();
      e.call.block = b;
      e.call.fn = nullptr;
    }
    b->SkipCalculate.Attach(&e);
  }
  if (CompileEvaluation && EmitNativeCode) native_.Build(entries_, levels_.data(), levels_.size());
}

void TPlatine::SimStep() {
  TPlatine& root = Root();
  if (!root.prepared_) return;
  if (this == &root) ++StepCounter;
  {
    DepthGuard guard(root.stepDepth_);
    // No iterator survives a Calculate: a nested step walks the same entries with its own index,
    // and an edit inside a Calculate stops the walk through the flag. Table entries call nothing,
    // so nothing can change between them.
    const TEvalEntry* entries = root.entries_.data();
    const size_t end = flatEnd_;
    // Runs of emitted code, in list order; each is called in place of its entries unless one of
    // them is skipped.
    const std::vector<TNativeStep::TRun>& runs = root.native_.Runs();
    size_t run = runs.empty() ? 0 : root.native_.FirstRunFrom(flatBegin_);
    size_t nextRun = run < runs.size() ? runs[run].Begin : end;
    uint8_t* levels = root.levels_.data();
    size_t nativeEnd = SIZE_MAX;  // where the last run called as emitted code ended
    for (size_t i = flatBegin_; i < end; ++i) {
      if (i == nextRun) {
        const TNativeStep::TRun& r = runs[run];
        ++run;
        nextRun = run < runs.size() ? runs[run].Begin : end;
        if (RunState().NativeRunSkips == 0 && r.End <= end &&
            (!r.Continues || nativeEnd == r.Begin)) {
          r.Fn(levels);
          nativeEnd = r.End;
          i = r.End - 1;
          continue;
        }
        r.Forget();
      }
      const TEvalEntry& e = entries[i];
      if (e.Skip) continue;
      if (e.Kind == TEvalEntry::Table2) {
        unsigned x, y;
        if (e.Bytes == TEvalEntry::AllBytes) {
          x = *static_cast<const uint8_t*>(e.gate.a);
          y = *static_cast<const uint8_t*>(e.gate.b);
          *static_cast<uint8_t*>(e.gate.out) = (uint8_t)((e.Table >> (x | (y << 1))) & 1u);
          continue;
        }
        x = pinlevel::Read(e.gate.a, e.Bytes & TEvalEntry::ByteA);
        y = pinlevel::Read(e.gate.b, e.Bytes & TEvalEntry::ByteB);
        pinlevel::Write(e.gate.out, e.Bytes & TEvalEntry::ByteOut,
                        (e.Table >> (x | (y << 1))) & 1u);
        continue;
      }
      switch (e.Kind) {
        case TEvalEntry::Table1:
          pinlevel::Write(
              e.gate.out, e.Bytes & TEvalEntry::ByteOut,
              (e.Table >> (unsigned)pinlevel::Read(e.gate.a, e.Bytes & TEvalEntry::ByteA)) & 1u);
          break;
        case TEvalEntry::Nothing: break;
        case TEvalEntry::Kernel:
          e.call.fn(*e.call.block);
          if (!root.prepared_) goto stopped;
          break;
        default:
          e.call.block->Calculate();
          if (!root.prepared_) goto stopped;
          break;
      }
    }
  stopped:;
  }
  if (!root.prepared_) {
    if (root.stepDepth_ == 0) {
      root.entries_.clear();
      root.values_ = std::vector<Extended>();
      root.levels_ = std::vector<uint8_t>();
      root.native_.Clear(root.entries_);
    }
    return;
  }
  if ((root.ShowWireStates || root.ShowBlockStates) && RunState().StepRate > 60) AfterStepDisplay();
}

// Live display after a step, each board after its inner boards as the nested steps did it.
void TPlatine::AfterStepDisplay() {
  TPlatine& root = Root();
  for (MacroBlock* m : MacroList)
    if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->AfterStepDisplay();
  if (!IsVisible()) return;
  int every = RunState().StepRate / 57;
  if (every <= 0 || StepCounter % every != 0) return;
  if (root.ShowWireStates) RefreshWireStates();
  if (root.ShowBlockStates) PaintLiveStates();
}

void TPlatine::DisplayTick() {
  TPlatine& root = Root();
  // The lists are valid only while the preparation matches the board.
  if (!root.prepared_) return;
  for (size_t i = 0; i < TickList.size(); ++i) TickList[i]->TimerTick();
  for (size_t i = 0; i < MacroList.size(); ++i)
    if (TPlatine* inner = MacroList[i]->InnerBoard(); inner && inner != this) inner->DisplayTick();
  if (IsVisible()) {
    if (root.ShowWireStates) RefreshWireStates();
    if (root.ShowBlockStates) PaintLiveStates();
  }
}

void TPlatine::RefreshWireStates() {
  for (TSegment* s : SegmentList) {
    uint8_t high = (!s->DriverPin || s->DriverPin->Value >= 2.5L) ? 1 : 0;
    if (high == s->LastHigh) continue;
    s->LastHigh = high;
    RepaintItem(*s);
    if (TIOBauteil* owner = s->OwnerBlock()) {
      owner->PinStatesDirty = 1;
      owner->LiveStateDirty = 1;
    }
  }
  if (Observer) Observer->ProcessMessages();
  TCanvas* canvas = Observer ? Observer->BeginDirectPaint(*this) : nullptr;
  for (TIOBauteil* b : EvalList) {
    if (!b->PinStatesDirty) continue;
    if (canvas) {
      if (MacroBlock* m = AsMacro(b)) m->PaintPinStates(*canvas);
      else if (TGrundBT* g = dynamic_cast<TGrundBT*>(b)) g->PaintPinStates(*canvas);
    }
    b->PinStatesDirty = 0;
  }
  if (canvas) Observer->EndDirectPaint(*this);
}

void TPlatine::PaintLiveStates() {
  TCanvas* canvas = Observer ? Observer->BeginDirectPaint(*this) : nullptr;
  for (TIOBauteil* b : EvalList) {
    if (canvas) {
      if (MacroBlock* m = AsMacro(b)) m->PaintPinMarks(*canvas);
      else if (TGrundBT* g = dynamic_cast<TGrundBT*>(b)) g->PaintLiveState(*canvas);
    }
    b->LiveStateDirty = 0;
  }
  if (canvas) Observer->EndDirectPaint(*this);
}

void TPlatine::SetShowWireStates(bool b) {
  for (TBauteil* item : Items) {
    item->PinStatesDirty = 0;
    item->ShowPinStates = b ? 1 : 0;
    if (IsVisible()) RepaintItem(*item);
  }
  for (TBauteil* item : Items)
    if (MacroBlock* m = AsMacro(item))
      if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->SetShowWireStates(b);
}

void TPlatine::SetShowBlockStates(bool b) {
  for (TBauteil* item : Items) {
    item->LiveStateDirty = 0;
    item->ShowStateMarkers = b ? 1 : 0;
    if (IsVisible()) InvalidateObject(*item);
  }
  for (TBauteil* item : Items)
    if (MacroBlock* m = AsMacro(item))
      if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->SetShowBlockStates(b);
}

// ---------------------------------------------------------------- names and numbers

void TPlatine::SetBoardName(const std::string& name) {
  BoardName = name;
  for (TBauteil* item : Items)
    if (TIOBauteil* b = AsBlock(item)) ApplyBoardName(*b);
}

void TPlatine::ApplyBoardName(TIOBauteil& block) {
  if (MacroBlock* m = AsMacro(&block)) {
    if (TPlatine* inner = m->InnerBoard(); inner && inner != this)
      inner->SetBoardName(BoardName + "_" + m->DesignatorPrefix + std::to_string(m->Number));
  }
  block.DdeSetBoardName(BoardName);
}

void TPlatine::RefreshDdeServers() {
  for (TBauteil* item : Items)
    if (TIOBauteil* b = AsBlock(item)) RefreshDdeServer(*b);
}

void TPlatine::RefreshDdeServer(TIOBauteil& block) {
  if (IsInnerBoard() && BoardName == "MAIN") return;
  block.DdeRefreshItems();
  if (MacroBlock* m = AsMacro(&block))
    if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->RefreshDdeServers();
}

void TPlatine::RenumberClass(const void* numberingKey) {
  int n = 0;
  for (TBauteil* item : Items) {
    TIOBauteil* b = AsBlock(item);
    if (b && b->NumberingKey() == numberingKey) SetBlockNumber(*b, ++n);
  }
}

void TPlatine::RenumberClass(const TIOBauteil& sample) { RenumberClass(sample.NumberingKey()); }

void TPlatine::RenumberClass(const std::type_info& cls) {
  int n = 0;
  for (TBauteil* item : Items) {
    TIOBauteil* b = AsBlock(item);
    if (b && typeid(*b) == cls) SetBlockNumber(*b, ++n);
  }
}

void TPlatine::SetBlockNumber(TIOBauteil& block, int n) {
  block.SetNumber(n);
  InvalidateObject(block);
  block.Renumbered();
  if (block.Element)
    Host->NameElement(block, block.DesignatorPrefix + std::to_string(block.Number));
}

void TPlatine::SaveBlockStates(TIniFile& ini) {
  for (TBauteil* item : Items) {
    if (MacroBlock* m = AsMacro(item)) {
      if (TPlatine* inner = m->InnerBoard(); inner && inner != this) inner->SaveBlockStates(ini);
    } else {
      item->SaveState(ini, BoardName);
    }
  }
}

void TPlatine::LoadBlockStates(TIniFile& ini, int mode) {
  for (TBauteil* item : Items) {
    if (MacroBlock* m = AsMacro(item)) {
      if (TPlatine* inner = m->InnerBoard(); inner && inner != this)
        inner->LoadBlockStates(ini, mode);
    } else {
      item->LoadState(ini, BoardName, mode);
    }
  }
}

void TPlatine::CollectJumpBlocks() {
  JumpList.clear();
  for (TBauteil* item : Items)
    if (TIOBauteil* b = AsBlock(item); b && b->IsJumpBlock()) JumpList.push_back(b);
}

TBTPin* TPlatine::FindMacroPin(const TPlatine* board, int n) {
  if (!board) return nullptr;
  for (TBauteil* item : board->Items)
    if (TBTPin* c = AsConnector(item); c && c->Number == n) return c;
  return nullptr;
}

std::string TPlatine::MacroPinName(int n) const {
  TBTPin* c = FindMacroPin(this, n);
  return c ? c->PinName : std::string();
}

int TPlatine::MacroPinCount() const {
  int n = 0;
  for (TBauteil* item : Items)
    if (AsConnector(item)) ++n;
  return n;
}
