#include "core/NativeStep.h"

#include "core/Iobt.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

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
  if ((e.Kind != TEvalEntry::Table1 && e.Kind != TEvalEntry::Table2) ||
      e.Bytes != TEvalEntry::AllBytes)
    return false;
  if (!InLevels(e.gate.out, levels, count)) return false;
  unsigned t =
      e.Kind == TEvalEntry::Table1 ? (e.Table & 3u) | ((e.Table & 3u) << 2) : e.Table & 15u;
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
  auto offset = [&](const void* p) {
    return p ? (int32_t)(static_cast<const uint8_t*>(p) - levels) : 0;
  };
  g = TGate{t, offset(a), offset(b), offset(e.gate.out)};
  return true;
}

// x86-64, System V: the level bytes' base arrives in rdi; rax, rcx, rdx, rsi and r8..r11 are
// free to use, rbx, rbp and r13..r15 are saved on entry and restored on return.
//
// Most operands lie a few hundred bytes behind the entry's output (a gate reads gates of the
// levels just before it), out of reach of a one-byte displacement from rdi. Five window
// registers point into the 1,280 bytes around the output, 256 bytes apart, and move on when the
// outputs leave them, so most addresses take one byte instead of four: the code of a gate
// shrinks from about 20 bytes to about 12, and the step is bound by fetching its code.
class TEmitter {
public:
  std::vector<uint8_t> Code;

  // The start of a run's function.
  void Enter() {
    for (TReg r : kWindows) Push(r);
    ForgetWindows();
    rsi_ = nullptr;
  }
  void Return() {
    for (size_t k = kWindowCount; k-- > 0;) Pop(kWindows[k]);
    Code.push_back(0xC3);
  }
  // Before an entry whose output lies at `out`: the windows reach from 1,024 bytes before the
  // start of out's 256-byte block to its end.
  void Around(int32_t out) {
    const int32_t at = out & ~int32_t{255};
    if (at == windowsAt_) return;
    windowsAt_ = at;
    for (size_t k = 0; k < kWindowCount; ++k) {
      const int32_t base = at + 128 - 256 * (int32_t)k;
      windowValid_[k] = base + 127 >= 0;  // not wholly before the first byte
      windowBase_[k] = base;
      if (windowValid_[k]) LeaRdi(kWindows[k], base);
    }
  }

  void Gate(const TGate& g) {
    switch (g.table) {
      case 0x0: StoreImm(g.out, 0); return;
      case 0xF: StoreImm(g.out, 1); return;
      case 0xA: Load(A, g.a); break;                               // x
      case 0x5: Load(A, g.a), Not(A); break;                       // not x
      case 0xC: Load(A, g.b); break;                               // y
      case 0x3: Load(A, g.b), Not(A); break;                       // not y
      case 0x8: Load(A, g.a), OpMem(kAndMem, g.b); break;          // x and y
      case 0x7: Load(A, g.a), OpMem(kAndMem, g.b), Not(A); break;  // nand
      case 0xE: Load(A, g.a), OpMem(kOrMem, g.b); break;           // x or y
      case 0x1: Load(A, g.a), OpMem(kOrMem, g.b), Not(A); break;   // nor
      case 0x6: Load(A, g.a), OpMem(kXorMem, g.b); break;          // x xor y
      case 0x9: Load(A, g.a), OpMem(kXorMem, g.b), Not(A); break;  // xnor
      case 0x2: Load(A, g.b), Not(A), OpMem(kAndMem, g.a); break;  // x and not y
      case 0x4: Load(A, g.a), Not(A), OpMem(kAndMem, g.b); break;  // not x and y
      case 0xB: Load(A, g.b), Not(A), OpMem(kOrMem, g.a); break;   // x or not y
      case 0xD: Load(A, g.a), Not(A), OpMem(kOrMem, g.b); break;   // not x or y
    }
    Store(g.out, A);
  }

