// Every shipped example project loads, runs and writes back unchanged, and is the one the
// example generator writes; each shows its idea on its front panel: run headless on a simulated
// clock, every display on it (an element whose block has inputs) draws differently within five
// seconds. A shipped example that stops loading, goes missing or shows nothing fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "AppFixtures.h"
#include "app/HeadlessProject.h"
#include "core/BT_Makro.h"
#include "core/Iobt.h"
#include "panel/framework/Decorations.h"
#include "services/Translate.h"
#include "panel/framework/Bitmap.h"
#include "panel/framework/Design.h"
#include "panel/framework/FP_Element.h"
#include "support/ElementCanvas.h"
#include "platform/SerialPort.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "services/Timer.h"
#include "support/StateScope.h"

namespace {
std::vector<std::string> Projects(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".prj") out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

const std::string kShipped = std::string(QD_SOURCE_DIR) + "/data/examples";

// What paint code draws, one line per call with the pen, brush and font in force; a picture
// drawn shows through its pixels.
class DrawingLog : public ElementCanvas {
public:
  std::string Text;

protected:
  void Recorded(const TDrawCall& c) override {
    const std::string op = c.Op == "StretchBitmap" ? "Bitmap" : c.Op;
    std::vector<TPoint> pts = c.Pts;
    std::string extra;
    if (c.Op == "Text" || c.Op == "Bitmap") pts = {{c.R.Left, c.R.Top}};
    else if (c.Op != "Polyline" && c.Op != "Polygon" && c.Op != "ResetClip")
      pts = {{c.R.Left, c.R.Top}, {c.R.Right, c.R.Bottom}};
    if (c.Op == "Gradient") extra = std::to_string(c.From) + " " + std::to_string(c.To);
    if (c.Op == "Text") extra = c.Text;
    if (c.Bitmap) extra = Pixels(*c.Bitmap);
    Text += op + " " + std::to_string(c.Pen.Color) + " " + std::to_string(c.Brush.Color) + " " +
            std::to_string(c.Font.Color) + " " + extra;
    for (TPoint p : pts) Text += " " + std::to_string(p.X) + ":" + std::to_string(p.Y);
    Text += "\n";
  }

private:
  static std::string Pixels(const TBitmap& b) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < (size_t)b.Width() * (size_t)b.Height(); ++i)
      h = (h ^ b.Bits()[i]) * 1099511628211ull;
    return std::to_string(h);
  }
};

// A control and the controls on it (faces, scales, charts) paint in window order.
void PaintTree(TPanelControl& control, DrawingLog& log) {
  control.Paint(log);
  for (TPanelControl* child : control.Children()) PaintTree(*child, log);
}

// What an element draws now.
std::string Drawing(TFP_Element& e) {
  DrawingLog log;
  PaintTree(e, log);
  return log.Text;
}

// Element timers (recorder sampling, display refresh) on the simulated clock.
class ManualTimers : public TTimerBackend {
public:
  ManualTimers() : previous_(TTimer::SetBackend(this)) {}
  ~ManualTimers() override { TTimer::SetBackend(previous_); }
  void TimerChanged(TTimer& t) override {
    if (t.Enabled()) due_[&t] = now_ + t.Interval();
    else due_.erase(&t);
  }
  void TimerGone(TTimer& t) override { due_.erase(&t); }
  // Fires every tick due up to `ms`, in time order.
  void AdvanceTo(int64_t ms) {
    for (;;) {
      auto next = std::min_element(due_.begin(), due_.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      });
      if (next == due_.end() || next->second > ms) break;
      TTimer* t = next->first;
      now_ = next->second;
      next->second += t->Interval();
      t->Fire();
    }
    now_ = ms;
  }

private:
  TTimerBackend* previous_;
  std::map<TTimer*, int64_t> due_;
  int64_t now_ = 0;
};

void Displays(TDesign& design, std::vector<TFP_Element*>& out) {
  for (TFP_Element* e : design.Elements()) {
    if (auto* d = dynamic_cast<TDesign*>(e)) {
      Displays(*d, out);
      continue;
    }
    if (e->Block && e->Block->InputCount > 0) out.push_back(e);
  }
}
}  // namespace

TEST(Examples, EveryShippedExampleLoadsRunsAndResavesUnchanged) {
  TempDir dir;
  StateScope state;
  ProgramSettings().ProgramDir = dir.Path() + "/";
  std::vector<std::string> names = Projects(kShipped);
  ASSERT_EQ(names.size(), 8u);
  int macros = 0;
  for (const std::string& name : names) {
    HeadlessProject p;
    std::string file = kShipped + "/" + name;
    ASSERT_TRUE(p.Open(file)) << name << ": " << p.Error;
    int blocks = 0;
    for (TBauteil* i : p.Board.Items) {
      blocks += dynamic_cast<TIOBauteil*>(i) != nullptr;
      macros += dynamic_cast<TMakro*>(i) != nullptr;
    }
    EXPECT_GE(blocks, 2) << name;
    std::string again = dir.File(name);
    ASSERT_TRUE(p.Save(again)) << p.Error;
    std::vector<uint8_t> a, b, made;
    std::string err;
    ASSERT_TRUE(ReadFileBytes(file, a, err));
    ASSERT_TRUE(ReadFileBytes(again, b, err));
    EXPECT_EQ(a, b) << name;
    // The shipped file is the generator's (data/examples is refreshed from the build's).
    ASSERT_TRUE(ReadFileBytes(std::string(QD_BUILD_DIR) + "/app/Beispiele/" + name, made, err))
        << err;
    EXPECT_EQ(a, made) << name << " differs from what make-examples writes";
  }
  EXPECT_EQ(macros, 2);  // one macro used twice
  // The build puts them where the Examples command looks, in every language, each set made in
  // its language.
  EXPECT_EQ(Projects(std::string(QD_BUILD_DIR) + "/app/Beispiele"), names);
}

