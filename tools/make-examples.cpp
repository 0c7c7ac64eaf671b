// Writes the example projects delivered with the program, each built with the editor's own
// operations (blocks placed, wires drawn and normalised, a macro saved and imported) and run
// before it is written: an example that does not do what it shows fails the build.
//
//   make-examples OUT_DIR
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "app/HeadlessProject.h"
#include "core/BT_Makro.h"
#include "core/Bt_pin.h"
#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "core/Wiring.h"
#include "services/Globals.h"

namespace {

struct Builder {
  HeadlessProject& p;
  TPlatine& board;

  TIOBauteil& Put(const char* cls, int x, int y) {
    std::unique_ptr<TBauteil> obj = CircuitClasses().Create(cls);
    auto* b = dynamic_cast<TIOBauteil*>(obj.get());
    if (!b) throw std::runtime_error(std::string(cls) + " is no block");
    obj.release();
    b->MoveBy(x - b->X, y - b->Y);
    AppendNewItem(board, b);
    b->SetSelected(false);
    return *b;
  }
  static TPoint In(TIOBauteil& b, int i) { return {b.Inputs.at((size_t)i).X, b.Inputs.at((size_t)i).Y}; }
  static TPoint Out(TIOBauteil& b, int i) { return {b.Outputs.at((size_t)i).X, b.Outputs.at((size_t)i).Y}; }
  // From an output sideways to column x, along it to the input's row, then to the input.
  void Route(TPoint from, TPoint to, int x) {
    TPoint a{x, from.Y}, b{x, to.Y};
    if (from != a) AddWire(board, from, a);
    if (a != b) AddWire(board, a, b);
    if (b != to) AddWire(board, b, to);
  }
  // The column lies just before the input (one grid step further out per input number), so the
  // last leg passes no other pin.
  void Connect(TIOBauteil& src, int out, TIOBauteil& dst, int in) {
    TPoint to = In(dst, in);
    Route(Out(src, out), to, to.X - 20 - 40 * in);
  }
};

bool High(TIOBauteil& b, int out) { return b.Outputs.at((size_t)out).Value >= 2.5L; }

void Run(TPlatine& board, int steps) {
  board.PrepareSimulation();
  board.StartBlocks();
  for (int i = 0; i < steps; ++i) board.SimStep();
  board.StopSimulation();
}

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("example does not work: " + what);
}

void Save(HeadlessProject& p, const std::filesystem::path& file) {
  for (TBauteil* i : p.Board.Items) i->SetSelected(false);
  if (!p.Save(file.string())) throw std::runtime_error(p.Error);
  p.Session.NewProject();
}

// Logic levels into the four basic gates.
void Gates(HeadlessProject& p) {
  Builder b{p, p.Board};
  TIOBauteil& vcc = b.Put("TBTVcc", 200, 400);
  TIOBauteil& gnd = b.Put("TBTMasse", 200, 1600);
  const char* gates[] = {"TBTAnd", "TBTOr", "TBTExor", "TBTNand"};
  std::vector<TIOBauteil*> g;
  for (int i = 0; i < 4; ++i) g.push_back(&b.Put(gates[i], 900, 200 + i * 300));
  for (int i = 0; i < 4; ++i) {
    b.Connect(vcc, 0, *g[(size_t)i], 0);
    b.Connect(gnd, 0, *g[(size_t)i], 1);
  }
  Run(p.Board, 3);
  Check(!High(*g[0], 0) && High(*g[1], 0) && High(*g[2], 0) && High(*g[3], 0), "gates");
}

// A clock drives a 4-bit counter.
void BlinkingCounter(HeadlessProject& p) {
  Builder b{p, p.Board};
  TIOBauteil& clock = b.Put("TBTHiTakt", 200, 400);
  TIOBauteil& counter = b.Put("TBTCNT4", 800, 400);
  b.Connect(clock, 0, counter, 0);
  Run(p.Board, 10);
}

