#include "core/Wiring.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"

namespace {

uint64_t Key(TPoint p) { return ((uint64_t)(uint32_t)p.X << 32) | (uint32_t)p.Y; }

// Segments indexed by their end points and by the line they lie on. A zero-length segment is
// entered once at its point.
class SegmentIndex {
public:
  void Add(TSegment* s) {
    AddTo(ends_[Key(s->StartPoint())], s);
    if (s->EndPoint() != s->StartPoint()) AddTo(ends_[Key(s->EndPoint())], s);
    AddTo(rowEnds_[s->y1], s);
    if (s->y2 != s->y1) AddTo(rowEnds_[s->y2], s);
    AddTo(colEnds_[s->x1], s);
    if (s->x2 != s->x1) AddTo(colEnds_[s->x2], s);
    if (s->IsVertical())
      AddTo(cols_[s->x1], s);
    else
      AddTo(rows_[s->y1], s);
  }
  void Remove(TSegment* s) {
    RemoveFrom(ends_, Key(s->StartPoint()), s);
    RemoveFrom(ends_, Key(s->EndPoint()), s);
    RemoveFrom(rowEnds_, s->y1, s);
    RemoveFrom(rowEnds_, s->y2, s);
    RemoveFrom(colEnds_, s->x1, s);
    RemoveFrom(colEnds_, s->x2, s);
    if (s->IsVertical())
      RemoveFrom(cols_, s->x1, s);
    else
      RemoveFrom(rows_, s->y1, s);
  }
  // Segments with an end at p (CountEndsAt is the size).
  const std::vector<TSegment*>& At(TPoint p) const { return Find(ends_, Key(p)); }
  int CountEndsAt(TPoint p) const { return (int)At(p).size(); }
  // Segments with an end on row y / column x.
  const std::vector<TSegment*>& RowEnds(int y) const { return Find(rowEnds_, y); }
  const std::vector<TSegment*>& ColEnds(int x) const { return Find(colEnds_, x); }
  // Non-vertical segments on row y / vertical segments (zero-length ones too) in column x.
  const std::vector<TSegment*>& Row(int y) const { return Find(rows_, y); }
  const std::vector<TSegment*>& Col(int x) const { return Find(cols_, x); }

  // Every segment whose interior holds p.
  template <class F>
  void ForEachContaining(TPoint p, F f) const {
    for (TSegment* t : Row(p.Y))
      if (t->ContainsInner(p)) f(t);
    for (TSegment* t : Col(p.X))
      if (t->ContainsInner(p)) f(t);
  }
  // Every segment with an end strictly inside s (with that end).
  template <class F>
  void ForEachEndInside(const TSegment& s, F f) const {
    if (s.StartPoint() == s.EndPoint()) return;
    const std::vector<TSegment*>& cands = s.IsVertical() ? ColEnds(s.x1) : RowEnds(s.y1);
    for (TSegment* t : cands) {
      if (t == &s) continue;
      if (s.ContainsInner(t->StartPoint())) f(t, t->StartPoint());
      if (t->EndPoint() != t->StartPoint() && s.ContainsInner(t->EndPoint())) f(t, t->EndPoint());
    }
  }

private:
  template <class K>
  using Map = std::unordered_map<K, std::vector<TSegment*>>;
  static void AddTo(std::vector<TSegment*>& v, TSegment* s) {
    if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
  }
  template <class K>
  static void RemoveFrom(Map<K>& m, K k, TSegment* s) {
    auto it = m.find(k);
    if (it == m.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
    if (v.empty()) m.erase(it);
  }
  template <class K>
  static const std::vector<TSegment*>& Find(const Map<K>& m, K k) {
    static const std::vector<TSegment*> none;
    auto it = m.find(k);
    return it == m.end() ? none : it->second;
  }
  Map<uint64_t> ends_;
  Map<int> rowEnds_, colEnds_, rows_, cols_;
};

bool IsSeg(TBauteil* item) { return item->ItemKind() == TBauteil::TItemKind::Segment; }

// One normalisation run: the work list, its index, and the segments merged away (taken off the
// board in one sweep at the end).
class Normalizer {
public:
  explicit Normalizer(TPlatine& board) : board_(board) {}

  void Add(TSegment* s) {
    if (!inWork_.insert(s).second) return;
    order_[s] = (int)work_.size();
    work_.push_back(s);
    index_.Add(s);
  }

  // The segments touching s among `all` (the whole board), unselected ones only.
  static void AddTouchingUnselected(Normalizer& n, const SegmentIndex& all, TSegment& s) {
    auto take = [&](TSegment* t) {
      if (t != &s && !t->Selected) n.Add(t);
    };
    for (TPoint p : {s.StartPoint(), s.EndPoint()}) {
      for (TSegment* t : all.At(p)) take(t);
      all.ForEachContaining(p, take);
    }
    all.ForEachEndInside(s, [&](TSegment* t, TPoint) { take(t); });
  }

