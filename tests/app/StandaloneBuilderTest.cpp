// The standalone program builder through the main window: proposals, the folder's contents, the
// overwrite question, and the built program started as its own process.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/CompilerDlg.h"
#include "app/ui/Main.h"
#include "app/StandaloneBuilder.h"
#include "blocks/logic/BT_Gates.h"
#include "blocks/logic/BT_Jumps.h"
#include "blocks/logic/BT_Memory.h"
#include "core/Schaltung.h"
#include "panel/framework/Decorations.h"
#include "panel/framework/Design.h"
#include "panel/framework/FrontplModel.h"
#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "services/IniFile.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace fs = std::filesystem;

namespace {

// The development program, copied into a folder of the test's own (the program folder: its
// settings are written there).
std::string DevelopmentProgram(const std::string& folder) {
  std::string exe = folder + "/quandrel40";
  if (!fs::exists(exe)) fs::copy_file(std::string(QD_BUILD_DIR) + "/app/quandrel40", exe);
  return exe;
}

class StandaloneBuilderTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    ProgramSettings().StandaloneMode = false;
  }
  void TearDown() override {
    form.reset();
    RunState().SimRunning = false;
    ProgramSettings().StandaloneMode = false;
    ProgramSettings().CurrentLanguage = 0;
  }
  TForm1& Make(const std::string& exe) {
    TStartup s;
    s.ExecutablePath = exe;
    form = std::make_unique<TForm1>(s, &prompt);
    form->FormShow();
    return *form;
  }
  // Runs the builder's dialog as the menu command prepares it.
  void Compile(TForm1& f, const std::function<void(TCompiler&)>& use) {
    f.OnCompilerDialog = use;
    f.CompilierenClick();
    f.OnCompilerDialog = nullptr;
  }
  static std::vector<std::string> Lines(TCompiler& dlg) {
    std::vector<std::string> lines;
    for (int i = 0; i < dlg.StatusLines->count(); ++i)
      lines.push_back(cp1252::FromUtf8(dlg.StatusLines->item(i)->text().toStdString()));
    return lines;
  }

  TempDir program, projects;
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;

private:
  StateScope state_;
};

}  // namespace

TEST_F(StandaloneBuilderTest, TheDialogProposesFolderAndNameFromTheProject) {
  TForm1& f = Make(program.File("quandrel40"));
  // Never saved: "compilation_" in the folder the file dialogs start in (the user's documents,
  // not the program's folder) and "compilation".
  Compile(f, [&](TCompiler& dlg) {
    EXPECT_EQ(dlg.CompilePath->text().toStdString(),
              ProgramSettings().ProjectDir + "/compilation_/");
    EXPECT_NE(ProgramSettings().ProjectDir + "/", program.Path() + "/");
    EXPECT_EQ(dlg.FileEdit->text().toStdString(), "compilation");
    EXPECT_EQ(dlg.CompileBtn->text().toStdString(), "&Compilieren");
  });
  ASSERT_TRUE(f.Session().SaveProjectFile(projects.File("Halle Nord.prj")));
  ProgramSettings().ProjectDir = projects.Path();
  Compile(f, [&](TCompiler& dlg) {
    EXPECT_EQ(dlg.CompilePath->text().toStdString(), projects.Path() + "/compilation_halle nord/");
    EXPECT_EQ(dlg.FileEdit->text().toStdString(), "halle nord");
    // Browsing replaces the parent folder and keeps the folder name.
    dlg.ChooseFolder = [&](const std::string&) { return program.Path(); };
    dlg.SpeedButton1->click();
    EXPECT_EQ(dlg.CompilePath->text().toStdString(), program.Path() + "/compilation_halle nord/");
  });
}