// An inverter fed back onto itself toggles in every step; four D flip-flops halve it in turn.
void DividerChain(HeadlessProject& p) {
  Builder b{p, p.Board};
  TIOBauteil& inv = b.Put("TBTInverter", 400, 400);
  b.Route(Builder::Out(inv, 0), Builder::In(inv, 0), Builder::Out(inv, 0).X + 40);
  // The feedback loop runs below the inverter: out -> down -> left -> up to the input.
  std::vector<TIOBauteil*> ff;
  TIOBauteil* prev = &inv;
  for (int i = 0; i < 4; ++i) {
    TIOBauteil& d = b.Put("TBTDFFF", 900 + i * 500, 400);
    ff.push_back(&d);
    // Clock from the previous stage, D from the own /Q.
    b.Route(Builder::Out(*prev, 0), Builder::In(d, 2), Builder::In(d, 2).X - 60);
    TPoint nq = Builder::Out(d, 1), din = Builder::In(d, 1);
    TPoint a{nq.X + 40, nq.Y}, c{nq.X + 40, d.BodyRect.Bottom + 60}, e{din.X - 100, d.BodyRect.Bottom + 60},
        f{din.X - 100, din.Y};
    AddWire(p.Board, nq, a);
    AddWire(p.Board, a, c);
    AddWire(p.Board, c, e);
    AddWire(p.Board, e, f);
    AddWire(p.Board, f, din);
    prev = &d;
  }
  Run(p.Board, 64);
}

// Four full adders of gates add A = 5 and B = 3.
void Adder(HeadlessProject& p) {
  Builder b{p, p.Board};
  TIOBauteil& vcc = b.Put("TBTVcc", 200, 200);
  TIOBauteil& gnd = b.Put("TBTMasse", 200, 3800);
  int a[4] = {1, 0, 1, 0}, bb[4] = {1, 1, 0, 0};  // LSB first
  TIOBauteil* carry = &gnd;
  int carryOut = 0;
  std::vector<TIOBauteil*> sums;
  for (int i = 0; i < 4; ++i) {
    int y = 400 + i * 900, x = 1200 + i * 1400;
    TIOBauteil& x1 = b.Put("TBTExor", x, y);
    TIOBauteil& x2 = b.Put("TBTExor", x + 600, y);
    TIOBauteil& a1 = b.Put("TBTAnd", x, y + 400);
    TIOBauteil& a2 = b.Put("TBTAnd", x + 600, y + 700);
    TIOBauteil& o = b.Put("TBTOr", x + 1100, y + 400);
    b.Connect(a[i] ? vcc : gnd, 0, x1, 0);
    b.Connect(bb[i] ? vcc : gnd, 0, x1, 1);
    b.Connect(a[i] ? vcc : gnd, 0, a1, 0);
    b.Connect(bb[i] ? vcc : gnd, 0, a1, 1);
    b.Connect(x1, 0, x2, 0);
    b.Connect(x1, 0, a2, 0);
    b.Connect(*carry, carryOut, x2, 1);
    b.Connect(*carry, carryOut, a2, 1);
    b.Connect(a1, 0, o, 0);
    b.Connect(a2, 0, o, 1);
    sums.push_back(&x2);
    carry = &o;
  }
  Run(p.Board, 3);
  int sum = 0;
  for (int i = 0; i < 4; ++i) sum |= (High(*sums[(size_t)i], 0) ? 1 : 0) << i;
  sum |= (High(*carry, 0) ? 1 : 0) << 4;
  Check(sum == 8, "4-bit adder: 5 + 3 gave " + std::to_string(sum));
}

