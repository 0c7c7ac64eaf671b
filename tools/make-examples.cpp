// Writes the example projects delivered with the program, each built with the editor's own
// operations (blocks placed with their front-panel elements, wires drawn and normalised, a macro
// saved and imported) and run on a simulated clock before it is written: an example that does not
// do what it shows fails the build. Each is a small application whose front panel shows its idea
// within seconds of Start.
//
// Every language gets its own set: file names, panel titles, labels and the blocks' and
// elements' own names in that language (the designators stay the stored ones).
//
//   make-examples OUT_DIR [LANGUAGE]   (0 German, the default; 1 English; 2 French)
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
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
#include "blocks/analog/BT_Arithmetic.h"
#include "blocks/analog/BT_Formel.h"
#include "blocks/logic/BT_Clocks.h"
#include "drivers/meters/Io_dmm.h"
#include "hardware/BT_Hardware.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/FP_Slider.h"
#include "panel/displays/FP_Lampe.h"
#include "panel/framework/Decorations.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/Oszillograph.h"
#include "panel/recorders/FP_Yt_Schreiber.h"
#include "panel/instruments/Logikanalyser.h"
#include "panel/framework/Design.h"
#include "platform/SerialPort.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "services/Translate.h"

namespace {

// The text of the language the examples are made in (Windows-1252).
const char* T(const char* de, const char* en, const char* fr) {
  return ProgramSettings().CurrentLanguage == 1   ? en
         : ProgramSettings().CurrentLanguage == 2 ? fr
                                                  : de;
}

struct Builder {
  HeadlessProject& p;
  TPlatine& board;

  TIOBauteil& Add(TIOBauteil* b, int x, int y) {
    b->MoveBy(x - b->X, y - b->Y);
    AppendNewItem(board, b);
    b->SetSelected(false);
    return *b;
  }
  TIOBauteil& Put(const char* cls, int x, int y) {
    std::unique_ptr<TBauteil> obj = CircuitClasses().Create(cls);
    auto* b = dynamic_cast<TIOBauteil*>(obj.get());
    if (!b) throw std::runtime_error(std::string(cls) + " is no block");
    obj.release();
    return Add(b, x, y);
  }
  // A block with its front-panel element at (left, top) of the panel, in the element's size or
  // the one given.
  TIOBauteil& PutShown(const char* cls, int x, int y, int left, int top, int width = 0,
                       int height = 0) {
    TIOBauteil& b = Put(cls, x, y);
    TFP_Element& e = p.Project.CreateElementFor(b);
    e.SetBounds(left, top, width ? width : e.Width(), height ? height : e.Height());
    return b;
  }
  TBeschriftung& Label(const std::string& text, int left, int top, int width) {
    auto& l = static_cast<TBeschriftung&>(p.Panel.RootDesign->CreateElement("TBeschriftung"));
    l.SetLabelText(text);
    l.SetBounds(left, top, width, l.Height());
    return l;
  }
  TBTFest& Constant(Extended value, int x, int y) {
    auto& c = static_cast<TBTFest&>(Put("TBTFest", x, y));
    c.Value = value;
    return c;
  }
  static TPoint In(TIOBauteil& b, int i) {
    return {b.Inputs.at((size_t)i).X, b.Inputs.at((size_t)i).Y};
  }
  static TPoint Out(TIOBauteil& b, int i) {
    return {b.Outputs.at((size_t)i).X, b.Outputs.at((size_t)i).Y};
  }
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

// Pins by name (outputs are listed bottom up).
int OutPin(TIOBauteil& b, const char* name) {
  for (size_t i = 0; i < b.Outputs.size(); ++i)
    if (b.Outputs[i].Name.str() == name) return (int)i;
  throw std::runtime_error(std::string(b.ClassName()) + " has no output " + name);
}
int InPin(TIOBauteil& b, const char* name) {
  for (size_t i = 0; i < b.Inputs.size(); ++i)
    if (b.Inputs[i].Name.str() == name) return (int)i;
  throw std::runtime_error(std::string(b.ClassName()) + " has no input " + name);
}

bool InHigh(TIOBauteil& b, int in) { return b.GetAnalogInput(in) >= 2.5L; }
Extended OutValue(TIOBauteil& b, int out) { return b.Outputs.at((size_t)out).Value; }

// Runs the board for `seconds` of simulated time in steps of `stepMs`, calling `each` after
// every step.
void RunFor(TPlatine& board, double seconds, int stepMs, const std::function<void()>& each = {}) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  board.PrepareSimulation();
  board.StartBlocks();
  for (int t = 0; t < seconds * 1000; t += stepMs) {
    clock.AdvanceMs(stepMs);
    board.SimStep();
    if (each) each();
  }
  board.StopSimulation();
}

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("example does not work: " + what);
}

