#include "core/NativeStep.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

int NativeRunSkips = 0;

namespace {

// A table entry as the emitter sees it: a function of the levels x (operand a) and y (operand
// b), bit (x + 2y) of a 4-bit table, with the byte offsets of its operands.
struct TGate {
  unsigned table;  // 4 bits
  int32_t a, b, out;
};

bool InLevels(const void* p, const uint8_t* levels, size_t count) {
  auto* b = static_cast<const uint8_t*>(p);
  return b >= levels && b < levels + count;
}

// The entry as a gate over level bytes, an open input folded in; false when it is none.
bool AsGate(const TEvalEntry& e, const uint8_t* levels, size_t count, TGate& g) {
  if ((e.Kind != TEvalEntry::Table1 && e.Kind != TEvalEntry::Table2) || e.Bytes != TEvalEntry::AllBytes)
    return false;
  if (!InLevels(e.gate.out, levels, count)) return false;
  unsigned t = e.Kind == TEvalEntry::Table1 ? (e.Table & 3u) | ((e.Table & 3u) << 2) : e.Table & 15u;
  const void* a = e.gate.a;
  const void* b = e.Kind == TEvalEntry::Table1 ? e.gate.a : e.gate.b;
  auto bit = [&](unsigned x, unsigned y) { return (t >> (x | (y << 1))) & 1u; };
  auto make = [&](auto f) {
    unsigned r = 0;
    for (unsigned i = 0; i < 4; ++i) r |= f(i & 1u, i >> 1) << i;
    t = r;
  };
  if (a == &pinlevel::kOpenByte) {
    make([&](unsigned, unsigned y) { return bit(1, y); });
    a = nullptr;
  } else if (!InLevels(a, levels, count)) {
    return false;
  }
  if (b == &pinlevel::kOpenByte) {
    make([&](unsigned x, unsigned) { return bit(x, 1); });
    b = nullptr;
  } else if (b && !InLevels(b, levels, count)) {
    return false;
  }
  if (a && a == b) {  // one source read twice
    make([&](unsigned x, unsigned) { return bit(x, x); });
    b = nullptr;
  }
  auto offset = [&](const void* p) { return p ? (int32_t)(static_cast<const uint8_t*>(p) - levels) : 0; };
  g = TGate{t, offset(a), offset(b), offset(e.gate.out)};
  return true;
}

// x86-64, System V: the level bytes' base arrives in rdi; only al (eax) is used.
class TEmitter {
public:
  std::vector<uint8_t> Code;

  void Gate(const TGate& g) {
    switch (g.table) {
      case 0x0: StoreImm(g.out, 0); return;
      case 0xF: StoreImm(g.out, 1); return;
      case 0xA: Load(g.a); break;                        // x
      case 0x5: Load(g.a), Not(); break;                 // not x
      case 0xC: Load(g.b); break;                        // y
      case 0x3: Load(g.b), Not(); break;                 // not y
      case 0x8: Load(g.a), Op(kAnd, g.b); break;         // x and y
      case 0x7: Load(g.a), Op(kAnd, g.b), Not(); break;  // nand
      case 0xE: Load(g.a), Op(kOr, g.b); break;          // x or y
      case 0x1: Load(g.a), Op(kOr, g.b), Not(); break;   // nor
      case 0x6: Load(g.a), Op(kXor, g.b); break;         // x xor y
      case 0x9: Load(g.a), Op(kXor, g.b), Not(); break;  // xnor
      case 0x2: Load(g.b), Not(), Op(kAnd, g.a); break;  // x and not y
      case 0x4: Load(g.a), Not(), Op(kAnd, g.b); break;  // not x and y
      case 0xB: Load(g.b), Not(), Op(kOr, g.a); break;   // x or not y
      case 0xD: Load(g.a), Not(), Op(kOr, g.b); break;   // not x or y
    }
    Store(g.out);
  }
  void Return() { Code.push_back(0xC3); }

private:
  enum : uint8_t { kAnd = 0x22, kOr = 0x0A, kXor = 0x32 };  // op al, r/m8
  static constexpr uint8_t kRdiDisp32 = 0x87;                // mod 10, reg al/eax, rm rdi
  void Disp(int32_t d) {
    uint8_t b[4];
    std::memcpy(b, &d, 4);
    Code.insert(Code.end(), b, b + 4);
  }
  void Load(int32_t d) {  // movzx eax, byte [rdi + d]
    Code.insert(Code.end(), {0x0F, 0xB6, kRdiDisp32});
    Disp(d);
  }
  void Op(uint8_t op, int32_t d) {  // and/or/xor al, byte [rdi + d]
    Code.insert(Code.end(), {op, kRdiDisp32});
    Disp(d);
  }
  void Not() { Code.insert(Code.end(), {0x34, 0x01}); }  // xor al, 1
  void Store(int32_t d) {                                 // mov byte [rdi + d], al
    Code.insert(Code.end(), {0x88, kRdiDisp32});
    Disp(d);
  }
  void StoreImm(int32_t d, uint8_t v) {  // mov byte [rdi + d], v
    Code.insert(Code.end(), {0xC6, kRdiDisp32});
    Disp(d);
    Code.push_back(v);
  }
};

}  // namespace