  // ---- merge ----
  void Merge() {
    // Collinear candidates: wires grouped by their line, in work-list order.
    std::unordered_map<uint64_t, std::vector<TSegment*>> lines;
    auto lineKey = [](const TSegment* s) {
      return s->IsVertical() ? ((uint64_t)1 << 33) | (uint32_t)s->x1 : (uint64_t)(uint32_t)s->y1;
    };
    for (TSegment* s : work_)
      if (!s->IsPinStub()) lines[lineKey(s)].push_back(s);
    bool merged = true;
    while (merged) {
      merged = false;
      for (TSegment* a : work_) {
        if (Gone(a) || a->IsPinStub()) continue;
        std::vector<TSegment*>& line = lines[lineKey(a)];
        bool again = true;
        while (again) {
          again = false;
          int ia = order_[a];
          for (TSegment* b : line) {
            if (b == a || Gone(b) || order_[b] < ia) continue;
            if (!CanMerge(*a, *b)) continue;
            DoMerge(*a, *b);
            merged = again = true;
            break;
          }
        }
      }
    }
  }

  // ---- split ----
  void Split() {
    bool split = true;
    while (split) {
      split = false;
      for (size_t i = 0; i < work_.size(); ++i) {
        TSegment* s = work_[i];
        if (Gone(s)) continue;
        // Cut s at the cut point nearest its start; the rest becomes a new segment that the
        // loop reaches later, so one walk cuts a wire at every point.
        bool found = false;
        TPoint best{};
        index_.ForEachEndInside(*s, [&](TSegment* t, TPoint p) {
          if (Gone(t) || (s->Selected && t->Selected)) return;
          int d = std::abs(p.X - s->x1) + std::abs(p.Y - s->y1);
          int bd = std::abs(best.X - s->x1) + std::abs(best.Y - s->y1);
          if (!found || d < bd) best = p;
          found = true;
        });
        if (!found) continue;
        SplitAt(*s, best);
        split = true;
      }
    }
  }

  // ---- dots ----
  void UpdateDots() {
    for (TSegment* s : work_)
      if (!Gone(s)) UpdateDotsOf(*s);
  }

  void ConnectPins() {
    for (TSegment* s : work_) {
      if (Gone(s) || !s->IsPinStub()) continue;
      if (index_.CountEndsAt(Tip(*s)) > 1) SetConnected(*s, 1);
    }
  }
  void DisconnectPins() {
    for (TSegment* s : work_) {
      if (Gone(s) || !s->IsPinStub()) continue;
      if (index_.CountEndsAt(Tip(*s)) < 2) SetConnected(*s, 0);
    }
  }

  // Takes the merged-away segments off the board.
  void Finish() {
    if (gone_.empty() && !changed_) return;
    board_.InvalidateSimulation();
    if (gone_.empty()) return;
    std::vector<TBauteil*>& items = board_.Items;
    std::vector<TSegment*> dead;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](TBauteil* item) {
                                 if (!IsSeg(item)) return false;
                                 auto* s = static_cast<TSegment*>(item);
                                 if (!gone_.count(s)) return false;
                                 dead.push_back(s);
                                 return true;
                               }),
                items.end());
    for (TSegment* s : dead) {
      if (board_.LastSegment == s) board_.LastSegment = nullptr;
      delete s;
    }
  }

