/*
 * Checks reading, changing and rewriting of INI files against real files in a temporary folder. A
 * test writes raw bytes, opens them with TIniFile, reads or changes values in memory, calls
 * UpdateFile and compares the file byte for byte or opens it a second time. Changes reach the disk
 * only through UpdateFile, so Modified and LastError are checked around that call. The later tests
 * make the update itself fail and require that the old file survives.
 */
#include "services/IniFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include "support/TempDir.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::Pair;

namespace {

// Gives each test its own temporary folder. SetUp only builds the path, so a test that does not
// call Write starts without a file.
class IniFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = tmp_.Path();
    path_ = dir_ + "/test.ini";
  }
  void Write(const std::string& text) { WriteFile(path_, text); }
  static void WriteFile(const std::string& path, const std::string& text) {
    // Binary mode on both sides keeps the line ends as they are, which the byte comparisons rely
    // on.
    std::ofstream f(path, std::ios::binary);
    f << text;
  }
  static std::string ReadFile(const std::string& path) {
    // A file that cannot be opened comes back as an empty string, not as an error.
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  TempDir tmp_;
  std::string dir_, path_;
};

TEST_F(IniFileTest, NamesCompareWithoutLetterCase) {
  // The literals are split after \xDF because the following "e" is a hex digit and would otherwise
  // be taken into the escape.
  Write(
      "[Haupt]\r\nBreite=100\r\n[Gr\xF6\xDF"
      "e]\r\n\xC4nderung=ja\r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("HAUPT", "breite", "x"), "100");
  // Blanks around the requested names are ignored as well as their letter case.
  EXPECT_EQ(ini.ReadString(" haupt ", " BREITE ", "x"), "100");
  EXPECT_EQ(ini.ReadString("GR\xD6\xDF"
                           "E",
                           "\xE4NDERUNG", "x"),
            "ja");  // Windows-1252 umlauts fold too
  EXPECT_TRUE(ini.SectionExists("haUPT"));
  EXPECT_TRUE(ini.ValueExists("haupt", "BREITE"));
  EXPECT_FALSE(ini.ValueExists("haupt", "H\xF6he"));
  // The whole name has to match; the beginning of "Haupt" is not enough.
  EXPECT_FALSE(ini.SectionExists("Haup"));

  // Overwriting keeps the stored spelling of section and key.
  ini.WriteInteger("HAUPT", "BREITE", 200);
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(path_),
            "[Haupt]\r\nBreite=200\r\n[Gr\xF6\xDF"
            "e]\r\n\xC4nderung=ja\r\n");
}

TEST_F(IniFileTest, RewriteKeepsOrderCommentsAndUnknownSections) {
  const std::string original =
      "; written by hand\r\n"
      "\r\n"
      "[Fremd]\r\n"
      "Schl\xFCssel = Wert mit  Blanks \r\n"
      "Zeile ohne Gleichheitszeichen\r\n"
      "\r\n"
      "[Haupt]\r\n"
      "; about the next key\r\n"
      "A=1\r\n"
      "B=2\r\n"
      "\r\n"
      "; belongs to the last section\r\n"
      "[Letzte]\r\n"
      "Z=26\r\n";
  Write(original);
  {
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Fremd", "Schl\xFCssel", ""), "Wert mit  Blanks");
    ASSERT_TRUE(ini.UpdateFile());  // nothing changed: the same bytes
  }
  EXPECT_EQ(ReadFile(path_), original);

  TIniFile ini(path_);
  ini.WriteString("haupt", "A", "eins");
  ini.WriteString("Haupt", "C", "3");  // new key: behind the last key of its section
  ini.WriteString("Neu", "X", "y");    // new section: at the end
  ASSERT_TRUE(ini.UpdateFile());
  // The blank line and the comment above [Letzte] stay with that section: C=3 goes directly behind
  // B=2, not behind the last line before the next header. The untouched line with blanks around
  // its equals sign keeps them, although ReadString returned its value trimmed.
  EXPECT_EQ(ReadFile(path_),
            "; written by hand\r\n"
            "\r\n"
            "[Fremd]\r\n"
            "Schl\xFCssel = Wert mit  Blanks \r\n"
            "Zeile ohne Gleichheitszeichen\r\n"
            "\r\n"
            "[Haupt]\r\n"
            "; about the next key\r\n"
            "A=eins\r\n"
            "B=2\r\n"
            "C=3\r\n"
            "\r\n"
            "; belongs to the last section\r\n"
            "[Letzte]\r\n"
            "Z=26\r\n"
            "[Neu]\r\n"
            "X=y\r\n");
  EXPECT_THAT(ini.Sections(), ElementsAre("Fremd", "Haupt", "Letzte", "Neu"));
  EXPECT_THAT(ini.ReadSection("HAUPT"), ElementsAre("A", "B", "C"));
  EXPECT_THAT(ini.ReadSectionValues("haupt"),
              ElementsAre(Pair("A", "eins"), Pair("B", "2"), Pair("C", "3")));
}