  // ---- skipping unchanged gates ----
  // The code after a join point (where a skipped chunk and the evaluated one meet) cannot know
  // where the windows point: the next entry sets them again.
  void ForgetWindows() {
    windowsAt_ = kNoWindows;
    for (bool& v : windowValid_) v = false;
  }
  // rsi := the snapshot bytes of a stretch of gates.
  void PointRsiAt(const uint8_t* p) { PointRsi(p); }
  // Compares the level bytes `src` with their copies at rsi + 1.. and leaves at rsi + 0 whether
  // any differs (then the copies are brought up to date): an unchanged byte costs a load and a
  // compare, the first changed one sends the code into the copying of it and those after it.
  void CheckSources(const std::vector<int32_t>& src) {
    std::vector<size_t> toCopy(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
      Load(A, src[i]);
      CmpState((int32_t)(i + 1), A);  // cmp [rsi + 1 + i], al
      toCopy[i] = Jcc(0x85);          // jne
    }
    StoreStateImm(0, 0);  // nothing changed
    const size_t done = Jmp();
    for (size_t i = 0; i < src.size(); ++i) {
      Patch(toCopy[i]);
      Load(A, src[i]);
      StoreState((int32_t)(i + 1), A);
    }
    StoreStateImm(0, 1);
    Patch(done);
  }
  // Opens a chunk that runs only when the check found a change; returns what CloseChunk takes.
  size_t OpenChunk() {
    CmpStateImm(0, 0);
    return Jcc(0x84);  // je: unchanged
  }
  void CloseChunk(size_t at) {
    Patch(at);
    ForgetWindows();
  }

  // Exactly the flip-flop's step (TFlipFlopCode); with set or reset wired, without a branch:
  //   fall = p & ~c, rise = c & ~p & /S & /R, t = q ^ ((q ^ m) & fall),
  //   m := m ^ ((m ^ d) & rise), q := /R & (t | ~/S), p := c, Q := q, /Q := ~q.
  // In[k] and Out[k] are offsets into the level bytes, or -1 for an open input (reads high).
  void FlipFlop(const int32_t in[4], const uint8_t inv[4], const int32_t out[2],
                const uint8_t outInv[2], uint8_t* state, uint8_t* master, uint8_t* prev) {
    PointRsi(state);
    const int32_t dq = 0, dm = (int32_t)(master - state), dp = (int32_t)(prev - state);
    if (in[0] < 0 && in[3] < 0 && !inv[0] && !inv[3]) {
      // /S and /R open and not inverted (a plain D flip-flop): both read high, so the step
      // follows the flags of p - c (levels are 0 or 1), the edge tested first: equal is no
      // edge (nothing changes), p above c the falling edge (q takes m), p below c the rising
      // one (m takes d). A clock that keeps its pace predicts the branches.
      LoadIn(R8, in[2], inv[2]);  // c
      LoadState(A, dq);           // q
      CmpState(dp, R8);
      const size_t noEdge = Jcc8(0x74);   // je
      StoreState(dp, R8);                 // p := c
      const size_t falling = Jcc8(0x77);  // ja
      LoadIn(D, in[1], inv[1]);           // rising: m := d
      StoreState(dm, D);
      const size_t risen = Jmp8();
      Patch8(falling);
      LoadState(A, dm);  // falling: q := m
      StoreState(dq, A);
      Patch8(noEdge);
      Patch8(risen);
    } else {
      LoadIn(R10, in[2], inv[2]);                 // c
      LoadState(D, dp);                           // p
      StoreState(dp, R10);                        // p := c
      MovReg(R8, R10), Not(R8), Op(kAnd, R8, D);  // fall
      Not(D), Op(kAnd, D, R10);                   // c & ~p
      LoadIn(R10, in[0], inv[0]);                 // /S
      LoadIn(R11, in[3], inv[3]);                 // /R
      Op(kAnd, D, R10), Op(kAnd, D, R11);         // rise with /S and /R high
      LoadState(A, dq);                           // q
      LoadState(C, dm);                           // m
      MovReg(R9, C), Op(kXor, R9, A), Op(kAnd, R9, R8), Op(kXor, R9, A);  // t
      LoadIn(R8, in[1], inv[1]);                                          // d
      Op(kXor, R8, C), Op(kAnd, R8, D), Op(kXor, R8, C);                  // m'
      StoreState(dm, R8);
      Not(R10), Op(kOr, R10, R9), Op(kAnd, R10, R11);  // next
      StoreState(dq, R10);
      MovReg(A, R10);
    }
    if (outInv[1]) Not(A);
    Store(out[1], A);  // Q
    // /Q is ~q, or q when inverted: al holds q, inverted when Q is.
    if ((outInv[0] != 0) == (outInv[1] != 0)) Not(A);
    Store(out[0], A);  // /Q
  }

private:
  enum TReg : uint8_t {
    A = 0,
    C = 1,
    D = 2,
    Rbx = 3,
    Rbp = 5,
    R8 = 8,
    R9 = 9,
    R10 = 10,
    R11 = 11,
    R13 = 13,
    R14 = 14,
    R15 = 15
  };
  // No r12: as a base it needs one more byte (a SIB byte).
  static constexpr size_t kWindowCount = 5;
  static constexpr TReg kWindows[kWindowCount] = {Rbx, Rbp, R13, R14, R15};
  static constexpr int32_t kNoWindows = -1;  // no window set yet in this run
  int32_t windowsAt_ = kNoWindows;
  const uint8_t* rsi_ = nullptr;  // where rsi points in this run (a flip-flop's state), if set
  int32_t windowBase_[kWindowCount] = {};
  bool windowValid_[kWindowCount] = {};

