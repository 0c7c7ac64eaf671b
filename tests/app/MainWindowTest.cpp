#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/Main.h"
#include "app/RecentFiles.h"
#include "blocks/logic/BT_Gates.h"
#include "core/Schaltung.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/Sizer.h"
#include "panel/framework/ui/Frontpl.h"
#include <QToolButton>
#include "services/Globals.h"
#include "services/IniFile.h"

namespace {

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    savedProgramDir_ = ProgramDir;
    savedProjectDir_ = ProjectDir;
    StandaloneMode = false;
  }
  void TearDown() override {
    form.reset();
    SimRunning = false;
    StandaloneMode = false;
    ProgramDir = savedProgramDir_;
    ProjectDir = savedProjectDir_;
  }

  TForm1& Make(const std::string& exe = "quandrel40", std::vector<std::string> params = {}) {
    TStartup s;
    s.ExecutablePath = dir.File(exe);
    s.Params = std::move(params);
    form = std::make_unique<TForm1>(s, &prompt);
    return *form;
  }
  void PlaceGate(TForm1& f, int x) {
    auto* g = new TBTAnd;
    g->MoveBy(x - g->X, 0);
    f.MainBoard->AddItem(g);
    f.MainBoard->CreatePinStubs(*g);
    f.MainBoard->RenumberClass(typeid(TBTAnd));
  }
  QAction* Act(const char* name) { return form->findChild<QAction*>(name); }

  TempDir dir;
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;

private:
  std::string savedProgramDir_, savedProjectDir_;
};

}  // namespace

TEST_F(MainWindowTest, StartsEmptyWithItsMenusAndToolBars) {
  TForm1& f = Make();
  f.FormShow();
  EXPECT_FALSE(StandaloneMode);
  EXPECT_EQ(ProgramDir, dir.Path() + "/");
  EXPECT_EQ(f.windowTitle(), "Quandrel 4.0");
  EXPECT_EQ(f.StatusLabel()->text(), "---");
  for (const char* menu : {"Datei1", "Frontplatte1", "Option"})
    EXPECT_NE(f.findChild<QMenu*>(menu), nullptr) << menu;
  for (const char* a : {"DateiNeuBtn", "ffnen2", "Speichern1", "Speichernals1", "Beispiele1",
                        "History1", "History4", "Beenden1", "Raster", "Hinweistexte",
                        "FPAnzeigen", "SB_Start", "SB_Stop", "SB_HILO", "SB_Status", "SB_Front"})
    EXPECT_NE(Act(a), nullptr) << a;
  EXPECT_EQ(Act("DateiNeuBtn")->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(Act("ffnen2")->shortcut(), QKeySequence("Ctrl+L"));
  EXPECT_TRUE(Act("SB_Stop")->isChecked());
  auto* speed = f.findChild<QComboBox*>("cbSpeed");
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->currentIndex(), 0);  // Fast without SPEED.INI
  EXPECT_TRUE(f.Driver().FastMode());
  EXPECT_TRUE(f.MainBoard->Items.empty());
}

TEST_F(MainWindowTest, StartAndStopSwitchTheRunState) {
  TForm1& f = Make();
  f.FormShow();
  PlaceGate(f, 100);
  f.StartByKey();
  EXPECT_TRUE(SimRunning);
  EXPECT_TRUE(Act("SB_Start")->isChecked());
  EXPECT_FALSE(f.findChild<QToolBar*>("ToolBar1")->isEnabled());
  EXPECT_FALSE(Act("ffnen2")->isEnabled());
  EXPECT_TRUE(f.FrontPanel().RunMode);
  // The backup was written beside the program; the window still names no project.
  EXPECT_TRUE(std::filesystem::exists(dir.File("Backup.prj")));
  EXPECT_EQ(f.Session().ProjectFile, "");
  ASSERT_TRUE(RunEventsUntil([&] { return f.StatusLabel()->text().endsWith("Hz"); }));
  EXPECT_GT(StepRate, 0);

  f.StopByKey();
  EXPECT_FALSE(SimRunning);
  EXPECT_TRUE(Act("SB_Stop")->isChecked());
  EXPECT_EQ(f.StatusLabel()->text(), "---");
  EXPECT_TRUE(f.findChild<QToolBar*>("ToolBar1")->isEnabled());
  EXPECT_FALSE(f.FrontPanel().RunMode);
  // Escape while editing does nothing.
  f.StopByKey();
  EXPECT_FALSE(SimRunning);
}

