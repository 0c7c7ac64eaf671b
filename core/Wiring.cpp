#include "core/Wiring.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"

namespace {

uint64_t Key(TPoint p) { return ((uint64_t)(uint32_t)p.X << 32) | (uint32_t)p.Y; }

template <class F>
void ForEachEnd(const TSegment& s, F f) {
  f(s.StartPoint());
  if (s.EndPoint() != s.StartPoint()) f(s.EndPoint());
}

// The segments ending at one point, in the order they were entered; the few of most points live
// inside the list.
class SegList {
public:
  TSegment* const* begin() const { return big_ ? more_.data() : inline_; }
  TSegment* const* end() const { return begin() + size(); }
  size_t size() const { return big_ ? more_.size() : n_; }
  bool empty() const { return size() == 0; }
  TSegment* operator[](size_t i) const { return begin()[i]; }
  void push_back(TSegment* s) {
    if (!big_) {
      if (n_ < kInline) {
        inline_[n_++] = s;
        return;
      }
      more_.assign(inline_, inline_ + n_);
      big_ = true;
    }
    more_.push_back(s);
  }
  // Takes out every entry of s; the others keep their order.
  void Remove(TSegment* s) {
    if (big_) more_.erase(std::remove(more_.begin(), more_.end(), s), more_.end());
    else n_ = (uint32_t)(std::remove(inline_, inline_ + n_, s) - inline_);
  }

private:
  static constexpr uint32_t kInline = 3;
  TSegment* inline_[kInline] = {};
  uint32_t n_ = 0;
  bool big_ = false;
  std::vector<TSegment*> more_;
};

// 64-bit keys to values in one open-addressed table (a board's points or segments by the
// hundred thousand: no node per entry). Entries are never taken out.
template <class V>
class FlatMap {
public:
  void Reserve(size_t entries) { Rehash(entries); }
  const V* Find(uint64_t key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.index == kEmpty) return nullptr;
      if (s.key == key) return &values_[s.index];
    }
  }
  V* Find(uint64_t key) { return const_cast<V*>(std::as_const(*this).Find(key)); }
  // The place of key's value in Values(), or -1.
  int64_t IndexOf(uint64_t key) const {
    if (slots_.empty()) return -1;
    for (size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.index == kEmpty) return -1;
      if (s.key == key) return s.index;
    }
  }
  // A board's tables are far larger than the caches: a walk over many keys asks for the slot of
  // a key some steps ahead (Prefetch) and, once that is near, for its value (PrefetchValue).
  void Prefetch(uint64_t key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Hash(key) & mask_]);
  }
  void PrefetchValue(uint64_t key) const {
    if (slots_.empty()) return;
    const Slot& s = slots_[Hash(key) & mask_];
    if (s.index != kEmpty && s.key == key) __builtin_prefetch(&values_[s.index]);
  }
  // The value of key, made when it is new (`added` tells).
  V& Get(uint64_t key, bool* added = nullptr) {
    if ((values_.size() + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(8, values_.size() * 2));
    for (size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.index == kEmpty) {
        s.key = key;
        s.index = (uint32_t)values_.size();
        values_.emplace_back();
        if (added) *added = true;
        return values_.back();
      }
      if (s.key == key) {
        if (added) *added = false;
        return values_[s.index];
      }
    }
  }
  // Every value, in the order the keys came.
  const std::vector<V>& Values() const { return values_; }

private:
  struct Slot {
    uint64_t key = 0;
    uint32_t index = kEmpty;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static size_t Hash(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return (size_t)k;
  }
  // Room for `entries` at a load of at most one half.
  void Rehash(size_t entries) {
    size_t n = 16;
    while (n < entries * 2) n <<= 1;
    if (n <= slots_.size()) return;
    std::vector<Slot> old(n);
    old.swap(slots_);
    mask_ = n - 1;
    for (const Slot& o : old) {
      if (o.index == kEmpty) continue;
      size_t i = Hash(o.key) & mask_;
      while (slots_[i].index != kEmpty) i = (i + 1) & mask_;
      slots_[i] = o;
    }
    values_.reserve(entries);
  }
  std::vector<Slot> slots_;
  std::vector<V> values_;
  size_t mask_ = 0;
};

// Segments indexed by their end points, by the ends lying on each row and column (ordered
// along it, so the ends strictly inside a wire are one range) and, when asked for, by the line
// they lie on. A zero-length segment is entered once at its point; a slanted one lies on no line.
class SegmentIndex {
public:
  explicit SegmentIndex(bool withLines) : withLines_(withLines) {}
  void Reserve(size_t segments) { ends_.Reserve(segments); }