  // The base register and displacement that reach level byte `d`: a one-byte displacement from
  // rdi or a window where one reaches it, else four bytes from rdi.
  struct TMem {
    uint8_t base;
    int32_t disp;
  };
  TMem At(int32_t d) const {
    if (d >= -128 && d <= 127) return {kRdi, d};
    for (size_t k = 0; k < kWindowCount; ++k) {
      const int32_t rel = d - windowBase_[k];
      if (windowValid_[k] && rel >= -128 && rel <= 127) return {kWindows[k], rel};
    }
    return {kRdi, d};
  }
  enum : uint8_t { kRdi = 7, kRsi = 6 };
  enum : uint8_t { kAndMem = 0x22, kOrMem = 0x0A, kXorMem = 0x32 };  // op al, byte [m]
  enum : uint8_t { kAnd = 0x21, kOr = 0x09, kXor = 0x31 };           // op r/m32, r32
  void Byte(uint8_t b) { Code.push_back(b); }
  void Disp(int32_t d) {
    uint8_t b[4];
    std::memcpy(b, &d, 4);
    Code.insert(Code.end(), b, b + 4);
  }
  static uint8_t ModRm(uint8_t mod, uint8_t reg, uint8_t rm) {
    return (uint8_t)((mod << 6) | ((reg & 7) << 3) | (rm & 7));
  }
  void Rex(uint8_t reg, uint8_t rm) {
    const uint8_t rex = (uint8_t)(0x40 | ((reg >> 3) << 2) | (rm >> 3));
    if (rex != 0x40) Byte(rex);
  }
  // [base + d] after the opcode, with a one-byte displacement when it fits
  void Address(TReg r, uint8_t base, int32_t d) {
    if (d >= -128 && d <= 127) {
      Byte(ModRm(1, r, base));
      Byte((uint8_t)(int8_t)d);
    } else {
      Byte(ModRm(2, r, base));
      Disp(d);
    }
  }
  // movzx r32, byte [base + d]
  void LoadFrom(TReg r, uint8_t base, int32_t d) {
    Rex(r, base);
    Code.insert(Code.end(), {0x0F, 0xB6});
    Address(r, base, d);
  }
  void Load(TReg r, int32_t d) {
    const TMem m = At(d);
    LoadFrom(r, m.base, m.disp);
  }
  void LoadState(TReg r, int32_t d) { LoadFrom(r, kRsi, d); }
  // An input's level with its inversion; an open input is the constant high level.
  void LoadIn(TReg r, int32_t d, uint8_t inverted) {
    if (d < 0) {
      MovImm(r, inverted ? 0u : 1u);
      return;
    }
    Load(r, d);
    if (inverted) Not(r);
  }
  // mov byte [base + d], r8 (al, cl, dl or r8b..r11b)
  void StoreTo(uint8_t base, int32_t d, TReg r) {
    Rex(r, base);
    Byte(0x88);
    Address(r, base, d);
  }
  void Store(int32_t d, TReg r) {
    const TMem m = At(d);
    StoreTo(m.base, m.disp, r);
  }
  void StoreState(int32_t d, TReg r) { StoreTo(kRsi, d, r); }
  void StoreImm(int32_t d, uint8_t v) {  // mov byte [level d], v
    const TMem m = At(d);
    Rex(0, m.base);
    Byte(0xC6);
    Address(A, m.base, m.disp);
    Byte(v);
  }
  void OpMem(uint8_t op, int32_t d) {  // op al, byte [level d]
    const TMem m = At(d);
    Rex(0, m.base);
    Byte(op);
    Address(A, m.base, m.disp);
  }
  void Op(uint8_t op, TReg dst, TReg src) {  // op dst32, src32
    Rex(src, dst);
    Code.insert(Code.end(), {op, ModRm(3, src, dst)});
  }
  void MovReg(TReg dst, TReg src) { Op(0x89, dst, src); }
  void Not(TReg r) {  // xor al, 1 (only al is stored) or xor r32, 1
    if (r == A) {
      Code.insert(Code.end(), {0x34, 0x01});
      return;
    }
    Rex(0, r);
    Code.insert(Code.end(), {0x83, ModRm(3, 6, r), 0x01});
  }
  void Push(TReg r) {
    Rex(0, r);
    Byte((uint8_t)(0x50 + (r & 7)));
  }
  void Pop(TReg r) {
    Rex(0, r);
    Byte((uint8_t)(0x58 + (r & 7)));
  }
  void LeaRdi(TReg r, int32_t d) {  // lea r64, [rdi + d]
    Byte((uint8_t)(0x48 | ((r >> 3) << 2)));
    Byte(0x8D);
    Address(r, kRdi, d);
  }
  void MovImm(TReg r, uint32_t v) {  // mov r32, imm32
    Rex(0, r);
    Byte((uint8_t)(0xB8 + (r & 7)));
    Disp((int32_t)v);
  }
  // rsi := p: from the last flip-flop's state when it lies near (blocks of a class follow one
  // another), else as an immediate.
  void PointRsi(const uint8_t* p) {
    const intptr_t d =
        rsi_ ? (intptr_t)(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(rsi_)) : 0;
    if (rsi_ && d >= INT32_MIN && d <= INT32_MAX) {
      Code.insert(Code.end(), {0x48, 0x8D});  // lea rsi, [rsi + d]
      Address(TReg(kRsi), kRsi, (int32_t)d);
    } else {
      Code.insert(Code.end(), {0x48, 0xBE});  // mov rsi, imm64
      uint64_t v = reinterpret_cast<uintptr_t>(p);
      uint8_t b[8];
      std::memcpy(b, &v, 8);
      Code.insert(Code.end(), b, b + 8);
    }
    rsi_ = p;
  }
  void CmpState(int32_t d, TReg r) {  // cmp byte [rsi + d], r8
    Rex(r, kRsi);
    Byte(0x38);
    Address(r, kRsi, d);
  }
  void StoreStateImm(int32_t d, uint8_t v) {  // mov byte [rsi + d], v
    Byte(0xC6);
    Address(A, kRsi, d);
    Byte(v);
  }
  void CmpStateImm(int32_t d, uint8_t v) {  // cmp byte [rsi + d], v
    Byte(0x80);
    Address(TReg(7), kRsi, d);
    Byte(v);
  }
  // A jump with a 32-bit displacement to be patched; returns where the displacement lies.
  size_t Jcc(uint8_t cc) {
    Code.insert(Code.end(), {0x0F, cc});
    Disp(0);
    return Code.size() - 4;
  }
  size_t Jmp() {
    Byte(0xE9);
    Disp(0);
    return Code.size() - 4;
  }
  // The same with an 8-bit displacement (a jump within a flip-flop's code).
  size_t Jcc8(uint8_t cc) {
    Code.insert(Code.end(), {cc, 0});
    return Code.size() - 1;
  }
  size_t Jmp8() {
    Code.insert(Code.end(), {0xEB, 0});
    return Code.size() - 1;
  }
  void Patch8(size_t at) { Code[at] = (uint8_t)(int8_t)(Code.size() - (at + 1)); }
  // The jump whose displacement lies at `at` goes to the end of the code so far.
  void Patch(size_t at) {
    const int32_t rel = (int32_t)(Code.size() - (at + 4));
    std::memcpy(&Code[at], &rel, 4);
  }
};