// The English and French sets speak their language: file names, panel titles, labels, and the
// names blocks and elements take from the language they were made in. The designators stay.
TEST(Examples, TheEnglishAndFrenchExamplesAreInTheirLanguage) {
  TempDir dir;
  StateScope state;
  ProgramSettings().ProgramDir = dir.Path() + "/";
  struct Set {
    const char* folder;
    uint8_t language;
    std::vector<std::string> files, titles, labels;
  } sets[] = {
      {"Examples",
       1,
       {"Counter7Seg.prj", "Formula.prj", "LogicAnalyser.prj", "MacroTwice.prj", "Multimeter.prj",
        "Oscilloscope.prj", "PIController.prj", "TrafficLight.prj"},
       {"Traffic light", "Counter", "PI controller", "Logic analyser", "Macro used twice",
        "Formula"},
       {"Night mode", "Error", "Needs a meter on COM1"}},
      {"Exemples",
       2,
       {"AnalyseurLogique.prj", "Compteur7Seg.prj", "Feux.prj", "Formule.prj", "MacroDeuxFois.prj",
        "Multimetre.prj", "Oscilloscope.prj", "RegulateurPI.prj"},
       {"Feux de circulation", "Compteur", "R\xE9gulateur PI", "Analyseur logique", "Formule"},
       {"Mode nuit", "Erreur"}},
  };
  const std::vector<std::string> german = {"Nachtbetrieb", "Fehler",      "Plastiklampe",
                                           "Formel",       "Frontplatte", "Ampel"};
  for (const Set& set : sets) {
    SCOPED_TRACE(set.folder);
    ProgramSettings().CurrentLanguage = set.language;
    std::string folder = std::string(QD_BUILD_DIR) + "/app/" + set.folder;
    ASSERT_EQ(Projects(folder), set.files);
    std::set<std::string> titles, texts;
    for (const std::string& name : set.files) {
      HeadlessProject p;
      ASSERT_TRUE(p.Open(folder + "/" + name)) << name << ": " << p.Error;
      titles.insert(p.Panel.Title);
      // Everything a user reads of the project: block labels, panel tabs, element texts.
      std::vector<std::string> seen;
      for (TBauteil* i : p.Board.Items)
        if (auto* b = dynamic_cast<TIOBauteil*>(i)) seen.push_back(b->GetLabel());
      for (const std::string& tab : p.Panel.Tabs.Tabs) seen.push_back(tab);
      for (TFP_Element* e : p.Panel.RootDesign->Elements()) {
        seen.push_back(e->Hint());
        if (auto* l = dynamic_cast<TBeschriftung*>(e)) seen.push_back(l->LabelText);
      }
      for (const std::string& text : seen) {
        texts.insert(text);
        for (const std::string& word : german)
          EXPECT_EQ(text.find(word), std::string::npos) << name << ": \"" << text << "\"";
      }
    }
    for (const std::string& t : set.titles) EXPECT_TRUE(titles.count(t)) << t;
    for (const std::string& l : set.labels) EXPECT_TRUE(texts.count(l)) << l;
  }
}

TEST(Examples, EveryDisplayOfEveryExampleChangesWithinSecondsOfStart) {
  TempDir dir;
  StateScope state;
  ProgramSettings().ProgramDir = dir.Path() + "/";
  // The meter example looks for its meter on COM1: here no device at all, never a port of this
  // machine. Its error lamp lights.
  serial::SetComPathOverride(1, dir.File("no-meter"));
  for (const std::string& name : Projects(kShipped)) {
    SCOPED_TRACE(name);
    ManualTimers timers;
    HeadlessProject p;
    ASSERT_TRUE(p.Open(kShipped + "/" + name)) << p.Error;
    std::vector<TFP_Element*> displays;
    Displays(*p.Panel.RootDesign, displays);
    ASSERT_FALSE(displays.empty());
    timing::ManualTimeSource clock;
    timing::ScopedTimeSource useClock(clock);
    p.Panel.SetRunMode(true);
    p.Board.PrepareSimulation();
    p.Board.StartBlocks();
    std::vector<std::string> first;
    for (TFP_Element* e : displays) first.push_back(Drawing(*e));
    std::vector<bool> changed(displays.size(), false);
    for (int ms = 0; ms < 5000; ms += 20) {
      clock.AdvanceMs(20);
      timers.AdvanceTo(ms + 20);
      p.Board.SimStep();
      for (size_t i = 0; i < displays.size(); ++i)
        if (!changed[i] && Drawing(*displays[i]) != first[i]) changed[i] = true;
    }
    p.Board.StopSimulation();
    p.Panel.SetRunMode(false);
    // The meter example needs its meter (its panel says so): without it only the error lamp
    // lights, the reading stays.
    bool needsDevice = name == "Multimeter.prj";
    for (size_t i = 0; i < displays.size(); ++i) {
      if (needsDevice && displays[i]->ClassName() == std::string_view("TNumDisplay")) continue;
      EXPECT_TRUE(changed[i]) << displays[i]->ElementName << " (" << displays[i]->ClassName()
                              << ") never changes";
    }
  }
  serial::ClearComPathOverrides();
}
