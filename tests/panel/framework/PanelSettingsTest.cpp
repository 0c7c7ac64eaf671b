// Panel settings files: ".EST" files and the automatic "_Default.set" file of a project.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DesignTestSupport.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/PanelSettings.h"
#include "support/ScriptedDesktop.h"
#include "support/StateScope.h"

namespace {

namespace fs = std::filesystem;

// Settings are saved to and loaded from INI files in a directory of the test's own, then compared
// with the window's options and the elements' values. Window options go under "Quandrel", and an
// element's values go into a section that ends in its name. The ".EST" calls take the file's path,
// while the automatic calls take the project's path and derive the file from it. Messages go to a
// scripted desktop that records them and replies to Yes/No questions with "answer", so a test must
// set that before it loads.
class PanelSettingsFixture : public DesignGlobalsFixture {
protected:
  void SetUp() override {
    DesignGlobalsFixture::SetUp();
    // Named after the running test to keep tests apart, and emptied first so that leftovers of an
    // aborted run do not count.
    dir = fs::path(testing::TempDir()) /
          ("panelsettings_" +
           std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The settings file of an unsaved project is looked for in this directory, so it must point
    // into the test's own.
    ProgramSettings().ProgramDir = dir.string() + "/";
    // While this program-wide flag is set, a load leaves the window's geometry alone, so it must
    // not carry over from one test to the next.
    RunState().SettingListLoading = false;
    w = std::make_unique<TFrontplatteModel>();
    desk.OnMessage = [this](const std::string& caption, const std::string& text, TPromptIcon,
                            TPromptButtons buttons) {
      prompts.push_back(caption + "|" + text);
      // Only Yes/No questions get the test's answer; plain notices are confirmed.
      return buttons == TPromptButtons::YesNo ? answer : mrOk;
    };
    sw = &AddElement("SW1", 3);
    num = &AddElement("NUM1", 42);
  }
  void TearDown() override {
    w.reset();
    RunState().SettingListLoading = false;
    fs::remove_all(dir);
    DesignGlobalsFixture::TearDown();
  }
  TestElement& AddElement(const std::string& name, int value) {
    auto& e = static_cast<TestElement&>(w->RootDesign->CreateElement("TTestElement"));
    e.ElementName = name;
    e.Value = value;
    return e;
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }
  static std::string Text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  static void Put(const std::string& path, const std::string& text) {
    // Binary mode keeps the line ends and odd bytes of the test data exactly as given.
    std::ofstream f(path, std::ios::binary);
    f << text;
  }

  fs::path dir;
  StateScope state_;
  std::unique_ptr<TFrontplatteModel> w;
  std::vector<std::string> prompts;
  TScriptedDesktop desk;
  // Starts as No, so a question that a test did not plan for makes the load fail instead of
  // passing unnoticed.
  int answer = mrNo;
  // Both are borrowed from the root design of w, not owned here, and are filled in SetUp.
  TestElement* sw = nullptr;
  TestElement* num = nullptr;
};

TEST(PanelSettingsNames, AutomaticFileOfAProject) {
  // The base name drops the directory, with either kind of slash, and the last extension, and is
  // put in upper case.
  EXPECT_EQ(PanelProjectBaseName("C:\\Projekte\\Pump.prj"), "PUMP");
  // Only ".prj" goes, so the inner ".v2" stays. The upper case covers the single-byte umlaut as
  // well: \xFC becomes \xDC.
  EXPECT_EQ(PanelProjectBaseName("/x/k\xFChler.v2.prj"), "K\xDCHLER.V2");
  std::string p = DefaultSettingsFile("/tmp/anlage/Pump.prj");
  // The directory keeps its case; only the base name changes.
  EXPECT_EQ(p, "/tmp/anlage/PUMP_Default.set");
}

TEST_F(PanelSettingsFixture, UnsavedProjectUsesTheFileBesideTheProgram) {
  EXPECT_EQ(DefaultSettingsFile(""), File("UNSAVED_Default.set"));
  ASSERT_TRUE(w->SaveDefaultSettings(""));
  EXPECT_TRUE(fs::exists(File("UNSAVED_Default.set")));
}

TEST_F(PanelSettingsFixture, EstFileHoldsProjectWindowAndElements) {
  w->ProjectFile = "/daten/Pumpe.prj";
  w->ToolbarMode = 2;
  w->WindowBounds = TWindowBounds{11, 22, 333, 444};
  ASSERT_TRUE(w->SaveSettingsFile(File("a.EST")));
  TIniFile ini(File("a.EST"));
  EXPECT_EQ(ini.ReadString("Quandrel", "Project", ""), "PUMPE");
  EXPECT_EQ(ini.ReadInteger("Quandrel", "ToolbarMode", 0), 2);
  EXPECT_EQ(ini.ReadInteger("Quandrel", "Width", 0), 333);
  EXPECT_EQ(ini.ReadInteger("Quandrel", "Color", 0), kDefaultPanelColor);
  EXPECT_TRUE(ini.ValueExists("Quandrel", "Window state"));
  EXPECT_FALSE(ini.ValueExists("Quandrel", "DlgBtn"));
  EXPECT_EQ(ini.ReadInteger("MainModul.Frontplatte.SW1", "Value", 0), 3);
  EXPECT_EQ(ini.ReadInteger("MainModul.Frontplatte.NUM1", "Value", 0), 42);

  // Loading it back into the same panel asks nothing.
  sw->Value = 0;
  num->Value = 0;
  w->ToolbarMode = 0;
  EXPECT_TRUE(w->LoadSettingsFile(File("a.EST")));
  // The element sections in the file and the elements in the panel match one for one, so there is
  // nothing to ask.
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(sw->Value, 3);
  EXPECT_EQ(num->Value, 42);
  EXPECT_EQ(w->ToolbarMode, 2);
  EXPECT_EQ(w->NormalBounds, (TWindowBounds{11, 22, 333, 444}));
  // Only the window's open dialog sets the name proposed for saving.
  EXPECT_TRUE(w->LastSettingsFile.empty());
  w->LastSettingsFile = File("a.EST");
  // A remembered file wins over the name derived from the project, which would be PUMPE.EST.
  EXPECT_EQ(w->ProposedSettingsFileName(), File("a.EST"));
}

// Saving an ".EST" file does not merge into an existing one: a foreign section goes, and so does
// the section of an element the panel does not have. The automatic file behaves differently and
// keeps foreign sections.
TEST_F(PanelSettingsFixture, SavingOverAFileRemovesItsOldSections) {
  Put(File("b.EST"), "[Alt]\r\nx=1\r\n[MainModul.Frontplatte.WEG1]\r\nValue=5\r\n");
  ASSERT_TRUE(w->SaveSettingsFile(File("b.EST")));
  TIniFile ini(File("b.EST"));
  EXPECT_FALSE(ini.SectionExists("Alt"));
  EXPECT_FALSE(ini.SectionExists("MainModul.Frontplatte.WEG1"));
  EXPECT_TRUE(ini.SectionExists("MainModul.Frontplatte.SW1"));
}

TEST_F(PanelSettingsFixture, ProposedNameWithoutAProject) {
  EXPECT_EQ(w->ProposedSettingsFileName(), "Neues_Projekt.EST");
  ProgramSettings().CurrentLanguage = 1;
  EXPECT_EQ(w->ProposedSettingsFileName(), "New_project.EST");
  // With a project set, its base name replaces the language-dependent one; the language is still 1
  // here.
  w->ProjectFile = "C:\\x\\Anlage.prj";
  EXPECT_EQ(w->ProposedSettingsFileName(), "ANLAGE.EST");
}

// A section without a matching element leads to a question. No must leave everything untouched,
// even the values that do match; Yes loads what fits and adds a notice.
TEST_F(PanelSettingsFixture, ExtraSectionAsksAndNoLoadsNothing) {
  ASSERT_TRUE(w->SaveSettingsFile(File("c.EST")));
  {
    TIniFile ini(File("c.EST"));
    // The panel has no GELOESCHT1. The changed values of SW1 and ToolbarMode then show whether
    // anything was loaded.
    ini.WriteInteger("MainModul.Frontplatte.GELOESCHT1", "Value", 9);
    ini.WriteInteger("MainModul.Frontplatte.SW1", "Value", 77);
    ini.WriteInteger("Quandrel", "ToolbarMode", 1);
    // The edits must be on disk before LoadSettingsFile reads the file by its path.
    ASSERT_TRUE(ini.UpdateFile());
  }
  answer = mrNo;
  EXPECT_FALSE(w->LoadSettingsFile(File("c.EST")));
  // Must stop the test on failure, since the next line indexes the first prompt.
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].substr(0, 8), "Warnung|");
  EXPECT_EQ(sw->Value, 3);
  EXPECT_EQ(w->ToolbarMode, 0);