void Save(HeadlessProject& p, const std::filesystem::path& file) {
  for (TBauteil* i : p.Board.Items) i->SetSelected(false);
  p.Panel.RootDesign->Deselect(-1);
  if (!p.Save(file.string())) throw std::runtime_error(p.Error);
  p.Session.NewProject();
}

TIOBauteil& Clock(Builder& b, int hz, int x, int y) {
  auto& c = static_cast<TBTHiTakt&>(b.Put("TBTHiTakt", x, y));
  c.Frequency = hz;
  return c;
}

void Lamp(TIOBauteil& lamp, TColor color) {
  if (auto* l = dynamic_cast<TPLampe*>(lamp.Element)) l->BaseColor = color;
}

// A traffic light: a 1 Hz clock counts the phases red, red and yellow, green, yellow; the switch
// "Nachtbetrieb" turns red and green off and lets the yellow lamp blink.
void TrafficLight(HeadlessProject& p) {
  Builder b{p, p.Board};
  p.Panel.SetTitle(T("Ampel", "Traffic light", "Feux de circulation"));
  TIOBauteil& clk = Clock(b, 1, 200, 200);
  TIOBauteil& cnt = b.Put("TBTCNT4", 700, 400);
  TIOBauteil& night = b.PutShown("TBTSchalter", 200, 1600, 140, 40);
  TIOBauteil& nQ0 = b.Put("TBTInverter", 1300, 700);
  TIOBauteil& nQ1 = b.Put("TBTInverter", 1800, 1000);
  TIOBauteil& nN = b.Put("TBTInverter", 2300, 1900);
  TIOBauteil& red = b.Put("TBTAnd", 2900, 300);
  TIOBauteil& g1 = b.Put("TBTAnd", 3400, 700);
  TIOBauteil& green = b.Put("TBTAnd", 3900, 1100);
  TIOBauteil& y1 = b.Put("TBTAnd", 4400, 1500);
  TIOBauteil& y2 = b.Put("TBTAnd", 4900, 2300);
  TIOBauteil& yellow = b.Put("TBTOr", 5500, 1900);
  TIOBauteil& lRed = b.PutShown("TBTLampe", 6200, 300, 40, 30, 60, 60);
  TIOBauteil& lYellow = b.PutShown("TBTLampe", 6700, 1900, 40, 100, 60, 60);
  TIOBauteil& lGreen = b.PutShown("TBTLampe", 7200, 1100, 40, 170, 60, 60);
  Lamp(lRed, RGB(255, 0, 0));
  Lamp(lYellow, RGB(255, 200, 0));
  Lamp(lGreen, RGB(0, 200, 0));
  b.Label(T("Nachtbetrieb", "Night mode", "Mode nuit"), 190, 110, 100);
  b.Connect(clk, 0, cnt, 0);
  const int q0 = OutPin(cnt, "Q0"), q1 = OutPin(cnt, "Q1");
  b.Connect(cnt, q0, nQ0, 0);
  b.Connect(cnt, q1, nQ1, 0);
  b.Connect(night, 0, nN, 0);
  b.Connect(nQ1, 0, red, 0);
  b.Connect(nN, 0, red, 1);
  b.Connect(cnt, q1, g1, 0);
  b.Connect(nQ0, 0, g1, 1);
  b.Connect(g1, 0, green, 0);
  b.Connect(nN, 0, green, 1);
  b.Connect(cnt, q0, y1, 0);
  b.Connect(nN, 0, y1, 1);
  b.Connect(clk, 0, y2, 0);
  b.Connect(night, 0, y2, 1);
  b.Connect(y1, 0, yellow, 0);
  b.Connect(y2, 0, yellow, 1);
  b.Connect(red, 0, lRed, 0);
  b.Connect(yellow, 0, lYellow, 0);
  b.Connect(green, 0, lGreen, 0);
  // Every phase comes, and never green with red or yellow.
  std::set<int> phases;
  RunFor(p.Board, 5, 50, [&] {
    int phase = InHigh(lRed, 0) * 4 + InHigh(lYellow, 0) * 2 + InHigh(lGreen, 0);
    phases.insert(phase);
  });
  std::string seen;
  for (int ph : phases) seen += std::to_string(ph) + " ";
  Check(phases == std::set<int>{4, 6, 1, 2}, "traffic light phases " + seen);
}

