/*
 * Drives the program's main window through a whole life in each test: it is constructed, shown
 * with FormShow, worked through its actions, keys and session, then closed or destroyed. The
 * fixture supplies a temporary folder that stands for the program's folder, a prompt that answers
 * questions from a prepared list, and the window itself. Restarting the program means destroying
 * one window and making the next on the same folder, so settings and projects reach the second run
 * through files. Work that the window does later, such as simulation steps or a delayed close,
 * needs the event loop, so those tests wait with RunEventsUntil before they check. Run state and
 * program settings are global, so the fixture puts them back around each test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/Main.h"
#include "app/RecentFiles.h"
#include "app/ui/BoardView.h"
#include "core/BoardEditor.h"
#include "core/Segment.h"
#include "core/Wiring.h"
#include <fstream>
#include "app/ui/IUpdater.h"
#include "app/ui/InfoDlg.h"
#include "app/ui/SList.h"
#include "platform/Shell.h"
#include <QCheckBox>
#include "blocks/logic/BT_Gates.h"
#include "core/Schaltung.h"
#include "panel/framework/FrontplModel.h"
#include "blocks/logic/BT_Jumps.h"
#include "panel/framework/Sizer.h"
#include "panel/framework/ui/Frontpl.h"
#include "panel/controls/FP_Stiftplotter.h"
#include "panel/controls/ui/MediaViews.h"
#include "panel/framework/ui/PanelDlg.h"
#include "panel/framework/ui/PreviewDlg.h"
#include "panel/recorders/FP_Yt_Schreiber.h"
#include "panel/recorders/ui/RecorderViews.h"
#include <QToolButton>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>
#include <QtTest/QTest>
#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "services/HelpPages.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"
#include "services/ui/DefaultDlg.h"
#include "services/ui/FormatDlg.h"
#include "services/ui/LanguageDlg.h"
#include "support/StateScope.h"
#include "support/SeamScope.h"

namespace {

// No window is made in SetUp, because many tests first write settings or project files that the
// window reads while it is constructed or shown. Members are destroyed in reverse order, so the
// window goes before the prompt it points to and before the folder its files lie in.
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    ProgramSettings().StandaloneMode = false;
  }
  void TearDown() override {
    // The window goes first, while the globals it may still consult on destruction are as the test
    // left them; the resets below then clear what a standalone or running window set.
    form.reset();
    ProgramSettings().CurrentLanguage = 0;
    RunState().SimRunning = false;
    ProgramSettings().StandaloneMode = false;
  }

  // Builds a window as if the program had been started under the name `exe` with `params`. The new
  // window is constructed before the assignment destroys an old one, so a test that restarts the
  // program calls form.reset() beforehand. References from an earlier Make dangle after that.
  TForm1& Make(const std::string& exe = "quandrel40", std::vector<std::string> params = {}) {
    TStartup s;
    // The file name matters: the tests start the development program as quandrel40 and a
    // standalone program as Steuerung. The folder part is where Settings, Backup.prj and comp.mod
    // are looked for.
    s.ExecutablePath = dir.File(exe);
    s.Params = std::move(params);
    form = std::make_unique<TForm1>(s, &prompt);
    return *form;
  }
  // Puts an And gate at `x` and leaves its own Y, so two gates stand side by side in one row. A
  // gate brings three pin stubs with it, four items in all: with two gates the first is Items[0]
  // and the second Items[4].
  void PlaceGate(TForm1& f, int x) {
    auto* g = new TBTAnd;
    PlaceBlock(*f.MainBoard, g, x, g->Y);
  }
  // The leading :: reaches the shared free function; the bare name would find this method instead.
  void PlaceOscillatorAndStop(TForm1& f) { ::PlaceOscillatorAndStop(*f.MainBoard); }
  // Looks an action up by object name and gives null for an unknown one. Tests that use the result
  // directly rely on the name being right; StartsEmptyWithItsMenusAndToolBars checks many of these
  // names for null.
  QAction* Act(const char* name) { return form->findChild<QAction*>(name); }
  QMenu* Menu(const char* name) { return form->findChild<QMenu*>(name); }
  // The text as the model keeps it (Windows-1252).
  static std::string Text(const QString& s) { return cp1252::FromUtf8(s.toStdString()); }
  // Sets one key and keeps what the file already holds, so several calls build up one section. The
  // ASSERT leaves this helper alone when it fails, not the test that called it.
  void WriteSettings(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) {
    // The Settings folder does not exist in a fresh temporary folder, and the ini file could not
    // be written without it.
    std::filesystem::create_directories(std::filesystem::path(dir.File(file)).parent_path());
    TIniFile ini(dir.File(file));
    ini.WriteString(section, key, value);
    ASSERT_TRUE(ini.UpdateFile());
  }

  // Declared first and so destroyed last: the window may read and write here until it is gone.
  TempDir dir;
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;

private:
  // Declared last, so its destructor runs before those of the other members, but after TearDown
  // has already destroyed the window.
  StateScope state_;
};

}  // namespace

TEST_F(MainWindowTest, StartsEmptyWithItsMenusAndToolBars) {
  TForm1& f = Make();
  f.FormShow();
  EXPECT_FALSE(ProgramSettings().StandaloneMode);
  // The program folder carries a trailing slash, which dir.Path() lacks.
  EXPECT_EQ(ProgramSettings().ProgramDir, dir.Path() + "/");
  EXPECT_EQ(f.windowTitle(), "Quandrel 4.0");
  EXPECT_EQ(f.StatusLabel()->text(), "---");
  for (const char* menu : {"Datei1", "Frontplatte1", "Option"})
    EXPECT_NE(f.findChild<QMenu*>(menu), nullptr) << menu;
  // These are object names, not captions. They stay the same in every language, so lookups do not
  // depend on the translation.
  for (const char* a : {"DateiNeuBtn", "ffnen2", "Speichern1", "Speichernals1", "Beispiele1",
                        "History1", "History4", "Beenden1", "Raster", "Hinweistexte", "FPAnzeigen",
                        "SB_Start", "SB_Stop", "SB_HILO", "SB_Status", "SB_Front"})
    EXPECT_NE(Act(a), nullptr) << a;
  EXPECT_EQ(Act("DateiNeuBtn")->shortcut(), QKeySequence("Ctrl+N"));
  EXPECT_EQ(Act("ffnen2")->shortcut(), QKeySequence("Ctrl+L"));
  // Start and Stop are checkable and show the run state, so a fresh window has Stop pressed.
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
  // The start writes the backup, locks editing and puts the front panel in run mode before it
  // returns; the checks up to the wait below need no event loop.
  f.StartByKey();
  EXPECT_TRUE(RunState().SimRunning);
  EXPECT_TRUE(Act("SB_Start")->isChecked());
  EXPECT_FALSE(f.findChild<QToolBar*>("ToolBar1")->isEnabled());
  EXPECT_FALSE(Act("ffnen2")->isEnabled());
  EXPECT_TRUE(f.FrontPanel().RunMode);
  // The backup was written beside the program; the window still names no project.
  EXPECT_TRUE(std::filesystem::exists(dir.File("Backup.prj")));
  // Saving the backup must not go through the path that names the project, or a later save would
  // write into Backup.prj.
  EXPECT_EQ(f.Session().ProjectFile, "");
  // The backup is no file the user opened: the recent list does not show it.
  for (const std::string& recent : f.Session().Recent.Files)
    EXPECT_EQ(recent.find("Backup"), std::string::npos) << recent;
  // The rate appears in the status line once the simulation has run inside the event loop for a
  // while, so the text is waited for and not checked at once.
  ASSERT_TRUE(RunEventsUntil([&] { return f.StatusLabel()->text().endsWith("Hz"); }));
  EXPECT_GT(RunState().StepRate, 0);
  for (const char* menu : {"Datei1", "Bearbeiten1", "Option", "Hilfe1"})
    EXPECT_FALSE(Menu(menu)->menuAction()->isEnabled()) << menu;
  // F12 still shows the front panel.
  f.PanelWindow()->hide();
  // Qt delivers a shortcut to the active window, so the main window is activated before the key is
  // sent; hiding the panel first makes its return visible.
  QApplication::setActiveWindow(&f);
  QTest::keyClick(&f, Qt::Key_F12);
  EXPECT_TRUE(f.PanelWindow()->isVisible());
  // A second start while running only makes the backup again.
  std::filesystem::remove(dir.File("Backup.prj"));
  // The old backup was removed above, so the file's presence afterwards proves that this call
  // wrote it.
  f.StartSimulation();
  EXPECT_TRUE(std::filesystem::exists(dir.File("Backup.prj")));
  EXPECT_TRUE(RunState().SimRunning);

  // Stopping reverses each lock checked above: tool bar, menus, panel run mode and status text
  // return to their editing state.
  f.StopByKey();
  EXPECT_FALSE(RunState().SimRunning);
  EXPECT_TRUE(Act("SB_Stop")->isChecked());
  EXPECT_EQ(f.StatusLabel()->text(), "---");
  EXPECT_TRUE(f.findChild<QToolBar*>("ToolBar1")->isEnabled());
  EXPECT_FALSE(f.FrontPanel().RunMode);
  EXPECT_TRUE(Menu("Datei1")->menuAction()->isEnabled());
  EXPECT_TRUE(Act("Raster")->isEnabled());
  EXPECT_TRUE(Act("Drucken1")->isEnabled());
  // Escape while editing does nothing.
  f.StopByKey();
  EXPECT_FALSE(RunState().SimRunning);
}

TEST_F(MainWindowTest, AStopBlockEndsTheRunLikeTheStopButton) {
  TForm1& f = Make();
  f.FormShow();
  PlaceOscillatorAndStop(f);
  f.StartByKey();
  EXPECT_TRUE(RunState().SimRunning);
  // The run is ended from inside a simulation step, so the event loop has to turn before the state
  // changes.
  ASSERT_TRUE(RunEventsUntil([] { return !RunState().SimRunning; }));
  // The oscillator and stop block end the run within two steps; a larger count would mean that
  // steps went on after the stop was raised.
  EXPECT_LE(f.MainBoard->StepCounter, 2);
  EXPECT_FALSE(f.FrontPanel().RunMode);
  EXPECT_TRUE(f.isVisible());  // the development program stays
}

TEST_F(MainWindowTest, SpeedComboIsStoredAndSwitchesTheMode) {
  TForm1& f = Make();
  f.FormShow();
  // Entry 1 of the speed box is the mode that is not fast; entry 0 is Fast.
  f.cbSpeedChange(1);
  EXPECT_FALSE(f.Driver().FastMode());
  TIniFile speed(dir.File("Settings/SPEED.INI"));
  // The default is true, the opposite of what was stored, so a missing file or key fails here and
  // does not pass by chance.
  EXPECT_FALSE(speed.ReadBool("Speed", "Fast", true));
  // The window goes before the next start, which has to find the choice in SPEED.INI and not in
  // memory.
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
  // Cancel must stop the close altogether: close() returns false, Closed is not emitted and the
  // board keeps its items.
  prompt.Answers = {TPromptAnswer::Cancel};
  EXPECT_FALSE(f.close());
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(prompt.Questions.size(), 1u);
  EXPECT_FALSE(f.MainBoard->Items.empty());

  // A macro file saved names the macro folder kept in the settings.
  std::filesystem::create_directories(dir.File("makros"));
  // Saving a .mak file leaves its folder behind as the macro folder, which the close below writes
  // to the settings with a trailing slash.
  ASSERT_TRUE(f.Session().SaveProjectFile(dir.File("makros/teil.mak")));
  // With the project name emptied, answering Yes has to ask for a file name, which comes from
  // SaveNames.
  f.Session().SetProjectName("");
  prompt.Answers = {TPromptAnswer::Yes};
  prompt.SaveNames = {dir.File("closing.prj")};
  EXPECT_TRUE(f.close());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.File("closing.prj")));
  TIniFile ini(dir.File("Settings/QUANDREL.INI"));
  EXPECT_TRUE(ini.ValueExists("HAUPTFENSTER", "W"));
  EXPECT_TRUE(ini.ValueExists("OPTIONS", "FPGrid"));
  // The project saved during the close is already the first recent file, so the history is written
  // after the save and not before it.
  EXPECT_EQ(ini.ReadString("History", "D1", ""), dir.File("closing.prj"));
  EXPECT_EQ(ini.ReadString("DIRECTORIES", "MACROS", ""), dir.File("makros/"));
}

TEST_F(MainWindowTest, AnEmptyBoardClosesWithoutAQuestion) {
  TForm1& f = Make();
  f.FormShow();
  // With no items on the board there is nothing to lose, so the window closes although it has no
  // project name.
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(prompt.Questions.empty());
}

TEST_F(MainWindowTest, ClosingWhileRunningStopsFirstAndAsksAfterwards) {
  TForm1& f = Make();
  f.FormShow();
  PlaceGate(f, 100);
  f.StartByKey();
  QSignalSpy closed(&f, &TForm1::Closed);
  // The answer is prepared before close() because the question comes later, from the event loop,
  // when the test no longer has a step in between.
  prompt.Answers = {TPromptAnswer::No};
  // The first close is refused: it stops the run and marks the close as pending. The question must
  // not have been asked yet at this point.
  EXPECT_FALSE(f.close());
  EXPECT_FALSE(RunState().SimRunning);
  EXPECT_TRUE(f.ClosePending());
  EXPECT_TRUE(prompt.Questions.empty());
  // The pending close is carried out from the event loop, and it asks exactly once.
  ASSERT_TRUE(RunEventsUntil([&] { return closed.count() == 1; }));
  EXPECT_EQ(prompt.Questions.size(), 1u);
}

TEST_F(MainWindowTest, CommandLineOpensAProjectAndRunStartsIt) {
  {
    TForm1& f = Make();
    f.FormShow();
    PlaceGate(f, 100);
    PlaceGate(f, 400);
    // The space in the file name is the point of this test, see the parameters of the second
    // start.
    ASSERT_TRUE(f.Session().SaveProjectFile(dir.File("my project.prj")));
    prompt.Answers = {TPromptAnswer::No};
    ASSERT_TRUE(f.close());
  }
  form.reset();
  // The shell splits an unquoted path at its space. The window joins the pieces again, so "my" and
  // "project.prj" become "my project.prj", while /RUN is taken as a switch and not as part of the
  // name.
  TForm1& f = Make("quandrel40", {dir.File("my"), "project.prj", "/RUN"});
  f.FormShow();
  EXPECT_EQ(f.Session().ProjectFile, dir.File("my project.prj"));
  EXPECT_EQ(f.MainBoard->Items.size(), 2u + 6u);  // two gates and their pin stubs
  // The run has begun when FormShow returns, without a key or a click.
  EXPECT_TRUE(RunState().SimRunning);
  EXPECT_TRUE(f.AutoStart);
  f.StopByKey();
}

TEST_F(MainWindowTest, AProjectThatCannotBeOpenedLeavesAnEmptyOne) {
  std::string bad = dir.File("bad.prj");
  {
    std::string error;
    ASSERT_TRUE(
        WriteBytesAtomic(bad, {2, 0, 0, 44, 0, 2, 1, 6, 5, 'T', 'B', 'T', 'X', 'X'}, error));
  }
  TForm1& f = Make("quandrel40", {bad});
  f.FormShow();
  // One message, and then the same state as after a plain start: no items from the part already
  // read, no project name and no name in the title.
  EXPECT_EQ(prompt.Errors.size(), 1u);
  EXPECT_TRUE(f.MainBoard->Items.empty());
  EXPECT_EQ(f.Session().ProjectFile, "");
  EXPECT_EQ(f.windowTitle(), "Quandrel 4.0");
}

TEST_F(MainWindowTest, AStandaloneProgramRunsItsProjectAtOnceWithoutTheMainWindow) {
  {
    // The development program prepares comp.mod, the project that the standalone program reads
    // from its own folder.
    TForm1& dev = Make();
    dev.FormShow();
    PlaceGate(dev, 100);
    // The title holds a Windows-1252 byte, so the display name checked further down also shows
    // that it is converted for Qt.
    dev.FrontPanel().SetTitle("Steuerung Halle \xFC");
    dev.FrontPanel().AutoSave = true;
    // Makes the save put a run of random integers before the project's header. The switch is
    // turned off again after the save, since it belongs to this one file.
    dev.Session().RandomPrefix = true;
    ASSERT_TRUE(dev.Session().SaveProjectFile(dir.File("comp.mod")));
    dev.Session().RandomPrefix = false;
    prompt.Answers = {TPromptAnswer::No};
    ASSERT_TRUE(dev.close());
  }
  form.reset();
  prompt.Questions.clear();
  // The same folder under another program name: with comp.mod beside it, the window runs as a
  // standalone program.
  TForm1& f = Make("Steuerung");
  f.FormShow();
  EXPECT_TRUE(ProgramSettings().StandaloneMode);
  EXPECT_TRUE(RunState().SimRunning);
  // The simulation runs and the front panel serves as the program's window; the main window exists
  // but stays hidden.
  EXPECT_FALSE(f.isVisible());
  // One gate with its three pin stubs, so the random prefix was skipped correctly on reading.
  EXPECT_EQ(f.MainBoard->Items.size(), 4u);
  // The program goes by its front panel's title.
  EXPECT_EQ(Text(QApplication::applicationDisplayName()), "Steuerung Halle \xFC");
  // No backup in a standalone program.
  EXPECT_FALSE(std::filesystem::exists(dir.File("Backup.prj")));
  // Closing the front panel ends the program; with automatic settings on, the program's own
  // project is written back with its random prefix.
  ASSERT_TRUE(f.FrontPanel().AutoSave);
  // Removed so that the comp.mod read at the end can only be the one written while closing.
  std::filesystem::remove(dir.File("comp.mod"));
  // The devices' settings file keeps what belongs to no device of this project.
  std::filesystem::create_directories(dir.File("Settings"));
  { std::ofstream(dir.File("Settings/HARDWARE.INI")) << "[Elsewhere]\nKey=kept\n"; }
  QSignalSpy closed(&f, &TForm1::Closed);
  // The close query is answered with false even though the program does end: the main window is
  // closed afterwards from the event loop and emits Closed itself.
  EXPECT_FALSE(f.FrontPanel().CloseQuery());
  ASSERT_TRUE(RunEventsUntil([&] { return closed.count() == 1; }));
  EXPECT_TRUE(prompt.Questions.empty());
  EXPECT_EQ(f.ExitCode(), 0);
  EXPECT_EQ(TIniFile(dir.File("Settings/HARDWARE.INI")).ReadString("Elsewhere", "Key", ""), "kept");
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadFileBytes(dir.File("comp.mod"), bytes, error)) << error;
  TMemoryStream stream(bytes);
  TReader reader(stream);
  // The prefix comes first in the file: kRandomPrefixCount integers, each from 0 up to but not
  // including kRandomPrefixLimit. They must be read one by one, as the header begins right behind
  // them.
  for (int i = 0; i < kRandomPrefixCount; ++i) {
    int32_t n = reader.ReadInteger();
    EXPECT_TRUE(n >= 0 && n < kRandomPrefixLimit) << n;
  }
  uint8_t header[5];
  reader.Read(header, 5);
  EXPECT_EQ(std::vector<uint8_t>(header, header + 5), (std::vector<uint8_t>{2, 0, 0, 44, 0}));
}

TEST_F(MainWindowTest, AStopBlockClosesAStandaloneProgram) {
  {
    TForm1& dev = Make();
    dev.FormShow();
    PlaceOscillatorAndStop(dev);
    ASSERT_TRUE(dev.Session().SaveProjectFile(dir.File("comp.mod")));
    prompt.Answers = {TPromptAnswer::No};
    ASSERT_TRUE(dev.close());
  }
  form.reset();
  TForm1& f = Make("Steuerung");
  // Created before FormShow, because the run starts in there and the stop block may end the
  // program soon after; a spy attached later could miss the signal.
  QSignalSpy closed(&f, &TForm1::Closed);
  f.FormShow();
  EXPECT_TRUE(ProgramSettings().StandaloneMode);
  ASSERT_TRUE(RunEventsUntil([&] { return closed.count() == 1; }));
  EXPECT_FALSE(RunState().SimRunning);
}

TEST_F(MainWindowTest, AStandaloneProgramThatCannotReadItsProjectWritesNothingAndFails) {
  std::vector<uint8_t> damaged;
  {
    TForm1& dev = Make();
    dev.FormShow();
    PlaceGate(dev, 100);
    // Automatic saving is switched on in the project itself, so that a normal close would write it
    // back. The test shows that a failed load prevents this.
    dev.FrontPanel().AutoSave = true;
    ASSERT_TRUE(dev.Session().SaveProjectFile(dir.File("comp.mod")));
    prompt.Answers = {TPromptAnswer::No};
    ASSERT_TRUE(dev.close());
  }
  form.reset();
  std::string error;
  ASSERT_TRUE(ReadFileBytes(dir.File("comp.mod"), damaged, error)) << error;
  // Cutting seven bytes off the end leaves a file that begins correctly and breaks off, so the
  // reader fails after it has taken in part of the project.
  damaged.resize(damaged.size() - 7);
  ASSERT_TRUE(WriteBytesAtomic(dir.File("comp.mod"), damaged, error)) << error;
  std::filesystem::create_directories(dir.File("Settings"));
  const std::string ini = "[1.COM1]\nPort=3\n[Elsewhere]\nKey=kept\n";
  { std::ofstream(dir.File("Settings/HARDWARE.INI")) << ini; }
  // Messages from the development run are dropped, so the count below belongs to the standalone
  // start alone.
  prompt.Errors.clear();

  TForm1& f = Make("Steuerung");
  QSignalSpy closed(&f, &TForm1::Closed);
  f.FormShow();
  ASSERT_TRUE(RunEventsUntil([&] { return closed.count() == 1; }));
  EXPECT_EQ(prompt.Errors.size(), 1u);
  // An exit code other than 0 tells whoever started the program that it failed; the normal
  // standalone close ends with 0.
  EXPECT_NE(f.ExitCode(), 0);
  // The damaged project stays for repair, the devices' settings as they were.
  std::vector<uint8_t> after;
  ASSERT_TRUE(ReadFileBytes(dir.File("comp.mod"), after, error)) << error;
  // Compared byte for byte: saving the partly read project would have replaced the damaged file
  // with a shorter one and lost the rest.
  EXPECT_EQ(after, damaged);
  std::ifstream in(dir.File("Settings/HARDWARE.INI"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ini);
}

TEST_F(MainWindowTest, ATidyProjectOpensAndSavesUnchangedAndAsksNothing) {
  {
    TForm1& f = Make();
    f.FormShow();
    PlaceGate(f, 100);
    PlaceGate(f, 600);
    // Items[0] and Items[4] are the two gates; the three items after each gate are its pin stubs.
    auto* a = static_cast<TIOBauteil*>(f.MainBoard->Items[0]);
    auto* b = static_cast<TIOBauteil*>(f.MainBoard->Items[4]);
    for (TBauteil* i : f.MainBoard->Items) i->SetSelected(false);
    TPoint from{a->Outputs[0].X, a->Outputs[0].Y}, to{b->Inputs[0].X, b->Inputs[0].Y};
    // The first three wires lead from the output 60 units to the right, up or down to the input's
    // height and on to the input. The fourth starts at the first corner, which makes that point a
    // junction.
    AddWire(*f.MainBoard, from, {from.X + 60, from.Y});
    AddWire(*f.MainBoard, {from.X + 60, from.Y}, {from.X + 60, to.Y});
    AddWire(*f.MainBoard, {from.X + 60, to.Y}, to);
    AddWire(*f.MainBoard, {from.X + 60, from.Y}, {from.X + 60, from.Y + 200});
    ASSERT_TRUE(f.Session().SaveProjectFile(dir.File("tidy.prj")));
    prompt.Answers = {TPromptAnswer::No};
    ASSERT_TRUE(f.close());
  }
  form.reset();
  std::vector<uint8_t> saved, again;
  std::string error;
  ASSERT_TRUE(ReadFileBytes(dir.File("tidy.prj"), saved, error)) << error;
  // Questions accumulate across windows, so the list is emptied before the run that must ask
  // nothing.
  prompt.Questions.clear();
  TForm1& f = Make("quandrel40", {dir.File("tidy.prj")});
  f.FormShow();
  ASSERT_EQ(f.Session().ProjectFile, dir.File("tidy.prj"));
  // Nothing to save right after opening, nor right after saving.
  EXPECT_TRUE(f.Session().QuerySaveChanges());
  ASSERT_TRUE(f.Session().SaveProjectFile(dir.File("tidy.prj")));
  ASSERT_TRUE(ReadFileBytes(dir.File("tidy.prj"), again, error)) << error;
  // Reading and writing again gives the same bytes, so opening a project that is already tidy
  // changes neither the order nor the values of its items.
  EXPECT_EQ(again, saved);
  EXPECT_TRUE(f.Session().QuerySaveChanges());
  // The message after << is evaluated on failure alone, so front() is not called on the empty
  // list.
  EXPECT_TRUE(prompt.Questions.empty()) << prompt.Questions.front();
  // Any edit is asked about again.
  f.MainBoard->Items[0]->MoveBy(20, 0);
  // No lets the close go through without saving; the count then shows that the move was noticed as
  // a change.
  prompt.Answers = {TPromptAnswer::No};
  ASSERT_TRUE(f.close());
  EXPECT_EQ(prompt.Questions.size(), 1u);
}

// Opening a shipped example, letting the window show and paint it, and closing it asks nothing:
// a colour the first paint puts in place (a frame that follows the panel's) is no edit.
TEST_F(MainWindowTest, EveryShippedExampleOpensAndClosesWithoutAQuestion) {
  std::vector<std::filesystem::path> files;
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(QD_SOURCE_DIR) + "/data/examples"))
    if (e.path().extension() == ".prj") files.push_back(e.path());
  // A directory is listed in no fixed order; sorting makes each run go through the examples in the
  // same one.
  std::sort(files.begin(), files.end());
  // Guards against a folder that has moved or emptied, where the loop would pass without opening
  // anything.
  ASSERT_GE(files.size(), 8u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    prompt.Questions.clear();
    // A copy: nothing of the test may land beside the shipped file.
    std::string copy = dir.File(file.filename().string());
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    TForm1& f = Make();
    f.FormShow();
    ASSERT_TRUE(f.Session().OpenProjectFile(copy));
    QCoreApplication::processEvents();
    // Renders the window into a pixmap, which forces the paint code to run even where no real
    // display would trigger it.
    f.grab();
    QCoreApplication::processEvents();
    // Cancel would make close() return false, so an unexpected question fails both checks below.
    prompt.Answers = {TPromptAnswer::Cancel};
    EXPECT_TRUE(f.close());
    EXPECT_TRUE(prompt.Questions.empty()) << prompt.Questions.front();
    // Each example gets a fresh window, so nothing carries over from one project to the next.
    form.reset();
  }
}

// A file written elsewhere, its wires without the dots the program draws, gets them on opening
// and asks nothing at close; one whose wires merge on opening is asked about.
TEST_F(MainWindowTest, DotsSetOnOpeningAreNoEditButMergedWiresAre) {
  // Counts the dots at both ends of each wire, so one number tells whether the board has dots at
  // all.
  auto dots = [](TPlatine& board) {
    int n = 0;
    for (TBauteil* i : board.Items)
      if (auto* s = dynamic_cast<TSegment*>(i)) n += s->DotAtStart + s->DotAtEnd;
    return n;
  };
  {
    TForm1& f = Make();
    f.FormShow();
    PlaceGate(f, 100);
    PlaceGate(f, 600);
    auto* a = static_cast<TIOBauteil*>(f.MainBoard->Items[0]);
    auto* b = static_cast<TIOBauteil*>(f.MainBoard->Items[4]);
    for (TBauteil* i : f.MainBoard->Items) i->SetSelected(false);
    TPoint from{a->Outputs[0].X, a->Outputs[0].Y}, to{b->Inputs[0].X, b->Inputs[0].Y};
    AddWire(*f.MainBoard, from, {from.X + 60, from.Y});
    AddWire(*f.MainBoard, {from.X + 60, from.Y}, {from.X + 60, to.Y});
    AddWire(*f.MainBoard, {from.X + 60, to.Y}, to);
    AddWire(*f.MainBoard, {from.X + 60, from.Y}, {from.X + 60, from.Y + 200});
    // Proves that this wiring really gets dots; otherwise clearing them below would test nothing.
    ASSERT_GT(dots(*f.MainBoard), 0);
    for (TBauteil* i : f.MainBoard->Items)
      if (auto* s = dynamic_cast<TSegment*>(i)) s->DotAtStart = s->DotAtEnd = 0;
    ASSERT_TRUE(f.Session().SaveProjectFile(dir.File("nodots.prj")));
    // Two wires in line, end to end, as a generator may write them: one wire once tidied.
    f.MainBoard->AddSegment({2000, 2000}, {2100, 2000});
    // The second wire starts at 2100, where the first ends, and runs on at the same height, so
    // tidying can join them into one from 2000 to 2200.
    f.MainBoard->AddSegment({2100, 2000}, {2200, 2000});
    // This file lacks the dots as well and differs from nodots.prj by the two wires alone, so the
    // question at the end must come from the merge.
    ASSERT_TRUE(f.Session().SaveProjectFile(dir.File("merges.prj")));
    prompt.Answers = {TPromptAnswer::No};
    ASSERT_TRUE(f.close());
  }
  form.reset();
  prompt.Questions.clear();
  TForm1& f = Make("quandrel40", {dir.File("nodots.prj")});
  f.FormShow();
  ASSERT_EQ(f.Session().ProjectFile, dir.File("nodots.prj"));
  // The dots are back after opening although the file has none, and the check for changes still
  // asks nothing.
  EXPECT_GT(dots(*f.MainBoard), 0);
  EXPECT_TRUE(f.Session().QuerySaveChanges());
  EXPECT_TRUE(prompt.Questions.empty());
  ASSERT_TRUE(f.Session().OpenProjectFile(dir.File("merges.prj")));
  prompt.Answers = {TPromptAnswer::No};
  EXPECT_TRUE(f.Session().QuerySaveChanges());
  // The merge changes the number of items, not just their look, so the user is asked before it is
  // dropped.
  EXPECT_EQ(prompt.Questions.size(), 1u);
}

TEST_F(MainWindowTest, AStandaloneProgramWithoutItsProjectEnds) {
  TForm1& f = Make("Steuerung");
  QSignalSpy closed(&f, &TForm1::Closed);
  // No comp.mod lies in the folder, so the program has nothing to run. It closes by itself through
  // the event loop and does not stay behind without a visible window.
  f.FormShow();
  ASSERT_TRUE(RunEventsUntil([&] { return closed.count() == 1; }));
  EXPECT_FALSE(RunState().SimRunning);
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
  // Start and stop go through the tool bar actions here, where other tests use the key methods, so
  // the connections of the actions are covered too.
  Act("SB_Start")->trigger();
  ASSERT_TRUE(RunEventsUntil([&] { return f.StatusLabel()->text().endsWith("Hz"); }));
  Act("SB_Stop")->trigger();
  EXPECT_FALSE(RunState().SimRunning);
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
    // One window opens all the projects in turn, so opening the next may ask about the previous
    // one; No discards it.
    prompt.Answers = {TPromptAnswer::No};
    ASSERT_TRUE(f.Session().OpenProjectFile(copy)) << e.path();
    EXPECT_FALSE(f.MainBoard->Items.empty());
    f.StartByKey();
    // More than 100 steps show that the project keeps running, not merely that it starts.
    ASSERT_TRUE(RunEventsUntil([&] { return f.MainBoard->StepCounter > 100; }));
    f.StopByKey();
    ++opened;
  }
  // The exact count catches a project that is no longer found. Adding one to the test data means
  // raising this number.
  EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, StoredSettingsReachTheBoardAndThePanelGrid) {
  {
    std::filesystem::create_directories(dir.File("Settings"));
    TIniFile ini(dir.File("Settings/QUANDREL.INI"));
    ini.WriteBool("OPTIONS", "RASTER", true);
    ini.WriteInteger("OPTIONS", "FPGrid", 10);
    ini.WriteBool("OPTIONS", "FPGridVisible", true);
    // A window section without a place or size must not yield a window of size zero; the designed
    // size is checked below.
    ini.WriteBool("HAUPTFENSTER", "MAX", false);  // without X, Y, W, H
    ini.WriteBool("OPTIONS", "COMPONENTHINT", false);
    ini.WriteString("DIRECTORIES", "PROJECTS", "/data/projekte");
    ASSERT_TRUE(ini.UpdateFile());
  }
  TForm1& f = Make();
  f.FormShow();
  EXPECT_EQ(f.MainBoard->ShowGrid, 1);
  EXPECT_TRUE(Act("Raster")->isChecked());
  EXPECT_EQ(ProgramSettings().GridSize, 10);
  EXPECT_TRUE(ProgramSettings().GridVisible);
  EXPECT_EQ(ProgramSettings().ProjectDir, "/data/projekte");
  EXPECT_FALSE(f.isMaximized());
  EXPECT_EQ(f.size(), QSize(1000, 700));  // the designed size stays
  EXPECT_FALSE(Act("HintBtn")->isChecked());
  auto* fp = qobject_cast<TFrontplatte*>(f.PanelWindow());
  ASSERT_NE(fp, nullptr);
  // The grid button stands for particular sizes. A stored size without a button is still used, as
  // GridSize shows, but the button stays up.
  EXPECT_FALSE(fp->SB_Raster->isChecked());  // no button for 10
  EXPECT_TRUE(fp->SB_ZeichneRaster->isChecked());
  EXPECT_TRUE(f.PanelWindow()->isVisible());
}

TEST_F(MainWindowTest, MenusInTheLanguageOfTheLanguageFile) {
  // Every menu and item of the main window, with the texts the language must show.
  const char* const kTranslated[] = {"Datei1",
                                     "DateiNeuBtn",
                                     "ffnen2",
                                     "Speichern1",
                                     "Speichernals1",
                                     "Beispiele1",
                                     "Makroimportieren1",
                                     "MakroSpeichern1",
                                     "Drucken1",
                                     "Beenden1",
                                     "Compilieren",
                                     "Bearbeiten1",
                                     "Ausschneiden1",
                                     "Kopieren1",
                                     "Einfgen1",
                                     "Duplizieren1",
                                     "Allesauswhlen1",
                                     "Lschen1",
                                     "Nachvornesetzen1",
                                     "Nachhintensetzen1",
                                     "Aufrumen1",
                                     "Frontplatte1",
                                     "Eigenschaften1",
                                     "FPAnzeigen",
                                     "NeueFrontplatteerzeugen1",
                                     "Lschen3",
                                     "Drucken2",
                                     "Zwischenablage1",
                                     "Option",
                                     "Raster",
                                     "Stueckliste",
                                     "Hinweistexte",
                                     "Konfiguration1",
                                     "Fenster1",
                                     "naechstes1",
                                     "Makrofensterschliessen1",
                                     "Index",
                                     "UntersttzeHardware1"};
  // The expected texts are Windows-1252 bytes, as the model keeps them. Some literals are split
  // after an escape because a hex escape takes in every hex digit that follows: unsplit, the c of
  // "claircir" or the b of "but" would become part of the character code.
  struct Case {
    int language;
    const char* clean;     // Aufrumen1
    const char* contents;  // Index
    const char* start;     // SB_Start hint
    const char* stop;      // SB_Stop hint
    const char* update;    // InternetUpdate1
    const char* fast;      // cbSpeed item 0
    const char* hardware;  // Hardware2
    const char* config;    // tb_Frontplatte hint
  } cases[] = {
      {0, "Au&fr\xE4umen", "&Hilfethemen...", "Start (F9)", "Stop (ESC)", "Internet &Update...",
       "Fast", "&Hardware...", "Konfiguration: Frontplatte..."},
      {1, "Clea&n up", "&Contents", "Start (F9)", "Stop (ESC)", "Internet &Update...", "Fast",
       "&Hardware...", "Configuration: Front panel..."},
      {2,
       "&\xC9"
       "claircir",
       "&Contenu",
       "D\xE9"
       "but (F9)",
       "Fin (ESC)", "Mise \xE0 jour &Internet...", "Rapide", "&Mat\xE9riel...",
       "Configuration: Face avant..."},
  };
  // Filled in the first pass and compared in the others, so German has to stay first in `cases`.
  // Otherwise the lookup would insert empty texts and the comparison would pass without testing
  // anything.
  std::map<std::string, std::string> german;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The language file lies beside the program, not in the Settings folder.
    WriteSettings("SPRACHE.INI", "Sprache", "Sprache", std::to_string(c.language));
    // The texts are set by the constructor, so this test needs no FormShow.
    TForm1& f = Make();
    EXPECT_EQ(ProgramSettings().CurrentLanguage, c.language);
    for (const char* name : kTranslated) {
      QMenu* m = Menu(name);
      // A menu carries its caption on its menu action, so menus and plain items can be checked in
      // the same way.
      QAction* a = m ? m->menuAction() : Act(name);
      ASSERT_NE(a, nullptr) << name;
      std::string text = Text(a->text());
      EXPECT_FALSE(text.empty()) << name;
      // Captions that are equal in two languages, such as Hardware2 in German and English, must
      // stay out of kTranslated and are checked through `cases` instead.
      if (c.language == 0) german[name] = text;
      else EXPECT_NE(text, german[name]) << name << " keeps its German caption";
    }
    EXPECT_EQ(Text(Act("Aufrumen1")->text()), c.clean);
    EXPECT_EQ(Text(Act("Index")->text()), c.contents);
    EXPECT_EQ(Text(Act("SB_Start")->toolTip()), c.start);
    EXPECT_EQ(Text(Act("SB_Stop")->toolTip()), c.stop);
    EXPECT_EQ(Text(Act("InternetUpdate1")->text()), c.update);
    EXPECT_EQ(Text(f.findChild<QComboBox*>("cbSpeed")->itemText(0)), c.fast);
    EXPECT_EQ(Text(Act("Hardware2")->text()), c.hardware);
    EXPECT_EQ(Text(Act("tb_Frontplatte")->toolTip()), c.config);
    // The shortcuts of the form.
    EXPECT_EQ(Act("Makroimportieren1")->shortcut(), QKeySequence("Ctrl+J"));
    EXPECT_EQ(Act("Eigenschaften1")->shortcut(), QKeySequence("Ctrl+F"));
    EXPECT_EQ(Act("naechstes1")->shortcut(), QKeySequence("Ctrl+Tab"));
    form.reset();
  }
}

TEST_F(MainWindowTest, DialogsAndTranslationsLiveAsLongAsTheWindow) {
  // Empties the table first, so that finding it filled afterwards shows that the window loaded it.
  DoneTranslations();
  TForm1& f = Make();
  EXPECT_FALSE(TranslationTable().empty());
  EXPECT_NE(f.findChild<TDlgSprache*>(), nullptr);
  EXPECT_NE(f.findChild<TFormat_Dlg*>(), nullptr);
  // Default_Dlg hands out the window's own property dialog; the cast brings both pointers to the
  // same base type before the addresses are compared.
  EXPECT_EQ(&Default_Dlg(), static_cast<TPropDialog*>(f.PropertyDialog()));
  EXPECT_EQ(ProgramSettings().WebServerPath, dir.File("QDWebServer\\QDWebServer10.exe"));
  EXPECT_EQ(ProgramSettings().WebRefreshSeconds, 5);
  f.FormShow();
  // The front panel's properties run in the shared dialog (Cancel here).
  QTimer::singleShot(0, [] {
    if (QWidget* w = QApplication::activeModalWidget()) static_cast<QDialog*>(w)->reject();
  });
  Act("Eigenschaften1")->trigger();
  EXPECT_FALSE(f.PropertyDialog()->isVisible());
  EXPECT_TRUE(f.close());
  // The translations go with the close, before the window object is destroyed; the shared dialog
  // goes with the object, so asking for it afterwards throws.
  EXPECT_TRUE(TranslationTable().empty());
  form.reset();
  EXPECT_THROW(Default_Dlg(), std::logic_error);
}

// What only the widget side does for the front-panel controls is the window's: it writes the
// pen plotter's captions onto its paper and makes the media player's back end.
TEST_F(MainWindowTest, TheWindowWritesPlotterCaptionsAndMakesTheMediaBackEnd) {
  // The window is made for its side effect alone: it registers the caption writer and the media
  // back end that the controls ask for.
  Make();
  TStiftplotter p;
  p.RangeCaptions[0] = "-10V";
  // The captions are drawn when the paper is cleared, so the caption is set before.
  p.ClearPaper();
  int text = 0;  // dark pixels at the left edge, mid-height
  // Looks at 13 rows and 27 columns, 351 pixels, just below mid-height at the left edge. A red
  // value under 100 counts as ink; a few such pixels suffice, as the exact glyphs depend on the
  // font.
  for (int y = p.Sheet().Height() / 2 + 3; y < p.Sheet().Height() / 2 + 16; ++y)
    for (int x = 3; x < 30; ++x) text += GetRValue(p.Sheet().ColorAt(x, y)) < 100;
  EXPECT_GT(text, 5);
  std::unique_ptr<TMediaBackend> backend = Desktop().Make<TMediaBackend>();
  EXPECT_NE(dynamic_cast<TQtMediaBackend*>(backend.get()), nullptr);
}

// Answers the next modal dialog from inside its loop, when it is a `D`; any other one is
// rejected and fails the test.
template <class D>
void AnswerNextDialog(std::function<void(D&)> answer) {
  // Must be called directly before the code that opens the dialog: that code blocks, and the timer
  // fires in its event loop. Answers usually capture the test's locals by reference, so they have
  // to run before the test returns.
  QTimer::singleShot(0, [answer = std::move(answer)] {
    QWidget* top = QApplication::activeModalWidget();
    if (auto* d = qobject_cast<D*>(top)) return answer(*d);
    ADD_FAILURE() << "the modal dialog is " << (top ? top->metaObject()->className() : "none");
    // Rejecting the unexpected dialog ends its loop; without this the test would hang instead of
    // failing.
    if (auto* d = qobject_cast<QDialog*>(top)) d->reject();
  });
}

TEST_F(MainWindowTest, TheWindowShowsTheElementsDialogsAndOffersItsPrinter) {
  // Without a window there is no printer, so the one found below was offered by the window.
  EXPECT_EQ(Desktop().Printer(), nullptr);
  TForm1& f = Make();
  f.FormShow();
  EXPECT_EQ(Desktop().Printer(), &SharedQtPrinter());

  // The frame and background dialog, a fresh one with the element in its caption.
  TFP_Element e;
  e.SetHint("Poti");
  e.ElementName = "POT1";
  std::string caption;
  AnswerNextDialog<TPanelDlgForm>([&](TPanelDlgForm& d) {
    caption = d.Caption();
    // The value goes in through the dialog's field and comes out of the element after OK, so the
    // way back from the dialog is covered too.
    d.se_Border->setValue(6);
    d.OKBtn->click();
  });
  e.EditFrameAndBackground();
  EXPECT_EQ(caption, "Rahmen & Hintergrund - Poti POT1");
  EXPECT_EQ(e.BorderWidth(), 6);

  // The recorder's annotation dialog shows the annotation; its Cancel is 2.
  TKommentarDlgValues note{"Spitze", 1.5, 2, TFont{}};
  std::string shown;
  AnswerNextDialog<TKommentarDlgForm>([&](TKommentarDlgForm& d) {
    shown = d.KommentarEdit->text().toStdString();
    // The code passed to done() becomes the result of RunDialog, so callers can tell the dialog's
    // buttons apart.
    d.done(2);
  });
  EXPECT_EQ(Desktop().RunDialog(note, -1), 2);
  EXPECT_EQ(shown, "Spitze");

  // The chart file dialog: cancelled, no file.
  TGrfFileRequest open{false, "Graph (*.GRF)|*.GRF", "GRF", ""};
  AnswerNextDialog<QFileDialog>([](QFileDialog& d) { d.reject(); });
  EXPECT_EQ(Desktop().RunDialog(open, -1), mrCancel);
  EXPECT_EQ(open.FileName, "");

  // Destroying the window withdraws what it offered. Code that asks for a printer or a dialog
  // afterwards finds none and cannot reach a destroyed window.
  form.reset();
  EXPECT_EQ(Desktop().Printer(), nullptr);
  EXPECT_FALSE(Desktop().HasDialog<TPanelDlgRequest>());
}

TEST_F(MainWindowTest, TheFrontPanelMenuAddsAndDeletesPanels) {
  TForm1& f = Make();
  f.FormShow();
  // Emits the menu's signal without opening the menu, which would wait for the user. The window
  // updates the enabled state of the items in response, so this has to be repeated after a change.
  QMetaObject::invokeMethod(Menu("Frontplatte1"), "aboutToShow");
  // The last panel cannot be deleted; the item becomes available once there are two.
  EXPECT_FALSE(Act("Lschen3")->isEnabled());
  EXPECT_TRUE(Act("NeueFrontplatteerzeugen1")->isEnabled());
  Act("NeueFrontplatteerzeugen1")->trigger();
  EXPECT_EQ(f.FrontPanel().Tabs.Count(), 2);
  QMetaObject::invokeMethod(Menu("Frontplatte1"), "aboutToShow");
  EXPECT_TRUE(Act("Lschen3")->isEnabled());
  Act("Lschen3")->trigger();
  EXPECT_EQ(f.FrontPanel().Tabs.Count(), 1);
}

TEST_F(MainWindowTest, HelpShowsTheSelectedBlocksTopicElseTheContents) {
  std::vector<std::pair<int, intptr_t>> calls;
  std::string file;
  // The handler stands in for the help viewer and records each request. A result of 1 reports
  // success; 0, further down, reports that nothing could be shown.
  SetHelpHandler([&](const std::string& f, int command, intptr_t data) -> intptr_t {
    file = f;
    calls.push_back({command, data});
    return 1;
  });
  TForm1& f = Make();
  f.FormShow();
  PlaceGate(f, 100);
  Act("Index")->trigger();
  auto* gate = f.MainBoard->Items.front();
  gate->HelpContext = 1234;
  gate->SetSelected(true);
  Act("Index")->trigger();
  // Removed before the ASSERT, which may leave the test early while the handler still refers to
  // its local variables.
  SetHelpHandler({});
  ASSERT_EQ(calls.size(), 2u);
  // Without a selected block the contents are requested with no topic; with one, its HelpContext
  // is passed as the topic number.
  EXPECT_EQ(calls[0], (std::pair<int, intptr_t>{1, 0}));
  EXPECT_EQ(calls[1], (std::pair<int, intptr_t>{HH_HELP_CONTEXT, 1234}));
  EXPECT_EQ(file, dir.File("Hilfe/de/"));

  // The program's own viewer opens the topic's page with the desktop's browser, and the index
  // for a topic without a page.
  std::filesystem::create_directories(dir.File("Hilfe/de"));
  std::ofstream(dir.File("Hilfe/de/index.html")) << "<html></html>";
  std::ofstream(dir.File("Hilfe/de/1234.html")) << "<html></html>";
  shell::TRecordingShell browser;
  {
    ShellScope useShell(browser);
    // Installs the program's own viewer in place of the recording handler. Within this block its
    // page requests go to the recording shell, so no browser opens.
    LoadHelpBinding();
    Act("Index")->trigger();
    // No page exists for 4321, so the index is opened in its place.
    gate->HelpContext = 4321;
    Act("Index")->trigger();
  }
  EXPECT_EQ(browser.Opened, (std::vector<std::string>{dir.File("Hilfe/de/1234.html"),
                                                      dir.File("Hilfe/de/index.html")}));
  // Takes the pages away again for the second of the three failures below.
  std::filesystem::remove_all(dir.File("Hilfe"));

  // Help that cannot be shown says why: no viewer; a viewer but no help pages; a viewer that
  // fails on an existing page.
  SetHelpHandler({});
  prompt.Errors.clear();
  gate->SetSelected(false);
  Act("Index")->trigger();
  // This viewer fails both times, so the different messages come from whether the help pages
  // exist: first they are missing, then index.html is there.
  SetHelpHandler([](const std::string&, int, intptr_t) -> intptr_t { return 0; });
  Act("Index")->trigger();
  std::filesystem::create_directories(dir.File("Hilfe/de"));
  std::ofstream(dir.File("Hilfe/de/index.html")) << "<html></html>";
  Act("Index")->trigger();
  SetHelpHandler({});
  // The order matters, as each text is checked against the failure at its place in the list.
  ASSERT_EQ(prompt.Errors.size(), 3u);
  EXPECT_NE(prompt.Errors[0].find("kein Programm zum Anzeigen der Hilfe"), std::string::npos)
      << prompt.Errors[0];
  EXPECT_NE(prompt.Errors[1].find("Die Hilfedatei ist nicht vorhanden"), std::string::npos)
      << prompt.Errors[1];
  EXPECT_NE(prompt.Errors[2].find("Die Hilfe konnte nicht ge\xF6"
                                  "ffnet werden"),
            std::string::npos)
      << prompt.Errors[2];
}

TEST_F(MainWindowTest, ARightClickBesideTheBoardZoomsOut) {
  TForm1& f = Make();
  f.FormShow();
  f.resize(1600, 1100);
  f.show();
  QCoreApplication::processEvents();
  BoardView& view = f.View();
  // Wider than the board at this zoom, so that the area beside it shows.
  view.setFixedSize(1300, 900);
  QCoreApplication::processEvents();
  view.SetZoom(0.7);
  QCoreApplication::processEvents();
  // The point lies three pixels from the right edge. If the board filled the view at this zoom,
  // the click below would reach the editor and prove nothing, so the test ends here.
  ASSERT_TRUE(view.OutsideBoard(QPoint(view.viewport()->width() - 3, 5)))
      << view.viewport()->width() << " " << view.Editor()->ControlSize();
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(view.viewport()->width() - 3, 5));
  EXPECT_LT(view.Editor()->Zoom, 0.7);
  // Inside the board a right click stays the editor's.
  view.SetZoom(5);
  EXPECT_FALSE(view.OutsideBoard(QPoint(5, 5)));
}

TEST_F(MainWindowTest, PinHintShowsTextOfStringPinsAndNumbersOfOthers) {
  TForm1& f = Make();
  f.FormShow();
  TBauteilPin driver, input, text;
  driver.Name = "Q";
  driver.Value = 2.5;
  input.Name = "A";
  input.SourcePin = &driver;  // an input shows what drives it
  text.Name = "$TXT";
  text.SetStrValue("Hallo");
  struct Case {
    TBauteilPin* pin;
    std::string shown;
  } cases[] = {{&driver, "Q = " + ValueToText(2.5)},
               {&input, "A = " + ValueToText(2.5)},
               {&text, "$TXT = Hallo"}};
  for (const Case& c : cases) {
    f.HoverPin = c.pin;
    f.UpdatePinHint();
    EXPECT_EQ(Text(f.HintBox()->text()), c.shown);
    EXPECT_TRUE(f.HintBox()->isVisible());
  }
  // The pins are locals of this test while the window lives on until TearDown, so the window must
  // not keep pointing at one.
  f.HoverPin = nullptr;
  f.UpdatePinHint();
  EXPECT_FALSE(f.HintBox()->isVisible());
}

TEST_F(MainWindowTest, HintsOffSilenceTheToolTipsOfTheMainWindow) {
  // Hints are switched off in the file before the start, so the first check covers the stored
  // setting and the second the switch in the menu.
  WriteSettings("Settings/QUANDREL.INI", "OPTIONS", "HINT", "0");
  TForm1& f = Make();
  f.FormShow();
  QWidget* button = f.findChild<QToolBar*>("ToolBar1")->widgetForAction(Act("ToolButton1"));
  ASSERT_NE(button, nullptr);
  auto tip = [&] {
    // Hides a tip left from an earlier call, so that the result belongs to this event. Sending the
    // event directly avoids the delay of a real hover.
    QToolTip::hideText();
    QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &e);
    return QToolTip::isVisible();
  };
  EXPECT_FALSE(Act("Hinweistexte")->isChecked());
  EXPECT_FALSE(tip());
  Act("Hinweistexte")->trigger();
  EXPECT_TRUE(tip());
  QToolTip::hideText();
  // The front panel's own hint box goes when the cursor leaves its window.
  f.FrontPanel().HintBox.SetVisible(true);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(f.PanelWindow(), &leave);
  EXPECT_FALSE(f.FrontPanel().HintBox.Visible());
}

TEST_F(MainWindowTest, TheFirstStartTakesTheLanguageFromTheDesktopAndKeepsIt) {
  // The language part of the name decides, with or without country and encoding: de gives 0, fr
  // gives 2, and the other names here give 1, among them C and POSIX.
  struct Case {
    const char* locale;
    int language;
  } cases[] = {{"de_DE.UTF-8", 0}, {"de_AT", 0},       {"fr_FR.UTF-8", 2},
               {"fr_CA", 2},       {"en_GB.UTF-8", 1}, {"nl_NL", 1},
               {"C", 1},           {"C.UTF-8", 1},     {"POSIX", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Each pass has to be a first start; a file left from the previous one would decide the
    // language.
    std::filesystem::remove(dir.File("SPRACHE.INI"));
    TStartup s;
    s.ExecutablePath = dir.File("quandrel40");
    s.LocaleName = c.locale;
    // Built without Make, which sets no locale name.
    form = std::make_unique<TForm1>(s, &prompt);
    EXPECT_EQ(ProgramSettings().CurrentLanguage, c.language);
    ASSERT_TRUE(std::filesystem::exists(dir.File("SPRACHE.INI")));
    // The default of -1 is no language, so a missing key cannot pass as German.
    EXPECT_EQ(TIniFile(dir.File("SPRACHE.INI")).ReadInteger("Sprache", "Sprache", -1), c.language);
    form.reset();
  }
  // The written file decides from then on, whatever the desktop says; Qt's own dialog buttons
  // follow the chosen language.
  WriteSettings("SPRACHE.INI", "Sprache", "Sprache", "0");
  TStartup s;
  s.ExecutablePath = dir.File("quandrel40");
  s.LocaleName = "fr_FR.UTF-8";
  form = std::make_unique<TForm1>(s, &prompt);
  EXPECT_EQ(ProgramSettings().CurrentLanguage, 0);
  // The window also loads a translation for Qt's own texts. It is removed with the window, which
  // is why the same text is English again after the reset.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
  form.reset();
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
  // Without a desktop to ask (embedded, tests): German, and no file is written.
  std::filesystem::remove(dir.File("SPRACHE.INI"));
  TForm1& f = Make();
  EXPECT_EQ(ProgramSettings().CurrentLanguage, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("SPRACHE.INI")));
  (void)f;
}

TEST_F(MainWindowTest, AFailedBackupWarnsAndTheStartGoesOn) {
  TForm1& f = Make();
  f.FormShow();
  PlaceGate(f, 100);
  ASSERT_TRUE(f.Session().SaveProjectFile(dir.File("echt.prj")));
  // A folder in the backup's place cannot be replaced by a file.
  std::filesystem::create_directory(dir.File("Backup.prj"));
  f.StartByKey();
  EXPECT_TRUE(RunState().SimRunning);
  ASSERT_EQ(prompt.Warnings.size(), 1u);
  EXPECT_NE(prompt.Warnings[0].find("Backup.prj"), std::string::npos) << prompt.Warnings[0];
  // The failed backup must not disturb the real project: its name and its place in the recent list
  // are as before the start.
  EXPECT_EQ(f.Session().ProjectFile, dir.File("echt.prj"));
  EXPECT_EQ(f.Session().Recent.Files.at(0), dir.File("echt.prj"));
  f.StopByKey();
}

TEST_F(MainWindowTest, HelpMenuPartsListAndAboutBoxCommands) {
  // The library pages as shipped, beside the program: the parts list counts by them.
  std::filesystem::copy(std::string(QD_SOURCE_DIR) + "/data/EXP_BIBO", dir.File("EXP_BIBO"));
  TForm1& f = Make();
  f.FormShow();
  PlaceGate(f, 100);
  PlaceGate(f, 600);
  // The parts list in its window, headed and counted.
  Act("ToolButton17")->trigger();
  TSList* list = f.PartsListWindow();
  ASSERT_TRUE(list->isVisible());
  std::vector<std::string> lines = list->Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "St\xFC"
            "ckliste");
  EXPECT_EQ(lines[1], "");
  // A heading, an empty line and one line for both gates: equal parts are counted together as "2x
  // ".
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.back().substr(0, 3), "2x ");
  // A tick in the window composes it again.
  list->CB_Gruppen->click();
  EXPECT_GT(list->Lines().size(), lines.size());

  // The about box with the home page of the settings.
  WriteSettings("Settings/QUANDREL.INI", "INTERNET", "HomePage", "https://example.org/q");
  // The running window holds the settings it read at its start, so the object is replaced to bring
  // in the value just written.
  f.Settings = std::make_unique<TIniFile>(dir.File("Settings/QUANDREL.INI"));
  std::string shown;
  // The hook receives the dialog before the command returns, so the test can read what the window
  // filled in.
  f.OnInfoDialog = [&](TInfoDlg& dlg) { shown = dlg.HomePage; };
  Act("Info")->trigger();
  EXPECT_EQ(shown, "https://example.org/q");

  // The update dialog on the folder of the settings, for this edition's update file.
  f.Settings->WriteString("INTERNET", "UpdateFolder", "https://127.0.0.1:1/UPDATE");
  f.Options.UpdateInfo = true;
  std::string folder, file;
  f.OnUpdateDialog = [&](TIUpdater& dlg) {
    folder = dlg.Check.FolderUrl;
    file = dlg.Check.UpdateFileName;
    EXPECT_TRUE(dlg.cb_Auto->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.cb_Auto->isChecked());
    // The tick is changed inside the dialog and must be carried back to the options when the
    // command ends.
    dlg.cb_Auto->setChecked(false);
  };
  Act("InternetUpdate1")->trigger();
  EXPECT_EQ(folder, "https://127.0.0.1:1/UPDATE/");
  EXPECT_EQ(file, "Quandrel40(Update).exe");
  EXPECT_FALSE(f.Options.UpdateInfo);

  // The support page through the shell; the hardware list library is not installed: a message.
  shell::TRecordingShell recording;
  {
    ShellScope useShell(recording);
    Act("Forum")->trigger();
  }
  ASSERT_EQ(recording.Opened.size(), 1u);
  Act("UntersttzeHardware1")->trigger();
  ASSERT_EQ(prompt.Errors.size(), 1u);
  EXPECT_NE(prompt.Errors[0].find("DLL_Hardware"), std::string::npos);
}

TEST_F(MainWindowTest, AStoredWindowPlaceOffEveryScreenComesBackAtAUsableSize) {
  struct Case {
    int x, y, w, h;
    bool moved;
  } cases[] = {{5000, 4000, 900, 600, true},  // the second monitor is gone
               {-3000, 10, 900, 600, true},
               {40, 30, 10, 5, false},  // a damaged size
               {100, 80, 900, 600, false}};
  for (const Case& c : cases) {
    WriteSettings("Settings/QUANDREL.INI", "HAUPTFENSTER", "MAX", "0");
    WriteSettings("Settings/QUANDREL.INI", "HAUPTFENSTER", "X", std::to_string(c.x));
    WriteSettings("Settings/QUANDREL.INI", "HAUPTFENSTER", "Y", std::to_string(c.y));
    WriteSettings("Settings/QUANDREL.INI", "HAUPTFENSTER", "W", std::to_string(c.w));
    WriteSettings("Settings/QUANDREL.INI", "HAUPTFENSTER", "H", std::to_string(c.h));
    TForm1& f = Make();
    f.FormShow();
    QRect g = f.geometry();
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_GE(g.width(), 320);
    EXPECT_GE(g.height(), 240);
    // Overlapping the primary screen is enough; the window need not lie fully inside it.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(g));
    if (!c.moved) {
      EXPECT_EQ(g.topLeft(), QPoint(c.x, c.y));
    }
    // A stored width below 320 has no exact size to expect, since it is only required to reach the
    // minimum.
    if (c.w >= 320) {
      EXPECT_EQ(g.size(), QSize(c.w, c.h));
    }
    // Destroyed without a close, so this window does not write its corrected place over the
    // settings of the next case.
    form.reset();
  }
}