  prompts.clear();
  answer = mrYes;
  EXPECT_TRUE(w->LoadSettingsFile(File("c.EST")));
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[1].substr(0, 8), "Hinweis|");
  EXPECT_EQ(sw->Value, 77);
  EXPECT_EQ(w->ToolbarMode, 1);
}

TEST_F(PanelSettingsFixture, MissingElementKeysAreAMismatch) {
  ASSERT_TRUE(w->SaveSettingsFile(File("d.EST")));
  {
    TIniFile ini(File("d.EST"));
    // The reverse of an extra section: the element is there but its key is not. It brings the same
    // two prompts.
    ini.DeleteKey("MainModul.Frontplatte.NUM1", "Value");
    ASSERT_TRUE(ini.UpdateFile());
  }
  answer = mrYes;
  // 1 differs from both the saved 42 and the default 0, so a 0 afterwards shows that the missing
  // key was read as its default and not skipped.
  num->Value = 1;
  EXPECT_TRUE(w->LoadSettingsFile(File("d.EST")));
  EXPECT_EQ(prompts.size(), 2u);
  EXPECT_EQ(num->Value, 0);  // the element's default for a missing key
}

TEST_F(PanelSettingsFixture, FilesWithoutSettingsAreRefused) {
  // Window keys alone do not make a settings file, so this ToolbarMode must not be taken over.
  Put(File("leer.EST"), "[Quandrel]\r\nToolbarMode=2\r\n");
  // The length 18 is needed because the data starts with a zero byte, where a string built from
  // the bare pointer would end.
  Put(File("binaer.EST"), std::string("\x00\xFF[\x01\r\n=\x7F\x80garbage\n[", 18));
  // The last name is never written: a missing file gets the same message as an unusable one.
  for (const char* name : {"leer.EST", "binaer.EST", "fehlt.EST"}) {
    prompts.clear();
    EXPECT_FALSE(w->LoadSettingsFile(File(name))) << name;
    ASSERT_EQ(prompts.size(), 1u) << name;
    EXPECT_EQ(prompts[0], "Frontplatte|Diese Datei enth\xE4lt keine g\xFCltigen Einstellungen!");
  }
  EXPECT_EQ(w->ToolbarMode, 0);
  EXPECT_EQ(sw->Value, 3);
}

