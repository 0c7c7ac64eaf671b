// The running program: the real main window with its front panel and views (offscreen platform),
// fast mode, against the same board stepped bare in the same run.
//
//   (a) clock_led        a 1 kHz clock on a panel LED
//   (b) sine_recorders   a sine generator into a y(t) recorder (recording) and the oscilloscope
//   (c) counter_analyser an 8-bit counter on the logic analyser
//   (d) displays         50 numeric displays and 50 LEDs that change in every step
//   (e) gates_panel      the 10,000-gate benchmark netlist with a panel of 20 elements
//
//   BM_OpenInProgram/N   opening the project of the N-gate benchmark netlist in the main window
//                        (read, tidied, panel and board view set up) up to the end of the board
//                        view's first paint; real time
//   BM_Program/C/M       case C (0..4); M = 0 the board stepped bare (no window, no event loop),
//                        M = 1 the project opened and run in the main window; items = steps, so
//                        items/s is the step rate
// Rates are steps per second of the process's CPU time, so that a machine shared with other work
// still gives the rate the program has on its own (fast mode never waits).
//
//   bench_program --shot PROJECT|N ZOOM FILE.png
//                        opens a project file (or the N-gate netlist's project) in the main
//                        window, sets the zoom (0 keeps the one of the opening) with the board's
//                        top left corner in view and saves the board view as painted: pictures
//                        of two builds compare their drawing
//   bench_program --resave PROJECT|N OUT
//                        opens the project (or the N-gate netlist's) in the main window, says
//                        whether closing it would ask to save, and saves it to OUT as File >
//                        Save does: the bytes of two builds compare their reading and tidying
//   bench_program --table [SECONDS] [ROUNDS]
//                        every case bare and in the program, ROUNDS rounds of SECONDS each
//                        (default 2 and 3), a case's bare and program runs next to each other in
//                        every round; prints the medians and the program's share of the bare
//                        rate. Exits 1 when a case stays below half of it.
//
// The program runs Qt's own event dispatcher (services/ui/EventDispatcher.h); with
// QD_BENCH_GLIB=1 in the environment this benchmark makes its application without that choice,
// so GLib's loop runs it where Qt offers one: the two loops compared in the same run.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppPrompt.h"
#include "app/AppStart.h"
#include "app/HeadlessProject.h"
#include "app/ui/BoardView.h"
#include "app/ui/Main.h"
#include "blocks/analog/BT_Arithmetic.h"
#include "blocks/logic/BT_Clocks.h"
#include "blocks/panel/BT_Logikanalyser.h"
#include "blocks/panel/BT_Oszillograph.h"
#include "blocks/panel/Bt_graf.h"
#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/Iobt.h"
#include "core/Wiring.h"
#include "panel/framework/Design.h"
#include "panel/framework/FP_Element.h"
#include "panel/instruments/Logikanalyser.h"
#include "panel/instruments/Oszillograph.h"
#include "panel/recorders/FP_Yt_Schreiber.h"
#include "services/Globals.h"
#include "tests/blocks/logic/GateNetlist.h"
#include "services/ui/EventDispatcher.h"

namespace {

constexpr int kCases = 5;
const char* const kCaseNames[kCases] = {"clock_led", "sine_recorders", "counter_analyser",
                                        "displays", "gates_panel"};

std::string Folder() {
  static std::string dir = [] {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "qd_bench_program_XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    return std::string(mkdtemp(buf.data()));
  }();
  return dir;
}

// Blocks placed and wired as the editor does it; a block that wants an element gets it on the
// root design as reading the project does.
struct Builder {
  TPlatine& board;
  TDesign& design;
  int placed = 0;