// A clock counts on a 7-segment display through the decoder.
void SevenSegmentCounter(HeadlessProject& p) {
  Builder b{p, p.Board};
  p.Panel.SetTitle(T("Z\xE4hler", "Counter", "Compteur"));
  TIOBauteil& clk = Clock(b, 2, 200, 300);
  TIOBauteil& cnt = b.Put("TBTCNT4", 800, 300);
  TIOBauteil& dec = b.Put("TBTSeg7Decoder", 2000, 300);
  TIOBauteil& seg = b.PutShown("TBT7Segment", 3400, 300, 60, 30);
  b.Connect(clk, 0, cnt, 0);
  for (int i = 0; i < 4; ++i)
    b.Connect(cnt, OutPin(cnt, ("Q" + std::to_string(i)).c_str()), dec, i);
  for (const char* s : {"a", "b", "c", "d", "e", "f", "g"})
    b.Connect(dec, OutPin(dec, s), seg, InPin(seg, s));
  std::set<int> shown;
  RunFor(p.Board, 4, 50, [&] {
    int v = 0;
    for (int i = 0; i < 7; ++i) v |= InHigh(seg, i) << i;
    shown.insert(v);
  });
  Check(shown.size() >= 8, "7-segment counter shows " + std::to_string(shown.size()) + " digits");
}

// A PI controller holds a simulated first-order process at the set point of a slider; the Y(t)
// recorder draws set point and process value.
void PiController(HeadlessProject& p) {
  Builder b{p, p.Board};
  p.Panel.SetTitle(T("PI-Regler", "PI controller", "R\xE9gulateur PI"));
  TIOBauteil& w = b.PutShown("TBTSlider", 200, 300, 20, 30);
  if (auto* sl = dynamic_cast<TSlider*>(w.Element)) {
    sl->SetMaxWert(10);
    sl->SetMinWert(0);
    sl->PresetValue = 6;  // the set point at Start
    sl->SetWert(6);
  }
  TIOBauteil& kp = b.Constant(1, 200, 1100);
  TIOBauteil& ki = b.Constant(2, 200, 1500);
  TIOBauteil& pi = b.Put("TBT_PI_Regler", 1600, 300);
  TIOBauteil& gain = b.Constant(1, 1000, 2300);
  TIOBauteil& speed = b.Constant(2, 1000, 2700);
  TIOBauteil& pt1 = b.Put("TBTPT1", 2800, 1000);
  TIOBauteil& rec = b.PutShown("TBTGraf", 4200, 300, 120, 20);
  if (auto* g = dynamic_cast<TFPGraf*>(rec.Element)) {
    // A sample every 50 ms: the chart shows some twenty seconds, on the slider's range.
    g->TimebaseIndex = 5;
    g->YRangeLow = 0;
    g->YRangeHigh = 10;
    g->YUnit = "V";
  }
  b.Connect(w, 0, pi, 0);
  b.Connect(kp, 0, pi, 2);
  b.Connect(ki, 0, pi, 3);
  b.Connect(pi, 0, pt1, 0);
  b.Connect(gain, 0, pt1, 1);
  b.Connect(speed, 0, pt1, 2);
  // The process value back to the controller: right, below everything, left, up.
  TPoint y = Builder::Out(pt1, 0), back = Builder::In(pi, 1);
  TPoint a{y.X + 60, y.Y}, c{y.X + 60, 3200}, d{back.X - 140, 3200}, e{back.X - 140, back.Y};
  AddWire(p.Board, y, a);
  AddWire(p.Board, a, c);
  AddWire(p.Board, c, d);
  AddWire(p.Board, d, e);
  AddWire(p.Board, e, back);
  // A power-on pulse starts the recording.
  TIOBauteil& pon = b.Put("TBTPowerOnReset", 3400, 100);
  b.Connect(pon, 0, rec, InPin(rec, "|REC"));
  b.Connect(w, 0, rec, InPin(rec, "E1"));
  b.Connect(pt1, 0, rec, InPin(rec, "E2"));
  Extended last = 0;
  RunFor(p.Board, 20, 20, [&] { last = OutValue(pt1, 0); });
  Check(last > 5.5L && last < 6.5L, "PI controller holds " + std::to_string((double)last));
}