TEST_F(PanelSettingsFixture, DefaultFileKeepsTheBlockStatesAndReadsWithDefaults) {
  std::string project = File("Pumpe.prj");
  std::string set = File("PUMPE_Default.set");
  // A section that belongs to no panel element; it must survive the save.
  Put(set, "[MAIN.ZBIN1]\r\nCount=12\r\n");
  w->AutoSave = true;
  ASSERT_TRUE(w->SaveDefaultSettings(project));
  TIniFile ini(set);
  EXPECT_EQ(ini.ReadInteger("MAIN.ZBIN1", "Count", 0), 12);
  EXPECT_TRUE(ini.ReadBool("Quandrel", "AutoSave", false));
  EXPECT_EQ(ini.ReadInteger("MainModul.Frontplatte.SW1", "Value", 0), 3);
  // Only ".EST" files carry the project's name as a key; the automatic file has it in its file
  // name.
  EXPECT_FALSE(ini.ValueExists("Quandrel", "Project"));

  // Read into a window that knows nothing of the file (as a freshly read project without a
  // baseline): the file's values come back.
  sw->Value = 0;
  w->ForgetSettingsBaseline();
  w->LoadDefaultSettings(project);
  EXPECT_EQ(sw->Value, 3);
  EXPECT_TRUE(prompts.empty());

  // Only the window part.
  sw->Value = 8;
  w->ToolbarMode = 2;
  ASSERT_TRUE(w->SaveDefaultWindowSettings(project));
  TIniFile again(set);
  EXPECT_EQ(again.ReadInteger("Quandrel", "ToolbarMode", 0), 2);
  // The element holds 8 in memory, but the file still says 3: only the window's keys were
  // rewritten.
  EXPECT_EQ(again.ReadInteger("MainModul.Frontplatte.SW1", "Value", 0), 3);

  // A file without window keys: the window takes the defaults of the keys.
  Put(File("ALT_Default.set"), "[MAIN.ZBIN1]\r\nCount=12\r\n");
  // Set away from the default that the missing key stands for. AutoSave is still true and
  // ToolbarMode still 2 from above, so the load has to change those as well.
  w->OpenBtnOption = true;
  ProgramSettings().PanelColor = 0x123456;
  w->LoadDefaultSettings(File("Alt.prj"));
  EXPECT_FALSE(w->OpenBtnOption);
  EXPECT_FALSE(w->AutoSave);
  // The default for the missing key is 1, not the 0 a new window starts with.
  EXPECT_EQ(w->ToolbarMode, 1);
  EXPECT_EQ(ProgramSettings().PanelColor, kDefaultPanelColor);
  EXPECT_EQ(w->NormalBounds, (TWindowBounds{10, 10, 600, 400}));

  // A project without a settings file keeps its window options; the elements read defaults.
  w->OpenBtnOption = true;
  w->AutoSave = true;
  w->ToolbarMode = 2;
  ProgramSettings().PanelColor = 0x123456;
  w->NormalBounds = TWindowBounds{1, 2, 300, 200};
  sw->Value = 5;
  w->ForgetSettingsBaseline();
  // No NEU_Default.set exists. Unlike the file without window keys above, a missing file leaves
  // the window's options alone, while the element still falls back to 0.
  w->LoadDefaultSettings(File("Neu.prj"));
  EXPECT_TRUE(w->OpenBtnOption);
  EXPECT_TRUE(w->AutoSave);
  EXPECT_EQ(w->ToolbarMode, 2);
  EXPECT_EQ(ProgramSettings().PanelColor, 0x123456);
  EXPECT_EQ(w->NormalBounds, (TWindowBounds{1, 2, 300, 200}));
  EXPECT_EQ(sw->Value, 0);
  // Loading must not create the file it looked for.
  EXPECT_FALSE(std::filesystem::exists(File("NEU_Default.set")));
}