TEST_F(IniFileTest, MissingFileIsEmptyAndIsCreatedOnUpdate) {
  TIniFile ini(path_);
  // A file that does not exist is no error, unlike one that exists but cannot be read; the caller
  // just gets the defaults.
  EXPECT_EQ(ini.LastError(), "");
  EXPECT_TRUE(ini.Sections().empty());
  EXPECT_EQ(ini.ReadInteger("S", "K", 42), 42);
  EXPECT_FALSE(ini.Modified());
  ini.WriteBool("S", "On", true);
  ini.WriteBool("S", "Off", false);
  EXPECT_TRUE(ini.Modified());
  ASSERT_TRUE(ini.UpdateFile()) << ini.LastError();
  // Success clears Modified. After a failed update it stays set, so the changes can be written by
  // a later call.
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(ReadFile(path_), "[S]\r\nOn=1\r\nOff=0\r\n");
  TIniFile back(path_);
  EXPECT_TRUE(back.ReadBool("s", "on", false));
  EXPECT_FALSE(back.ReadBool("s", "off", true));
  EXPECT_TRUE(back.ReadBool("s", "missing", true));
}

TEST_F(IniFileTest, IntegersReadLikeTheSettingsFilesWriteThem) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // The default 99 marks the refused texts. Hex digits after $ or 0x may fill 32 bits and are then
  // taken as a signed number, so $FFFFFFFF gives -1, while $100000000 needs 33 bits and is
  // refused. A decimal number must fit the signed range, so 2147483648 is one too many.
  const Case cases[] = {
      {"12", 12},
      {" -7 ", -7},
      {"+5", 5},
      {"$1F", 31},
      {"0x1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 99},
      {"$100000000", 99},
      {"12abc", 99},
      {"1.5", 99},
      {"", 99},
      {"-", 99},
      {"$", 99},
      {"abc", 99},
      {"99999999999999999999999", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(std::string("[S]\nK=") + c.text + "\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("S", "K", 99), c.expected);
  }
}

TEST_F(IniFileTest, FloatsAreWrittenWithAPointAndReadWithPointOrComma) {
  struct Case {
    const char* text;
    double expected;
  };
  // Point and comma both work as the decimal separator, but just one of them may appear: "1.2.3"
  // and "1,5.0" give the default -1. The words "inf" and "nan" are refused too, although common
  // C++ number parsers accept them.
  const Case cases[] = {
      {"3.5", 3.5}, {"3,5", 3.5}, {"-0.25", -0.25}, {"+2", 2},     {"1E3", 1000}, {"1e-3", 0.001},
      {"abc", -1},  {"", -1},     {"1.2.3", -1},    {"1,5.0", -1}, {"inf", -1},   {"nan", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Write(std::string("[S]\nK=") + c.text + "\n");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadFloat("S", "K", -1), c.expected);
  }

  // No UpdateFile follows, so these values are written to and read from memory; the file still
  // holds the last case from above.
  TIniFile ini(path_);
  const double values[] = {0.1, -1e-300, 123456789.125, 1.0 / 3.0, 0.0, 6.02214076e23};
  for (double v : values) {
    ini.WriteFloat("F", "V", v);
    std::string text = ini.ReadString("F", "V", "");
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_EQ(ini.ReadFloat("F", "V", -1), v) << text;  // exact round trip
  }
  ini.WriteFloat("F", "V", 2.5);
  // The text must be short as well as exact. Printing a fixed 17 digits would pass the round trip
  // but turn 0.1 into 0.10000000000000001.
  EXPECT_EQ(ini.ReadString("F", "V", ""), "2.5");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
  Write("[A]\nx=1\ny=2\nX=3\n[B]\nx=4\n[a]\nz=5\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1");  // the first of duplicates is read
  // z exists in the second section, [a], yet it is not found: a lookup stops at the first section
  // of that name.
  EXPECT_EQ(ini.ReadString("A", "z", "none"), "none");
  // Sections whose names differ just in letter case are listed once, under the first spelling.
  EXPECT_THAT(ini.Sections(), ElementsAre("A", "B"));

  ini.DeleteKey("a", "X");  // every spelling of the key goes
  EXPECT_THAT(ini.ReadSection("A"), ElementsAre("y"));
  ini.DeleteKey("Missing", "x");
  ini.DeleteKey("B", "missing");
  EXPECT_EQ(ini.ReadString("B", "x", ""), "4");

  // Removing just the first section would bring [a] with z=5 to light under the same name.
  ini.EraseSection("a");  // both sections named A
  EXPECT_FALSE(ini.SectionExists("A"));
  EXPECT_THAT(ini.Sections(), ElementsAre("B"));
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(path_), "[B]\r\nx=4\r\n");
}

TEST_F(IniFileTest, NamesAndValuesTheFormatCannotHoldAreRefusedOrMended) {
  TIniFile ini(path_);
  // These names would read back as something else: "a=b" would be split at its equals sign, ";k"
  // would become a comment and "[k" a section header. Refusing them must leave the contents and
  // Modified unchanged.
  EXPECT_FALSE(ini.WriteString("S", "", "v"));
  EXPECT_FALSE(ini.WriteString("S", "a=b", "v"));
  EXPECT_FALSE(ini.WriteString("S", ";k", "v"));
  EXPECT_FALSE(ini.WriteString("S", "[k", "v"));
  EXPECT_FALSE(ini.WriteString("S", "k\nl", "v"));
  EXPECT_FALSE(ini.WriteString("S]", "k", "v"));
  EXPECT_FALSE(ini.WriteString("", "k", "v"));
  EXPECT_FALSE(ini.WriteString("S\r\n[T", "k", "v"));
  EXPECT_FALSE(ini.Modified());
  EXPECT_TRUE(ini.Sections().empty());

  // A line break in a value would start a new line: it becomes a blank.
  EXPECT_TRUE(ini.WriteString("S", "k", "one\r\n[Injected]\r\nx=1"));
  EXPECT_TRUE(ini.WriteString("S", "empty", ""));
  ASSERT_TRUE(ini.UpdateFile());
  TIniFile back(path_);
  EXPECT_THAT(back.Sections(), ElementsAre("S"));
  // CR and LF are replaced one by one, so each line break leaves two blanks.
  EXPECT_EQ(back.ReadString("S", "k", ""), "one  [Injected]  x=1");
  EXPECT_TRUE(back.ValueExists("S", "empty"));
  // An empty value counts as present, so it wins over the default.
  EXPECT_EQ(back.ReadString("S", "empty", "def"), "");
}

TEST_F(IniFileTest, OddAndCorruptLinesAreKeptAndDoNotConfuse) {
  std::string garbage = "k=v\r\n";  // before any section: kept, not readable
  garbage += "[Unclosed\r\n";
  garbage += "a=1\r\n";
  garbage += "=no key\r\n";
  garbage += "  spaced key  =  spaced value  \r\n";
  // The explicit length carries the text past its zero byte; without it the string would end after
  // "nul".
  garbage += std::string("nul\0byte=1\n", 11);
  garbage += "\x80\xFF\x01\x02 binary\r\n";
  garbage += "[]\r\n";
  garbage += "e=empty section name\n";
  garbage += "[Two]]extra\r\n";
  garbage += "b=x=y\r";  // no line feed at the end
  Write(garbage);
  TIniFile ini(path_);
  EXPECT_EQ(ini.LastError(), "");
  // A header without a closing bracket still starts a section, an empty name is accepted when
  // reading, and in "[Two]]extra" the name ends at the first bracket.
  EXPECT_THAT(ini.Sections(), ElementsAre("Unclosed", "", "Two"));
  EXPECT_EQ(ini.ReadString("unclosed", "A", ""), "1");
  EXPECT_EQ(ini.ReadString("Unclosed", "spaced key", ""), "spaced value");
  // The first equals sign separates key and value; later ones belong to the value.
  EXPECT_EQ(ini.ReadString("Two", "b", ""), "x=y");
  EXPECT_EQ(ini.ReadString("", "e", ""), "empty section name");
  EXPECT_FALSE(ini.ValueExists("Unclosed", ""));
  ini.WriteString("Two", "c", "3");
  ASSERT_TRUE(ini.UpdateFile());
  std::string expected = garbage;
  // Line ends are written as CR LF; everything else stays byte for byte.
  expected =
      "k=v\r\n[Unclosed\r\na=1\r\n=no key\r\n  spaced key  =  spaced value  \r\n" +
      std::string("nul\0byte=1\r\n", 12) +
      "\x80\xFF\x01\x02 binary\r\n[]\r\ne=empty section name\r\n[Two]]extra\r\nb=x=y\r\nc=3\r\n";
  // The line that ended in a lone CR gets a full CR LF before c=3 is added, so the two do not run
  // together.
  EXPECT_EQ(ReadFile(path_), expected);
}

TEST_F(IniFileTest, Utf8FileWithSignatureIsReadAsText) {
  // The signature selects UTF-8, and the text is converted to Windows-1252 on reading: the two
  // bytes C3 BC become the single byte FC. The signature must also be skipped, or the first line
  // would not begin with its bracket.
  Write("\xEF\xBB\xBF[Sprache]\r\nSprache=2\r\nName=M\xC3\xBCller\r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("Sprache", "Sprache", 0), 2);
  EXPECT_EQ(ini.ReadString("Sprache", "Name", ""), "M\xFCller");
}

TEST_F(IniFileTest, UnreadableFileIsEmptyWithAnError) {
  fs::create_directory(path_);  // a folder where the file should be
  TIniFile ini(path_);
  EXPECT_TRUE(ini.Sections().empty());
  EXPECT_NE(ini.LastError(), "");
}

TEST_F(IniFileTest, UpdateFileKeepsPermissionsAndSymbolicLinks) {
  Write("[S]\nk=1\n");
  ::chmod(path_.c_str(), 0640);
  std::string link = dir_ + "/link.ini";
  fs::create_symlink(path_, link);
  TIniFile ini(link);
  ini.WriteInteger("S", "k", 2);
  // The update goes through the link to its target. Replacing the link itself would leave a
  // regular file there and the old text in test.ini.
  ASSERT_TRUE(ini.UpdateFile()) << ini.LastError();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(path_), "[S]\r\nk=2\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The two entries are test.ini and link.ini; a temporary file left behind would make three.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
            2);  // no leftovers
}

TEST_F(IniFileTest, FailedWriteKeepsTheOldFileAndSaysSo) {
  const std::string old = "[S]\r\nk=old\r\n";
  Write(old);

  // A write that breaks off half way (the file size limit stands in for a full disk).
  {
    TIniFile ini(path_);
    // Far more than the 100 bytes allowed below, so the write must break off.
    ini.WriteString("S", "k", std::string(4096, 'x'));
    // By default SIGXFSZ ends the process. When it is ignored, the write returns an error instead,
    // so this has to come before the limit is lowered.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Lowering just the soft limit lets the test raise it again without special rights. It is
    // restored before the checks, so their output is not cut off by it.
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool ok = ini.UpdateFile();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(ok);
    EXPECT_NE(ini.LastError(), "");
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ReadFile(path_), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  }

  // A folder that cannot be written (not enforced for the superuser).
  if (::geteuid() != 0) {
    // The file itself stays writable, so writing over it in place would succeed. The expected
    // failure shows that the update needs to create a new file in the folder, which is what
    // protects the old contents.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    TIniFile ini(path_);
    ini.WriteString("S", "k", "new");
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_NE(ini.LastError(), "");
    EXPECT_EQ(ReadFile(path_), old);
  }

  // A folder that does not exist.
  TIniFile missing(dir_ + "/no/such/folder.ini");
  missing.WriteString("S", "k", "v");
  EXPECT_FALSE(missing.UpdateFile());
  EXPECT_NE(missing.LastError(), "");
  // The update does not create folders on the way to the file.
  EXPECT_FALSE(fs::exists(dir_ + "/no"));
}

}  // namespace
