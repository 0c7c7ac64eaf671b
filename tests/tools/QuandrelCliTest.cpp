// quandrel-cli from the outside: files written here with the core, the program run on them, its
// output and exit status checked.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/BT_Textlabel.h"
#include "core/Bt_pin.h"
#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/GrundBT.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#ifdef QD_WITH_BLOCKS_LOGIC
#include "blocks/logic/BT_Gates.h"
#include "blocks/logic/LogicClasses.h"
#endif

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

struct CliRun {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out, err;
};

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

Bytes ReadBytes(const std::string& path) {
  std::string s = ReadText(path);
  return Bytes(s.begin(), s.end());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

class QuandrelCli : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterCoreClasses();
#ifdef QD_WITH_BLOCKS_LOGIC
    RegisterLogicClasses();
#endif
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quandrel-cli-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") ::unlink((dir_ + "/" + n).c_str());
      }
      ::closedir(d);
    }
    ::rmdir(dir_.c_str());
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") out.push_back(n);
      }
      ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // Runs the program with `args`, its output going to files of the test folder.
  CliRun Cli(const std::vector<std::string>& args) {
    std::string outPath = dir_ + "/.stdout", errPath = dir_ + "/.stderr";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all{QD_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    CliRun run;
    int rc = posix_spawn(&pid, QD_CLI_PATH, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      run.err = "spawn failed";
      return run;
    }
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    run.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    return run;
  }

  std::string dir_;
};

// A circuit stream as the clipboard writes it.
Bytes ClipboardBytes(TPlatine& board) {
  TMemoryStream s;
  {
    TWriter w(s, kClipboardBufferSize);
    board.SaveCircuit(s, w, false);
  }
  return s.Bytes();
}

template <class T>
T* Put(TPlatine& board, T* block, int x, int y) {
  block->X = x;
  block->Y = y;
  block->UpdateGeometry();
  board.AddItem(block);
  board.CreatePinStubs(*block);
  board.RenumberClass(typeid(*block));
  return block;
}

// Connector, a standard block with two outputs, a wire and a label.
Bytes CoreStream() {
  TPlatine board;
  auto* pin = Put(board, new TBTPin, 100, 100);
  pin->PinName = "IN";
  auto* block = Put(board, new TGrundBT, 400, 100);
  block->SetInputCount(1);
  block->SetOutputCount(2);
  block->SetLabel("Z\xE4hler");
  board.AddSegment({60, 140}, {360, 140});
  auto* label = new TText;
  label->X = 20;
  label->Y = 30;
  label->Text = "Hallo";
  board.AddItem(label);
  return ClipboardBytes(board);
}