TEST_F(MainWindowTest, SpeedComboIsStoredAndSwitchesTheMode) {
  TForm1& f = Make();
  f.FormShow();
  f.cbSpeedChange(1);
  EXPECT_FALSE(f.Driver().FastMode());
  TIniFile speed(dir.File("Settings/SPEED.INI"));
  EXPECT_FALSE(speed.ReadBool("Speed", "Fast", true));
  form.reset();
  TForm1& again = Make();
  EXPECT_EQ(again.findChild<QComboBox*>("cbSpeed")->currentIndex(), 1);
  EXPECT_FALSE(again.Driver().FastMode());
}

TEST_F(MainWindowTest, ClosingAsksToSaveAndWritesTheSettings) {
  TForm1& f = Make();
  f.FormShow();
  PlaceGate(f, 100);
  QSignalSpy closed(&f, &TForm1::Closed);
  prompt.Answers = {TPromptAnswer::Cancel};
  EXPECT_FALSE(f.close());
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(prompt.Questions.size(), 1u);
  EXPECT_FALSE(f.MainBoard->Items.empty());

  prompt.Answers = {TPromptAnswer::Yes};
  prompt.SaveNames = {dir.File("closing.prj")};
  EXPECT_TRUE(f.close());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.File("closing.prj")));
  TIniFile ini(dir.File("Settings/QUANDREL.INI"));
  EXPECT_TRUE(ini.ValueExists("HAUPTFENSTER", "W"));
  EXPECT_TRUE(ini.ValueExists("OPTIONS", "FPGrid"));
  EXPECT_EQ(ini.ReadString("History", "D1", ""), dir.File("closing.prj"));
}

TEST_F(MainWindowTest, AnEmptyBoardClosesWithoutAQuestion) {
  TForm1& f = Make();
  f.FormShow();
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(prompt.Questions.empty());
}

TEST_F(MainWindowTest, ClosingWhileRunningStopsFirstAndAsksAfterwards) {
  TForm1& f = Make();
  f.FormShow();
  PlaceGate(f, 100);
  f.StartByKey();
  QSignalSpy closed(&f, &TForm1::Closed);
  prompt.Answers = {TPromptAnswer::No};
  EXPECT_FALSE(f.close());
  EXPECT_FALSE(SimRunning);
  EXPECT_TRUE(f.ClosePending());
  EXPECT_TRUE(prompt.Questions.empty());
  ASSERT_TRUE(RunEventsUntil([&] { return closed.count() == 1; }));
  EXPECT_EQ(prompt.Questions.size(), 1u);
}

TEST_F(MainWindowTest, CommandLineOpensAProjectAndRunStartsIt) {
  {
    TForm1& f = Make();
    f.FormShow();
    PlaceGate(f, 100);
    PlaceGate(f, 400);
    ASSERT_TRUE(f.Session().SaveProjectFile(dir.File("my project.prj")));
    prompt.Answers = {TPromptAnswer::No};
    ASSERT_TRUE(f.close());
  }
  form.reset();
  TForm1& f = Make("quandrel40", {dir.File("my"), "project.prj", "/RUN"});
  f.FormShow();
  EXPECT_EQ(f.Session().ProjectFile, dir.File("my project.prj"));
  EXPECT_EQ(f.MainBoard->Items.size(), 2u + 6u);  // two gates and their pin stubs
  EXPECT_TRUE(SimRunning);
  EXPECT_TRUE(f.AutoStart);
  f.StopByKey();
}

TEST_F(MainWindowTest, AProjectThatCannotBeOpenedLeavesAnEmptyOne) {
  std::string bad = dir.File("bad.prj");
  {
    std::string error;
    ASSERT_TRUE(WriteBytesAtomic(bad, {2, 0, 0, 44, 0, 2, 1, 6, 5, 'T', 'B', 'T', 'X', 'X'}, error));
  }
  TForm1& f = Make("quandrel40", {bad});
  f.FormShow();
  EXPECT_EQ(prompt.Errors.size(), 1u);
  EXPECT_TRUE(f.MainBoard->Items.empty());
  EXPECT_EQ(f.Session().ProjectFile, "");
  EXPECT_EQ(f.windowTitle(), "Quandrel 4.0");
}