  TIOBauteil& Put(const char* cls) {
    std::unique_ptr<TBauteil> obj = CircuitClasses().Create(cls);
    auto* b = dynamic_cast<TIOBauteil*>(obj.get());
    if (!b) throw std::runtime_error(std::string(cls) + " is no block");
    obj.release();
    int x = 400 + (placed % 10) * 1200, y = 400 + (placed / 10) * 1200;
    ++placed;
    b->MoveBy(x - b->X, y - b->Y);
    AppendNewItem(board, b);
    b->SetSelected(false);
    if (!b->ElementClassName.empty()) Link(*b);
    return *b;
  }
  void Link(TIOBauteil& b) {
    TFP_Element& e = design.CreateElement(b.ElementClassName);
    e.ElementName = b.DesignatorPrefix + std::to_string(b.Number);
    e.Design = &design;
    b.SetElement(&e);
    e.Block = &b;
    int n = elements++;
    e.SetBounds(8 + (n % 10) * 90, 8 + (n / 10) * 60, e.Width(), e.Height());
  }
  int elements = 0;
  void Wire(TIOBauteil& src, int out, TIOBauteil& dst, int in) {
    TBauteilPin& o = src.Outputs.at((size_t)out);
    TBauteilPin& i = dst.Inputs.at((size_t)in);
    AddWire(board, TPoint{o.X, o.Y}, TPoint{i.X, i.Y});
  }
  // An inverter reading its own output: it toggles in every step.
  TIOBauteil& Toggler() {
    TIOBauteil& inv = Put("TBTInverter");
    Wire(inv, 0, inv, 0);
    return inv;
  }
  TIOBauteil& Constant(Extended v) {
    auto& c = static_cast<TBTFest&>(Put("TBTFest"));
    c.Value = v;
    return c;
  }
};

void BuildCase(TPlatine& board, TDesign& design, int c) {
  Builder b{board, design};
  switch (c) {
    case 0: {
      auto& clock = static_cast<TBTHiTakt&>(b.Put("TBTHiTakt"));
      clock.Frequency = 1000;
      b.Wire(clock, 0, b.Put("TBTLed"), 0);
      break;
    }
    case 1: {
      TIOBauteil& f = b.Constant(50);
      TIOBauteil& a = b.Constant(5);
      TIOBauteil& gen = b.Put("TBTFktGenerator");
      b.Wire(f, 0, gen, 0);
      b.Wire(a, 0, gen, 1);
      TIOBauteil& yt = b.Put("TBTGraf");
      b.Wire(gen, 4, yt, 2);
      auto& scope = static_cast<TBT_Scope&>(b.Put("TBT_Scope"));
      b.Wire(gen, 4, scope, 0);
      scope.Element->SetBounds(8, 100, 400, 240);
      yt.Element->SetBounds(420, 100, 400, 240);
      TOscillograph& osc = *scope.ScopeForm();
      osc.SetTriggerIndex(0);
      osc.CB_TimeBase.ItemIndex = 5;  // 50 ms/div: drawn live
      break;
    }
    case 2: {
      TIOBauteil& clock = b.Toggler();
      TIOBauteil& counter = b.Put("TBTCNT8");
      b.Wire(clock, 0, counter, 0);
      auto& an = static_cast<TBT_Analyser&>(b.Put("TBT_Analyser"));
      for (int bit = 0; bit < 8; ++bit) b.Wire(counter, 8 - bit, an, bit);
      an.Element->SetBounds(8, 100, 400, 300);
      an.AnalyserForm()->SetTriggerIndex(1);  // loop
      break;
    }
    case 3: {
      TIOBauteil& f = b.Constant(50);
      TIOBauteil& a = b.Constant(100);
      TIOBauteil& gen = b.Put("TBTFktGenerator");
      b.Wire(f, 0, gen, 0);
      b.Wire(a, 0, gen, 1);
      TIOBauteil& toggle = b.Toggler();
      for (int i = 0; i < 50; ++i) b.Wire(gen, 1, b.Put("TBTNumDisplay"), 0);
      for (int i = 0; i < 50; ++i) b.Wire(toggle, 0, b.Put("TBTLed"), 0);
      break;
    }
    case 4: {
      netlist::Board net = netlist::Build(board, netlist::Generate(10000));
      b.placed = 100000;  // the panel blocks below the gates
      for (int i = 0; i < 10; ++i) b.Wire(*net.gates[(size_t)(i * 997)], 0, b.Put("TBTLed"), 0);
      for (int i = 0; i < 10; ++i) b.Wire(*net.ffs[(size_t)(i * 97)], 1, b.Put("TBTNumDisplay"), 0);
      break;
    }
  }
}

// Case (b) records: the y(t) recorder's record button, as the user presses it after Start.
void PressRecord(TPlatine& board) {
  for (TBauteil* item : board.Items)
    if (auto* yt = dynamic_cast<TBTGraf*>(item))
      if (auto* g = dynamic_cast<TFPGraf*>(yt->Element)) g->ControlButtonClick(1);
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

double BareRate(int c, double seconds) {
  HeadlessProject p;
  BuildCase(p.Board, *p.Panel.RootDesign, c);
  p.Board.PrepareSimulation();
  RunState().SimRunning = true;
  p.Board.Running = 1;
  PressRecord(p.Board);
  using clock = std::chrono::steady_clock;
  auto t0 = clock::now();
  const double cpu0 = CpuSeconds();
  long long steps = 0;
  do {
    for (int i = 0; i < 1000; ++i) p.Board.SimStep();
    steps += 1000;
  } while (std::chrono::duration<double>(clock::now() - t0).count() < seconds);
  const double cpu = CpuSeconds() - cpu0;
  RunState().SimRunning = false;
  p.Board.Running = 0;
  p.Board.StopSimulation();
  return steps / cpu;
}

class QuietPrompt : public AppPrompt {
public:
  TPromptAnswer AskYesNoCancel(const std::string&, const std::string&) override {
    ++Asked;
    return TPromptAnswer::No;
  }
  int Asked = 0;
  void ShowError(const std::string& text) override {
    std::fprintf(stderr, "error: %s\n", text.c_str());
  }
  void ShowWarning(const std::string& text) override {
    std::fprintf(stderr, "warning: %s\n", text.c_str());
  }
  bool ChooseOpenFile(const std::string&, const std::string&, const std::string&,
                      std::string&) override {
    return false;
  }
  bool ChooseSaveFile(const std::string&, const std::string&, const std::string&,
                      std::string&) override {
    return false;
  }
};

// The main window as the program shows it.
class Program {
public:
  Program() {
    ProgramSettings().StandaloneMode = false;
    TStartup s;
    s.ExecutablePath = Folder() + "/quandrel40";
    form_ = std::make_unique<TForm1>(s, &prompt_);
    form_->FormShow();
    form_->resize(1000, 700);
    form_->show();
    QCoreApplication::processEvents();
  }
  ~Program() {
    if (RunState().SimRunning) form_->StopByKey();
    form_.reset();
    RunState().SimRunning = false;
  }

  // Opens case c, starts it and lets the event loop run for `seconds` (after a second to settle);
  // the rate is read from the driver's once-a-second display.
  double Rate(int c, double seconds) {
    QElapsedTimer phase;
    phase.start();
    form_->Session().NewProject();
    BuildCase(*form_->MainBoard, *form_->FrontPanel().RootDesign, c);
    const qint64 opened = phase.elapsed();
    form_->StartByKey();
    if (std::getenv("QD_BENCH_VERBOSE"))
      std::fprintf(stderr, "%s: built in %lld ms, started in %lld ms\n", kCaseNames[c],
                   (long long)opened, (long long)(phase.elapsed() - opened));
    if (!RunState().SimRunning) throw std::runtime_error("the simulation did not start");
    if (form_->PanelWindow()) form_->PanelWindow()->show();
    PressRecord(*form_->MainBoard);
    long long steps = 0;
    double first = -1, last = -1;
    auto conn =
        QObject::connect(&form_->Driver(), &SimulationDriver::StepRateShown, [&](const QString&) {
          const double now = CpuSeconds();
          if (first < 0) {
            first = now;
          } else {
            steps += RunState().StepRate;
            last = now;
          }
        });
    QEventLoop loop;
    QTimer::singleShot((int)((seconds + 1.05) * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(conn);
    if (std::getenv("QD_BENCH_VERBOSE"))
      std::fprintf(stderr, "%s: %lld steps in %.3f s of CPU time\n", kCaseNames[c], steps,
                   last - first);
    form_->StopByKey();
    if (last <= first) return 0;
    return steps / (last - first);
  }

  TForm1& Form() { return *form_; }
  int Asked() const { return prompt_.Asked; }

private:
  QuietPrompt prompt_;
  std::unique_ptr<TForm1> form_;
};

void BM_Program(benchmark::State& state) {
  const int c = (int)state.range(0);
  const bool program = state.range(1) != 0;
  std::unique_ptr<Program> window;
  if (program) window = std::make_unique<Program>();
  double rate = 0;
  for (auto _ : state) {
    rate = program ? window->Rate(c, 2.0) : BareRate(c, 2.0);
    state.SetIterationTime(2.0);
  }
  state.SetItemsProcessed((int64_t)(rate * 2.0 * (double)state.iterations()));
  state.SetLabel(kCaseNames[c]);
}
BENCHMARK(BM_Program)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Opening the project of the N-gate benchmark netlist in the main window, as File > Open does
// it: reading, the tidying of the wiring, the panel and the board view set up and painted once.
// Real time (what the user waits for).
// Counts the paints a widget receives.
class PaintCount : public QObject {
public:
  explicit PaintCount(QWidget* w) : widget_(w) { w->installEventFilter(this); }
  ~PaintCount() override { widget_->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    paints_ += e->type() == QEvent::Paint;
    return false;
  }
  // Runs the event loop until the widget has been painted once more (at most 10 s). A paint is
  // delivered inside processEvents, so when that returns the paint is done.
  bool WaitForPaint() {
    const int before = paints_;
    QElapsedTimer t;
    t.start();
    while (paints_ == before && t.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return paints_ != before;
  }

private:
  QWidget* widget_;
  int paints_ = 0;
};

std::string NetlistProject(int gates) {
  const std::string file = Folder() + "/open" + std::to_string(gates) + ".prj";
  if (std::filesystem::exists(file)) return file;
  HeadlessProject p;
  netlist::Build(p.Board, netlist::Generate(gates));
  if (!p.Save(file)) throw std::runtime_error(p.Error);
  return file;
}

void BM_OpenInProgram(benchmark::State& state) {
  const std::string file = NetlistProject((int)state.range(0));
  Program window;
  PaintCount painted(window.Form().View().viewport());
  for (auto _ : state) {
    state.PauseTiming();
    window.Form().Session().NewProject();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    if (!window.Form().Session().OpenProjectFile(file))
      state.SkipWithError("the project did not open");
    // The paint event itself returns when the board is drawn into the window's buffer.
    if (!painted.WaitForPaint()) state.SkipWithError("the board was not painted");
  }
  window.Form().Session().NewProject();
}
BENCHMARK(BM_OpenInProgram)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty()      ? 0
         : v.size() % 2 ? v[v.size() / 2]
                        : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int Table(double seconds, int rounds) {
  std::vector<double> bare[kCases], run[kCases];
  const char* only = std::getenv("QD_BENCH_CASE");  // one case alone (profiling)
  auto wanted = [&](int c) { return !only || std::atoi(only) == c; };
  // Bare and program runs of a case follow each other in every round, so a change of the
  // machine's load falls on both alike.
  for (int r = 0; r < rounds; ++r) {
    Program window;
    for (int c = 0; c < kCases; ++c) {
      if (!wanted(c)) continue;
      bare[c].push_back(BareRate(c, seconds));
      run[c].push_back(window.Rate(c, seconds));
    }
  }
  int below = 0;
  std::printf("%-18s %14s %14s %8s\n", "case", "bare steps/s", "program", "share");
  for (int c = 0; c < kCases; ++c) {
    double b = Median(bare[c]), p = Median(run[c]);
    std::printf("%-18s %14.0f %14.0f %7.1f%%\n", kCaseNames[c], b, p, b > 0 ? 100 * p / b : 0);
    below += p < 0.5 * b;
  }
  return below ? 1 : 0;
}

std::string ProjectArgument(const std::string& project) {
  const bool number =
      !project.empty() && project.find_first_not_of("0123456789") == std::string::npos;
  return number ? NetlistProject(std::atoi(project.c_str())) : project;
}

int Resave(const std::string& project, const std::string& out) {
  const std::string file = ProjectArgument(project);
  Program window;
  if (!window.Form().Session().OpenProjectFile(file)) return 2;
  QCoreApplication::processEvents();
  window.Form().Session().QuerySaveChanges();
  std::printf("%s\n", window.Asked() ? "asks to save" : "asks nothing");
  return window.Form().Session().SaveProjectFile(out) ? 0 : 2;
}

int Shot(const std::string& project, double zoom, const std::string& png) {
  const std::string file = ProjectArgument(project);
  Program window;
  if (!window.Form().Session().OpenProjectFile(file)) return 2;
  BoardView& view = window.Form().View();
  if (zoom > 0) {
    view.SetZoom(zoom);
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(0);
  }
  QCoreApplication::processEvents();
  if (!view.viewport()->grab().save(QString::fromStdString(png))) return 2;
  std::printf("zoom %g, %d pixels per 254 units\n", view.Zoom(), view.PixelsPer254());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QApplication> app(qEnvironmentVariableIsEmpty("QD_BENCH_GLIB")
                                        ? MakeApplication(argc, argv)
                                        : new QApplication(argc, argv));
  app->setQuitOnLastWindowClosed(false);
  std::string saved = ProgramSettings().ProgramDir;
  ProgramSettings().ProgramDir = Folder() + "/";
  int rc = 0;
  try {
    if (argc == 4 && std::strcmp(argv[1], "--resave") == 0) {
      rc = Resave(argv[2], argv[3]);
    } else if (argc == 5 && std::strcmp(argv[1], "--shot") == 0) {
      rc = Shot(argv[2], std::atof(argv[3]), argv[4]);
    } else if (argc > 1 && std::strcmp(argv[1], "--table") == 0) {
      double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
      int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
      rc = Table(seconds, rounds);
    } else {
      benchmark::Initialize(&argc, argv);
      if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_program: %s\n", e.what());
    rc = 2;
  }
  ProgramSettings().ProgramDir = saved;
  std::filesystem::remove_all(Folder());
  return rc;
}