TEST_F(QuandrelCli, HelpAndWrongArguments) {
  CliRun help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: quandrel-cli", 0), 0u);
  for (const char* word : {"dump FILE", "resave IN OUT", "sim FILE STEPS"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;

  WriteBytes(Path("c.qdc"), CoreStream());
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"frobnicate"},
      {"dump"},
      {"dump", "a", "b"},
      {"resave", Path("c.qdc")},
      {"sim", Path("c.qdc")},
      {"sim", Path("c.qdc"), "-1"},
      {"sim", Path("c.qdc"), "12x"},
      {"sim", Path("c.qdc"), ""},
  };
  for (const auto& args : wrong) {
    CliRun r = Cli(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
    EXPECT_TRUE(r.out.empty());
  }
}

TEST_F(QuandrelCli, DumpListsEveryValueWithOffsetAndMeaning) {
  WriteBytes(Path("c.qdc"), CoreStream());
  CliRun r = Cli({"dump", Path("c.qdc")});
  ASSERT_EQ(r.status, 0) << r.err;
  const char* expected[] = {
      "# circuit stream, ",
      "000000  02 04 ",                          // the count, with its bytes
      "Integer 4",
      "item count",
      "item 1 of 4: TBTPin",
      "String \"TBTPin\"",
      "Integer 100",
      "String \"IN\"",
      "item 2 of 4: TGrundBT",
      "Inverted A1",
      "String \"Z\xC3\xA4hler\" (UTF-8)",
      "HasElement",
      "item 3 of 4: TSegment",
      "Integer 360",
      "DotAtEnd",
      "item 4 of 4: TText",
      "ShortString[31] \"Arial\"",
      "ShortString[50] \"Hallo\"",
      "Int16 30",
  };
  for (const char* e : expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
}

TEST_F(QuandrelCli, DumpOfADamagedFileShowsWhatItCanAndFails) {
  Bytes bytes = CoreStream();
  bytes.resize(bytes.size() - 10);
  WriteBytes(Path("cut.qdc"), bytes);
  CliRun r = Cli({"dump", Path("cut.qdc")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Stream-Lesefehler"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("item 3 of 4: TSegment"), std::string::npos);
  EXPECT_NE(r.out.find("# read error: Stream-Lesefehler"), std::string::npos);
  EXPECT_NE(r.out.find("not readable as items"), std::string::npos);

  // Bytes behind the last item are listed, and the file is refused like the other commands do.
  bytes = CoreStream();
  bytes.push_back(9);
  WriteBytes(Path("long.qdc"), bytes);
  r = Cli({"dump", Path("long.qdc")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("after the items"), std::string::npos);
  EXPECT_NE(r.out.find("Boolean True"), std::string::npos);
  EXPECT_NE(r.err.find("1 bytes follow the circuit stream"), std::string::npos);
}

TEST_F(QuandrelCli, ResaveWritesTheSameBytesThroughARename) {
  Bytes bytes = CoreStream();
  WriteBytes(Path("in.qdc"), bytes);
  WriteBytes(Path("out.qdc"), Bytes{1, 2, 3});
  CliRun r = Cli({"resave", Path("in.qdc"), Path("out.qdc")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(Path("out.qdc")), bytes);
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.qdc", "out.qdc"}));  // no temporary left
  struct stat st {};
  ASSERT_EQ(::stat(Path("out.qdc").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IRGRP, 0u);  // a saved file, not a private temporary

  // A damaged input leaves the old output alone.
  Bytes bad = bytes;
  bad.resize(bad.size() / 2);
  WriteBytes(Path("bad.qdc"), bad);
  r = Cli({"resave", Path("bad.qdc"), Path("out.qdc")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.qdc: Stream-Lesefehler"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(Path("out.qdc")), bytes);

  // An output folder that does not exist is reported, nothing is written.
  r = Cli({"resave", Path("in.qdc"), Path("missing/out.qdc")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing/out.qdc"), std::string::npos);
  r = Cli({"resave", Path("nothing.qdc"), Path("x.qdc")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nothing.qdc"), std::string::npos);
}

TEST_F(QuandrelCli, SimReportsReadErrorsWithTheirMessages) {
  Bytes bytes = CoreStream();
  struct Case {
    Bytes bytes;
    const char* message;
  } cases[] = {
      {Bytes(bytes.begin(), bytes.begin() + 20), "Stream-Lesefehler"},
      {Bytes{2, 1, 6, 6, 'T', 'B', 'T', 'F', 'o', 'o', 2, 0}, "Klasse TBTFoo nicht gefunden"},
      {Bytes{2, 1, 5, 0, 0, 0, 0}, "Ung\xC3\xBCltiger Eigenschaftswert"},
      {[&] { Bytes b = bytes; b.push_back(8); return b; }(), "1 bytes follow the circuit stream"},
  };
  for (const Case& c : cases) {
    WriteBytes(Path("bad.qdc"), c.bytes);
    CliRun r = Cli({"sim", Path("bad.qdc"), "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST_F(QuandrelCli, SimPrintsEveryBlockWithItsOutputs) {
  WriteBytes(Path("c.qdc"), CoreStream());
  CliRun r = Cli({"sim", Path("c.qdc"), "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Connectors are no blocks of the run; the plain block has no prefix and drives nothing.
  EXPECT_EQ(r.out, "MAIN.1 0 0\n");
}

#ifdef QD_WITH_BLOCKS_LOGIC
// A ground block through an inverter into an AND gate, and an inverter fed back onto itself.
Bytes LogicStream() {
  TPlatine board;
  auto* gnd = Put(board, new TBTMasse, 100, 100);
  auto* inv = Put(board, new TBTInverter, 400, 100);
  auto* gate = Put(board, new TBTAnd, 800, 100);
  auto* osc = Put(board, new TBTInverter, 400, 600);
  auto tip = [](TBauteilPin& p) { return TPoint{p.X, p.Y}; };
  auto wire = [&](TPoint a, TPoint b) {
    if (a.Y == b.Y) {
      board.AddSegment(a, b);
    } else {
      board.AddSegment(a, {b.X, a.Y});
      board.AddSegment({b.X, a.Y}, b);
    }
  };
  wire(tip(gnd->Outputs[0]), tip(inv->Inputs[0]));
  wire(tip(inv->Outputs[0]), tip(gate->Inputs[0]));
  wire(tip(osc->Inputs[0]), tip(osc->Outputs[0]));
  return ClipboardBytes(board);
}

TEST_F(QuandrelCli, SimRunsLogicBlocksForTheGivenSteps) {
  WriteBytes(Path("logic.qdc"), LogicStream());
  CliRun r = Cli({"sim", Path("logic.qdc"), "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "MAIN.1 0\nMAIN.INV1 5\nMAIN.AND1 5\nMAIN.INV2 5\n");
  r = Cli({"sim", Path("logic.qdc"), "4"});
  EXPECT_EQ(r.out, "MAIN.1 0\nMAIN.INV1 5\nMAIN.AND1 5\nMAIN.INV2 0\n");
  r = Cli({"sim", Path("logic.qdc"), "0"});
  EXPECT_EQ(r.status, 0);

  CliRun resave = Cli({"resave", Path("logic.qdc"), Path("logic2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(ReadBytes(Path("logic2.qdc")), ReadBytes(Path("logic.qdc")));
}
#endif

// Project files: header, circuit with print trailer, then front-panel sections kept as bytes.
TEST_F(QuandrelCli, ProjectFilesKeepHeaderTrailerAndPanelSections) {
  TPlatine board;
  Put(board, new TGrundBT, 100, 100)->SetOutputCount(1);
  board.PrintHeadline = "Kopf";
  TFileImageStream s;
  {
    TWriter w(s, kClipboardBufferSize);
    const uint8_t header[5] = {2, 0, 0, 44, 0};
    w.Write(header, 5);
    board.SaveCircuit(s, w, false);
    w.WriteInteger(0);   // stands for the design section
    w.WriteString("panel");
  }
  WriteBytes(Path("p.prj"), s.Bytes());

  CliRun dump = Cli({"dump", Path("p.prj")});
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char* e : {"# project file", "file version 44", "print settings", "String \"Kopf\"",
                        "PrintHeadline", "PrintLines count", "front-panel sections",
                        "String \"panel\""})
    EXPECT_NE(dump.out.find(e), std::string::npos) << e << "\n" << dump.out;

  CliRun resave = Cli({"resave", Path("p.prj"), Path("q.prj")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(ReadBytes(Path("q.prj")), s.Bytes());

  CliRun sim = Cli({"sim", Path("p.prj"), "1"});
  EXPECT_EQ(sim.status, 0);
  EXPECT_EQ(sim.out, "MAIN.1 0\n");

  // Older versions are read, but their panel sections cannot be written in the current layout.
  Bytes old = s.Bytes();
  old[3] = 43;
  WriteBytes(Path("old.prj"), old);
  EXPECT_EQ(Cli({"sim", Path("old.prj"), "1"}).status, 0);
  CliRun refused = Cli({"resave", Path("old.prj"), Path("r.prj")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("version 43"), std::string::npos);
}

// Fixtures kept in the repository: each must still be read and re-saved byte for byte.
TEST_F(QuandrelCli, StoredFixturesResaveUnchanged) {
  const char* data = std::getenv("QD_TEST_DATA");
  std::string folder = std::string(data && *data ? data : QD_TEST_DATA_DIR) + "/circuits";
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && (n.ends_with(".qdc") || n.ends_with(".prj"))) names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  // Counting them makes a fixture that silently stops being found fail the run.
  EXPECT_EQ(names.size(), 2u);
  for (const std::string& n : names) {
    CliRun r = Cli({"resave", folder + "/" + n, Path(n)});
    EXPECT_EQ(r.status, 0) << n << ": " << r.err;
    EXPECT_EQ(ReadBytes(Path(n)), ReadBytes(folder + "/" + n)) << n;
    EXPECT_EQ(Cli({"dump", folder + "/" + n}).status, 0) << n;
  }
}

// Damaged files never crash the program: each run ends with status 0 or 1.
TEST_F(QuandrelCli, DamagedFilesNeverCrashTheProgram) {
  Bytes good = CoreStream();
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    Bytes bytes = good;
    if (seed % 3 == 0) bytes.resize(rng() % bytes.size());
    for (int k = 0; k < 2 && !bytes.empty(); ++k) bytes[rng() % bytes.size()] ^= (uint8_t)(1 + rng() % 255);
    WriteBytes(Path("f.qdc"), bytes);
    for (const char* cmd : {"dump", "sim"}) {
      std::vector<std::string> args{cmd, Path("f.qdc")};
      if (std::string(cmd) == "sim") args.push_back("2");
      CliRun r = Cli(args);
      EXPECT_TRUE(r.status == 0 || r.status == 1) << cmd << " seed " << seed << " status " << r.status
                                                  << "\n" << r.err;
    }
  }
}

}  // namespace