TEST_F(StandaloneBuilderTest, ABuildHoldsTheProgramItsProjectAndItsFiles) {
  // Settings of the development program that travel along.
  { std::ofstream(program.File("Sprache.ini")) << "[Sprache]\r\nSprache=0\r\n"; }
  TForm1& f = Make(DevelopmentProgram(program.Path()));
  PlaceOscillatorAndStop(*f.MainBoard);
  // A memory that loads its contents at start, and a picture that does not exist.
  std::ofstream(projects.File("Inhalt.txt")) << "00 01 02\n";
  auto* rom = new TBTROM;
  rom->AutoLoad = true;
  rom->FileName = projects.File("Inhalt.txt");
  f.MainBoard->AddItem(rom);
  f.MainBoard->RenumberClass(typeid(TBTROM));
  auto logo = std::make_unique<TLogo>();
  logo->PictureFile = projects.File("fehlt.bmp");
  f.FrontPanel().RootDesign->AddElement(std::move(logo));
  f.FrontPanel().AutoSave = true;
  ASSERT_TRUE(f.Session().SaveProjectFile(projects.File("anlage.prj")));
  ProgramSettings().ProjectDir = projects.Path();
  const std::string target = projects.File("compilation_anlage");

  Compile(f, [&](TCompiler& dlg) {
    dlg.CompileProject(false);
    std::vector<std::string> lines = Lines(dlg);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), target + "/ ... OK");
    EXPECT_EQ(lines.back(), "Fertig.");
    auto has = [&](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("anlage ... OK"));
    EXPECT_TRUE(has("Sprache.ini ... OK"));
    EXPECT_TRUE(has("comp.mod ... OK"));
    EXPECT_TRUE(has("Inhalt.txt ... OK"));  // as spelled
    EXPECT_TRUE(has("fehlt.bmp ... *** FEHLER ***"));
  });
  // The program without an extension, executable; the project with its random prefix.
  struct stat st {};
  ASSERT_EQ(::stat((target + "/anlage").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_EQ(fs::file_size(target + "/anlage"), fs::file_size(program.File("quandrel40")));
  for (const char* file :
       {"comp.mod", "Sprache.ini", "Inhalt.txt", "Settings/HARDWARE.INI", "COMP_Default.set"})
    EXPECT_TRUE(fs::exists(target + "/" + file)) << file;
  EXPECT_TRUE(fs::is_directory(target + "/Data"));
  // The window still names the real project, and the recent list does not learn "comp.mod".
  EXPECT_EQ(f.Session().ProjectFile, projects.File("anlage.prj"));
  for (const std::string& recent : f.Session().Recent.Files)
    EXPECT_EQ(recent.find("comp.mod"), std::string::npos);

  // A second build into the same folder asks first; No writes nothing.
  fs::remove(target + "/comp.mod");
  Compile(f, [&](TCompiler& dlg) {
    int asked = 0;
    dlg.Builder().AskOverwrite = [&] {
      ++asked;
      return false;
    };
    dlg.CompileProject(false);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Lines(dlg), std::vector<std::string>{target + "/ ... *** NICHT ERSTELLT ***"});
  });
  EXPECT_FALSE(fs::exists(target + "/comp.mod"));
}

TEST_F(StandaloneBuilderTest, TheBuiltProgramRunsItsProjectAtOnceWithOnlyItsFrontPanel) {
  TForm1& f = Make(DevelopmentProgram(program.Path()));
  PlaceOscillatorAndStop(*f.MainBoard);
  f.FrontPanel().AutoSave = true;
  ASSERT_TRUE(f.Session().SaveProjectFile(projects.File("band.prj")));
  ProgramSettings().ProjectDir = projects.Path();
  const std::string target = projects.File("compilation_band");
  std::string exe;
  Compile(f, [&](TCompiler& dlg) {
    // Compile + Run hands the built program to the shell.
    dlg.StartProgram = [&](const std::string& path) { exe = path; };
    dlg.CompileProject(true);
  });
  ASSERT_EQ(exe, target + "/band");
  form.reset();

  // Its own process under the offscreen platform: it loads "comp.mod", runs until the stop
  // block ends it and writes its front panel's settings on the way out.
  fs::remove(target + "/COMP_Default.set");
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("LANG", "de_DE.UTF-8");
  run.setProcessEnvironment(env);
  run.setWorkingDirectory(QString::fromStdString(projects.Path()));
  run.start(QString::fromStdString(exe), {});
  ASSERT_TRUE(run.waitForFinished(30000)) << "the standalone program did not end";
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  EXPECT_TRUE(fs::exists(target + "/COMP_Default.set"));

  // The same program in this process: the main window stays hidden, only the front panel shows,
  // and the simulation runs from the start.
  TForm1& standalone = Make(exe);
  EXPECT_TRUE(ProgramSettings().StandaloneMode);
  EXPECT_FALSE(standalone.isVisible());
  ASSERT_NE(standalone.PanelWindow(), nullptr);
  EXPECT_TRUE(standalone.PanelWindow()->isVisible());
  EXPECT_TRUE(RunState().SimRunning);
  EXPECT_FALSE(standalone.MainBoard->Items.empty());
}