  void Add(TSegment* s) {
    ForEachEnd(*s, [&](TPoint p) {
      ends_.Get(Key(p)).push_back(s);
      rowEnds_[p.Y].Add(p.X, s);
      colEnds_[p.X].Add(p.Y, s);
    });
    if (!withLines_ || s->IsSlanted()) return;
    if (s->IsVertical()) cols_[s->x1].push_back(s);
    else rows_[s->y1].push_back(s);
  }
  void Remove(TSegment* s) {
    ForEachEnd(*s, [&](TPoint p) {
      if (SegList* at = ends_.Find(Key(p))) at->Remove(s);
      RemoveEnd(rowEnds_, p.Y, p.X, s);
      RemoveEnd(colEnds_, p.X, p.Y, s);
    });
    if (!withLines_ || s->IsSlanted()) return;
    if (s->IsVertical()) RemoveFrom(cols_, s->x1, s);
    else RemoveFrom(rows_, s->y1, s);
  }
  // Segments with an end at p (CountEndsAt is the size). Valid until the next Add.
  const SegList& At(TPoint p) const {
    static const SegList none;
    const SegList* at = ends_.Find(Key(p));
    return at ? *at : none;
  }
  int CountEndsAt(TPoint p) const { return (int)At(p).size(); }
  void PrefetchEnds(const TSegment& s) const {
    ends_.Prefetch(Key(s.StartPoint()));
    ends_.Prefetch(Key(s.EndPoint()));
  }
  void PrefetchEndLists(const TSegment& s) const {
    ends_.PrefetchValue(Key(s.StartPoint()));
    ends_.PrefetchValue(Key(s.EndPoint()));
  }

  // Every segment whose interior holds p (needs the lines).
  template <class F>
  void ForEachContaining(TPoint p, F f) const {
    for (TSegment* t : Find(rows_, p.Y))
      if (t->ContainsInner(p)) f(t);
    for (TSegment* t : Find(cols_, p.X))
      if (t->ContainsInner(p)) f(t);
  }
  // Every segment with an end strictly inside s (with that end).
  template <class F>
  void ForEachEndInside(const TSegment& s, F f) const {
    if (s.StartPoint() == s.EndPoint() || s.IsSlanted()) return;
    const bool vertical = s.IsVertical();
    auto& lines = vertical ? colEnds_ : rowEnds_;
    auto line = lines.find(vertical ? s.x1 : s.y1);
    if (line == lines.end()) return;
    const std::vector<LineEnd>& ends = line->second.Sorted();
    auto it = std::upper_bound(ends.begin(), ends.end(), vertical ? s.y1 : s.x1,
                               [](int v, const LineEnd& e) { return v < e.at; });
    auto stop = std::lower_bound(it, ends.end(), vertical ? s.y2 : s.x2,
                                 [](const LineEnd& e, int v) { return e.at < v; });
    // `f` must not change this index.
    for (; it != stop; ++it)
      if (it->seg != &s) f(it->seg, vertical ? TPoint{s.x1, it->at} : TPoint{it->at, s.y1});
  }
  // Every point where segments end, with the segments ending there (some lists may be empty).
  const std::vector<SegList>& Points() const { return ends_.Values(); }

private:
  struct LineEnd {
    int at;  // place along the row or column
    TSegment* seg;
  };
  // The ends on one row or column: gathered unordered while a board is indexed, sorted when
  // first asked for, kept sorted from then on.
  class LineEnds {
  public:
    void Add(int at, TSegment* s) {
      if (!sorted_) {
        v_.push_back({at, s});
        return;
      }
      auto it = std::upper_bound(v_.begin(), v_.end(), at,
                                 [](int a, const LineEnd& e) { return a < e.at; });
      v_.insert(it, {at, s});
    }
    bool Remove(int at, TSegment* s) {
      auto it = std::find_if(Lower(at), v_.end(),
                             [&](const LineEnd& e) { return e.at != at || e.seg == s; });
      if (it != v_.end() && it->at == at) v_.erase(it);
      return v_.empty();
    }
    const std::vector<LineEnd>& Sorted() {
      if (!sorted_) {
        std::stable_sort(v_.begin(), v_.end(),
                         [](const LineEnd& a, const LineEnd& b) { return a.at < b.at; });
        sorted_ = true;
      }
      return v_;
    }

