#pragma once
// The synchronous gate-level benchmark netlist (N two-input gates, N/10 D flip-flops in a
// nonlinear feedback shift register), generated exactly as the reference generator does it with
// the same seeded Mersenne Twister, its reference simulation, and a builder that lays it out as
// a real board of gates and master-slave D flip-flops clocked by a self-inverting inverter.
//
// Board order: flip-flops, then the gates in topological order, then the clock, so that after
// 2k + 1 steps the flip-flops hold the state after k rising clock edges.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/logic/BT_FlipFlops.h"
#include "blocks/logic/BT_Gates.h"
#include "core/Schaltung.h"
#include "core/Segment.h"

namespace netlist {

// The generator's random source: MT19937 seeded from an integer through init_by_array, with
// 53-bit doubles, rejection-sampled ranges and the Fisher-Yates shuffle of the reference.
class Random {
public:
  explicit Random(uint32_t seed) { InitByArray(&seed, 1); }

  uint32_t Next() {
    if (index_ >= 624) Twist();
    uint32_t y = mt_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }
  double Real() {
    uint32_t a = Next() >> 5, b = Next() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
  }
  // 0 <= result < n, n >= 1 (n below 2^32).
  uint32_t Below(uint32_t n) {
    int k = 0;
    while (k < 32 && (uint64_t(1) << k) <= n) ++k;
    uint32_t r;
    do r = Next() >> (32 - k);
    while (r >= n);
    return r;
  }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i-- > 1;) std::swap(v[i], v[Below((uint32_t)i + 1)]);
  }

private:
  void InitGenrand(uint32_t s) {
    mt_[0] = s;
    for (int i = 1; i < 624; ++i)
      mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + (uint32_t)i;
    index_ = 624;
  }
  void InitByArray(const uint32_t* key, int len) {
    InitGenrand(19650218u);
    int i = 1, j = 0;
    for (int k = 624 > len ? 624 : len; k; --k) {
      mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1664525u)) + key[j] + (uint32_t)j;
      ++i;
      ++j;
      if (i >= 624) {
        mt_[0] = mt_[623];
        i = 1;
      }
      if (j >= len) j = 0;
    }
    for (int k = 623; k; --k) {
      mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1566083941u)) - (uint32_t)i;
      ++i;
      if (i >= 624) {
        mt_[0] = mt_[623];
        i = 1;
      }
    }
    mt_[0] = 0x80000000u;
  }
  void Twist() {
    for (int i = 0; i < 624; ++i) {
      uint32_t y = (mt_[i] & 0x80000000u) | (mt_[(i + 1) % 624] & 0x7fffffffu);
      mt_[i] = mt_[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1) ? 0x9908b0dfu : 0u);
    }
    index_ = 0;
  }
  uint32_t mt_[624];
  int index_ = 625;
};

enum Kind { AND, OR, XOR, NAND };

// An input: a flip-flop output q<i> or a gate output g<i>.
struct Source {
  bool isQ;
  int index;
  friend bool operator==(const Source&, const Source&) = default;
};

struct Gate {
  Kind kind;
  Source a, b;
};

struct Netlist {
  int n = 0, r = 0;
  std::vector<Gate> gates;
  std::vector<int> ffD;  // gate index feeding each flip-flop
};

inline Netlist Generate(int n, uint32_t seed = 1, int depth = 50, int ffRatio = 10) {
  Random rng(seed);
  Netlist net;
  net.n = n;
  const int r = n / ffRatio > 8 ? n / ffRatio : 8;
  net.r = r;
  const int body = n - r;
  if (body < depth) depth = body > 1 ? body : 1;
  const int width = body / depth;
  std::vector<int> sizes((size_t)depth);
  for (int k = 0; k < depth; ++k) sizes[(size_t)k] = width + (k < body - width * depth ? 1 : 0);

  auto pickKind = [&] {
    static const Kind kinds[] = {XOR, NAND, AND, OR};
    static const double weights[] = {0.40, 0.30, 0.15, 0.15};
    double x = rng.Real(), acc = 0.0;
    for (int i = 0; i < 4; ++i) {
      acc += weights[i];
      if (x < acc) return kinds[i];
    }
    return kinds[3];
  };
  auto randomQ = [&](const Source* exclude) {
    for (;;) {
      Source s{true, (int)rng.Below((uint32_t)r)};
      if (!exclude || !(s == *exclude)) return s;
    }
  };

  std::vector<std::vector<int>> levels;
  for (int k = 0; k < depth; ++k) {
    std::vector<int> cur;
    const int size = sizes[(size_t)k];
    if (k == 0) {
      for (int i = 0; i < size; ++i) {
        Source a = randomQ(nullptr);
        Source b = randomQ(&a);
        cur.push_back((int)net.gates.size());
        net.gates.push_back(Gate{pickKind(), a, b});
      }
    } else {
      const std::vector<int>& prev = levels[(size_t)k - 1];
      std::vector<int> perm(prev.size());
      for (size_t i = 0; i < perm.size(); ++i) perm[i] = (int)i;
      rng.Shuffle(perm);
      for (int j = 0; j < size; ++j) {
        Source a{false, prev[(size_t)perm[(size_t)j % prev.size()]]};
        Source b;
        for (;;) {
          if (rng.Real() < 0.15) {
            b = randomQ(nullptr);
          } else {
            int back = 1;
            while (back < k && rng.Real() < 0.5) ++back;
            const std::vector<int>& lv = levels[(size_t)(k - back)];
            b = Source{false, lv[rng.Below((uint32_t)lv.size())]};
          }
          if (!(b == a)) break;
        }
        cur.push_back((int)net.gates.size());
        net.gates.push_back(Gate{pickKind(), a, b});
      }
    }
    levels.push_back(std::move(cur));
  }

  const std::vector<int>& last = levels.back();
  std::vector<int> perm(last.size());
  for (size_t i = 0; i < perm.size(); ++i) perm[i] = (int)i;
  rng.Shuffle(perm);
  for (int i = 0; i < r; ++i) {
    Source t;
    if (i < (int)last.size()) {
      t = Source{false, last[(size_t)perm[(size_t)i]]};
    } else {
      int back = 1;
      while (back < (int)levels.size() && rng.Real() < 0.5) ++back;
      const std::vector<int>& lv = levels[levels.size() - (size_t)back];
      t = Source{false, lv[rng.Below((uint32_t)lv.size())]};
    }
    net.ffD.push_back((int)net.gates.size());
    net.gates.push_back(Gate{XOR, Source{true, (i - 1 + r) % r}, t});
  }
  return net;
}