// A flip-flop kernel over level bytes (open inputs allowed), as offsets; false when it is none.
bool AsFlipFlop(const TEvalEntry& e, const uint8_t* levels, size_t count, TFlipFlopCode& code,
                int32_t in[4], int32_t out[2]) {
  if (e.Kind != TEvalEntry::Kernel || !e.call.block || !e.call.block->DescribeFlipFlop(code))
    return false;
  for (int k = 0; k < 4; ++k) {
    if (!code.In[k].byte) return false;
    if (code.In[k].p == &pinlevel::kOpenByte) in[k] = -1;
    else if (InLevels(code.In[k].p, levels, count))
      in[k] = (int32_t)(static_cast<const uint8_t*>(code.In[k].p) - levels);
    else return false;
  }
  for (int k = 0; k < 2; ++k) {
    if (!code.Out[k].byte || !InLevels(code.Out[k].p, levels, count)) return false;
    out[k] = (int32_t)(static_cast<const uint8_t*>(code.Out[k].p) - levels);
  }
  // The state lies in the block; it is addressed from its own base.
  const ptrdiff_t dm = code.Master - code.State, dp = code.PrevClock - code.State;
  return dm > -128 && dm < 128 && dp > -128 && dp < 128;
}

// Emits the entry when it can be emitted.
bool EmitEntry(TEmitter& emit, const TEvalEntry& e, const uint8_t* levels, size_t count) {
  TGate g;
  if (AsGate(e, levels, count, g)) {
    emit.Around(g.out);
    emit.Gate(g);
    return true;
  }
  TFlipFlopCode code;
  int32_t in[4], out[2];
  if (AsFlipFlop(e, levels, count, code, in, out)) {
    emit.Around(out[1]);
    emit.FlipFlop(in, code.Inverted, out, code.OutInverted, code.State, code.Master,
                  code.PrevClock);
    return true;
  }
  return false;
}