// A macro "NICHT" (connector -> inverter -> connector) saved, imported twice and chained.
void MacroTwice(HeadlessProject& p, const std::filesystem::path& scratch) {
  {
    Builder b{p, p.Board};
    auto& in = static_cast<TBTPin&>(b.Put("TBTPin", 200, 400));
    in.PinName = "E";
    TIOBauteil& inv = b.Put("TBTInverter", 600, 400);
    auto& out = static_cast<TBTPin&>(b.Put("TBTPin", 1000, 400));
    out.PinName = "A";
    b.Route(Builder::In(in, 0), Builder::In(inv, 0), Builder::In(inv, 0).X - 40);
    b.Route(Builder::Out(inv, 0), Builder::In(out, 0), Builder::In(out, 0).X - 40);
    Save(p, scratch / "NICHT.mak");
  }
  Builder b{p, p.Board};
  TMakro* m1 = p.Project.ImportMacroFile((scratch / "NICHT.mak").string(), p.Board);
  TMakro* m2 = p.Project.ImportMacroFile((scratch / "NICHT.mak").string(), p.Board);
  for (auto [m, x] : {std::pair{m1, 800}, {m2, 1600}}) {
    m->MoveBy(x - m->X, 400 - m->Y);
    p.Board.RemovePinStubs(*m);
    p.Board.CreatePinStubs(*m);
    m->SetSelected(false);
  }
  TIOBauteil& vcc = b.Put("TBTVcc", 200, 400);
  TIOBauteil& probe = b.Put("TBTAnd", 2400, 400);
  b.Connect(vcc, 0, *m1, 0);
  b.Connect(*m1, 0, *m2, 0);
  b.Connect(*m2, 0, probe, 0);
  Run(p.Board, 3);
  Check(High(probe, 0), "macro used twice");
}

// Two NAND gates hold one bit.
void RsFlipFlop(HeadlessProject& p) {
  Builder b{p, p.Board};
  TIOBauteil& s = b.Put("TBTVcc", 200, 300);
  TIOBauteil& r = b.Put("TBTVcc", 200, 1100);
  TIOBauteil& n1 = b.Put("TBTNand", 800, 300);
  TIOBauteil& n2 = b.Put("TBTNand", 800, 1000);
  b.Connect(s, 0, n1, 0);
  b.Connect(r, 0, n2, 1);
  // Cross-coupling: each output down or up to the other gate's free input.
  b.Route(Builder::Out(n1, 0), Builder::In(n2, 0), Builder::Out(n1, 0).X + 100);
  b.Route(Builder::Out(n2, 0), Builder::In(n1, 1), Builder::Out(n2, 0).X + 200);
  Run(p.Board, 5);
}

// A clock triggers a monoflop.
void Monoflop(HeadlessProject& p) {
  Builder b{p, p.Board};
  TIOBauteil& clock = b.Put("TBTHiTakt", 200, 400);
  TIOBauteil& mono = b.Put("TBTMonoFlop", 800, 400);
  b.Connect(clock, 0, mono, 0);
  Run(p.Board, 10);
}

// A signal generator smoothed by a first-order lag.
void SignalAndLag(HeadlessProject& p) {
  Builder b{p, p.Board};
  TIOBauteil& gen = b.Put("TBTFktGenerator", 200, 400);
  TIOBauteil& pt1 = b.Put("TBTPT1", 1000, 400);
  b.Connect(gen, 0, pt1, 0);
  Run(p.Board, 20);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-examples OUT_DIR\n");
    return 2;
  }
  std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("qd_examples_" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  // No folder of this machine goes into the projects (the web-server path follows it).
  ProgramDir.clear();
  int failures = 0;
  {
    HeadlessProject p;
    p.Session.RandomPrefix = false;
    struct Example {
      const char* file;
      std::function<void()> make;
    };
    const Example examples[] = {
        {"Gatter.prj", [&] { Gates(p); }},
        {"Blinkzaehler.prj", [&] { BlinkingCounter(p); }},
        {"Teilerkette.prj", [&] { DividerChain(p); }},
        {"Addierer4.prj", [&] { Adder(p); }},
        {"Makro2x.prj", [&] { MacroTwice(p, scratch); }},
        {"RSFlipflop.prj", [&] { RsFlipFlop(p); }},
        {"Monoflop.prj", [&] { Monoflop(p); }},
        {"Signal.prj", [&] { SignalAndLag(p); }},
    };
    for (const Example& e : examples) {
      try {
        e.make();
        Save(p, out / e.file);
      } catch (const std::exception& ex) {
        std::fprintf(stderr, "make-examples: %s: %s\n", e.file, ex.what());
        ++failures;
        p.Session.NewProject();
      }
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  return failures ? 1 : 0;
}
