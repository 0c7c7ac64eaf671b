/*
 * Covers the general helpers: values, times and durations as text, file names and their lookup,
 * help pages, and a notation for byte sequences. Most tests are tables of inputs and exact texts.
 * Those that depend on the locale, the program settings, the environment or the desktop shell
 * install a scoped replacement first. File lookups run in temporary folders that stand for the
 * program and project folders, with real files created to decide which one wins. The help tests
 * replace the viewer or the browser with a recorder, so nothing opens on the screen.
 */
#include "services/Helpers.h"
#include "services/HelpPages.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <vector>

#include "platform/Shell.h"
#include "support/LocaleScope.h"
#include "services/Translate.h"
#include "support/TempDir.h"
#include "support/StateScope.h"
#include "support/EnvScope.h"
#include "support/SeamScope.h"

namespace {

// Up to eight integer digits are written out; a ninth switches to an exponent of at least four
// digits, without a plus. 99999999.5 rounds to nine digits first and so becomes 1E0008. On the
// small side the change comes between 0.0001 and 0.00001.
TEST(ValueToTextTest, EightSignificantDigitsInTheLocale) {
  struct Row {
    Extended v;
    const char* dot;
  } rows[] = {
      {3.14159265358979L, "3.1415927"},
      {100, "100"},
      {-2.5, "-2.5"},
      {12345678, "12345678"},
      {123456789, "1.2345679E0008"},
      {0.0001L, "0.0001"},
      {0.00001L, "1E-0005"},
      {0, "0"},
      {1e20L, "1E0020"},
      {-1.5e-300L, "-1.5E-0300"},
      {0.5, "0.5"},
      {99999999.5L, "1E0008"},
  };
  for (const Row& r : rows) {
    LocaleGuard g('.');
    EXPECT_EQ(ValueToText(r.v), r.dot);
  }
  LocaleGuard g(',');
  EXPECT_EQ(ValueToText(3.14159265358979L), "3,1415927");
  EXPECT_EQ(ValueToText(-1.5e-300L), "-1,5E-0300");
  EXPECT_EQ(ValueToText(INFINITY), "INF");
}

TEST(ValueToTextTest, TextToValueReadsItBack) {
  for (char sep : {'.', ','}) {
    LocaleGuard g(sep);
    // These values have at most eight significant digits, so the text loses nothing and an exact
    // comparison is possible.
    for (Extended v : {3.25L, -1000.0L, 1.5e-7L, 12345678.0L})
      EXPECT_EQ(TextToValue(ValueToText(v)), v) << ValueToText(v);
  }
  EXPECT_EQ(TextToValue("TrUe"), 5.0L);
  EXPECT_EQ(TextToValue("1,5"), 1.5L);
}

TEST(MakeValidFileNameTest, ReplacesReservedCharacters) {
  EXPECT_EQ(MakeValidFileName("a/b:c?.txt"), "a_b_c_.txt");
  // The nine reserved characters each become one underscore, so the length of the name is kept.
  EXPECT_EQ(MakeValidFileName("\"*/:<>?\\|"), "_________");
  EXPECT_EQ(MakeValidFileName("Z\xE4hler 1 (neu).dat"), "Z\xE4hler 1 (neu).dat");
  EXPECT_EQ(MakeValidFileName(""), "");
}

// Red is in the lowest byte, so 0x123456 is read backwards as 56, 34, 12. Negative values stand
// for system colours and give one fixed colour, whichever they are.
TEST(ColorToHtmlTest, RedGreenBlue) {
  EXPECT_EQ(ColorToHtml(0x0000FF), "#FF0000");
  EXPECT_EQ(ColorToHtml(0x00FF00), "#00FF00");
  EXPECT_EQ(ColorToHtml(0x123456), "#563412");
  EXPECT_EQ(ColorToHtml(0), "#000000");
  EXPECT_EQ(ColorToHtml(-16777201), "#ECE9D8");  // a system colour
  EXPECT_EQ(ColorToHtml(-1), "#ECE9D8");
}

// The first argument drops trailing zeros of the milliseconds, and the comma too when none are
// left. The second is a start in days whose fraction is a time of day: 45000.75 is 18:00, and
// 7200.001 seconds later it is 20:00:00,001. The comma stays even where the locale uses a point.
// Negative and NaN seconds give an empty text.
TEST(TimeTextTest, TimeOfDayWithMilliseconds) {
  LocaleGuard g('.', "%H:%M:%S");
  EXPECT_EQ(SecondsToTimeText(false, 0, 3661.5), "01:01:01,500");
  EXPECT_EQ(SecondsToTimeText(true, 0, 3661.5), "01:01:01,5");
  EXPECT_EQ(SecondsToTimeText(true, 0, 3661.25), "01:01:01,25");
  EXPECT_EQ(SecondsToTimeText(true, 0, 5), "00:00:05");
  EXPECT_EQ(SecondsToTimeText(false, 0, 5), "00:00:05,000");
  // 0.9996 seconds round to 1000 ms, which must carry into the seconds and, here, on into the
  // minutes.
  EXPECT_EQ(SecondsToTimeText(false, 0, 59.9996), "00:01:00,000");     // 1000 ms carry
  EXPECT_EQ(SecondsToTimeText(false, 0, 86399.9996), "00:00:00,000");  // 23 wraps to 0
  EXPECT_EQ(SecondsToTimeText(false, 45000.5, 60), "12:01:00,000");
  EXPECT_EQ(SecondsToTimeText(false, 45000.75, 7200.001), "20:00:00,001");
  EXPECT_EQ(SecondsToTimeText(false, 0, -0.001), "");
  EXPECT_EQ(SecondsToTimeText(false, 0, NAN), "");
  LocaleGuard us('.', "%I:%M:%S %p");
  EXPECT_EQ(SecondsToTimeText(true, 0, 13 * 3600 + 5), "01:00:05 PM");
}

// Day 0 is 30.12.1899. Seconds are cut to whole ones, so 86399.9 stays on the same day instead of
// rounding into the next. Half a day in the start plus 43200 seconds does reach the next day. A
// negative or unrepresentably large offset gives an empty text.
TEST(TimeTextTest, DateOfStartPlusWholeSeconds) {
  LocaleGuard g('.', "%H:%M:%S", "%d.%m.%Y");
  EXPECT_EQ(SecondsToDateText(45000, 0), "15.03.2023");
  EXPECT_EQ(SecondsToDateText(45000, 86399.9), "15.03.2023");
  EXPECT_EQ(SecondsToDateText(45000.5, 43200), "16.03.2023");
  EXPECT_EQ(SecondsToDateText(0, 0), "30.12.1899");
  EXPECT_EQ(SecondsToDateText(45000, -1), "");
  EXPECT_EQ(SecondsToDateText(45000, 1e300), "");
  LocaleGuard us('.', "%H:%M:%S", "%m/%d/%y");
  EXPECT_EQ(SecondsToDateText(45000, 0), "03/15/23");
}

// The largest unit has no leading zero and the ones behind it are padded, except hours after days.
// Zero hours or minutes below a larger unit are left out, as in 3d 07. A fraction appears only
// when it is not zero after rounding to milliseconds, and then with three digits. A negative value
// is formatted by its size with the minus in front.
TEST(FormatDurationTest, Table) {
  struct Row {
    double s;
    const char* text;
  } rows[] = {
      {5, "5"},
      {65, "1:05"},
      {3600, "1h 00"},
      {3660, "1h 01:00"},
      {86400 + 3600 + 60 + 1.25, "1d 1h 01:01.250"},
      {86400 * 3 + 7, "3d 07"},
      {-90.5, "-1:30.500"},
      {0, "0"},
      {59.5, "59.500"},
      {0.001, "0.001"},
      {59.9996, "1:00"},  // rounds to the next whole second
      {600.05, "10:00.050"},
  };
  for (const Row& r : rows) EXPECT_EQ(FormatDuration(r.s), r.text) << r.s;
  // The number of days is far beyond any integer type, so the test asks only for some text.
  EXPECT_FALSE(FormatDuration(1e300).empty());
}

class FindDataFileTest : public ::testing::Test {
protected:
  // ProgramDir ends in a slash and ProjectDir does not; the expected paths below rely on that. The
  // members exist before SetUp runs, so state_ is in place before the settings change.
  void SetUp() override {
    ProgramSettings().ProgramDir = dir_.Mkdir("prog") + "/";
    ProgramSettings().ProjectDir = dir_.Mkdir("proj");
  }
  TempDir dir_;
  StateScope state_;
};

TEST_F(FindDataFileTest, DataFolderWinsOverTheProjectFolder) {
  dir_.Touch("proj/tone.wav");
  std::string data = dir_.Touch("prog/Data/tone.wav");
  // The stored name is a Windows path to a folder that does not exist here, so the search goes by
  // its last part.
  EXPECT_EQ(FindDataFile("C:\\x\\tone.wav"), data);
}

TEST_F(FindDataFileTest, ProjectFolderWhenDataHasNone) {
  std::string proj = dir_.Touch("proj/tone.wav");
  EXPECT_EQ(FindDataFile("C:\\x\\tone.wav"), proj);
}

TEST_F(FindDataFileTest, StoredNamesInAnotherCaseAreFound) {
  // Both the folder and the file differ in case from the names searched for. The result has the
  // spelling on disk, which a case-sensitive file system needs to open it.
  std::string data = dir_.Touch("prog/data/Tone.WAV");
  EXPECT_EQ(FindDataFile("D:\\Sounds\\TONE.wav"), data);
}

TEST_F(FindDataFileTest, AnExistingNameStays) {
  std::string elsewhere = dir_.Touch("other/pic.bmp");
  EXPECT_EQ(FindDataFile(elsewhere), elsewhere);
}

// A relative name is looked for in the project's folder, never in the working folder.
TEST_F(FindDataFileTest, RelativeNamesAreTheProjectsNotTheWorkingFolders) {
  // The working folder belongs to the whole process, so the results are collected first and it is
  // restored before the checks begin.
  std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Mkdir("work"));
  dir_.Touch("work/sub/only-here.txt");
  dir_.Touch("work/sub/both.txt");
  std::string inProject = dir_.Touch("proj/sub/both.txt");
  // One file exists only below the working folder, the other below both, so a lookup that used the
  // working folder would show in either result.
  std::string found = FindDataFile("sub\\only-here.txt"), foundBoth = FindDataFile("sub\\both.txt");
  ProgramSettings().ProjectDir.clear();
  std::string noProject = FindDataFile("sub\\only-here.txt");
  std::filesystem::current_path(cwd);
  // Nothing was found, so the answer is the data folder with the bare file name; the sub folder is
  // dropped.
  EXPECT_EQ(found, ProgramSettings().ProgramDir + "Data/only-here.txt");
  EXPECT_EQ(foundBoth, inProject);
  EXPECT_EQ(noProject, ProgramSettings().ProgramDir + "Data/only-here.txt");
  EXPECT_TRUE(IsRelativeName("a\\b.txt"));
  EXPECT_TRUE(IsRelativeName("..\\b.txt"));
  for (const char* absolute : {"\\a\\b.txt", "/a/b.txt", "C:\\b.txt", ""})
    EXPECT_FALSE(IsRelativeName(absolute)) << absolute;
}