bool Emittable(const TEvalEntry& e, const uint8_t* levels, size_t count) {
  TGate g;
  TFlipFlopCode code;
  int32_t in[4], out[2];
  return AsGate(e, levels, count, g) || AsFlipFlop(e, levels, count, code, in, out);
}

}  // namespace

TNativeStep::~TNativeStep() {
  if (code_) munmap(code_, mapped_);
}

size_t TNativeStep::MaxCodeBytes() {
  static const size_t bytes = [] {
    const long cache = sysconf(_SC_LEVEL2_CACHE_SIZE);  // 0 or -1 where the system does not say
    return std::max<size_t>(1024 * 1024, cache > 0 ? 2 * (size_t)cache : 0);
  }();
  return bytes;
}

bool TNativeStep::Supported() {
#if defined(__x86_64__) && defined(__linux__)
  return true;
#else
  return false;
#endif
}

namespace {

// Which operands a gate's code reads (a table that does not depend on one leaves it out).
bool ReadsA(const TGate& g) { return ((g.table ^ (g.table >> 1)) & 0x5u) != 0; }
bool ReadsB(const TGate& g) { return ((g.table ^ (g.table >> 2)) & 0x3u) != 0; }

// A stretch of consecutive gates inside a run. Its gates whose levels follow only from bytes
// the stretch reads before it writes them (its sources: flip-flop outputs, levels of other
// runs, the interpreted list's bytes) give the same levels again when those bytes are what they
// were at their last evaluation: the code checks the sources once at the stretch's start and
// jumps over those gates when none changed. A gate that reads a byte written at or after it in
// the stretch (a loop, such as a self-inverting clock) changes whenever it runs, and so does
// every gate that reads it: those run always, as does a gate whose output has another writer.
struct TStretch {
  size_t Begin = 0, End = 0;     // entries
  std::vector<uint8_t> Checked;  // per gate: runs only after a change of the sources
  std::vector<int32_t> Sources;  // level bytes, in the order of their first read
  size_t Snap = 0;               // its flag byte in the snapshot; the sources' copies follow
};

// Checking costs a load and a compare per source and, after a change, a copy of each: it is
// emitted where the gates it can leave out are many and outnumber the sources well.
constexpr size_t kMinChecked = 32;
constexpr size_t kGatesPerSource = 8;

}  // namespace