// Window bounds the project record cannot hold (16 bits, no negative size) are damage: each
// reads as its default, the others as stored.
TEST_F(PanelSettingsFixture, WindowBoundsBeyondTheProjectRecordReadAsDefaults) {
  // The first row holds the outermost values still accepted, the second goes one step past each of
  // them. The last two mix valid positions with sizes that are too large, negative or not a
  // number, to show that each key is judged alone.
  struct Case {
    const char* text;
    TWindowBounds expected;
  } cases[] = {
      {"Left=-32768\r\nTop=32767\r\nWidth=0\r\nHeight=32767", {-32768, 32767, 0, 32767}},
      {"Left=-32769\r\nTop=32768\r\nWidth=-1\r\nHeight=32768", {10, 10, 600, 400}},
      {"Left=5\r\nTop=6\r\nWidth=2147483647\r\nHeight=-2147483648", {5, 6, 600, 400}},
      {"Left=5\r\nTop=6\r\nWidth=99999999999\r\nHeight=NaN", {5, 6, 600, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Put(File("w.EST"), std::string("[Quandrel]\r\nProject=x\r\n") + c.text + "\r\n");
    TIniFile ini(File("w.EST"));
    // Reads the window's keys directly, without the checks and questions of LoadSettingsFile.
    w->ReadWindowSettings(ini);
    EXPECT_EQ(w->WindowBounds, c.expected);
    EXPECT_EQ(w->NormalBounds, c.expected);
  }
}

TEST_F(PanelSettingsFixture, SettingListLoadingKeepsTheGeometry) {
  w->WindowBounds = TWindowBounds{1, 2, 300, 200};
  ASSERT_TRUE(w->SaveSettingsFile(File("e.EST")));
  w->WindowBounds = TWindowBounds{5, 6, 700, 500};
  w->NormalBounds = w->WindowBounds;
  // With the flag set the load still succeeds, but the saved bounds 1, 2, 300, 200 are not
  // applied.
  RunState().SettingListLoading = true;
  EXPECT_TRUE(w->LoadSettingsFile(File("e.EST")));
  EXPECT_EQ(w->NormalBounds, (TWindowBounds{5, 6, 700, 500}));
}

TEST_F(PanelSettingsFixture, AFailedWriteKeepsWhatWasThereAndSaysSo) {
  // A folder where the file should go: the rename onto it fails, whoever runs the test.
  fs::create_directories(dir / "g.EST" / "inhalt");
  EXPECT_FALSE(w->SaveSettingsFile(File("g.EST")));
  EXPECT_FALSE(w->SettingsError.empty());
  EXPECT_EQ(prompts.size(), 1u);
  // What stood at the target must outlast the failed save.
  EXPECT_TRUE(fs::is_directory(dir / "g.EST" / "inhalt"));
  // The automatic file says so through its result.
  fs::create_directories(dir / "PUMPE_Default.set");
  // The same obstacle for the automatic file, which is reported by the result and SettingsError.
  EXPECT_FALSE(w->SaveDefaultSettings(File("Pumpe.prj")));
  EXPECT_FALSE(w->SettingsError.empty());
}

}  // namespace