  private:
    std::vector<LineEnd>::iterator Lower(int at) {
      Sorted();
      return std::lower_bound(v_.begin(), v_.end(), at,
                              [](const LineEnd& e, int a) { return e.at < a; });
    }
    std::vector<LineEnd> v_;
    bool sorted_ = false;
  };
  template <class K>
  using Map = std::unordered_map<K, std::vector<TSegment*>>;
  template <class K>
  static void RemoveFrom(Map<K>& m, K k, TSegment* s) {
    auto it = m.find(k);
    if (it == m.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
    if (v.empty()) m.erase(it);
  }
  static void RemoveEnd(std::unordered_map<int, LineEnds>& m, int line, int at, TSegment* s) {
    auto it = m.find(line);
    if (it != m.end() && it->second.Remove(at, s)) m.erase(it);
  }
  template <class K>
  static const std::vector<TSegment*>& Find(const Map<K>& m, K k) {
    static const std::vector<TSegment*> none;
    auto it = m.find(k);
    return it == m.end() ? none : it->second;
  }
  bool withLines_;
  FlatMap<SegList> ends_;
  // Sorted when first asked for, also through a const index.
  mutable std::unordered_map<int, LineEnds> rowEnds_, colEnds_;
  Map<int> rows_, cols_;
};

bool IsSeg(TBauteil* item) { return item->ItemKind() == TBauteil::TItemKind::Segment; }

// One normalisation run: the work list, its index, and the segments merged away (taken off the
// board in one sweep at the end). A run that keeps nets (tidying a board as it was read) joins
// nothing the net builder sees apart: an overlap merges and an end on a wire's middle splits
// it only when both already belong to one net.
class Normalizer {
public:
  Normalizer(TPlatine& board, bool keepNets = false)
      : board_(board), index_(false), keepNets_(keepNets) {}

  void Reserve(size_t segments) {
    order_.Reserve(segments);
    work_.reserve(segments);
    net_.reserve(segments);
    index_.Reserve(segments);
  }

  void Add(TSegment* s) {
    bool added = false;
    int& order = order_.Get(PointerKey(s), &added);
    if (!added) return;
    order = (int)work_.size();
    work_.push_back(s);
    net_.push_back((int)net_.size());
    index_.Add(s);
  }

  // Every segment of the board, in board order; each comes once.
  void AddAll(const std::vector<TSegment*>& segs) {
    const size_t n = segs.size();
    for (size_t i = 0; i < n; ++i) {
      if (i + 2 * kAhead < n) {
        order_.Prefetch(PointerKey(segs[i + 2 * kAhead]));
        index_.PrefetchEnds(*segs[i + 2 * kAhead]);
      }
      if (i + kAhead < n) index_.PrefetchEndLists(*segs[i + kAhead]);
      Add(segs[i]);
    }
  }