// A signal generator's sine and triangle on the two-channel scope.
void Oscilloscope(HeadlessProject& p) {
  Builder b{p, p.Board};
  p.Panel.SetTitle(T("Oszilloskop", "Oscilloscope", "Oscilloscope"));
  TIOBauteil& f = b.Constant(2, 200, 300);
  TIOBauteil& amp = b.Constant(4, 200, 700);
  TIOBauteil& gen = b.Put("TBTFktGenerator", 900, 300);
  TIOBauteil& scope = b.PutShown("TBT_Scope", 2200, 300, 20, 20, 340, 240);
  if (auto* e = dynamic_cast<TFP_Scope*>(scope.Element); e && e->ScopeForm) {
    // 100 ms a division (two periods on the screen), 2 V a division (the whole swing).
    TOscillograph& f = *e->ScopeForm;
    f.CB_TimeBase.ItemIndex = 6;
    f.CB_TimeBaseChange();
    f.RangeACombo.ItemIndex = 19;
    f.RangeAComboChange();
    f.RangeBCombo.ItemIndex = 19;
    f.RangeBComboChange();
  }
  b.Connect(f, 0, gen, 0);
  b.Connect(amp, 0, gen, 1);
  b.Connect(gen, OutPin(gen, "SIN"), scope, 0);
  b.Connect(gen, OutPin(gen, "TRI"), scope, 1);
  Extended lo = 0, hi = 0;
  RunFor(p.Board, 2, 10, [&] {
    lo = std::min(lo, scope.GetAnalogInput(0));
    hi = std::max(hi, scope.GetAnalogInput(0));
  });
  Check(lo < -3 && hi > 3, "generator on the scope");
}

// A counter's four bits on the logic analyser.
void LogicAnalyser(HeadlessProject& p) {
  Builder b{p, p.Board};
  p.Panel.SetTitle(T("Logikanalysator", "Logic analyser", "Analyseur logique"));
  TIOBauteil& clk = Clock(b, 4, 200, 300);
  TIOBauteil& cnt = b.Put("TBTCNT4", 800, 300);
  TIOBauteil& la = b.PutShown("TBT_Analyser", 2200, 300, 20, 20, 340, 240);
  // Triggered in a loop and sampled every 50 ms: the traces run from Start on.
  if (auto* e = dynamic_cast<TFP_Analyser*>(la.Element); e && e->AnalyserForm) {
    e->AnalyserForm->SetTriggerIndex(1);
    e->AnalyserForm->RB_Time.Checked = true;
    e->AnalyserForm->RB_System.Checked = false;
    e->AnalyserForm->RB_TimeClick();
  }
  b.Connect(clk, 0, cnt, 0);
  for (int i = 0; i < 4; ++i) b.Connect(cnt, OutPin(cnt, ("Q" + std::to_string(i)).c_str()), la, i);
  std::set<int> seen;
  RunFor(p.Board, 5, 10, [&] {
    int v = 0;
    for (int i = 0; i < 4; ++i) v |= InHigh(la, i) << i;
    seen.insert(v);
  });
  Check(seen.size() == 16, "counter on the logic analyser");
}

