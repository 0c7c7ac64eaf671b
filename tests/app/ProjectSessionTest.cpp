/*
 * Drives a ProjectSession through saving, opening and the save question, with real files in a temp
 * folder but with a fake board and scripted dialogs. A test first puts the user's answers and file
 * names into the prompt, then calls the session, which uses them up in order. Afterwards it looks
 * at what was asked, which errors were shown, what the board holds and which name, caption and
 * recent files the session keeps. The session also reads and changes the global program settings
 * and depends on the current folder, so the fixture sets the settings before each test and puts
 * the folder back after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppFixtures.h"
#include "app/ProjectSession.h"
#include "app/RecentFiles.h"
#include "services/Globals.h"
#include "services/IniFile.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {

// The order of the members matters: the session is built from content and prompt and gets a plain
// pointer to settings, so these are declared before it and outlive it. state_ is built together
// with the fixture, which is before SetUp changes the global settings.
class SessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The current folder belongs to the whole process, so a test that changes it would disturb
    // those that run later.
    savedCwd_ = std::filesystem::current_path();
    ProgramSettings().ProgramDir = dir.Path() + "/";
    ProgramSettings().ProjectDir = dir.Path();
    ProgramSettings().StandaloneMode = false;
    ProgramSettings().CurrentLanguage = 0;
    settings = std::make_unique<TIniFile>(dir.File("Settings/QUANDREL.INI"));
    session.Settings = settings.get();
    session.OnCaptionChanged = [this](const std::string& c) { caption = c; };
  }
  void TearDown() override {
    ProgramSettings().StandaloneMode = false;
    // TearDown runs before the members are destroyed, so the process has left the temp folder by
    // the time dir goes.
    std::filesystem::current_path(savedCwd_);
  }
  std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> b;
    std::string e;
    ReadFileBytes(path, b, e);
    return b;
  }

  TempDir dir;
  FakeContent content;
  ScriptedPrompt prompt;
  std::unique_ptr<TIniFile> settings;
  ProjectSession session{content, prompt};
  std::string caption;

private:
  StateScope state_;
  std::filesystem::path savedCwd_;
};

}  // namespace

TEST_F(SessionTest, AnEmptyBoardIsDiscardedWithoutAQuestion) {
  EXPECT_TRUE(session.QuerySaveChanges());
  EXPECT_TRUE(prompt.Questions.empty());
  content.Items = {1};
  // The board is filled by now, so it is the standalone mode alone that keeps the question away.
  ProgramSettings().StandaloneMode = true;
  EXPECT_TRUE(session.QuerySaveChanges());
  EXPECT_TRUE(prompt.Questions.empty());
}

TEST_F(SessionTest, SaveQuestionAnswers) {
  content.Items = {1, 2};
  // No discards, Cancel keeps.
  prompt.Answers = {TPromptAnswer::No, TPromptAnswer::Cancel};
  EXPECT_TRUE(session.QuerySaveChanges());
  EXPECT_FALSE(session.QuerySaveChanges());
  EXPECT_EQ(prompt.Questions.at(0),
            "M\xF6"
            "chten Sie die aktuelle Schaltung speichern?");
  // Yes on an unnamed project asks for a name; cancelling that keeps the project.
  prompt.Answers = {TPromptAnswer::Yes};
  // An empty name is how the prompt reports a cancelled file dialog.
  prompt.SaveNames = {""};
  EXPECT_FALSE(session.QuerySaveChanges());
  // Yes with a save that fails keeps it too, and says why.
  prompt.Answers = {TPromptAnswer::Yes};
  // The folder does not exist, so the write fails. The single error counted below also shows that
  // the cancelled dialog before it gave no message.
  prompt.SaveNames = {dir.File("missing/x.prj")};
  EXPECT_FALSE(session.QuerySaveChanges());
  EXPECT_EQ(prompt.Errors.size(), 1u);
  // The name is taken over only after a successful write, so the project is still unnamed.
  EXPECT_TRUE(session.ProjectFile.empty());
  // Yes with a good save goes on.
  prompt.Answers = {TPromptAnswer::Yes};
  prompt.SaveNames = {dir.File("x.prj")};
  EXPECT_TRUE(session.QuerySaveChanges());
  EXPECT_EQ(session.ProjectFile, dir.File("x.prj"));
  EXPECT_TRUE(std::filesystem::exists(dir.File("x.prj")));
}

TEST_F(SessionTest, SaveQuestionInEachLanguage) {
  ProgramSettings().CurrentLanguage = 1;
  EXPECT_EQ(ProjectSession::SaveQuestionText(), "Save changes?");
  ProgramSettings().CurrentLanguage = 2;
  EXPECT_EQ(ProjectSession::SaveQuestionText(), "Sauvegarder modifications ?");
  ProgramSettings().CurrentLanguage = 7;  // out of range: German
  // Eight characters are eight bytes here, because the umlaut is a single byte in Windows-1252.
  EXPECT_EQ(ProjectSession::SaveQuestionText().substr(0, 8),
            "M\xF6"
            "chten ");
  ProgramSettings().CurrentLanguage = 0;
}

TEST_F(SessionTest, SaveOpenRoundTripSetsNameCaptionAndRecentFiles) {
  // One value for each kind of integer: 7 fits in one byte, 300 needs two, and -5 has a sign to
  // keep.
  content.Items = {7, 300, -5};
  std::string f = dir.File("Anlage.prj");
  ASSERT_TRUE(session.SaveProjectFile(f));
  EXPECT_EQ(caption, "Quandrel 4.0 - [" + f + "]");
  EXPECT_EQ(session.Recent.Files[0], f);
  // A second TIniFile on the same path sees the entry, so saving a project also writes the recent
  // list out and does not leave it for the program's end.
  EXPECT_EQ(TIniFile(dir.File("Settings/QUANDREL.INI")).ReadString("History", "D1", ""), f);
  std::vector<uint8_t> bytes = FileBytes(f);
  ASSERT_GE(bytes.size(), 5u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[3], 44);

  // The answer that lets the filled board go if opening asks about it.
  prompt.Answers = {TPromptAnswer::No};
  ASSERT_TRUE(session.OpenProjectFile(f));
  EXPECT_EQ(content.Items, (std::vector<int32_t>{7, 300, -5}));
  EXPECT_EQ(session.FileVersion, 44);
  // The project folder follows the opened file and is kept without a slash at its end.
  EXPECT_EQ(ProgramSettings().ProjectDir, dir.Path());
  EXPECT_FALSE(session.Loading);
  EXPECT_TRUE(prompt.Errors.empty());
}

TEST_F(SessionTest, SaveTwiceListsTheFileOnce) {
  content.Items = {1};
  ASSERT_TRUE(session.SaveProjectFile(dir.File("a.prj")));
  ASSERT_TRUE(session.SaveProjectFile(dir.File("a.prj")));
  EXPECT_EQ(session.Recent.Files[0], dir.File("a.prj"));
  EXPECT_TRUE(session.Recent.Files[1].empty());
}

TEST_F(SessionTest, AStandaloneProgramKeepsNoRecentFiles) {
  ProgramSettings().StandaloneMode = true;
  content.Items = {1};
  ASSERT_TRUE(session.SaveProjectFile(dir.File("a.prj")));
  EXPECT_TRUE(session.Recent.Files[0].empty());
}

TEST_F(SessionTest, AFailedOpenLeavesANewEmptyProjectWithoutName) {
  content.Items = {1, 2};
  ASSERT_TRUE(session.SaveProjectFile(dir.File("good.prj")));
  // A damaged file: the header and a count that promises more than there is.
  {
    std::ofstream f(dir.File("bad.prj"), std::ios::binary);
    // Five header bytes with version 44, then the count 3, but only the items 9 and 8. The file
    // ends where the third item should begin, so the error comes when part of the content has
    // already been read.
    const char b[] = {2, 0, 0, 44, 0, 2, 3, 2, 9, 2, 8};
    f.write(b, sizeof b);
  }
  prompt.Answers = {TPromptAnswer::No};
  EXPECT_FALSE(session.OpenProjectFile(dir.File("bad.prj")));
  // The items read before the error must not stay on the board, and the old project does not come
  // back either.
  EXPECT_TRUE(content.Items.empty());
  EXPECT_TRUE(session.ProjectFile.empty());
  EXPECT_EQ(caption, "Quandrel 4.0");
  ASSERT_EQ(prompt.Errors.size(), 1u);
  EXPECT_NE(prompt.Errors[0].find("bad.prj"), std::string::npos);
  EXPECT_FALSE(session.Loading);
  // A file gets into the recent list only once it has opened, so the damaged one is missing there.
  EXPECT_NE(session.Recent.Files[0], dir.File("bad.prj"));

  // A file that is not there: the same, and the good file stays listed.
  EXPECT_FALSE(session.OpenProjectFile(dir.File("none.prj")));
  EXPECT_EQ(prompt.Errors.size(), 2u);
  EXPECT_TRUE(session.ProjectFile.empty());
  EXPECT_EQ(session.Recent.Files[0], dir.File("good.prj"));
}

TEST_F(SessionTest, CancelInTheQuestionStopsTheOpen) {
  content.Items = {1};
  ASSERT_TRUE(session.SaveProjectFile(dir.File("a.prj")));
  // Differs from the saved file, so a board that was loaded in spite of the Cancel would show one
  // item instead of three.
  content.Items = {1, 2, 3};
  prompt.Answers = {TPromptAnswer::Cancel};
  EXPECT_FALSE(session.OpenProjectFile(dir.File("a.prj")));
  EXPECT_EQ(content.Items.size(), 3u);
  // The question comes before the board is cleared; asked any later, Cancel could not save the
  // content.
  EXPECT_EQ(content.Clears, 0);
}

TEST_F(SessionTest, AFailedSaveKeepsTheOldFileAndName) {
  content.Items = {1};
  std::string f = dir.File("keep.prj");
  ASSERT_TRUE(session.SaveProjectFile(f));
  std::vector<uint8_t> before = FileBytes(f);
  content.Items = {1, 2, 3};
  // The target folder is missing. Neither the session's name nor the file saved before may change
  // through this.
  EXPECT_FALSE(session.SaveProjectFile(dir.File("nofolder/other.prj")));
  EXPECT_EQ(session.ProjectFile, f);
  EXPECT_EQ(FileBytes(f), before);
}

TEST_F(SessionTest, MacroFileNamesGetTheMacroLayoutAndLeaveTheProjectAsItWas) {
  content.Items = {4};
  ASSERT_TRUE(session.SaveProjectFile(dir.File("p.prj")));
  EXPECT_FALSE(content.LastWriteWasMacro);
  std::string projectCaption = caption;
  std::filesystem::create_directory(dir.File("mak"));
  // The extension decides the layout, in capitals as well. A macro is written from the same board
  // but is not the project, so the name, the caption and the recent list stay with p.prj.
  ASSERT_TRUE(session.SaveProjectFile(dir.File("mak/m.MAK")));
  EXPECT_TRUE(content.LastWriteWasMacro);
  // Unlike the project folder, the macro folder is kept with a slash at its end.
  EXPECT_EQ(session.MacroFolder, dir.File("mak/"));
  EXPECT_EQ(session.ProjectFile, dir.File("p.prj"));
  EXPECT_EQ(caption, projectCaption);
  EXPECT_EQ(session.Recent.Files[0], dir.File("p.prj"));
  EXPECT_TRUE(session.Recent.Files[1].empty());
  // A later Save writes the project.
  ASSERT_TRUE(session.Save());
  EXPECT_FALSE(content.LastWriteWasMacro);
}

TEST_F(SessionTest, SaveAsAsksInTheProjectFolderAndMovesIt) {
  content.Items = {1};
  std::filesystem::create_directory(dir.File("sub"));
  std::string saved;
  session.OnSavedAs = [&](const std::string& f) { saved = f; };
  prompt.SaveNames = {dir.File("sub/n.prj")};
  // The project has no name yet, so Save asks for one like Save As. The dialog starts in the old
  // project folder, and the folder moves only after that.
  ASSERT_TRUE(session.Save());
  EXPECT_EQ(prompt.LastFolder, dir.Path());
  EXPECT_EQ(ProgramSettings().ProjectDir, dir.File("sub"));
  EXPECT_EQ(saved, dir.File("sub/n.prj"));
  // Save with a name asks nothing.
  ASSERT_TRUE(session.Save());
  EXPECT_TRUE(prompt.SaveNames.empty());
}

TEST_F(SessionTest, StandaloneFileCarriesTheRandomPrefix) {
  content.Items = {9, 8};
  // The same switch governs writing and reading, so it has to stay on until the file has been
  // opened again.
  session.RandomPrefix = true;
  ASSERT_TRUE(session.SaveProjectFile(dir.File("comp.mod")));
  std::vector<uint8_t> bytes = FileBytes(dir.File("comp.mod"));
  // Each of the 59 prefix integers takes at least two bytes, so prefix and header alone make 5 +
  // 118 = 123 bytes, and the content comes on top.
  ASSERT_GT(bytes.size(), 5u + 59 * 2);
  EXPECT_TRUE(bytes[0] == 2 || bytes[0] == 3);
  // Emptied, so that the items found after opening can only come from the file.
  content.Items.clear();
  ASSERT_TRUE(session.OpenProjectFile(dir.File("comp.mod")));
  EXPECT_EQ(content.Items, (std::vector<int32_t>{9, 8}));
  session.RandomPrefix = false;
}

TEST_F(SessionTest, RecentEntriesOpen) {
  content.Items = {5};
  ASSERT_TRUE(session.SaveProjectFile(dir.File("r.prj")));
  content.Items.clear();
  EXPECT_FALSE(session.OpenRecent(1));  // empty entry
  ASSERT_TRUE(session.OpenRecent(0));
  EXPECT_EQ(content.Items, std::vector<int32_t>{5});
}

TEST_F(SessionTest, FileNameWithoutFolderIsTakenFromTheCurrentFolder) {
  content.Items = {3};
  ASSERT_TRUE(session.SaveProjectFile(dir.File("here.prj")));
  content.Items.clear();
  std::filesystem::current_path(dir.Path());
  ASSERT_TRUE(session.OpenProjectFile("here.prj"));
  // The expected path is built from the folder the system reports, which can be spelled
  // differently from dir.Path(), for example when a link lies in the path.
  EXPECT_EQ(session.ProjectFile, std::filesystem::current_path().string() + "/here.prj");
  EXPECT_EQ(content.Items, std::vector<int32_t>{3});
  // A path relative to the current folder (as a command line gives it) is kept whole in the
  // recent list, so the entry still opens after the current folder changed.
  std::filesystem::create_directories(dir.File("sub"));
  content.Items = {4};
  ASSERT_TRUE(session.SaveProjectFile(dir.File("sub/there.prj")));
  std::string base = std::filesystem::current_path().string();
  // The detour must be gone from the stored name: "./sub/../sub/there.prj" becomes the current
  // folder followed by "/sub/there.prj".
  ASSERT_TRUE(session.OpenProjectFile("./sub/../sub/there.prj"));
  EXPECT_EQ(session.ProjectFile, base + "/sub/there.prj");
  EXPECT_EQ(session.Recent.Files[0], base + "/sub/there.prj");
  EXPECT_EQ(ProgramSettings().ProjectDir, base + "/sub");
  // From here a relative entry would no longer lead to the file, so opening it shows that the list
  // holds the full path.
  std::filesystem::current_path("/");
  content.Items.clear();
  ASSERT_TRUE(session.OpenRecent(0));
  EXPECT_EQ(content.Items, std::vector<int32_t>{4});
}
