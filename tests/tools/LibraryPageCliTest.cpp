// quandrel-cli on the library's page files and on the shipped example projects: every page and
// every example is read, re-saved byte for byte and listed; a page's samples run.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/ClassRegistration.h"
#include "app/LibraryPages.h"
#include "core/Bauteil.h"
#include "core/Iobt.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The names in `folder` ending in `ext`, sorted.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& ext) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > ext.size() && n.ends_with(ext)) out.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class LibraryPageCli : public ::testing::Test {
protected:
  void SetUp() override { RegisterAllClasses(); }
  std::string Path(const std::string& name) const { return tmp_.File(name); }
  CliRun Cli(const std::vector<std::string>& args) {
    return RunProgram(QD_CLI_PATH, args, tmp_.Path());
  }
  std::string Page(const std::string& name) const {
    return std::string(QD_LIBRARY_PAGES_DIR) + "/" + name;
  }

  TempDir tmp_;
};

// Every shipped page: re-saved byte for byte, listed item by item as the library reads it.
TEST_F(LibraryPageCli, EveryShippedPageResavesByteForByteAndDumps) {
  std::vector<std::string> pages = FilesIn(QD_LIBRARY_PAGES_DIR, ".bib");
  // The page table's 57 rows name 56 files (two rows share one): a page that is no longer found
  // fails here.
  ASSERT_EQ(pages.size(), 56u);
  int withItems = 0;
  for (const std::string& name : pages) {
    SCOPED_TRACE(name);
    const Bytes shipped = FileBytes(Page(name));
    std::vector<std::unique_ptr<TBauteil>> items;
    ASSERT_NO_THROW(ReadLibraryPage(shipped, items));

    CliRun r = Cli({"resave", Page(name), Path("out.bib")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(FileBytes(Path("out.bib")), shipped);

    CliRun d = Cli({"dump", Page(name)});
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(
        d.out.rfind(
            "# library page, " + std::to_string(shipped.size()) + " bytes, file version 44\n", 0),
        0u)
        << d.out.substr(0, 200);
    EXPECT_EQ(d.out.find("read error"), std::string::npos);
    EXPECT_EQ(d.out.find("not readable"), std::string::npos);
    EXPECT_EQ(d.out.find("HasElement"), std::string::npos);  // pages carry no element parts
    const std::string n = std::to_string(items.size());
    EXPECT_EQ(CountOf(d.out, " of " + n + ": "), items.size());
    for (size_t i = 0; i < items.size(); ++i)
      EXPECT_NE(d.out.find("item " + std::to_string(i + 1) + " of " + n + ": " +
                           std::string(items[i]->ClassName()) + "\n"),
                std::string::npos)
          << i;
    if (!items.empty()) ++withItems;
  }
  // All but the one page that offers nothing ("digital.bib").
  EXPECT_EQ(withItems, 55);
}

// What follows the items is kept and listed, and is no error; letter case of the name does not
// matter; a damaged page is refused with the reader's message and leaves the output alone.
TEST_F(LibraryPageCli, BytesBehindTheItemsAreKeptAndDamagedPagesRefused) {
  const Bytes gates = FileBytes(Page("gatter.bib"));
  ASSERT_GT(gates.size(), 20u);
  // A print trailer's first values as a developer page carries them: Integer 100, Boolean True.
  Bytes trailed = gates;
  for (uint8_t b : {2, 100, 9}) trailed.push_back(b);
  WriteFileBytes(Path("GATTER.BIB"), trailed);
  CliRun r = Cli({"resave", Path("GATTER.BIB"), Path("out.Bib")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileBytes(Path("out.Bib")), trailed);
  r = Cli({"dump", Path("GATTER.BIB")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("after the items, not read by the library (by tags):"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Integer 100"), std::string::npos);

  // An empty page of 0 or 1 byte stays as it is.
  for (Bytes empty : {Bytes{}, Bytes{0}}) {
    WriteFileBytes(Path("empty.bib"), empty);
    r = Cli({"resave", Path("empty.bib"), Path("e.bib")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FileBytes(Path("e.bib")), empty);
    r = Cli({"dump", Path("empty.bib")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("# no items"), std::string::npos) << r.out;
    r = Cli({"sim", Path("empty.bib"), "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }

  WriteFileBytes(Path("good.bib"), gates);
  ASSERT_EQ(Cli({"resave", Path("good.bib"), Path("kept.bib")}).status, 0);
  struct Case {
    Bytes bytes;
    const char* message;
  } cases[] = {
      {Bytes(gates.begin(), gates.begin() + 3), "Stream-Lesefehler"},
      {Bytes(gates.begin(), gates.end() - 4), "Stream-Lesefehler"},
      // The first class name's tag made an Integer's.
      {[&] {
         Bytes b = gates;
         b[7] = 2;
         return b;
       }(),
       "Ung\xC3\xBCltiger Eigenschaftswert"},
      {[&] {
         Bytes b = gates;
         b[10] = 'X';
         return b;
       }(),
       "Klasse TXTAnd nicht gefunden"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(Path("bad.bib"), c.bytes);
    for (const char* cmd : {"resave", "dump", "sim"}) {
      std::vector<std::string> args{cmd, Path("bad.bib")};
      if (std::string(cmd) == "resave") args.push_back(Path("kept.bib"));
      if (std::string(cmd) == "sim") args.push_back("1");
      r = Cli(args);
      EXPECT_EQ(r.status, 1) << cmd << " " << c.message;
      EXPECT_NE(r.err.find("bad.bib: " + std::string(c.message)), std::string::npos)
          << cmd << ": " << r.err;
    }
    EXPECT_EQ(FileBytes(Path("kept.bib")), gates);
  }
}

// Damaged pages never crash the program: each run ends with status 0 or 1.
TEST_F(LibraryPageCli, DamagedPagesNeverCrashTheProgram) {
  const Bytes good = FileBytes(Page("Regler.bib"));
  ASSERT_GT(good.size(), 20u);
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    Bytes bytes = good;
    if (seed % 3 == 0) bytes.resize(rng() % bytes.size());
    for (int k = 0; k < 2 && !bytes.empty(); ++k)
      bytes[rng() % bytes.size()] ^= (uint8_t)(1 + rng() % 255);
    WriteFileBytes(Path("f.bib"), bytes);
    for (const char* cmd : {"dump", "resave", "sim"}) {
      std::vector<std::string> args{cmd, Path("f.bib")};
      if (std::string(cmd) == "resave") args.push_back(Path("o.bib"));
      if (std::string(cmd) == "sim") args.push_back("2");
      CliRun r = Cli(args);
      EXPECT_TRUE(r.status == 0 || r.status == 1)
          << cmd << " seed " << seed << " status " << r.status << "\n"
          << r.err;
    }
  }
}

// sim runs a page's samples as blocks taken from the library: each gets its element and runs.
TEST_F(LibraryPageCli, SimRunsAPagesSamples) {
  const Bytes gates = FileBytes(Page("gatter.bib"));
  std::vector<std::unique_ptr<TBauteil>> items;
  ReadLibraryPage(gates, items);
  ASSERT_GT(items.size(), 3u);
  CliRun r = Cli({"sim", Page("gatter.bib"), "2", "--step-time", "10"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountOf(r.out, "\n"), items.size()) << r.out;
  EXPECT_EQ(CountOf(r.out, "MAIN."), items.size()) << r.out;
  // Open inputs are high; the samples' pins do not meet (all samples lie at one place on the
  // page, and joined outputs would show one value).
  EXPECT_EQ(r.out,
            "MAIN.AND1 5\nMAIN.NAND1 0\nMAIN.OR1 5\nMAIN.NOR1 0\nMAIN.EXOR1 0\nMAIN.INV1 0\n");
  // The page itself is not touched.
  EXPECT_EQ(FileBytes(Page("gatter.bib")), gates);

  CliRun help = Cli({"--help"});
  EXPECT_NE(help.out.find("A FILE whose name ends in .bib (any letter case) is a library page"),
            std::string::npos);
}

// The example projects shipped with the program: each re-saved byte for byte and listed.
TEST_F(LibraryPageCli, ShippedExamplesResaveByteForByte) {
  std::vector<std::string> examples = FilesIn(QD_EXAMPLES_DIR, ".prj");
  ASSERT_EQ(examples.size(), 8u);
  for (const std::string& name : examples) {
    SCOPED_TRACE(name);
    const std::string in = std::string(QD_EXAMPLES_DIR) + "/" + name;
    CliRun r = Cli({"resave", in, Path("out.prj")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FileBytes(Path("out.prj")), FileBytes(in));
    CliRun d = Cli({"dump", in});
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.out.rfind("# project file, ", 0), 0u);
    EXPECT_NE(d.out.find("front-panel window"), std::string::npos);
  }
}

}  // namespace