// Flip-flop state after `cycles` rising edges from all zero.
inline std::vector<uint8_t> Simulate(const Netlist& net, int cycles) {
  std::vector<uint8_t> q((size_t)net.r, 0), g(net.gates.size(), 0);
  for (int c = 0; c < cycles; ++c) {
    for (size_t i = 0; i < net.gates.size(); ++i) {
      const Gate& gt = net.gates[i];
      int x = gt.a.isQ ? q[(size_t)gt.a.index] : g[(size_t)gt.a.index];
      int y = gt.b.isQ ? q[(size_t)gt.b.index] : g[(size_t)gt.b.index];
      int v = gt.kind == AND   ? (x & y)
              : gt.kind == OR  ? (x | y)
              : gt.kind == XOR ? (x ^ y)
                               : 1 - (x & y);
      g[i] = (uint8_t)v;
    }
    for (int i = 0; i < net.r; ++i) q[(size_t)i] = g[(size_t)net.ffD[(size_t)i]];
  }
  return q;
}

// Bit i of the hex number is q<i>, padded to whole digits.
inline std::string StateHex(const std::vector<uint8_t>& q) {
  size_t digits = (q.size() + 3) / 4;
  std::string s(digits, '0');
  for (size_t d = 0; d < digits; ++d) {
    int v = 0;
    for (int b = 0; b < 4; ++b) {
      size_t i = d * 4 + (size_t)b;
      if (i < q.size() && q[i]) v |= 1 << b;
    }
    s[digits - 1 - d] = "0123456789abcdef"[v];
  }
  return s;
}

// The netlist as a board: flip-flops, gates, then the clock; every connection a wire from an
// output tip to an input tip. Blocks lie on a grid so no two pin tips meet.
struct Board {
  std::vector<TBTDFFF*> ffs;
  std::vector<TMultiInputGate*> gates;
  TBTInverter* clock = nullptr;

  std::vector<uint8_t> State() const {
    std::vector<uint8_t> q(ffs.size());
    for (size_t i = 0; i < ffs.size(); ++i) q[i] = ffs[i]->Outputs[1].Value >= 2.5L;
    return q;
  }
};

inline Board Build(TPlatine& board, const Netlist& net) {
  Board out;
  int placed = 0;
  auto place = [&](TIOBauteil* b) {
    const int columns = 90;
    b->MoveBy(100 + (placed % columns) * 220 - b->X, 100 + (placed / columns) * 240 - b->Y);
    ++placed;
    board.AddItem(b);
    board.CreatePinStubs(*b);
  };
  for (int i = 0; i < net.r; ++i) {
    auto* ff = new TBTDFFF;
    place(ff);
    out.ffs.push_back(ff);
  }
  for (const Gate& g : net.gates) {
    TMultiInputGate* gate = g.kind == AND   ? static_cast<TMultiInputGate*>(new TBTAnd)
                            : g.kind == OR  ? static_cast<TMultiInputGate*>(new TBTOr)
                            : g.kind == XOR ? static_cast<TMultiInputGate*>(new TBTExor)
                                            : static_cast<TMultiInputGate*>(new TBTNand);
    place(gate);
    out.gates.push_back(gate);
  }
  out.clock = new TBTInverter;
  place(out.clock);

  auto wire = [&](TBauteilPin& from, TBauteilPin& to) {
    board.AddSegment(TPoint{from.X, from.Y}, TPoint{to.X, to.Y});
    from.Connected = to.Connected = 1;
  };
  auto outputOf = [&](const Source& s) -> TBauteilPin& {
    return s.isQ ? out.ffs[(size_t)s.index]->Outputs[1] : out.gates[(size_t)s.index]->Outputs[0];
  };
  for (size_t i = 0; i < net.gates.size(); ++i) {
    wire(outputOf(net.gates[i].a), out.gates[i]->Inputs[0]);
    wire(outputOf(net.gates[i].b), out.gates[i]->Inputs[1]);
  }
  for (int i = 0; i < net.r; ++i) {
    wire(out.gates[(size_t)net.ffD[(size_t)i]]->Outputs[0], out.ffs[(size_t)i]->Inputs[1]);
    wire(out.clock->Outputs[0], out.ffs[(size_t)i]->Inputs[2]);
  }
  // The clock reads its own output: it toggles in every step, starting low.
  wire(out.clock->Outputs[0], out.clock->Inputs[0]);
  board.RenumberClass(typeid(TBTDFFF));
  return out;
}

}  // namespace netlist