TNativeStep::~TNativeStep() {
  if (code_) munmap(code_, mapped_);
}

bool TNativeStep::Supported() {
#if defined(__x86_64__) && defined(__linux__)
  return true;
#else
  return false;
#endif
}

bool TNativeStep::Build(std::vector<TEvalEntry>& entries, uint8_t* levels, size_t count) {
  Clear(entries);
  if (!Supported() || count == 0 || count > (size_t)INT32_MAX) return false;
  TEmitter emit;
  std::vector<std::pair<size_t, size_t>> starts;  // run begin and end, code offset in runs_ later
  std::vector<size_t> offsets;
  const size_t n = entries.size();
  TGate g;
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j < n && AsGate(entries[j], levels, count, g)) ++j;
    if (j - i >= kMinRun) {
      offsets.push_back(emit.Code.size());
      for (size_t k = i; k < j; ++k) {
        AsGate(entries[k], levels, count, g);
        emit.Gate(g);
      }
      emit.Return();
      starts.emplace_back(i, j);
    }
    i = j == i ? i + 1 : j;
  }
  if (starts.empty()) return false;
  const size_t page = 4096;
  size_t bytes = (emit.Code.size() + page - 1) / page * page;
  void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return false;
  std::memcpy(mem, emit.Code.data(), emit.Code.size());
  if (mprotect(mem, bytes, PROT_READ | PROT_EXEC) != 0) {
    munmap(mem, bytes);
    return false;
  }
  code_ = mem;
  mapped_ = bytes;
  codeBytes_ = emit.Code.size();
  runs_.reserve(starts.size());
  for (size_t r = 0; r < starts.size(); ++r) {
    runs_.push_back(TRun{starts[r].first, starts[r].second,
                         reinterpret_cast<TFn>(static_cast<uint8_t*>(mem) + offsets[r])});
    for (size_t k = starts[r].first; k < starts[r].second; ++k) {
      entries[k].InRun = 1;
      if (entries[k].Skip) ++NativeRunSkips;
    }
  }
  return true;
}

void TNativeStep::Clear(std::vector<TEvalEntry>& entries) {
  for (const TRun& r : runs_)
    for (size_t k = r.Begin; k < r.End && k < entries.size(); ++k) {
      if (entries[k].InRun && entries[k].Skip) --NativeRunSkips;
      entries[k].InRun = 0;
    }
  runs_.clear();
  if (code_) munmap(code_, mapped_);
  code_ = nullptr;
  mapped_ = codeBytes_ = 0;
}

size_t TNativeStep::FirstRunFrom(size_t i) const {
  auto it = std::lower_bound(runs_.begin(), runs_.end(), i,
                             [](const TRun& r, size_t at) { return r.Begin < at; });
  return (size_t)(it - runs_.begin());
}