// A macro "NICHT" (connector -> inverter -> connector) saved, imported twice and chained behind a
// clock; one LED shows the first macro's output, one the second's.
void MacroTwice(HeadlessProject& p, const std::filesystem::path& scratch) {
  const std::string macro = T("NICHT.mak", "NOT.mak", "NON.mak");
  {
    Builder b{p, p.Board};
    auto& in = static_cast<TBTPin&>(b.Put("TBTPin", 200, 400));
    in.PinName = T("E", "IN", "E");
    TIOBauteil& inv = b.Put("TBTInverter", 600, 400);
    auto& out = static_cast<TBTPin&>(b.Put("TBTPin", 1000, 400));
    out.PinName = T("A", "OUT", "S");
    b.Route(Builder::In(in, 0), Builder::In(inv, 0), Builder::In(inv, 0).X - 40);
    b.Route(Builder::Out(inv, 0), Builder::In(out, 0), Builder::In(out, 0).X - 40);
    Save(p, scratch / macro);
  }
  Builder b{p, p.Board};
  p.Panel.SetTitle(T("Makro zweimal", "Macro used twice",
                     "Macro utilis\xE9"
                     "e deux fois"));
  TMakro* m1 = p.Project.ImportMacroFile((scratch / macro).string(), p.Board);
  TMakro* m2 = p.Project.ImportMacroFile((scratch / macro).string(), p.Board);
  for (auto [m, x] : {std::pair{m1, 800}, {m2, 1800}}) {
    m->MoveBy(x - m->X, 400 - m->Y);
    p.Board.RemovePinStubs(*m);
    p.Board.CreatePinStubs(*m);
    m->SetSelected(false);
  }
  TIOBauteil& clk = Clock(b, 2, 200, 400);
  TIOBauteil& led1 = b.PutShown("TBTLed", 1500, 1000, 40, 40);
  TIOBauteil& led2 = b.PutShown("TBTLed", 2600, 400, 100, 40);
  b.Connect(clk, 0, *m1, 0);
  b.Connect(*m1, 0, *m2, 0);
  b.Connect(*m1, 0, led1, 0);
  b.Connect(*m2, 0, led2, 0);
  int differ = 0, changes = 0;
  bool last = false;
  RunFor(p.Board, 3, 50, [&] {
    differ += InHigh(led1, 0) != InHigh(led2, 0);
    changes += InHigh(led2, 0) != last;
    last = InHigh(led2, 0);
  });
  Check(differ == 60 && changes >= 4,
        "macro used twice: " + std::to_string(differ) + " " + std::to_string(changes));
}

// A formula block squares a sine; the numeric display shows the result.
void Formula(HeadlessProject& p) {
  Builder b{p, p.Board};
  p.Panel.SetTitle(T("Formel", "Formula", "Formule"));
  TIOBauteil& f = b.Constant(0.5L, 200, 300);
  TIOBauteil& amp = b.Constant(3, 200, 700);
  TIOBauteil& gen = b.Put("TBTFktGenerator", 900, 300);
  auto& formula = static_cast<TBTFormel&>(b.Put("TBTFormel", 2200, 1100));
  formula.Formula = "E0*E0+1";
  TIOBauteil& shown = b.PutShown("TBTNumDisplay", 3400, 1100, 40, 40);
  b.Connect(f, 0, gen, 0);
  b.Connect(amp, 0, gen, 1);
  b.Connect(gen, OutPin(gen, "SIN"), formula, 0);
  b.Connect(formula, 0, shown, 0);
  Extended hi = 0;
  RunFor(p.Board, 3, 20, [&] { hi = std::max(hi, shown.GetAnalogInput(0)); });
  Check(hi > 9 && hi <= 10.0001L, "formula gave " + std::to_string((double)hi));
}