TEST_F(FindDataFileTest, MissingFilesGiveTheDataPath) {
  // A missing file still gives a usable path, so a caller cannot take a non-empty result as proof
  // that the file exists.
  EXPECT_EQ(FindDataFile("C:\\x\\gone.wav"), ProgramSettings().ProgramDir + "Data/gone.wav");
  EXPECT_EQ(FindDataFile(""), "");
}

TEST_F(FindDataFileTest, SettingsFilesGoBesideTheProgramWhenWritable) {
  std::string p = ProgramSettingsFile("Settings\\Colors.dat");
  // No settings file exists yet, so the name comes back as asked for, with its backslash turned
  // into a slash. Once one exists in another spelling, both functions return that file, which
  // avoids a second one differing only in case.
  EXPECT_EQ(p, ProgramSettings().ProgramDir + "Settings/Colors.dat");
  std::string existing = dir_.Touch("prog/settings/COLORS.DAT");
  EXPECT_EQ(ProgramSettingsFile("Settings\\Colors.dat"), existing);
  EXPECT_EQ(FindProgramSettingsFile("Settings\\Colors.dat"), existing);
}

TEST(WebServerFolderTest, SharedDataFolderOfTheWebServer) {
  EnvScope data("XDG_DATA_DIRS", "/srv/share:/usr/share");
  // The variable is a colon-separated list, and its first entry is used.
  EXPECT_EQ(GetWebServerFolder(), "/srv/share/QDWebServer10/");
}

