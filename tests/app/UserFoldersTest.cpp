// Where a user finds things: the file dialogs start in the documents folder (not in the program's
// folder), and the window shows paths as they are spelled.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <cstdlib>
#include <filesystem>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/Main.h"
#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "support/StateScope.h"
#include "support/EnvScope.h"

namespace {

// Points HOME and the configuration folder at temporary folders, so the user's real ones play no
// part. The order of the members matters: home must exist before the two variables take their
// paths from it, and both are set before Make() builds the window.
class UserFolders : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    ProgramSettings().StandaloneMode = false;
    std::filesystem::create_directories(home.File("Documents"));
    std::filesystem::create_directories(home.File("config"));
  }
  // The window goes first, while the prompt it points to, the environment and the saved state are
  // still in place.
  void TearDown() override { form.reset(); }
  TForm1& Make() {
    TStartup s;
    s.ExecutablePath = program.File("quandrel40");
    form = std::make_unique<TForm1>(s, &prompt);
    form->FormShow();
    return *form;
  }
  TempDir home, program;
  EnvScope homeVar{"HOME", home.Path()};
  EnvScope configVar{"XDG_CONFIG_HOME", home.File("config")};
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;
  StateScope state_;
};

}  // namespace

TEST_F(UserFolders, FileDialogsStartInTheDocumentsFolder) {
  TForm1& f = Make();
  prompt.OpenNames.push_back("");  // cancelled
  f.findChild<QAction*>("ffnen2")->trigger();
  // This command passes the folder without a trailing slash, the macro import below with one.
  EXPECT_EQ(prompt.LastFolder, home.File("Documents"));
  prompt.OpenNames.push_back("");
  f.findChild<QAction*>("Makroimportieren1")->trigger();
  EXPECT_EQ(prompt.LastFolder, home.File("Documents") + "/");
}

TEST_F(UserFolders, CaptionAndRecentFilesShowPathsAsSpelled) {
  TForm1& f = Make();
  std::filesystem::create_directories(home.File("Documents/Meine Anlagen"));
  // The space, the mixed case and the capital extension would reveal any change of spelling on the
  // way to the caption or the menu.
  std::string file = home.File("Documents/Meine Anlagen/Ampel Nord.PRJ");
  ASSERT_TRUE(f.Session().SaveProjectFile(file));
  EXPECT_NE(cp1252::FromUtf8(f.windowTitle().toStdString()).find("[" + file + "]"),
            std::string::npos)
      << f.windowTitle().toStdString();
  bool listed = false;
  // Looks through the window's actions for a visible one with the first entry's text; "&1 " is its
  // number with the keyboard mnemonic.
  for (QAction* a : f.findChildren<QAction*>())
    listed |= a->isVisible() && cp1252::FromUtf8(a->text().toStdString()) == "&1 " + file;
  EXPECT_TRUE(listed);
}