  // The nets as the net builder sees them: segments sharing an end point.
  void NoteNets() {
    const std::vector<SegList>& points = index_.Points();
    for (size_t j = 0; j < points.size(); ++j) {
      if (j + kAhead < points.size())
        for (TSegment* s : points[j + kAhead]) order_.Prefetch(PointerKey(s));
      const SegList& at = points[j];
      for (size_t i = 1; i < at.size(); ++i) Join(Order(at[0]), Order(at[i]));
    }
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
  // Each merge keeps the earlier segment of the pair in the work list, which grows to cover
  // both; candidates are found through the index (segments ending at its ends or inside it).
  void Merge() {
    bool merged = true;
    while (merged) {
      merged = false;
      for (size_t i = 0; i < work_.size(); ++i) {
        TSegment* a = work_[i];
        while (Mergeable(*a)) {
          TSegment* b = FirstPartner(*a);
          if (!b) break;
          TSegment* keep = Order(a) < Order(b) ? a : b;
          DoMerge(*keep, keep == a ? *b : *a);
          merged = true;
          a = keep;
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
          if (Gone(t) || (s->Selected && t->Selected) || !SameNet(*s, *t)) return;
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
    for (size_t i = 0; i < work_.size(); ++i) {
      PrefetchEndsOf(i);
      if (!Gone(work_[i])) UpdateDotsOf(*work_[i]);
    }
  }

  void ConnectPins() {
    for (size_t i = 0; i < work_.size(); ++i) {
      PrefetchEndsOf(i);
      TSegment* s = work_[i];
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

  // Whether the run changed any segment (merged, split, a dot or a pin's connection).
  bool Changed() const { return changed_; }
  // Whether it merged or split a segment.
  bool Reshaped() const { return reshaped_; }

private:
  static constexpr size_t kAhead = 8;  // segments between a prefetch and the use
  static uint64_t PointerKey(const TSegment* s) { return (uint64_t)(uintptr_t)s; }
  // Asks for what the walks over the work list read of the segments further on.
  void PrefetchEndsOf(size_t i) const {
    if (i + 2 * kAhead < work_.size()) index_.PrefetchEnds(*work_[i + 2 * kAhead]);
    if (i + kAhead < work_.size()) index_.PrefetchEndLists(*work_[i + kAhead]);
  }
  bool Gone(const TSegment* s) const {
    return !gone_.empty() && gone_.count(const_cast<TSegment*>(s)) != 0;
  }
  static TPoint Tip(const TSegment& stub) { return stub.StartPoint(); }
  bool Mergeable(const TSegment& s) const { return !Gone(&s) && !s.IsPinStub() && !s.IsSlanted(); }

  int Root(int i) {
    while (net_[(size_t)i] != i) i = net_[(size_t)i] = net_[(size_t)net_[(size_t)i]];
    return i;
  }
  void Join(int a, int b) {
    a = Root(a);
    b = Root(b);
    if (a != b) net_[(size_t)std::max(a, b)] = std::min(a, b);
  }
  bool SameNet(const TSegment& a, const TSegment& b) {
    return !keepNets_ || Root(Order(&a)) == Root(Order(&b));
  }
  // The place of a segment in the work list.
  int Order(const TSegment* s) const {
    // A segment's value is its place in the work list, and so is its place among the values.
    const int64_t o = order_.IndexOf(PointerKey(s));
    return o < 0 ? 0 : (int)o;
  }

  // The partner of a that comes first in the work list, or nil.
  TSegment* FirstPartner(TSegment& a) {
    TSegment* best = nullptr;
    auto consider = [&](TSegment* b) {
      if (b == &a || (best && Order(b) >= Order(best))) return;
      if (CanMerge(a, *b)) best = b;
    };
    ForEachEnd(a, [&](TPoint p) {
      for (TSegment* b : index_.At(p)) consider(b);
    });
    index_.ForEachEndInside(a, [&](TSegment* b, TPoint) { consider(b); });
    return best;
  }

  bool CanMerge(const TSegment& a, const TSegment& b) {
    if (!Mergeable(a) || !Mergeable(b)) return false;
    if (a.IsVertical() != b.IsVertical()) return false;
    if (a.IsVertical() ? a.x1 != b.x1 : a.y1 != b.y1) return false;
    auto meets = [&](TPoint p, TPoint q) { return p == q && index_.CountEndsAt(p) < 3; };
    if (meets(a.StartPoint(), b.EndPoint()) || meets(a.EndPoint(), b.StartPoint()) ||
        meets(a.StartPoint(), b.StartPoint()) || meets(a.EndPoint(), b.EndPoint()))
      return true;
    auto inside = [&](const TSegment& s, TPoint p) {
      return s.ContainsInner(p) && index_.CountEndsAt(p) < 3;
    };
    return (inside(b, a.StartPoint()) || inside(b, a.EndPoint()) || inside(a, b.StartPoint()) ||
            inside(a, b.EndPoint())) &&
           SameNet(a, b);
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
    changed_ = reshaped_ = true;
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
    if (s.IsVertical()) s.y2 = p.Y;
    else s.x2 = p.X;
    s.DotAtEnd = 0;
    index_.Add(&s);
    TSegment* rest = board_.AddSegment(p, e);
    rest->DotAtEnd = dotAtEnd;
    Add(rest);
    Join(Order(&s), Order(rest));
    changed_ = reshaped_ = true;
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
    if (start != s.DotAtStart || end != s.DotAtEnd) {
      changed_ = true;
      board_.InvalidateObject(s);
    }
  }

  void SetConnected(TSegment& stub, uint8_t c) {
    TBauteilPin* pin = stub.Pin();
    if (!pin || pin->Connected == c) return;
    pin->Connected = c;
    board_.InvalidateObject(*stub.OwnerBlock());
  }

  TPlatine& board_;
  std::vector<TSegment*> work_;
  std::unordered_set<TSegment*> gone_;
  FlatMap<int> order_;    // segment address to its place in the work list
  std::vector<int> net_;  // union-find over work-list positions
  SegmentIndex index_;
  bool keepNets_;
  bool changed_ = false;
  bool reshaped_ = false;
};

SegmentIndex IndexBoard(TPlatine& board) {
  SegmentIndex all(true);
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

bool NormalizeAll(TPlatine& board, bool* reshaped) {
  // What was read computes what it computed: the tidying keeps its nets.
  Normalizer n(board, true);
  std::vector<TSegment*> segs;
  segs.reserve(board.Items.size());
  for (TBauteil* item : board.Items)
    if (IsSeg(item)) segs.push_back(static_cast<TSegment*>(item));
  n.Reserve(board.Items.size());
  n.AddAll(segs);
  n.NoteNets();
  n.Merge();
  n.UpdateDots();
  n.Split();
  n.ConnectPins();
  n.Finish();
  if (reshaped) *reshaped = n.Reshaped();
  return n.Changed();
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
