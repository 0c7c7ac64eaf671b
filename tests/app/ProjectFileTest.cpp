/*
 * Checks how a project becomes bytes and comes back, how those bytes reach the disk, and the small
 * helpers around it: the settings file's name, the recent list and the step rate text. The layout
 * tests stay in memory and spell out the expected bytes, with FakeContent's list of integers as
 * the whole project. In those bytes a tag of 2 is followed by a one-byte integer, 3 by a two-byte
 * integer with the low byte first, and 6 by a text's length and characters. The tests that need
 * files work in a temp folder of their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppFixtures.h"
#include "app/ProjectFile.h"
#include "app/RecentFiles.h"
#include "app/StepRate.h"
#include "services/Globals.h"
#include "services/IniFile.h"
#include "support/StateScope.h"

namespace {

// Takes ints, so that numbers and characters can stand in one list without casts.
std::vector<uint8_t> Bytes(std::initializer_list<int> l) {
  std::vector<uint8_t> v;
  for (int b : l) v.push_back((uint8_t)b);
  return v;
}

}  // namespace

TEST(ProjectHeader, WrittenAsFiveRawBytes) {
  FakeContent c;
  std::vector<uint8_t> bytes = ProjectToBytes(c, false, false);
  ASSERT_GE(bytes.size(), 5u);
  // The header has no tags: its first 2 is a plain value, and 0x2C is version 44.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5), Bytes({2, 0, 0, 0x2C, 0}));
  // Then the content: count 0 and the closing text.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.end()),
            Bytes({2, 0, 6, 3, 'e', 'n', 'd'}));
}

TEST(ProjectHeader, AnyHeaderIsAcceptedAndByteThreeIsTheVersion) {
  FakeContent c;
  // Only the 40 of the first five bytes counts. After them come the count 1, the item 5 and the
  // closing text.
  std::vector<uint8_t> file = Bytes({7, 9, 9, 40, 99, 2, 1, 2, 5, 6, 3, 'e', 'n', 'd'});
  EXPECT_EQ(ProjectFromBytes(c, file, false), 40);
  EXPECT_EQ(c.LastReadVersion, 40);
  EXPECT_EQ(c.Items, std::vector<int32_t>{5});
}

TEST(ProjectHeader, TooShortForTheHeaderIsAReadError) {
  FakeContent c;
  EXPECT_THROW(ProjectFromBytes(c, Bytes({2, 0, 0}), false), EReadError);
  EXPECT_THROW(ProjectFromBytes(c, {}, false), EReadError);
}

TEST(ProjectHeader, RandomPrefixIsFiftyNineSmallTaggedIntegers) {
  FakeContent c;
  c.Items = {1, 2, 3};
  // A fixed seed gives the same prefix on each run.
  std::mt19937 rng(1234);
  TMemoryStream s;
  {
    TWriter w(s);
    WriteFileHeader(w, true, rng);
  }
  // Walk the prefix by its tags: 2 + one byte (n <= 127) or 3 + 16 bits.
  const auto& b = s.Bytes();
  size_t p = 0;
  for (int i = 0; i < kRandomPrefixCount; ++i) {
    ASSERT_LT(p, b.size());
    if (b[p] == 2) {
      // The byte is signed, so a value of 128 or more written in the short form would show up here
      // as negative.
      EXPECT_LE((int8_t)b[p + 1], 127);
      EXPECT_GE((int8_t)b[p + 1], 0);
      p += 2;
    } else {
      ASSERT_EQ(b[p], 3) << "integer " << i;
      int v = b[p + 1] | (b[p + 2] << 8);
      // Smaller values must use the short form. As an example of the long one, the bytes 3, 0x2C,
      // 0x01 give 0x2C + 256 = 300.
      EXPECT_GE(v, 128);
      EXPECT_LT(v, kRandomPrefixLimit);
      p += 3;
    }
  }
  // After the last prefix integer the walk must stand exactly on the ordinary header.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + (long)p, b.end()), Bytes({2, 0, 0, 0x2C, 0}));

  std::vector<uint8_t> file = ProjectToBytes(c, false, true);
  FakeContent back;
  EXPECT_EQ(ProjectFromBytes(back, file, true), 44);
  EXPECT_EQ(back.Items, c.Items);
  // Read as an ordinary project, the prefix is taken for the header and the rest misreads.
  FakeContent wrong;
  EXPECT_THROW(ProjectFromBytes(wrong, file, false), EReadError);
}

TEST(AtomicWrite, ReplacesTheFileOrKeepsTheOldOne) {
  TempDir dir;
  std::string f = dir.File("p.prj");
  std::string error;
  ASSERT_TRUE(WriteBytesAtomic(f, Bytes({1, 2, 3}), error)) << error;
  ASSERT_TRUE(WriteBytesAtomic(f, Bytes({4, 5}), error)) << error;
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadFileBytes(f, back, error));
  EXPECT_EQ(back, Bytes({4, 5}));
  // A folder in the way, or a missing folder, fails with a message and leaves no litter.
  std::filesystem::create_directory(dir.File("sub"));
  EXPECT_FALSE(WriteBytesAtomic(dir.File("sub"), Bytes({1}), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WriteBytesAtomic(dir.File("missing/p.prj"), Bytes({1}), error));
  size_t entries = 0;
  // A temporary file left behind by one of the failed writes would raise the count above two.
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) (void)e, ++entries;
  EXPECT_EQ(entries, 2u);  // p.prj and sub
  EXPECT_FALSE(ReadFileBytes(dir.File("nothing.prj"), back, error));
  EXPECT_FALSE(ReadFileBytes(dir.Path(), back, error));
}

TEST(ProjectSettingsFileName, FolderPlusUpperCaseBaseName) {
  EXPECT_EQ(ProjectBaseName("/a/b/MyProj.prj"), "MYPROJ");
  // The dot in the folder's name must not be taken for the start of an extension.
  EXPECT_EQ(ProjectBaseName("/a/b.c/noext"), "NOEXT");
  EXPECT_EQ(ProjectSettingsFile("/nonexistent_qd/b/MyProj.prj"),
            "/nonexistent_qd/b/MYPROJ_Default.set");
  TempDir dir;
  StateScope state;
  ProgramSettings().ProgramDir = dir.Path() + "/";
  // A project without a name has its settings in the program folder, under UNSAVED.
  EXPECT_EQ(ProjectSettingsFile(""), dir.File("UNSAVED_Default.set"));
}

TEST(RecentFiles, NewestFirstEachOnceOnlyProjects) {
  TRecentFiles r;
  EXPECT_TRUE(r.Add("/p/a.prj"));
  EXPECT_FALSE(r.Add("/p/a.prj"));
  EXPECT_FALSE(r.Add("/P/A.PRJ"));  // letter case does not matter
  EXPECT_FALSE(r.Add("/p/m.mak"));
  EXPECT_FALSE(r.Add("/p/x.prjx"));
  // With a.prj these make five projects for four places, so the oldest, a.prj, drops out.
  for (const char* f : {"/p/b.prj", "/p/c.PRJ", "/p/d.prj", "/p/e.prj"}) r.Add(f);
  EXPECT_EQ(r.Files, (std::array<std::string, 4>{"/p/e.prj", "/p/d.prj", "/p/c.PRJ", "/p/b.prj"}));
  // One already listed keeps its place.
  EXPECT_FALSE(r.Add("/p/c.prj"));
  EXPECT_EQ(r.Files[2], "/p/c.PRJ");
  // The index counts from 0 and the caption from 1; the & makes the digit the menu entry's
  // shortcut key.
  EXPECT_EQ(r.Caption(2), "&3 /p/c.PRJ");  // as spelled
  EXPECT_TRUE(r.Shown(0));

  TempDir dir;
  TIniFile ini(dir.File("q.ini"));
  r.Write(ini);
  TRecentFiles back;
  back.Read(ini);
  EXPECT_EQ(back.Files, r.Files);
  TRecentFiles none;
  // Reading from an ini file without entries leaves the list empty.
  none.Read(TIniFile(dir.File("other.ini")));
  EXPECT_FALSE(none.Shown(0));
}

TEST(RecentFiles, LetterCaseOfWindows1252Names) {
  EXPECT_TRUE(SameText1252("/p/\xC4nderung.prj", "/P/\xE4NDERUNG.PRJ"));
  EXPECT_EQ(LowerCase1252("\xC4\xD6\xDC"), "\xE4\xF6\xFC");
  // \xF7 is the division sign. It lies among the small letters but has no capital, so it must
  // stay; taking 0x20 off, as for \xE4, would turn it into the multiplication sign \xD7.
  EXPECT_EQ(UpperCase1252("\xE4\xF7"), "\xC4\xF7");
}

TEST(StepRate, HertzBelowTenThousandThenKilohertzWithOneDecimal) {
  // The cases lie around the limits. 9999 is the last value in hertz, 12350 is 12.35 and rounds up
  // to 12,4, and 99999 is 99.999 and rounds to 100.0. The separator matters only for kilohertz.
  struct Case {
    int steps;
    char sep;
    const char* text;
  } cases[] = {
      {0, '.', "0 Hz"},         {999, ',', "999 Hz"},      {9999, '.', "9999 Hz"},
      {10000, '.', "10.0 kHz"}, {10000, ',', "10,0 kHz"},  {12345, '.', "12.3 kHz"},
      {12350, ',', "12,4 kHz"}, {99999, '.', "100.0 kHz"}, {1234567, '.', "1234.6 kHz"},
  };
  for (const Case& c : cases) EXPECT_EQ(StepRateText(c.steps, c.sep), c.text) << c.steps;
}