TEST(HelpTest, TopicsGoToTheBoundViewer) {
  struct Call {
    std::string file;
    int command;
    intptr_t data;
  };
  std::vector<Call> calls;
  // The binding is shared by the whole program, so the test first puts it into the unbound state.
  FreeHelpBinding();
  EXPECT_FALSE(HtmlHelpAvailable());
  ShowHelpTopic(18030);  // unavailable: nothing happens
  EXPECT_EQ(CallHtmlHelp("x.chm", HH_DISPLAY_TOPIC, 0), 0);

  SetHelpHandler([&](const std::string& f, int c, intptr_t d) -> intptr_t {
    calls.push_back({f, c, d});
    return 7;
  });
  EXPECT_TRUE(HtmlHelpAvailable());
  ShowHelpTopic(18030);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, HelpLanguageFolder());
  EXPECT_EQ(calls[0].command, HH_HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, 18030);
  EXPECT_EQ(CallHtmlHelp("y.chm", HH_DISPLAY_TOPIC, 0), 7);
  // The handler holds a reference to the local calls, so it has to be unbound before this function
  // ends.
  FreeHelpBinding();
  EXPECT_FALSE(HtmlHelpAvailable());
}

// The program's viewer: a topic's page when there is one, else the index, in the language's
// folder, opened with the desktop's browser; nothing to open gives 0.
TEST(HelpTest, PagesOfTopicsOpenWithTheBrowserAndTopicsWithoutAPageOpenTheIndex) {
  TempDir dir;
  StateScope state;
  ProgramSettings().ProgramDir = dir.Path() + "/";
  shell::TRecordingShell browser;
  // From here on, opened names land in the recorder's list instead of starting a browser.
  ShellScope useShell(browser);
  ProgramSettings().CurrentLanguage = 1;
  const std::string en = HelpLanguageFolder();
  EXPECT_EQ(en, dir.Path() + "/Hilfe/en/");
  EXPECT_EQ(OpenHelpPage(en, HH_HELP_CONTEXT, 18030), 0);  // no pages at all
  std::filesystem::create_directories(en);
  std::ofstream(en + "index.html") << "<html></html>";
  std::ofstream(en + "18030.html") << "<html></html>";
  EXPECT_EQ(OpenHelpPage(en, HH_HELP_CONTEXT, 18030), 1);
  // Topic 99 has no page of its own, so the index opens and this still counts as success.
  EXPECT_EQ(OpenHelpPage(en, HH_HELP_CONTEXT, 99), 1);
  EXPECT_EQ(OpenHelpPage(en, HH_DISPLAY_TOC, 0), 1);
  // A help file of its own opens as it is.
  std::ofstream(dir.File("panel.pdf")) << "%PDF";
  EXPECT_EQ(OpenHelpPage(dir.File("panel.pdf"), HH_DISPLAY_TOPIC, 0), 1);
  // Four names for five calls: the first call found no page and so opened nothing.
  EXPECT_EQ(browser.Opened, (std::vector<std::string>{en + "18030.html", en + "index.html",
                                                      en + "index.html", dir.File("panel.pdf")}));
  browser.Result = false;  // the browser could not be started
  EXPECT_EQ(OpenHelpPage(en, HH_HELP_CONTEXT, 18030), 0);
  ProgramSettings().CurrentLanguage = 2;
  EXPECT_EQ(HelpLanguageFolder(), dir.Path() + "/Hilfe/fr/");
  ProgramSettings().CurrentLanguage = 0;
  EXPECT_EQ(HelpLanguageFolder(), dir.Path() + "/Hilfe/de/");
}