// A serial multimeter on COM1: its reading on a numeric display, its error output on a red LED.
// Without the meter the LED lights.
void SerialMeter(HeadlessProject& p) {
  Builder b{p, p.Board};
  p.Panel.SetTitle(T("Multimeter", "Multimeter", "Multim\xE8tre"));
  auto* device = new TBTHardware(std::make_unique<TDMMInterface>());
  // The port its label names.
  static_cast<TDMMInterface&>(*device->Device).SelectCom(1);
  TIOBauteil& meter = b.Add(device, 200, 300);
  TIOBauteil& shown = b.PutShown("TBTNumDisplay", 1400, 300, 30, 70);
  TIOBauteil& error = b.PutShown("TBTLed", 1800, 900, 230, 80);
  if (auto* led = dynamic_cast<TPLED*>(error.Element)) led->LEDColor1 = RGB(255, 0, 0);
  b.Label(T("Braucht ein Multimeter an COM1 / needs a meter on COM1", "Needs a meter on COM1",
            "N\xE9"
            "cessite un multim\xE8tre sur COM1"),
          20, 10, 360);
  b.Label(T("Fehler", "Error", "Erreur"), 220, 110, 60);
  // The first channel: "K1", "C1" or "V1" by the language the device was made in.
  int channel = -1;
  for (size_t i = 0; i < meter.Outputs.size() && channel < 0; ++i) {
    std::string name = meter.Outputs[i].Name.str();
    if (name != "ERR" && !name.empty() && name.back() == '1') channel = (int)i;
  }
  if (channel < 0) throw std::runtime_error("the meter has no first channel");
  b.Connect(meter, channel, shown, 0);
  b.Connect(meter, OutPin(meter, "ERR"), error, 0);
  // Run against no device (never a port of this machine): the error LED lights.
  serial::SetComPathOverride(1, "/nonexistent/quandrel-example-meter");
  bool lit = false;
  RunFor(p.Board, 1, 50, [&] { lit = InHigh(error, 0); });
  serial::ClearComPathOverrides();
  Check(lit, "meter without device reports its error");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 ||
      (argc == 3 && std::string(argv[2]) != "0" && std::string(argv[2]) != "1" &&
       std::string(argv[2]) != "2")) {
    std::fprintf(stderr, "usage: make-examples OUT_DIR [LANGUAGE: 0, 1 or 2]\n");
    return 2;
  }
  // Before the project exists: its new panel, blocks and elements take their names from it.
  ProgramSettings().CurrentLanguage = argc == 3 ? (uint8_t)(argv[2][0] - '0') : 0;
  std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("qd_examples_" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  // No folder of this machine goes into the projects (the web-server path follows it).
  ProgramSettings().ProgramDir.clear();
  int failures = 0;
  {
    HeadlessProject p;
    p.Session.RandomPrefix = false;
    struct Example {
      const char* file;
      std::function<void()> make;
    };
    const Example examples[] = {
        {T("Ampel.prj", "TrafficLight.prj", "Feux.prj"), [&] { TrafficLight(p); }},
        {T("Zaehler7Seg.prj", "Counter7Seg.prj", "Compteur7Seg.prj"),
         [&] { SevenSegmentCounter(p); }},
        {T("PIRegler.prj", "PIController.prj", "RegulateurPI.prj"), [&] { PiController(p); }},
        {T("Oszilloskop.prj", "Oscilloscope.prj", "Oscilloscope.prj"), [&] { Oscilloscope(p); }},
        {T("Logikanalysator.prj", "LogicAnalyser.prj", "AnalyseurLogique.prj"),
         [&] { LogicAnalyser(p); }},
        {T("Makro2x.prj", "MacroTwice.prj", "MacroDeuxFois.prj"), [&] { MacroTwice(p, scratch); }},
        {T("Formel.prj", "Formula.prj", "Formule.prj"), [&] { Formula(p); }},
        {T("Multimeter.prj", "Multimeter.prj", "Multimetre.prj"), [&] { SerialMeter(p); }},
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