private:
  bool Gone(const TSegment* s) const { return gone_.count(const_cast<TSegment*>(s)) != 0; }
  static TPoint Tip(const TSegment& stub) { return stub.StartPoint(); }

  bool CanMerge(const TSegment& a, const TSegment& b) const {
    if (a.IsPinStub() || b.IsPinStub()) return false;
    if (a.IsVertical() != b.IsVertical()) return false;
    auto meets = [&](TPoint p, TPoint q) { return p == q && index_.CountEndsAt(p) < 3; };
    if (meets(a.StartPoint(), b.EndPoint()) || meets(a.EndPoint(), b.StartPoint()) ||
        meets(a.StartPoint(), b.StartPoint()) || meets(a.EndPoint(), b.EndPoint()))
      return true;
    auto inside = [&](const TSegment& s, TPoint p) {
      return s.ContainsInner(p) && index_.CountEndsAt(p) < 3;
    };
    return inside(b, a.StartPoint()) || inside(b, a.EndPoint()) || inside(a, b.StartPoint()) ||
           inside(a, b.EndPoint());
  }

  void DoMerge(TSegment& a, TSegment& b) {
    std::vector<TPoint> touched{a.StartPoint(), a.EndPoint(), b.StartPoint(), b.EndPoint()};
    board_.InvalidateObject(b);
    index_.Remove(&a);
    index_.Remove(&b);
    if (a.IsVertical()) {
      a.y1 = std::min(a.y1, b.y1);
      a.y2 = std::max(a.y2, b.y2);
    } else {
      a.x1 = std::min(a.x1, b.x1);
      a.x2 = std::max(a.x2, b.x2);
    }
    index_.Add(&a);
    gone_.insert(&b);
    changed_ = true;
    board_.InvalidateObject(a);
    // The dots of every segment ending where counts changed.
    for (TPoint p : touched)
      for (TSegment* s : index_.At(p)) UpdateDotsOf(*s);
    UpdateDotsOf(a);
  }

  void SplitAt(TSegment& s, TPoint p) {
    TPoint e = s.EndPoint();
    uint8_t dotAtEnd = s.DotAtEnd;
    index_.Remove(&s);
    if (s.IsVertical())
      s.y2 = p.Y;
    else
      s.x2 = p.X;
    s.DotAtEnd = 0;
    index_.Add(&s);
    TSegment* rest = board_.AddSegment(p, e);
    rest->DotAtEnd = dotAtEnd;
    Add(rest);
    changed_ = true;
  }

  void UpdateDotsOf(TSegment& s) {
    uint8_t start = s.DotAtStart, end = s.DotAtEnd;
    auto apply = [&](uint8_t& dot, TPoint p) {
      int c = index_.CountEndsAt(p);
      if (c > 2) dot = 1;
      else if (c == 2) dot = 0;
    };
    apply(s.DotAtStart, s.StartPoint());
    apply(s.DotAtEnd, s.EndPoint());
    if (start != s.DotAtStart || end != s.DotAtEnd) board_.InvalidateObject(s);
  }

  void SetConnected(TSegment& stub, uint8_t c) {
    TBauteilPin* pin = stub.Pin();
    if (!pin || pin->Connected == c) return;
    pin->Connected = c;
    board_.InvalidateObject(*stub.OwnerBlock());
  }

  TPlatine& board_;
  std::vector<TSegment*> work_;
  std::unordered_set<TSegment*> inWork_, gone_;
  std::unordered_map<const TSegment*, int> order_;
  SegmentIndex index_;
  bool changed_ = false;
};

SegmentIndex IndexBoard(TPlatine& board) {
  SegmentIndex all;
  for (TBauteil* item : board.Items)
    if (IsSeg(item)) all.Add(static_cast<TSegment*>(item));
  return all;
}

}  // namespace

bool SegmentsTouch(const TSegment& a, const TSegment& b) {
  TPoint as = a.StartPoint(), ae = a.EndPoint(), bs = b.StartPoint(), be = b.EndPoint();
  if (as == bs || as == be || ae == bs || ae == be) return true;
  return a.ContainsInner(bs) || a.ContainsInner(be) || b.ContainsInner(as) || b.ContainsInner(ae);
}

TSegment* AddWire(TPlatine& board, TPoint a, TPoint b) {
  TSegment* s = board.AddSegment(a, b);
  SegmentIndex all = IndexBoard(board);
  Normalizer n(board);
  Normalizer::AddTouchingUnselected(n, all, *s);
  n.Add(s);
  n.Merge();
  n.Split();
  n.UpdateDots();
  n.ConnectPins();
  n.Finish();
  board.InvalidateSimulation();
  // The new wire may have been merged into an older one.
  return board.IndexOf(s) >= 0 ? s : nullptr;
}

void NormalizeSelection(TPlatine& board) {
  SegmentIndex all = IndexBoard(board);
  Normalizer n(board);
  for (TBauteil* item : board.Items) {
    if (!IsSeg(item) || !item->Selected) continue;
    auto* s = static_cast<TSegment*>(item);
    n.Add(s);
    Normalizer::AddTouchingUnselected(n, all, *s);
  }
  n.Merge();
  n.Split();
  n.UpdateDots();
  n.ConnectPins();
  n.Finish();
}

void NormalizeAll(TPlatine& board) {
  Normalizer n(board);
  for (TBauteil* item : board.Items)
    if (IsSeg(item)) n.Add(static_cast<TSegment*>(item));
  n.Merge();
  n.UpdateDots();
  n.Split();
  n.ConnectPins();
  n.Finish();
}

void DetachSelection(TPlatine& board) {
  SegmentIndex all = IndexBoard(board);
  Normalizer n(board);
  for (TBauteil* item : board.Items) {
    if (!IsSeg(item) || !item->Selected) continue;
    auto* s = static_cast<TSegment*>(item);
    Normalizer::AddTouchingUnselected(n, all, *s);
    if (s->DotAtStart || s->DotAtEnd) {
      s->DotAtStart = s->DotAtEnd = 0;
      board.InvalidateObject(*s);
    }
    if (s->IsPinStub())
      if (TBauteilPin* pin = s->Pin(); pin && pin->Connected) {
        pin->Connected = 0;
        board.InvalidateObject(*s->OwnerBlock());
      }
  }
  n.Merge();
  n.Split();
  n.UpdateDots();
  n.DisconnectPins();
  n.Finish();
}