std::vector<int> Bytes(std::string_view notation) {
  TByteBuffer b;
  // The fill makes the terminator check meaningful, because a zero behind the bytes can only come
  // from the parser. With 255 bytes that zero is at index 255, so the buffer needs one place more
  // than the longest output.
  b.fill(0xAA);
  int n = ParseByteSequence(notation, b);
  EXPECT_EQ(b[size_t(n)], 0) << "terminator behind the bytes";
  return std::vector<int>(b.begin(), b.begin() + n);
}

// Blanks separate tokens, and a token without usable digits still gives one zero byte. Decimal
// tokens skip other characters, so 12a3 is 123, and anything above 255 becomes 0. Hexadecimal
// tokens use their first two digits, so $ABC is 0xAB, or 171. In "A"B the B starts a decimal token
// without digits, hence the 0.
TEST(ByteNotationTest, ExamplesAndEdgeCases) {
  struct Row {
    const char* notation;
    std::vector<int> bytes;
  } rows[] = {
      {"\"HALLO\"", {0x48, 0x41, 0x4C, 0x4C, 0x4F}},
      {"127", {0x7F}},
      {"$0D $10", {0x0D, 0x10}},
      {"\"AT\" 13 $0A", {0x41, 0x54, 0x0D, 0x0A}},
      {"", {}},
      {"  ", {}},
      {"\"", {}},
      {"\"\"", {}},
      {"\"A\"B", {0x41, 0x00}},  // the token after a closing quote starts at once
      {"$0D", {13}},
      {"$1", {1}},
      {"$ABC", {171}},
      {"$", {0}},
      {"300", {0}},
      {"A", {0}},
      {"12a3", {123}},
      {"\"a b", {'a', ' ', 'b'}},  // no closing quote: the rest
      {"  1   2  ", {1, 2}},
      {"$0d\"x\"", {13}},                   // a quote inside a hex token belongs to it
      {"99999999999999999999999999", {0}},  // saturates instead of overflowing
      {"00000000000000000000000000012", {12}},
      {"\"\xC4\"", {0xC4}},
  };
  for (const Row& r : rows) EXPECT_EQ(Bytes(r.notation), r.bytes) << r.notation;
}