bool TNativeStep::Build(std::vector<TEvalEntry>& entries, uint8_t* levels, size_t count) {
  Clear(entries);
  if (!Supported() || count == 0 || count > (size_t)INT32_MAX) return false;
  const size_t n = entries.size();
  std::vector<std::pair<size_t, size_t>> starts;  // run begin and end
  std::vector<std::pair<size_t, size_t>> pieces;  // the functions the runs are emitted as
  for (size_t i = 0; i < n;) {
    size_t j = i;
    while (j < n && Emittable(entries[j], levels, count)) ++j;
    if (j - i >= kMinRun) {
      starts.emplace_back(i, j);
      // A gate's code takes at most 20 bytes with its share of the checks, a flip-flop's at
      // most 64.
      const size_t piece = PieceBytes();
      size_t at = i, bytes = 0;
      for (size_t k = i; k < j; ++k) {
        const size_t b = entries[k].Kind == TEvalEntry::Kernel ? 64 : 20;
        if (bytes + b > piece && k - at >= kMinRun && j - k >= kMinRun) {
          pieces.emplace_back(at, k);
          at = k, bytes = 0;
        }
        bytes += b;
      }
      pieces.emplace_back(at, j);
    }
    i = j == i ? i + 1 : j;
  }
  if (starts.empty()) return false;

  // Writers of each level byte among the entries the board knows to write them (saturating).
  std::vector<uint8_t> writers(count, 0);
  auto wrote = [&](const void* p) {
    if (InLevels(p, levels, count)) {
      uint8_t& w = writers[(size_t)(static_cast<const uint8_t*>(p) - levels)];
      if (w < 2) ++w;
    }
  };
  for (const TEvalEntry& e : entries) {
    if (e.Kind == TEvalEntry::Table1 || e.Kind == TEvalEntry::Table2) {
      if (e.Bytes & TEvalEntry::ByteOut) wrote(e.gate.out);
      continue;
    }
    TFlipFlopCode code;
    int32_t in[4], out[2];
    if (AsFlipFlop(e, levels, count, code, in, out)) wrote(code.Out[0].p), wrote(code.Out[1].p);
  }

  // The stretches worth checking.
  std::vector<TStretch> stretches;
  std::vector<int32_t> writtenAt(count, -1);  // position in the stretch being planned
  std::vector<uint8_t> seen(count, 0);        // already a source of it
  size_t snapBytes = 0;
  for (const auto& [ri, rj] : starts) {
    if (!LeaveOutUnchanged) break;
    for (size_t k = ri; k < rj;) {
      TGate g;
      if (!AsGate(entries[k], levels, count, g)) {
        ++k;
        continue;
      }
      TStretch st;
      st.Begin = k;
      std::vector<TGate> gates;
      while (k < rj && AsGate(entries[k], levels, count, g)) gates.push_back(g), ++k;
      st.End = k;
      for (size_t p = 0; p < gates.size(); ++p) writtenAt[(size_t)gates[p].out] = (int32_t)p;
      st.Checked.assign(gates.size(), 0);
      size_t checked = 0;
      for (size_t p = 0; p < gates.size(); ++p) {
        const TGate& gp = gates[p];
        bool always = writers[(size_t)gp.out] > 1;
        int32_t reads[2];
        int nr = 0;
        if (ReadsA(gp)) reads[nr++] = gp.a;
        if (ReadsB(gp)) reads[nr++] = gp.b;
        for (int r = 0; r < nr; ++r) {
          const int32_t at = writtenAt[(size_t)reads[r]];
          if (at >= (int32_t)p || (at >= 0 && !st.Checked[(size_t)at])) always = true;
        }
        if (always) continue;
        st.Checked[p] = 1;
        ++checked;
        for (int r = 0; r < nr; ++r)
          if (writtenAt[(size_t)reads[r]] < 0 && !seen[(size_t)reads[r]]) {
            seen[(size_t)reads[r]] = 1;
            st.Sources.push_back(reads[r]);
          }
      }
      for (const TGate& gp : gates) writtenAt[(size_t)gp.out] = -1;
      for (int32_t src : st.Sources) seen[(size_t)src] = 0;
      if (checked < kMinChecked || st.Sources.size() * kGatesPerSource > checked) continue;
      st.Snap = snapBytes;
      snapBytes += 1 + st.Sources.size();
      stretches.push_back(std::move(st));
    }
  }
  // The copies start as no level: the first call evaluates everything.
  snap_.assign(snapBytes, 0xFF);

  // A stretch may span pieces: its sources are checked where it begins, a later piece points
  // at its flag again.
  TEmitter emit;
  std::vector<size_t> offsets;
  std::vector<std::pair<size_t, size_t>> snapOfPiece;  // first byte and count per piece
  std::vector<uint8_t> continues;
  size_t next = 0;  // the first stretch that does not end before the current entry
  checkedGates_ = 0;
  for (const auto& [pb, pe] : pieces) {
    offsets.push_back(emit.Code.size());
    emit.Enter();
    const size_t firstStretch = next;
    for (size_t k = pb; k < pe;) {
      while (next < stretches.size() && stretches[next].End <= k) ++next;
      if (next < stretches.size() && stretches[next].Begin <= k) {
        const TStretch& st = stretches[next];
        emit.PointRsiAt(snap_.data() + st.Snap);
        if (k == st.Begin) emit.CheckSources(st.Sources);
        bool open = false;
        size_t chunk = 0;
        for (; k < st.End && k < pe; ++k) {
          const size_t p = k - st.Begin;
          if (st.Checked[p] && !open) chunk = emit.OpenChunk(), open = true;
          if (!st.Checked[p] && open) emit.CloseChunk(chunk), open = false;
          EmitEntry(emit, entries[k], levels, count);
          checkedGates_ += st.Checked[p];
        }
        if (open) emit.CloseChunk(chunk);
        continue;
      }
      EmitEntry(emit, entries[k], levels, count);
      ++k;
    }
    emit.Return();
    // The stretches it takes part in: from the first not ended before it to the last begun in it.
    size_t first = firstStretch, last = first;
    while (first < stretches.size() && stretches[first].End <= pb) ++first;
    continues.push_back(first < stretches.size() && stretches[first].Begin < pb);
    last = first;
    while (last < stretches.size() && stretches[last].Begin < pe) ++last;
    if (last > first)
      snapOfPiece.emplace_back(stretches[first].Snap, stretches[last - 1].Snap + 1 +
                                                          stretches[last - 1].Sources.size() -
                                                          stretches[first].Snap);
    else snapOfPiece.emplace_back(0, 0);
  }
  if (emit.Code.size() > kMaxTotalCodeBytes) {
    snap_.clear();
    checkedGates_ = 0;
    return false;
  }
  const size_t page = 4096;
  size_t bytes = (emit.Code.size() + page - 1) / page * page;
  void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) {
    snap_.clear();
    checkedGates_ = 0;
    return false;
  }
  std::memcpy(mem, emit.Code.data(), emit.Code.size());
  if (mprotect(mem, bytes, PROT_READ | PROT_EXEC) != 0) {
    munmap(mem, bytes);
    snap_.clear();
    checkedGates_ = 0;
    return false;
  }
  code_ = mem;
  mapped_ = bytes;
  codeBytes_ = emit.Code.size();
  runs_.reserve(pieces.size());
  for (size_t r = 0; r < pieces.size(); ++r) {
    runs_.push_back(TRun{pieces[r].first, pieces[r].second,
                         reinterpret_cast<TFn>(static_cast<uint8_t*>(mem) + offsets[r]),
                         snapOfPiece[r].second ? snap_.data() + snapOfPiece[r].first : nullptr,
                         snapOfPiece[r].second, continues[r] != 0});
    for (size_t k = pieces[r].first; k < pieces[r].second; ++k) {
      entries[k].InRun = 1;
      if (entries[k].Skip) ++RunState().NativeRunSkips;
    }
  }
  return true;
}

void TNativeStep::Clear(std::vector<TEvalEntry>& entries) {
  for (const TRun& r : runs_)
    for (size_t k = r.Begin; k < r.End && k < entries.size(); ++k) {
      if (entries[k].InRun && entries[k].Skip) --RunState().NativeRunSkips;
      entries[k].InRun = 0;
    }
  runs_.clear();
  snap_.clear();
  checkedGates_ = 0;
  if (code_) munmap(code_, mapped_);
  code_ = nullptr;
  mapped_ = codeBytes_ = 0;
}

size_t TNativeStep::FirstRunFrom(size_t i) const {
  auto it = std::lower_bound(runs_.begin(), runs_.end(), i,
                             [](const TRun& r, size_t at) { return r.Begin < at; });
  return (size_t)(it - runs_.begin());
}