TEST_F(MainWindowTest, AStandaloneProgramRunsItsProjectAtOnceWithoutTheMainWindow) {
  {
    TForm1& dev = Make();
    dev.FormShow();
    PlaceGate(dev, 100);
    dev.Session().RandomPrefix = true;
    ASSERT_TRUE(dev.Session().SaveProjectFile(dir.File("comp.mod")));
    dev.Session().RandomPrefix = false;
    prompt.Answers = {TPromptAnswer::No};
    ASSERT_TRUE(dev.close());
  }
  form.reset();
  prompt.Questions.clear();
  TForm1& f = Make("Steuerung");
  f.FormShow();
  EXPECT_TRUE(StandaloneMode);
  EXPECT_TRUE(SimRunning);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.MainBoard->Items.size(), 4u);
  // No backup in a standalone program.
  EXPECT_FALSE(std::filesystem::exists(dir.File("Backup.prj")));
  QSignalSpy closed(&f, &TForm1::Closed);
  f.close();
  ASSERT_TRUE(RunEventsUntil([&] { return closed.count() == 1; }));
  EXPECT_TRUE(prompt.Questions.empty());
}

TEST_F(MainWindowTest, AStandaloneProgramWithoutItsProjectEnds) {
  TForm1& f = Make("Steuerung");
  QSignalSpy closed(&f, &TForm1::Closed);
  f.FormShow();
  ASSERT_TRUE(RunEventsUntil([&] { return closed.count() == 1; }));
  EXPECT_FALSE(SimRunning);
}

TEST_F(MainWindowTest, OpenRunStopSaveClose) {
  {
    TForm1& f = Make();
    f.FormShow();
    PlaceGate(f, 100);
    ASSERT_TRUE(f.Session().SaveProjectFile(dir.File("smoke.prj")));
    prompt.Answers = {TPromptAnswer::No};
    ASSERT_TRUE(f.close());
  }
  form.reset();
  TForm1& f = Make();
  f.FormShow();
  // The recent list offers the project.
  EXPECT_EQ(f.Session().Recent.Files[0], dir.File("smoke.prj"));
  ASSERT_TRUE(f.Session().OpenRecent(0));
  Act("SB_Start")->trigger();
  ASSERT_TRUE(RunEventsUntil([&] { return f.StatusLabel()->text().endsWith("Hz"); }));
  Act("SB_Stop")->trigger();
  EXPECT_FALSE(SimRunning);
  Act("Speichern1")->trigger();
  EXPECT_TRUE(prompt.Errors.empty());
  prompt.Answers = {TPromptAnswer::No};
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(prompt.Errors.empty());
}

TEST_F(MainWindowTest, TheStoredProjectsOpenAndRun) {
  // Every project kept in the test data opens; a file that silently stops being read fails.
  std::string folder = std::string(getenv("QD_TEST_DATA") ? getenv("QD_TEST_DATA") : "") + "/app";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  int opened = 0;
  TForm1& f = Make();
  f.FormShow();
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().extension() != ".prj") continue;
    // A copy: a run writes its settings file beside the project.
    std::string copy = dir.File(e.path().filename().string());
    std::filesystem::copy_file(e.path(), copy, std::filesystem::copy_options::overwrite_existing);
    prompt.Answers = {TPromptAnswer::No};
    ASSERT_TRUE(f.Session().OpenProjectFile(copy)) << e.path();
    EXPECT_FALSE(f.MainBoard->Items.empty());
    f.StartByKey();
    ASSERT_TRUE(RunEventsUntil([&] { return f.MainBoard->StepCounter > 100; }));
    f.StopByKey();
    ++opened;
  }
  EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, StoredSettingsReachTheBoardAndThePanelGrid) {
  {
    std::filesystem::create_directories(dir.File("Settings"));
    TIniFile ini(dir.File("Settings/QUANDREL.INI"));
    ini.WriteBool("OPTIONS", "RASTER", true);
    ini.WriteInteger("OPTIONS", "FPGrid", 10);
    ini.WriteBool("OPTIONS", "FPGridVisible", true);
    ini.WriteBool("HAUPTFENSTER", "MAX", false);
    ini.WriteString("DIRECTORIES", "PROJECTS", "/data/projekte");
    ASSERT_TRUE(ini.UpdateFile());
  }
  TForm1& f = Make();
  f.FormShow();
  EXPECT_EQ(f.MainBoard->ShowGrid, 1);
  EXPECT_TRUE(Act("Raster")->isChecked());
  EXPECT_EQ(GridSize, 10);
  EXPECT_TRUE(GridVisible);
  EXPECT_EQ(ProjectDir, "/data/projekte");
  auto* fp = qobject_cast<TFrontplatte*>(f.PanelWindow());
  ASSERT_NE(fp, nullptr);
  EXPECT_FALSE(fp->SB_Raster->isChecked());  // no button for 10
  EXPECT_TRUE(fp->SB_ZeichneRaster->isChecked());
  EXPECT_TRUE(f.PanelWindow()->isVisible());
}