TEST(ByteNotationTest, OutputIsCutAt255Bytes) {
  // The cut falls inside the quoted text here and between number tokens in the next case.
  std::string notation = "\"" + std::string(300, 'z') + "\" 1 2 3";
  std::vector<int> b = Bytes(notation);
  EXPECT_EQ(b.size(), 255u);
  std::string many;
  for (int i = 0; i < 400; ++i) many += "$FF ";
  EXPECT_EQ(Bytes(many).size(), 255u);
  EXPECT_EQ(ParseByteSequence(std::string_view(many)).size(), 255u);
  // The string form keeps a zero byte as data. The expected text needs its length of 3, because a
  // plain literal would end at that zero.
  EXPECT_EQ(ParseByteSequence(std::string_view("\"A\"0 $42")), std::string("A\0B", 3));
}

// Both readers skip foreign characters: x1y2z3 gives the hexadecimal digits 1 and 2 and ignores
// the 3, and 2-5-5 joins to 255. No digits at all give 0.
TEST(ByteNotationTest, ByteValuesAndNibbles) {
  EXPECT_EQ(HexByteValue("x1y2z3"), 0x12);
  EXPECT_EQ(HexByteValue("ff"), 255);
  EXPECT_EQ(HexByteValue("zz"), 0);
  EXPECT_EQ(DecByteValue("2-5-5"), 255);
  EXPECT_EQ(DecByteValue("256"), 0);
  EXPECT_EQ(DecByteValue(""), 0);
  EXPECT_EQ(HighNibble(0xA5), 0x0A);
  EXPECT_EQ(LowNibble(0xA5), 0x05);
}

}  // namespace
