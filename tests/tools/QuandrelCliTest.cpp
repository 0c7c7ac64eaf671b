// quandrel-cli from the outside: circuit streams written here with the core and projects written
// with the program's own project code, the program run on them, its output and exit status
// checked.
#include <gtest/gtest.h>

#include "support/BoardRig.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/CliRun.h"
#include "support/FakeLibrary.h"
#include "support/LogicFamilies.h"
#include "app/ClassRegistration.h"
#include "app/HeadlessProject.h"
#include "blocks/analog/BT_Arithmetic.h"
#include "blocks/analog/BT_Controllers.h"
#include "blocks/analog/BT_Generators.h"
#include "blocks/analog/BT_Transfer.h"
#include "blocks/analog/BT_Formel.h"
#include "blocks/analog/BT_SignalShaping.h"
#include "blocks/logic/BT_Clocks.h"
#include "blocks/logic/BT_Counters.h"
#include "blocks/logic/BT_Gates.h"
#include "core/BT_Makro.h"
#include "drivers/meters/IO_HID.h"
#include "core/BT_Textlabel.h"
#include "core/Bt_pin.h"
#include "panel/controls/FP_Schalter.h"
#include "panel/recorders/FP_Yt_Schreiber.h"
#include "panel/framework/Design.h"
#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/GrundBT.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "hardware/BT_Hardware.h"
#include "drivers/serial/SerialDrivers.h"
#include "hardware/DeviceClass.h"
#include "panel/framework/Decorations.h"
#include "panel/framework/Design.h"
#include "support/TempDir.h"
#include "tools/CircuitDump.h"
#include "tools/CliFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

class QuandrelCli : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterAllClasses();
    dir_ = tmp_.Path();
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
  CliRun Cli(const std::vector<std::string>& args) { return RunProgram(QD_CLI_PATH, args, dir_); }

  TempDir tmp_;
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
  return &PlaceBlock(board, block, x, y);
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
  for (const char* word : {"dump FILE", "resave IN OUT", "sim FILE STEPS", "--step-time MS",
                           "designators are the stored ones"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;

  WriteFileBytes(Path("c.qdc"), CoreStream());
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
      {"sim", Path("c.qdc"), "3", "--step-time"},
      {"sim", Path("c.qdc"), "3", "--step-time", "0"},
      {"sim", Path("c.qdc"), "3", "--step-time", "-1"},
      {"sim", Path("c.qdc"), "3", "--step-time", "1ms"},
      {"sim", Path("c.qdc"), "3", "--step-time", "nan"},
      {"sim", Path("c.qdc"), "3", "--step-time", "0.00001"},
      {"sim", Path("c.qdc"), "3", "--step-time", "1e3"},
      {"sim", Path("c.qdc"), "3", "--step-time", "."},
      {"sim", Path("c.qdc"), "3", "--step-time", "0.0000"},
      {"sim", Path("c.qdc"), "3", "--step-time", "86400000.0001"},
      {"sim", Path("c.qdc"), "--step-time", "1"},
      {"dump", Path("c.qdc"), "--step-time", "1"},
  };
  for (const auto& args : wrong) {
    CliRun r = Cli(args);
    EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
    // The reason and a pointer to the help, not the whole help behind it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_EQ(r.err.rfind("quandrel-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("quandrel-cli --help"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST_F(QuandrelCli, DumpListsEveryValueWithOffsetAndMeaning) {
  WriteFileBytes(Path("c.qdc"), CoreStream());
  CliRun r = Cli({"dump", Path("c.qdc")});
  ASSERT_EQ(r.status, 0) << r.err;
  const char* expected[] = {
      "# circuit stream, ",
      "000000  02 04 ",  // the count, with its bytes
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
  WriteFileBytes(Path("cut.qdc"), bytes);
  CliRun r = Cli({"dump", Path("cut.qdc")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Stream-Lesefehler"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("item 3 of 4: TSegment"), std::string::npos);
  EXPECT_NE(r.out.find("# read error: Stream-Lesefehler"), std::string::npos);
  EXPECT_NE(r.out.find("not readable as items"), std::string::npos);

  // Bytes behind the last item are listed, and the file is refused like the other commands do.
  bytes = CoreStream();
  bytes.push_back(9);
  WriteFileBytes(Path("long.qdc"), bytes);
  r = Cli({"dump", Path("long.qdc")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("after the items"), std::string::npos);
  EXPECT_NE(r.out.find("Boolean True"), std::string::npos);
  EXPECT_NE(r.err.find("1 bytes follow the circuit stream"), std::string::npos);
}

TEST_F(QuandrelCli, ResaveWritesTheSameBytesThroughARename) {
  Bytes bytes = CoreStream();
  WriteFileBytes(Path("in.qdc"), bytes);
  WriteFileBytes(Path("out.qdc"), Bytes{1, 2, 3});
  CliRun r = Cli({"resave", Path("in.qdc"), Path("out.qdc")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileBytes(Path("out.qdc")), bytes);
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.qdc", "out.qdc"}));  // no temporary left
  struct stat st {};
  ASSERT_EQ(::stat(Path("out.qdc").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IRGRP, 0u);  // a saved file, not a private temporary

  // A damaged input leaves the old output alone.
  Bytes bad = bytes;
  bad.resize(bad.size() / 2);
  WriteFileBytes(Path("bad.qdc"), bad);
  r = Cli({"resave", Path("bad.qdc"), Path("out.qdc")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.qdc: Stream-Lesefehler"), std::string::npos) << r.err;
  EXPECT_EQ(FileBytes(Path("out.qdc")), bytes);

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
      {[&] {
         Bytes b = bytes;
         b.push_back(8);
         return b;
       }(),
       "1 bytes follow the circuit stream"},
  };
  for (const Case& c : cases) {
    WriteFileBytes(Path("bad.qdc"), c.bytes);
    CliRun r = Cli({"sim", Path("bad.qdc"), "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << ": " << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST_F(QuandrelCli, SimPrintsEveryBlockWithItsOutputs) {
  WriteFileBytes(Path("c.qdc"), CoreStream());
  CliRun r = Cli({"sim", Path("c.qdc"), "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Connectors are no blocks of the run; the plain block has no prefix and drives nothing.
  EXPECT_EQ(r.out, "MAIN.1 0 0\n");
}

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
  WriteFileBytes(Path("logic.qdc"), LogicStream());
  CliRun r = Cli({"sim", Path("logic.qdc"), "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "MAIN.1 0\nMAIN.INV1 5\nMAIN.AND1 5\nMAIN.INV2 5\n");
  r = Cli({"sim", Path("logic.qdc"), "4"});
  EXPECT_EQ(r.out, "MAIN.1 0\nMAIN.INV1 5\nMAIN.AND1 5\nMAIN.INV2 0\n");
  // Simulated time changes nothing for blocks that do not read it; the option may stand
  // before or after the step count.
  r = Cli({"sim", Path("logic.qdc"), "4", "--step-time", "0.5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "MAIN.1 0\nMAIN.INV1 5\nMAIN.AND1 5\nMAIN.INV2 0\n");
  r = Cli({"sim", "--step-time", "20", Path("logic.qdc"), "4"});
  EXPECT_EQ(r.out, "MAIN.1 0\nMAIN.INV1 5\nMAIN.AND1 5\nMAIN.INV2 0\n");
  r = Cli({"sim", Path("logic.qdc"), "0"});
  EXPECT_EQ(r.status, 0);

  CliRun resave = Cli({"resave", Path("logic.qdc"), Path("logic2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("logic2.qdc")), FileBytes(Path("logic.qdc")));
}
// An alarm clock block whose element keeps its alarm at 00:00:00: the simulated clock starts
// at the given local time and moves on with the steps, so the alarm passes only in the run
// that crosses midnight.
TEST_F(QuandrelCli, StartTimeSetsTheSimulatedWallClock) {
  setenv("TZ", "UTC", 1);
  TPlatine board;
  Put(board, static_cast<TIOBauteil*>(CircuitClasses().Create("TBTSchaltUhr").release()), 400, 100);
  WriteFileBytes(Path("alarm.qdc"), ClipboardBytes(board));
  CliRun r = Cli({"sim", Path("alarm.qdc"), "100", "--step-time", "50", "--start-time",
                  "2024-01-01T23:59:58"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "MAIN.Ti1 5\n");
  r = Cli({"sim", Path("alarm.qdc"), "100", "--step-time", "50", "--start-time",
           "2024-01-01T12:00:00"});
  EXPECT_EQ(r.out, "MAIN.Ti1 0\n");
  for (const char* bad :
       {"2024-01-01", "2024-02-30T00:00:00", "2024-01-01T24:00:00", "2024-01-01 12:00:00"}) {
    r = Cli({"sim", Path("alarm.qdc"), "1", "--step-time", "50", "--start-time", bad});
    EXPECT_EQ(r.status, 2) << bad;
  }
  r = Cli({"sim", Path("alarm.qdc"), "1", "--start-time", "2024-01-01T12:00:00"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(Cli({"--help"}).out.find("--start-time"), std::string::npos);
}

// A stop block on an oscillator: its input falls in the second step, and the run ends after it.
TEST_F(QuandrelCli, AStopBlockEndsTheRunAfterItsStep) {
  TPlatine board;
  auto* osc = Put(board, new TBTInverter, 400, 100);
  auto* stop = static_cast<TIOBauteil*>(CircuitClasses().Create("TBTStop").release());
  Put(board, stop, 800, 100);
  board.AddSegment({osc->Inputs[0].X, osc->Inputs[0].Y}, {osc->Outputs[0].X, osc->Outputs[0].Y});
  board.AddSegment({osc->Outputs[0].X, osc->Outputs[0].Y}, {stop->Inputs[0].X, stop->Inputs[0].Y});
  WriteFileBytes(Path("stop.qdc"), ClipboardBytes(board));
  CliRun r = Cli({"sim", Path("stop.qdc"), "101"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "MAIN.INV1 0\nMAIN.Stp1\n");
}

// One block of every register, routing, arithmetic, memory and jump class: read, run and resaved
// byte for byte.
TEST_F(QuandrelCli, FurtherLogicBlocksRunAndResaveUnchanged) {
  TPlatine board;
  int x = 200;
  for (const char* name : kFurtherLogicClasses) {
    auto* b = static_cast<TIOBauteil*>(CircuitClasses().Create(name).release());
    ASSERT_NE(b, nullptr) << name;
    Put(board, b, x, 200);
    x += 500;
  }
  WriteFileBytes(Path("family.qdc"), ClipboardBytes(board));
  CliRun r = Cli({"sim", Path("family.qdc"), "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Open inputs read high: the 4-bit adder shows 15 + 15 + 1, the 7-segment decoder (input 15)
  // is dark, the 4-channel multiplexer passes D3.
  EXPECT_NE(r.out.find("MAIN.4ADD1 5 5 5 5 5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MAIN.7SDEC1 0 0 0 0 0 0 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MAIN.4MUX1 0 5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MAIN.JMPT1 0\n"), std::string::npos) << r.out;
  CliRun resave = Cli({"resave", Path("family.qdc"), Path("family2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("family2.qdc")), FileBytes(Path("family.qdc")));
  CliRun dump = Cli({"dump", Path("family.qdc")});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("AddressFrom"), std::string::npos);
}

// ---- project files ---------------------------------------------------------------------------

std::string DataFile(const std::string& name) {
  const char* data = std::getenv("QD_TEST_DATA");
  return std::string(data && *data ? data : QD_TEST_DATA_DIR) + "/" + name;
}

// tests/data/app/gates.prj, saved by the program: an inverter whose input is wired to its own
// output (so it toggles every step, high after odd steps) drives the clock of a 4-bit counter,
// which counts falling edges and whose "/RCO" shows one step late that the count was 15; an
// AND gate is wired to the counter's Q0 and Q1. `start` is a count restored at the start.
std::string GatesAfter(long steps, int start = 0) {
  auto level = [](bool high) { return high ? " 5" : " 0"; };
  auto count = [&](long n) { return (int)((start + n / 2) % 16); };
  int c = count(steps);
  bool rco = steps >= 1 && count(steps - 1) == 15;
  std::string out = std::string("MAIN.INV1") + level(steps % 2 == 1) + "\n";
  out += std::string("MAIN.ZBIN1") + level(rco);
  for (int bit = 3; bit >= 0; --bit) out += level((c >> bit) & 1);
  out += std::string("\nMAIN.AND1") + level((c & 3) == 3) + "\n";
  return out;
}

TEST_F(QuandrelCli, AStoredProjectResavesByteForByteAndRunsItsCircuit) {
  Bytes original = FileBytes(DataFile("app/gates.prj"));
  ASSERT_FALSE(original.empty());
  WriteFileBytes(Path("gates.prj"), original);

  CliRun r = Cli({"resave", Path("gates.prj"), Path("again.prj")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileBytes(Path("again.prj")), original);
  r = Cli({"resave", Path("gates.prj"), Path("gates.prj")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileBytes(Path("gates.prj")), original);
  // An output folder that does not exist is reported, nothing is written.
  r = Cli({"resave", Path("gates.prj"), Path("missing/out.prj")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing/out.prj"), std::string::npos) << r.err;

  for (long steps : {0L, 1L, 2L, 3L, 6L, 7L, 10L, 30L, 31L, 32L, 33L, 100L}) {
    r = Cli({"sim", Path("gates.prj"), std::to_string(steps)});
    ASSERT_EQ(r.status, 0) << steps << ": " << r.err;
    EXPECT_EQ(r.out, GatesAfter(steps)) << steps;
  }
  // Neither command leaves anything else behind (no temporary, no settings file, no backup).
  EXPECT_EQ(Files(), (std::vector<std::string>{"again.prj", "gates.prj"}));
}

TEST_F(QuandrelCli, SimStartsAProjectFromItsRetainedStates) {
  WriteFileBytes(Path("gates.prj"), FileBytes(DataFile("app/gates.prj")));
  const std::string settings = "[MAIN.ZBIN1]\r\nZ=14\r\n";
  WriteFileBytes(Path("GATES_Default.set"), Bytes(settings.begin(), settings.end()));
  for (long steps : {0L, 2L, 3L, 4L, 5L}) {
    CliRun r = Cli({"sim", Path("gates.prj"), std::to_string(steps)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, GatesAfter(steps, 14)) << steps;
  }
  // The run's end writes nothing back.
  EXPECT_EQ(ReadText(Path("GATES_Default.set")), settings);
  EXPECT_EQ(Files(), (std::vector<std::string>{"GATES_Default.set", "gates.prj"}));
}

TEST_F(QuandrelCli, DumpShowsTheProjectsFrontPanelSections) {
  WriteFileBytes(Path("gates.prj"), FileBytes(DataFile("app/gates.prj")));
  CliRun r = Cli({"dump", Path("gates.prj")});
  ASSERT_EQ(r.status, 0) << r.err;
  const char* expected[] = {
      "# project file, 481 bytes, file version 44",
      "item 2 of 7: TBTCNT4",
      "String \"4-bit Z\xC3\xA4hler\" (UTF-8)",
      "print settings",
      "PrintLines count",
      "front-panel design",
      "decoration count",
      "design settings",
      "BevelWidth",
      "HtmlFooter count",
      "front-panel window",
      "Int16 600                          Width",
      "ShortString[50] \"Frontplatte\"      Title",
      "String \"Frontplatte 1\"             Tabs 0",
      "Colour $00D8E9EC                   PanelColor",
      "WebServerPath",
      "Boolean False                      FullScreen",
  };
  for (const char* e : expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
  EXPECT_EQ(r.out.find("raw "), std::string::npos) << r.out;  // every byte has its place

  // Bytes behind the window record are not read by the program: listed, and no error.
  Bytes longer = FileBytes(Path("gates.prj"));
  longer.push_back(9);
  WriteFileBytes(Path("long.prj"), longer);
  r = Cli({"dump", Path("long.prj")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("after the front-panel window, not read"), std::string::npos);
  EXPECT_EQ(Cli({"sim", Path("long.prj"), "1"}).status, 0);
}

TEST_F(QuandrelCli, AnOlderProjectIsReadAndResavedInTheCurrentVersion) {
  // Version 43 lacks the window state and the full-screen flag at the end of the window record.
  Bytes current = FileBytes(DataFile("app/gates.prj"));
  ASSERT_GE(current.size(), 3u);
  Bytes old(current.begin(), current.end() - 3);
  ASSERT_EQ(Bytes(current.end() - 3, current.end()), (Bytes{2, 0, 8}));
  old[3] = 43;
  WriteFileBytes(Path("old.prj"), old);

  CliRun dump = Cli({"dump", Path("old.prj")});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("file version 43"), std::string::npos);
  EXPECT_NE(dump.out.find("WebRefreshSeconds"), std::string::npos);
  EXPECT_EQ(dump.out.find("WindowState"), std::string::npos);
  CliRun sim = Cli({"sim", Path("old.prj"), "6"});
  EXPECT_EQ(sim.status, 0) << sim.err;
  EXPECT_EQ(sim.out, GatesAfter(6));
  CliRun resave = Cli({"resave", Path("old.prj"), Path("new.prj")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("new.prj")), current);
}

TEST_F(QuandrelCli, DamagedProjectsAreRefusedWithTheReadError) {
  const Bytes good = FileBytes(DataFile("app/gates.prj"));
  ASSERT_EQ(good.size(), 481u);
  // Offsets of the stored project (see `dump`): the first class name, the design's decoration
  // count and inner bevel, the window title's length byte.
  ASSERT_EQ(good[0x0A], 'B');
  ASSERT_EQ(good[0x10B], 0x00);
  ASSERT_EQ(good[0x111], 0x00);
  ASSERT_EQ(good[0x130], 0x0B);
  auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + (std::ptrdiff_t)n); };
  auto flip = [&](size_t at, uint8_t mask) {
    Bytes b = good;
    b[at] ^= mask;
    return b;
  };
  const char* const kTruncated = "Stream-Lesefehler";
  const char* const kInvalid = "Ung\xC3\xBCltiger Eigenschaftswert";
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"cut in the circuit", cut(0x40), kTruncated},
      {"cut in the print settings", cut(0xF8), kTruncated},
      {"cut in the design", cut(0x115), kTruncated},
      {"cut in the window title", cut(0x140), kTruncated},
      {"last byte missing", cut(good.size() - 1), kTruncated},
      {"class name changed", flip(0x0A, 0x01), "Klasse TCTInverter nicht gefunden"},
      {"decoration count too large", flip(0x10B, 0x70), kInvalid},
      {"bevel out of range", flip(0x111, 0x07), kInvalid},
      {"title longer than its field", flip(0x130, 0xFF), kInvalid},
  };
  for (const Case& c : cases) {
    WriteFileBytes(Path("bad.prj"), c.bytes);
    for (const char* cmd : {"dump", "resave", "sim"}) {
      std::vector<std::string> args{cmd, Path("bad.prj")};
      if (std::string(cmd) == "resave") args.push_back(Path("out.prj"));
      if (std::string(cmd) == "sim") args.push_back("3");
      CliRun r = Cli(args);
      EXPECT_EQ(r.status, 1) << c.what << ", " << cmd;
      EXPECT_NE(r.err.find("bad.prj: " + std::string(c.message)), std::string::npos)
          << c.what << ", " << cmd << ": " << r.err;
      if (std::string(cmd) == "dump")
        EXPECT_NE(r.out.find("# read error: " + std::string(c.message)), std::string::npos)
            << c.what << "\n"
            << r.out;
      else EXPECT_TRUE(r.out.empty()) << c.what << ", " << cmd;
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"bad.prj"}) << c.what;
  }
}

// A project with decorations on its front panel (no registered block class owns an element),
// written by the program's own project code.
TEST_F(QuandrelCli, AProjectWithDecorationsRoundTrips) {
  {
    HeadlessProject p;
    auto* gnd = Put(p.Board, new TBTMasse, 100, 100);
    auto* inv = Put(p.Board, new TBTInverter, 400, 100);
    p.Board.AddSegment({gnd->Outputs[0].X, gnd->Outputs[0].Y},
                       {inv->Inputs[0].X, inv->Inputs[0].Y});
    TDesign& d = *p.Panel.RootDesign;
    auto& label = dynamic_cast<TBeschriftung&>(d.CreateElement("TBeschriftung"));
    label.SetLabelText("Z\xE4hlerstand");
    label.SetBounds(20, 30, 120, 20);
    auto& frame = dynamic_cast<TRahmen&>(d.CreateElement("TRahmen"));
    frame.SetBevelShape(bsFrame);
    frame.SetBounds(10, 10, 300, 200);
    auto& shape = dynamic_cast<TFlaeche&>(d.CreateElement("TFlaeche"));
    shape.SetShape(stCircle);
    shape.SetBounds(200, 40, 50, 50);
    auto& scale = dynamic_cast<TSkale&>(d.CreateElement("TSkale"));
    scale.SetSKTeile(10);
    scale.SetBounds(20, 120, 200, 30);
    p.Panel.SetTitle("Anlage");
    ASSERT_TRUE(p.Save(Path("deco.prj"))) << p.Error;
  }
  CliRun r = Cli({"resave", Path("deco.prj"), Path("deco2.prj")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileBytes(Path("deco2.prj")), FileBytes(Path("deco.prj")));
  {
    HeadlessProject p;
    ASSERT_TRUE(p.Open(Path("deco2.prj"))) << p.Error;
    const auto& elements = p.Panel.RootDesign->Elements();
    ASSERT_EQ(elements.size(), 4u);
    auto* label = dynamic_cast<TBeschriftung*>(elements[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->LabelText, "Z\xE4hlerstand");
    EXPECT_EQ(p.Panel.Title, "Anlage");
  }

  r = Cli({"dump", Path("deco.prj")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* e :
       {"decoration count", "decoration 1 of 4: TBeschriftung", "decoration 2 of 4: TRahmen",
        "decoration 3 of 4: TFlaeche", "decoration 4 of 4: TSkale",
        "Integer 200                        Left", "PanelNumber - 10000", "ClientWidth",
        "HtmlFooter count", "class fields", "|.Arial", "ShortString[50] \"Anlage\""})
    EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;

  r = Cli({"sim", Path("deco.prj"), "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "MAIN.1 0\nMAIN.INV1 5\n");
}

// Fixtures kept in the repository: each must still be read and re-saved byte for byte.
TEST_F(QuandrelCli, StoredFixturesResaveUnchanged) {
  std::vector<std::string> names;
  for (const char* folder : {"circuits", "app"}) {
    if (DIR* d = ::opendir(DataFile(folder).c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && (n.ends_with(".qdc") || n.ends_with(".prj")))
          names.push_back(std::string(folder) + "/" + n);
      }
      ::closedir(d);
    }
  }
  std::sort(names.begin(), names.end());
  // Counting them makes a fixture that silently stops being found fail the run.
  EXPECT_EQ(names.size(), 2u);
  for (const std::string& n : names) {
    const std::string out = Path("out" + n.substr(n.size() - 4));
    CliRun r = Cli({"resave", DataFile(n), out});
    EXPECT_EQ(r.status, 0) << n << ": " << r.err;
    EXPECT_EQ(FileBytes(out), FileBytes(DataFile(n))) << n;
    EXPECT_EQ(Cli({"dump", DataFile(n)}).status, 0) << n;
  }
}

// Damaged files never crash the program: each run ends with status 0 or 1. Every damaged file is
// also dumped and read as the program's two commands read it in this process, where the
// sanitizers see it; the sanitized build runs a spread of them through the program (each run of
// the sanitized program costs a third of a second), the others run every one.
TEST_F(QuandrelCli, DamagedFilesNeverCrashTheProgram) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr uint32_t kEveryNthThroughProgram = 5;
#else
  constexpr uint32_t kEveryNthThroughProgram = 1;
#endif
  struct Input {
    const char* name;
    Bytes good;
  } inputs[] = {{"f.qdc", CoreStream()}, {"f.prj", FileBytes(DataFile("app/gates.prj"))}};
  for (const Input& in : inputs) {
    ASSERT_FALSE(in.good.empty());
    const bool project = std::string_view(in.name).ends_with(".prj");
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      std::mt19937 rng(seed);
      Bytes bytes = in.good;
      if (seed % 3 == 0) bytes.resize(rng() % bytes.size());
      for (int k = 0; k < 2 && !bytes.empty(); ++k)
        bytes[rng() % bytes.size()] ^= (uint8_t)(1 + rng() % 255);
      WriteFileBytes(Path(in.name), bytes);
      {
        HeadlessProject hp;
        std::ostringstream out;
        std::string error;
        DumpCircuitFile(bytes, hp, out, error);
      }
      {
        HeadlessProject hp;
        if (project) {
          hp.Open(Path(in.name));
        } else {
          try {
            ReadCircuitStream(bytes, hp.Board);
          } catch (const std::exception&) {
            // refused: what the program reports with status 1
          }
        }
      }
      if (seed % kEveryNthThroughProgram != 0) continue;
      for (const char* cmd : {"dump", "sim"}) {
        std::vector<std::string> args{cmd, Path(in.name)};
        if (std::string(cmd) == "sim") args.push_back("2");
        CliRun r = Cli(args);
        EXPECT_TRUE(r.status == 0 || r.status == 1)
            << in.name << " " << cmd << " seed " << seed << " status " << r.status << "\n"
            << r.err;
      }
    }
  }
}

}  // namespace

TEST_F(QuandrelCli, FilesTooShortDevicesAndPipesAreRefused) {
  // A file shorter than a project header is a cut-off file, never an empty project.
  for (Bytes bytes : {Bytes{}, Bytes{2}, Bytes{2, 0}}) {
    WriteFileBytes(Path("short.prj"), bytes);
    for (const char* cmd : {"sim", "resave", "dump"}) {
      std::vector<std::string> args{cmd, Path("short.prj")};
      if (std::string(cmd) != "dump")
        args.push_back(std::string(cmd) == "sim" ? "3" : Path("out.prj"));
      CliRun r = Cli(args);
      EXPECT_EQ(r.status, 1) << cmd << " " << bytes.size();
      EXPECT_NE(r.err.find("short.prj: Stream-Lesefehler"), std::string::npos) << r.err;
      // The dump still lists what it found.
      if (std::string(cmd) != "dump") {
        EXPECT_TRUE(r.out.empty());
      }
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"short.prj"});
  }

  // A text file is neither a project nor a circuit stream: the dump fails with the read error.
  std::ofstream(Path("notes.txt")) << "not a circuit at all\n";
  CliRun text = Cli({"dump", Path("notes.txt")});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find("notes.txt: "), std::string::npos) << text.err;
  std::remove(Path("notes.txt").c_str());

  // Endless devices and pipes are not read; nothing replaces a pipe.
  CliRun r = Cli({"sim", "/dev/zero", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/dev/zero: not a regular file"), std::string::npos) << r.err;
  const std::string fifo = Path("pipe.prj");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  r = Cli({"sim", fifo, "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  WriteFileBytes(Path("in.qdc"), CoreStream());
  r = Cli({"resave", Path("in.qdc"), fifo});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("pipe.prj: not a regular file"), std::string::npos) << r.err;
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(QuandrelCli, HardwareBlocksRunResaveAndDumpWithTheirDevices) {
  TPlatine board;
  std::unique_ptr<TIOInterface> lpt = DeviceClasses().Create("TLPTInterface");
  auto* block = Put(board, new TBTHardware(std::move(lpt)), 400, 200);
  block->SetLabel("Drucker");
  WriteFileBytes(Path("hw.qdc"), ClipboardBytes(board));
  CliRun r = Cli({"sim", Path("hw.qdc"), "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // No port address: the device touches nothing and its inputs read 0.
  EXPECT_NE(r.out.find("MAIN.LPT1 0 0 0 0 0\n"), std::string::npos) << r.out;
  CliRun resave = Cli({"resave", Path("hw.qdc"), Path("hw2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("hw2.qdc")), FileBytes(Path("hw.qdc")));
  CliRun dump = Cli({"dump", Path("hw.qdc")});
  EXPECT_EQ(dump.status, 0) << dump.err;
  for (const char* field : {"DeviceClass", "\"TLPTInterface\"", "BaseAddress",
                            "\"Pin 2  - DATA 0^1\"", "RawMax", "Setting 10", "\"Drucker\""})
    EXPECT_NE(dump.out.find(field), std::string::npos) << field;
  CliRun classes = Cli({"classes", "--lang", "1"});
  EXPECT_NE(classes.out.find("TLPTInterface\tdevice\tLPT port\tports.bib\n"), std::string::npos)
      << classes.out;
}

// A K8055 board through a library the user installed and named in the library map beside the
// program: the tool loads it as the program does and the block's outputs carry the board's
// readings (AI1 raw 51, AI2 raw 255, DI1/DI3/DI5 set, counters 7 and 9).
TEST_F(QuandrelCli, K8055BoardRunsOnTheMappedLibrary) {
  FakeLibrary fake("K8055D.dll");
  TPlatine board;
  Put(board, new TBTHardware(DeviceClasses().Create("TK8055")), 400, 200);
  WriteFileBytes(Path("k8055.qdc"), ClipboardBytes(board));
  const std::string settings =
      std::string(QD_CLI_PATH).substr(0, std::string(QD_CLI_PATH).rfind('/')) + "/Settings";
  mkdir(settings.c_str(), 0755);
  const std::string map = settings + "/Libraries.ini";
  std::ofstream(map) << "[Libraries]\nK8055D.dll=" << fake.Path() << "\n";
  std::ofstream(Path("board.script")) << "ReadAllAnalog = *51 *255\nReadAllDigital = 21\n"
                                         "ReadCounter(1) = 7\nReadCounter(2) = 9\n";
  setenv("QD_FAKE_SCRIPT", Path("board.script").c_str(), 1);
  CliRun r = Cli({"sim", Path("k8055.qdc"), "3"});
  unsetenv("QD_FAKE_SCRIPT");
  std::remove(map.c_str());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAIN.UIO1 9 7 5 0 5 0 5 5 1\n"), std::string::npos) << r.out;
  // Without the library the board stays idle: its outputs keep 0 and the run goes on.
  r = Cli({"sim", Path("k8055.qdc"), "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAIN.UIO1 0 0 0 0 0 0 0 0 0\n"), std::string::npos) << r.out;
  CliRun resave = Cli({"resave", Path("k8055.qdc"), Path("k8055b.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("k8055b.qdc")), FileBytes(Path("k8055.qdc")));
}

// --settings names the folder whose Libraries.ini maps the vendor library: a generated fake
// there logs every call the run makes (the script of a fake and its log file come from the
// environment, so an outside check can do the same with a library of its own).
TEST_F(QuandrelCli, SettingsFolderMapsAVendorLibraryAndTheFakeLogsTheRun) {
  FakeLibrary fake("K8055D.dll");
  TPlatine board;
  auto* hw = Put(board, new TBTHardware(DeviceClasses().Create("TK8055")), 400, 200);
  hw->Device->BaseAddress = 1;
  WriteFileBytes(Path("k8055.qdc"), ClipboardBytes(board));
  mkdir(Path("cfg").c_str(), 0755);
  std::ofstream(Path("cfg/QUANDREL.INI")) << "[SERIAL]\n";
  std::ofstream(Path("cfg/libraries.ini")) << "[Libraries]\nk8055d.DLL = " << fake.Path() << "\n";
  std::ofstream(Path("board.script"))
      << "[K8055D.dll]\nReadAllDigital = 2 | 3\n[other.dll]\nReadAllDigital = 31\n";
  setenv("QD_FAKE_SCRIPT", Path("board.script").c_str(), 1);
  setenv("QD_FAKE_LOG", Path("calls.log").c_str(), 1);
  CliRun r = Cli({"sim", Path("k8055.qdc"), "2", "--settings", Path("cfg")});
  unsetenv("QD_FAKE_SCRIPT");
  unsetenv("QD_FAKE_LOG");
  ASSERT_EQ(r.status, 0) << r.err;
  // Second step: DI1 and DI2 set (the sequence's second answer).
  EXPECT_NE(r.out.find("MAIN.UIO1 0 0 0 0 0 5 5 0 0\n"), std::string::npos) << r.out;
  std::string log = ReadText(Path("calls.log"));
  EXPECT_EQ(log.rfind("OpenDevice(1)\n", 0), 0u) << log;
  EXPECT_NE(log.find("ReadAllAnalog(*,*)\nReadAllDigital()\n"), std::string::npos) << log;
  EXPECT_NE(log.find("ReadCounter(1)\nReadCounter(2)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CloseDevice()\n"), std::string::npos) << log;
}

// A Universal Library module run from outside against a stand-in for its library: the board's
// readings reach the block's outputs and every call is logged.
// A LabJack U12 run headless on a stand-in for its back end, on simulated time: the module is
// served once its 100 ms have passed, and its readings reach the block's outputs.
TEST_F(QuandrelCli, LabJackU12RunsOnAStandInBackEnd) {
  FakeLibrary fake("ljackuwx.dll");
  TPlatine board;
  Put(board, new TBTHardware(DeviceClasses().Create("TLabJack_U12")), 400, 200);
  WriteFileBytes(Path("u12.qdc"), ClipboardBytes(board));
  mkdir(Path("cfg").c_str(), 0755);
  std::ofstream(Path("cfg/Libraries.ini")) << "[Libraries]\nljackuwx.dll=" << fake.Path() << "\n";
  std::ofstream(Path("u12.script")) << "U12Exchange = 0 *0 *0 *0 *42\n"
                                       "U12AISample = 0 *0 *0 *0 *1 *2 *3 *4\n";
  setenv("QD_FAKE_SCRIPT", Path("u12.script").c_str(), 1);
  setenv("QD_FAKE_LOG", Path("u12.log").c_str(), 1);
  CliRun r = Cli({"sim", Path("u12.qdc"), "3", "--step-time", "60", "--settings", Path("cfg")});
  unsetenv("QD_FAKE_SCRIPT");
  unsetenv("QD_FAKE_LOG");
  ASSERT_EQ(r.status, 0) << r.err;
  // Outputs from the last device input back: CNT, D15..D0, IO3..IO0, AI7..AI0.
  std::string line = "MAIN.LJ1 42";
  for (int i = 0; i < 20; ++i) line += " 0";
  EXPECT_NE(r.out.find(line + " 4 3 2 1 4 3 2 1\n"), std::string::npos) << r.out;
  std::string log = ReadText(Path("u12.log"));
  // The lists at start, then one exchange (steps at 60, 120 and 180 ms) and its samplings.
  EXPECT_NE(log.find("U12PackList(8,9,10,11)\nU12PackList(1,1,1,1)\nU12Exchange("),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("U12Exchange("), log.rfind("U12Exchange(")) << log;  // only one
  CliRun resave = Cli({"resave", Path("u12.qdc"), Path("u12b.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("u12b.qdc")), FileBytes(Path("u12.qdc")));
}

// The LabJack U3 and UE9 run from outside on a stand-in for "LabJackUD.dll": each step's request
// list is run with one GoOne, its results reach the blocks' outputs, and the file resaves as it was.
TEST_F(QuandrelCli, LabJackRequestListDevicesRunOnAStandInLibrary) {
  FakeLibrary fake("LabJackUD.dll");
  TPlatine board;
  Put(board, new TBTHardware(DeviceClasses().Create("TLabJack_U3")), 400, 200);
  Put(board, new TBTHardware(DeviceClasses().Create("TLabJack_UE9_Timer_Counter")), 400, 1200);
  WriteFileBytes(Path("lj.qdc"), ClipboardBytes(board));
  mkdir(Path("ljcfg").c_str(), 0755);
  std::ofstream(Path("ljcfg/Libraries.ini"))
      << "[Libraries]\nLabJackUD.dll=" << fake.Path() << "\n";
  std::ofstream(Path("lj.script")) << "OpenLabJack(3) = 0 *3\nOpenLabJack(9) = 0 *9\n"
                                      "GetResult(_,10) = 0 *2\nGetResult(_,30) = 0 *1\n";
  setenv("QD_FAKE_SCRIPT", Path("lj.script").c_str(), 1);
  setenv("QD_FAKE_LOG", Path("lj.log").c_str(), 1);
  CliRun r = Cli({"sim", Path("lj.qdc"), "2", "--settings", Path("ljcfg")});
  unsetenv("QD_FAKE_SCRIPT");
  unsetenv("QD_FAKE_LOG");
  ASSERT_EQ(r.status, 0) << r.err;
  // Outputs from the last device input back. U3: EIO7..FIO0 analogue, CIO3..CIO0 digital, the
  // timers and counters (off) 0.
  auto repeat = [](const char* v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(" ") + v;
    return s;
  };
  EXPECT_NE(r.out.find("MAIN.U31" + repeat("2", 16) + repeat("5", 4) + repeat("0", 4) + "\n"),
            std::string::npos)
      << r.out;
  // UE9: FIO7..FIO0 digital inputs, AI13..AI0, the timers and counters (off) 0.
  EXPECT_NE(r.out.find("MAIN.UE92" + repeat("5", 8) + repeat("2", 14) + repeat("0", 8) + "\n"),
            std::string::npos)
      << r.out;
  std::string log = ReadText(Path("lj.log"));
  EXPECT_NE(log.find("OpenLabJack(3,1,\"1\",0,*)\nePut(3,2017,0,0,0)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("OpenLabJack(9,1,\"0\",0,*)\nePut(9,2017,0,0,0)\n"), std::string::npos) << log;
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  // The start's list and one per step at least: each module's pause steps the board, and the
  // other module with it.
  EXPECT_GE(count("GoOne(3)\n"), 3u);
  EXPECT_GE(count("GoOne(9)\n"), 3u);
  EXPECT_EQ(count("ePut(3,1000,1000,0,0)\n"), 1u);  // the U3's timers off at stop
  CliRun resave = Cli({"resave", Path("lj.qdc"), Path("lj2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("lj2.qdc")), FileBytes(Path("lj.qdc")));
}

TEST_F(QuandrelCli, UniversalLibraryModuleRunsOnAStandInLibrary) {
  FakeLibrary fake("cbw32.dll");
  TPlatine board;
  Put(board, new TBTHardware(DeviceClasses().Create("TPMD1024")), 400, 200);
  WriteFileBytes(Path("pmd.qdc"), ClipboardBytes(board));
  mkdir(Path("cfg").c_str(), 0755);
  std::ofstream(Path("cfg/Libraries.ini")) << "[Libraries]\ncbw32.dll=" << fake.Path() << "\n";
  std::ofstream(Path("pmd.script")) << "cbDIn(0,10) = 0 *1\ncbCIn32 = 0 *42\n";
  setenv("QD_FAKE_SCRIPT", Path("pmd.script").c_str(), 1);
  setenv("QD_FAKE_LOG", Path("pmd.log").c_str(), 1);
  CliRun r = Cli({"sim", Path("pmd.qdc"), "2", "--settings", Path("cfg")});
  unsetenv("QD_FAKE_SCRIPT");
  unsetenv("QD_FAKE_LOG");
  ASSERT_EQ(r.status, 0) << r.err;
  // Outputs from the last device input back: CNT, C7..C0, B7..B0, A7..A0.
  std::string line = "MAIN.1024-1 42";
  for (int i = 0; i < 23; ++i) line += " 0";
  EXPECT_NE(r.out.find(line + " 5\n"), std::string::npos) << r.out;
  std::string log = ReadText(Path("pmd.log"));
  EXPECT_NE(log.find("cbDConfigPort(0,10,2)\n"), std::string::npos) << log;
  EXPECT_NE(
      log.find("cbDIn(0,10,*)\ncbDIn(0,11,*)\ncbDIn(0,13,*)\ncbDIn(0,12,*)\ncbCIn32(0,1,*)\n"),
      std::string::npos)
      << log;
  CliRun resave = Cli({"resave", Path("pmd.qdc"), Path("pmd2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("pmd2.qdc")), FileBytes(Path("pmd.qdc")));
}

// The BMC meM devices run headless on stand-ins for their controls (one log for both back
// ends): a meM-ADDA on card 0 and a meM-PIO on card 1, on simulated time so the controls'
// periodic call comes in every step.
TEST_F(QuandrelCli, BmcMeMDevicesRunOnStandInControls) {
  FakeLibrary adda("memadda.dll"), pio("mempio.dll");
  TPlatine board;
  Put(board, new TBTHardware(DeviceClasses().Create("TBMCMEMADDA")), 400, 200);
  auto* hw = Put(board, new TBTHardware(DeviceClasses().Create("TBMCMEMPIO")), 1000, 200);
  hw->Device->BaseAddress = 1;
  hw->Device->PropagateBaseAddress();
  WriteFileBytes(Path("mem.qdc"), ClipboardBytes(board));
  mkdir(Path("cfg").c_str(), 0755);
  std::ofstream(Path("cfg/Libraries.ini"))
      << "[Libraries]\nmemadda.dll=" << adda.Path() << "\nmempio.dll=" << pio.Path() << "\n";
  std::ofstream(Path("mem.script"))
      << "[memadda.dll]\nMEMADCreate = 1\nMEMADAnalogIn(_,1) = 0 *1.5\n"
         "MEMADDigitalIn = 0 *0x08\n"
         "[mempio.dll]\nMEMPIOCreate = 3\nMEMPIODigitalIn(_,2) = 0 *0x01\n"
         "MEMPIODigitalIn(_,3) = 0 *0x80\n";
  setenv("QD_FAKE_SCRIPT", Path("mem.script").c_str(), 1);
  setenv("QD_FAKE_LOG", Path("mem.log").c_str(), 1);
  CliRun r = Cli({"sim", Path("mem.qdc"), "3", "--step-time", "60", "--settings", Path("cfg")});
  unsetenv("QD_FAKE_SCRIPT");
  unsetenv("QD_FAKE_LOG");
  ASSERT_EQ(r.status, 0) << r.err;
  // Outputs from the last device input back: DI4..DI1, AI16..AI1; C7..C4, B7..B0.
  std::string adc = "MAIN.meM-ADDA-1 5 0 0 0";
  for (int i = 0; i < 15; ++i) adc += " 0";
  EXPECT_NE(r.out.find(adc + " 1.5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MAIN.meM-PIO-2 5 0 0 0 0 0 0 0 0 0 0 5\n"), std::string::npos) << r.out;
  std::string log = ReadText(Path("mem.log"));
  EXPECT_NE(log.find("MEMADSetCardId(0x1,0)\n"), std::string::npos) << log;
  EXPECT_NE(
      log.find("MEMPIOSetCardId(0x3,1)\nMEMPIOSetDirection(0x3,1,1)\nMEMPIOSetDirection(0x3,2,0)\n"
               "MEMPIOSetDirection(0x3,3,1)\nMEMPIOSetDirection(0x3,4,0)\n"),
      std::string::npos)
      << log;
  // Open inputs read high: port A and the low half of port C are written all ones.
  EXPECT_NE(log.find("MEMPIOPoll(0x3)\nMEMPIODigitalOut(0x3,1,255)\nMEMPIODigitalIn(0x3,2,*)\n"
                     "MEMPIODigitalIn(0x3,3,*)\nMEMPIODigitalOut(0x3,3,15)\n"),
            std::string::npos)
      << log;
  CliRun resave = Cli({"resave", Path("mem.qdc"), Path("mem2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("mem2.qdc")), FileBytes(Path("mem.qdc")));
}

// A Meilhaus card run from outside on a stand-in for its library: the port's start and every
// read are logged, and the lines the library reports reach the block's outputs.
TEST_F(QuandrelCli, MeilhausCardRunsOnAStandInLibrary) {
  FakeLibrary fake("ME1400.dll");
  TPlatine board;
  Put(board, new TBTHardware(DeviceClasses().Create("TME1400")), 400, 200);
  WriteFileBytes(Path("me.qdc"), ClipboardBytes(board));
  mkdir(Path("mecfg").c_str(), 0755);
  std::ofstream(Path("mecfg/Libraries.ini")) << "[Libraries]\nME1400.dll=" << fake.Path() << "\n";
  std::ofstream(Path("me.script")) << "me1400DIGetByte(0,0) = 0 *0x181\n";
  setenv("QD_FAKE_SCRIPT", Path("me.script").c_str(), 1);
  setenv("QD_FAKE_LOG", Path("me.log").c_str(), 1);
  CliRun r = Cli({"sim", Path("me.qdc"), "2", "--settings", Path("mecfg")});
  unsetenv("QD_FAKE_SCRIPT");
  unsetenv("QD_FAKE_LOG");
  ASSERT_EQ(r.status, 0) << r.err;
  // A7 .. A0 of the low byte.
  EXPECT_NE(r.out.find("MAIN.ME1400-1 5 0 0 0 0 0 0 5\n"), std::string::npos) << r.out;
  EXPECT_EQ(ReadText(Path("me.log")),
            "me1400DIOSetPortDirection(0,0,0)\nme1400DIGetByte(0,0,*)\nme1400DIGetByte(0,0,*)\n");
  CliRun resave = Cli({"resave", Path("me.qdc"), Path("me2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("me2.qdc")), FileBytes(Path("me.qdc")));
}

// An FTDI-bridge module run from outside on a stand-in D2XX library: the converter's answer
// reaches the block, every call is logged, and without the library the run warns once and goes on.
TEST_F(QuandrelCli, FtdiBridgeModuleRunsOnAStandInD2xxLibrary) {
  FakeLibrary fake("FTD2XX.dll");
  TPlatine board;
  auto* hw = Put(board, new TBTHardware(DeviceClasses().Create("TUAD8")), 400, 200);
  hw->Device->BaseAddress = 1;
  WriteFileBytes(Path("uad8.qdc"), ClipboardBytes(board));
  mkdir(Path("cfg").c_str(), 0755);
  std::ofstream(Path("cfg/Libraries.ini")) << "[Libraries]\nFTD2XX.dll=" << fake.Path() << "\n";
  std::ofstream(Path("uad8.script"))
      << "FT_ListDevices(_,_,2147483648) = 0 *1\n"
         "FT_ListDevices(0,_,1073741826) = 0 *\"ELV USB-AD-Wandler\"\n"
         "FT_Open = 0 *9\nFT_GetQueueStatus = 0 *6\nFT_Read = 0 *x023132333403 *6\n";
  setenv("QD_FAKE_SCRIPT", Path("uad8.script").c_str(), 1);
  setenv("QD_FAKE_LOG", Path("uad8.log").c_str(), 1);
  CliRun r = Cli({"sim", Path("uad8.qdc"), "3", "--settings", Path("cfg")});
  unsetenv("QD_FAKE_SCRIPT");
  unsetenv("QD_FAKE_LOG");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAIN.UAD8-1 0 0 0 0 0 0 0 1.234\n"), std::string::npos) << r.out;
  std::string log = ReadText(Path("uad8.log"));
  EXPECT_NE(log.find("FT_Open(0,*)\nFT_SetBaudRate(9,38400)\nFT_SetDataCharacteristics(9,8,0,2)\n"
                     "FT_Write(9,<026b2f03>,4,*)\nFT_Write(9,<023103>,3,*)\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("FT_Close(9)"), std::string::npos) << log;
  std::remove(Path("cfg/Libraries.ini").c_str());
  r = Cli({"sim", Path("uad8.qdc"), "5", "--settings", Path("cfg")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAIN.UAD8-1 0 0 0 0 0 0 0 0\n"), std::string::npos) << r.out;
  size_t first = r.err.find("ELV-UAD 8");
  ASSERT_NE(first, std::string::npos) << r.err << r.out;
  EXPECT_EQ(r.err.find("ELV-UAD 8", first + 1), std::string::npos) << r.err;
  CliRun resave = Cli({"resave", Path("uad8.qdc"), Path("uad8b.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("uad8b.qdc")), FileBytes(Path("uad8.qdc")));
}

// A relay board on a CH341 bridge run from outside on a stand-in bridge library: the changed
// relay byte is shifted out; an HID meter with no device shows its error output and says so once.
TEST_F(QuandrelCli, Ch341BoardAndHidMeterRunHeadless) {
  FakeLibrary fake("CH341DLL.dll");
  TPlatine board;
  Put(board, new TBTHardware(DeviceClasses().Create("TBRIXEL_LRB")), 400, 200);
  auto* dmm = Put(board, new TBTHardware(DeviceClasses().Create("THID_DMM")), 400, 2000);
  auto& meter = dynamic_cast<THIDInterface&>(*dmm->Device);
  meter.Device.VendorID = 0x1A86;
  meter.Device.ProductID = 0xE008;
  meter.Device.Index = 1;
  WriteFileBytes(Path("usb.qdc"), ClipboardBytes(board));
  mkdir(Path("cfg").c_str(), 0755);
  std::ofstream(Path("cfg/Libraries.ini")) << "[Libraries]\nCH341DLL.dll=" << fake.Path() << "\n";
  setenv("QD_FAKE_LOG", Path("ch341.log").c_str(), 1);
  CliRun r = Cli({"sim", Path("usb.qdc"), "3", "--settings", Path("cfg")});
  unsetenv("QD_FAKE_LOG");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = ReadText(Path("ch341.log"));
  // The open inputs read high: relay byte 0xFF, eight set bits, then the latch.
  EXPECT_EQ(log.rfind("CH341OpenDevice(0)\n", 0), 0u) << log;
  EXPECT_NE(log.find("CH341SetOutput(0,63,63,40)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CH341SetOutput(0,63,63,1)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CH341CloseDevice(0)"), std::string::npos) << log;
  // The meter (the M-3890D): error 5, its four channels 0 (outputs from the last device input back).
  size_t line = r.out.find("MAIN.DMM");
  ASSERT_NE(line, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.find(' ', line), 11), " 5 0 0 0 0\n") << r.out;
  size_t first = r.err.find("HID");
  ASSERT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("HID", r.err.find('\n', first)), std::string::npos) << r.err;
  CliRun resave = Cli({"resave", Path("usb.qdc"), Path("usb2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("usb2.qdc")), FileBytes(Path("usb.qdc")));
}

// Time-based blocks from outside the program: on simulated step time the mean value samples on
// the 50 ms tick of simulated time, and a random source repeats from run to run.
TEST_F(QuandrelCli, SimulatedStepTimeDrivesTheTickAndRepeats) {
  TPlatine board;
  auto* fw = Put(board, new TBTFest, 100, 100);
  fw->Value = 2;
  auto* frm = Put(board, new TBTFormel, 500, 100);
  frm->Formula = "E0*3+1";
  auto* rnd = Put(board, new TBTRandom, 100, 600);
  rnd->RangeMax = 1000;
  auto* mean = Put(board, new TBTMittelwert, 500, 600);
  auto link = [&](TBauteilPin& a, TBauteilPin& b) {
    board.AddSegment({a.X, a.Y}, {b.X, a.Y});
    if (a.Y != b.Y) board.AddSegment({b.X, a.Y}, {b.X, b.Y});
  };
  link(fw->Outputs[0], frm->Inputs[0]);
  link(rnd->Outputs[0], mean->Inputs[0]);
  WriteFileBytes(Path("analog.qdc"), ClipboardBytes(board));

  auto meanOf = [](const std::string& out) {
    size_t p = out.find("MAIN.MW1 ");
    return p == std::string::npos ? std::string("?") : out.substr(p + 9, out.find('\n', p) - p - 9);
  };
  // 40 steps of 1 ms: no tick yet, the mean keeps its start value.
  CliRun shortRun = Cli({"sim", Path("analog.qdc"), "40", "--step-time", "1"});
  ASSERT_EQ(shortRun.status, 0) << shortRun.err;
  EXPECT_NE(shortRun.out.find("MAIN.FRM1 7\n"), std::string::npos) << shortRun.out;
  EXPECT_EQ(meanOf(shortRun.out), "0");
  // 40 steps of 10 ms: eight ticks, four samples.
  CliRun longRun = Cli({"sim", Path("analog.qdc"), "40", "--step-time", "10"});
  ASSERT_EQ(longRun.status, 0) << longRun.err;
  EXPECT_NE(meanOf(longRun.out), "0") << longRun.out;
  EXPECT_EQ(Cli({"sim", Path("analog.qdc"), "40", "--step-time", "10"}).out, longRun.out);
  CliRun resave = Cli({"resave", Path("analog.qdc"), Path("analog2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("analog2.qdc")), FileBytes(Path("analog.qdc")));
  CliRun dump = Cli({"dump", Path("analog.qdc")});
  EXPECT_EQ(dump.status, 0) << dump.err;
  for (const char* field : {"\"E0*3+1\"", "Formula", "MeanPeriod", "MeanPeriodIndex", "SampleCount",
                            "DigitalMode", "RangeMax", "Value"})
    EXPECT_NE(dump.out.find(field), std::string::npos) << field << "\n" << dump.out;
}

// ---- control and timing blocks on simulated time ----

// The numbers `sim` printed for one block, empty when the block is missing.
std::vector<double> Outputs(const std::string& out, const std::string& designator) {
  std::vector<double> v;
  size_t p = out.find("MAIN." + designator + " ");
  if (p == std::string::npos) return v;
  std::istringstream line(out.substr(p, out.find('\n', p) - p));
  std::string name;
  line >> name;
  double x;
  while (line >> x) v.push_back(x);
  return v;
}

// One wire from an output to an input (two segments when they are not level).
void Link(TPlatine& board, TBauteilPin& a, TBauteilPin& b) {
  board.AddSegment({a.X, a.Y}, {b.X, a.Y});
  if (a.Y != b.Y) board.AddSegment({b.X, a.Y}, {b.X, b.Y});
}

TEST_F(QuandrelCli, ControllersAndTransferElementsRunOnSimulatedTime) {
  TPlatine board;
  auto* two = Put(board, new TBTFest, 100, 100);
  two->Value = 2;
  auto* p = Put(board, new TBT_P_Regler, 600, 100);
  auto* in = Put(board, new TBTIntegrierer, 600, 700);
  auto* pt1 = Put(board, new TBTPT1, 1200, 100);
  auto* pi = Put(board, new TBT_PI_Regler, 1200, 900);
  pi->SetSamplePeriodIndex(7);  // 100 ms
  Link(board, two->Outputs[0], p->Inputs[0]);
  Link(board, two->Outputs[0], p->Inputs[2]);
  Link(board, two->Outputs[0], in->Inputs[0]);
  for (int i : {0, 1, 2}) Link(board, two->Outputs[0], pt1->Inputs[(size_t)i]);
  Link(board, two->Outputs[0], pi->Inputs[0]);
  Link(board, two->Outputs[0], pi->Inputs[3]);
  WriteFileBytes(Path("control.qdc"), ClipboardBytes(board));

  CliRun r = Cli({"sim", Path("control.qdc"), "100", "--step-time", "10"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Outputs(r.out, "P-1"), std::vector<double>{4}) << r.out;
  // One second of E = 2.
  ASSERT_EQ(Outputs(r.out, "INT1").size(), 1u) << r.out;
  EXPECT_NEAR(Outputs(r.out, "INT1")[0], 2.0, 1e-6);
  // PT1 with X = 2, P = 2, 1/T1 = 2 in 10 ms steps: 4 (1 - 0.98^100) within the step error.
  ASSERT_EQ(Outputs(r.out, "PT1-1").size(), 1u);
  EXPECT_NEAR(Outputs(r.out, "PT1-1")[0], 4 * (1 - std::exp(-2.0)), 0.02);
  // PI, KI = 2, e = 2, 100 ms grid: the integral of the time sampled so far (0.9 s or 1.0 s).
  ASSERT_EQ(Outputs(r.out, "PI-1").size(), 1u);
  EXPECT_NEAR(Outputs(r.out, "PI-1")[0], 4.0, 0.41);
  EXPECT_EQ(Cli({"sim", Path("control.qdc"), "100", "--step-time", "10"}).out, r.out);
}

TEST_F(QuandrelCli, SimulatedTimeIsExactForEveryStepTimeOfFourDecimals) {
  // A PI controller sampling every 500 ms, KI = 2 on e = 2: each due sample adds 2 * 2 * 0.5.
  TPlatine board;
  auto* two = Put(board, new TBTFest, 100, 100);
  two->Value = 2;
  auto* pi = Put(board, new TBT_PI_Regler, 600, 100);
  pi->SetSamplePeriodIndex(9);  // 500 ms
  Link(board, two->Outputs[0], pi->Inputs[0]);
  Link(board, two->Outputs[0], pi->Inputs[3]);
  WriteFileBytes(Path("pi.qdc"), ClipboardBytes(board));
  const struct {
    const char* stepTime;
    const char* steps;
    double output;
  } cases[] = {
      {"250", "1", 0},       {"250", "2", 2},    {"250", "3", 2},      {"250", "4", 4},
      {"0.0625", "8000", 2}, {"0.5", "1000", 2}, {"499.9999", "1", 0}, {"500", "1", 2},
      {"166.6666", "3", 0},  {"100", "20", 8},
  };
  for (const auto& c : cases) {
    CliRun r = Cli({"sim", Path("pi.qdc"), c.steps, "--step-time", c.stepTime});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Outputs(r.out, "PI-1"), std::vector<double>{c.output})
        << c.steps << " steps of " << c.stepTime << " ms: " << r.out;
  }
}

TEST_F(QuandrelCli, GeneratorsAndClocksRunOnSimulatedTime) {
  TPlatine board;
  auto* one = Put(board, new TBTFest, 100, 100);  // 1.0
  auto* sg = Put(board, new TBTFktGenerator, 600, 100);
  auto* slow = Put(board, new TBTTaktgeber_ES, 600, 800);
  auto* fast = Put(board, new TBTHiTakt, 1200, 100);
  auto* fc = Put(board, new TBTFreqCount, 1700, 100);
  Link(board, one->Outputs[0], sg->Inputs[0]);
  Link(board, one->Outputs[0], sg->Inputs[1]);
  Link(board, one->Outputs[0], slow->Inputs[0]);
  Link(board, fast->Outputs[0], fc->Inputs[0]);
  WriteFileBytes(Path("timing.qdc"), ClipboardBytes(board));

  // 1.25 s in steps of 0.25 ms: the 1 kHz clock changes every other step.
  CliRun r = Cli({"sim", Path("timing.qdc"), "5000", "--step-time", "0.25"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 1 Hz, amplitude 1, at 0.25 s into the second period: DWN, RUP, TRI, REC, SIN.
  std::vector<double> w = Outputs(r.out, "SG1");
  ASSERT_EQ(w.size(), 5u) << r.out;
  const double expected[] = {0.5, -0.5, 0, 1, 1};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(w[(size_t)i], expected[i], 1e-5) << i;
  ASSERT_EQ(Outputs(r.out, "FC1").size(), 1u);
  EXPECT_NEAR(Outputs(r.out, "FC1")[0], 1000, 1);
  // The slow clock at 1.0 on "f": a change every 10 ticks of 50 ms. Both clocks are "G1" (each
  // class counts its own); the slow one comes first in item order. 25 ticks: two changes.
  EXPECT_EQ(Outputs(r.out, "G1"), std::vector<double>{0}) << r.out;
  CliRun mid = Cli({"sim", Path("timing.qdc"), "3000", "--step-time", "0.25"});
  ASSERT_EQ(mid.status, 0) << mid.err;
  // 0.75 s: 15 ticks, one change.
  EXPECT_EQ(Outputs(mid.out, "G1"), std::vector<double>{5}) << mid.out;
}

TEST_F(QuandrelCli, EveryControlAndTimingClassRunsResavesAndDumps) {
  const char* const names[] = {"TBT_P_Regler",
                               "TBT_PI_Regler",
                               "TBT_PD_Regler",
                               "TBT_PID_Regler",
                               "TBT_2_Punkt_Regler",
                               "TBTPT1",
                               "TBTPT2",
                               "TBTDT1",
                               "TBTIntegrierer",
                               "TBTDifferenzierer",
                               "TBTRampenGenerator",
                               "TBTPulse",
                               "TBTFktGenerator",
                               "TBTHiTakt",
                               "TBTVCO",
                               "TBTTaktgeber_ES",
                               "TBTFreqCount",
                               "TBTMonoFlop",
                               "TBTMonoFlopDyn",
                               "TBTOnOffDelay",
                               "TBTPowerOnReset",
                               "TBTVerzoegerung",
                               "TBT_I2C_Master"};
  TPlatine board;
  int x = 200;
  for (const char* name : names) {
    auto* b = static_cast<TIOBauteil*>(CircuitClasses().Create(name).release());
    ASSERT_NE(b, nullptr) << name;
    Put(board, b, x, 200);
    x += 500;
  }
  WriteFileBytes(Path("ctl.qdc"), ClipboardBytes(board));
  CliRun r = Cli({"sim", Path("ctl.qdc"), "50", "--step-time", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Open inputs: the monoflop rests, the I2C master idles with its lines released.
  EXPECT_NE(r.out.find("MAIN.MF1 5 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MAIN.I2CM1 0 0 0 0 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MAIN.PON1 5\n"), std::string::npos) << r.out;
  CliRun resave = Cli({"resave", Path("ctl.qdc"), Path("ctl2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("ctl2.qdc")), FileBytes(Path("ctl.qdc")));
  CliRun dump = Cli({"dump", Path("ctl.qdc")});
  EXPECT_EQ(dump.status, 0) << dump.err;
  for (const char* field :
       {"SamplePeriodIndex", "OutputMax", "Omega", "DurationTicks", "StepCount"})
    EXPECT_NE(dump.out.find(field), std::string::npos) << field;
}

// Panel-bound blocks with their elements: saved by the program's project code, resaved byte for
// byte, dumped and run by the tool, and read back with every element linked to its block.
TEST_F(QuandrelCli, PanelBoundBlocksWithTheirElementsRoundTrip) {
  const char* classes[] = {"TBTSchalter",     "TBTTaster",          "TBTAnalogSchalter",
                           "TBTAnalogTaster", "TBTAnalogSchalter2", "TBTAnalogTaster2",
                           "TBTLed",          "TBTDuoLED",          "TBTRGB_LED",
                           "TBTLampe",        "TBT7Segment"};
  {
    HeadlessProject p;
    int x = 100;
    for (const char* name : classes) {
      auto* block = dynamic_cast<TIOBauteil*>(CircuitClasses().Create(name).release());
      ASSERT_NE(block, nullptr) << name;
      Put(p.Board, block, x, 100);
      x += 300;
      TFP_Element& e = p.Panel.RootDesign->CreateElement(block->ElementClassName);
      e.ElementName = block->DesignatorPrefix + std::to_string(block->Number);
      e.Design = p.Panel.RootDesign.get();
      block->SetElement(&e);
      e.Block = block;
    }
    ASSERT_TRUE(p.Save(Path("panel.prj"))) << p.Error;
  }
  CliRun r = Cli({"resave", Path("panel.prj"), Path("panel2.prj")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FileBytes(Path("panel2.prj")), FileBytes(Path("panel.prj")));
  r = Cli({"dump", Path("panel.prj")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* field : {"TBTSchalter", "TBTTaster", "TBTLed", "TBTLampe", "TBT7Segment"})
    EXPECT_NE(r.out.find(field), std::string::npos) << field;
  r = Cli({"sim", Path("panel.prj"), "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAIN.S1 0"), std::string::npos) << r.out;
  HeadlessProject q;
  ASSERT_TRUE(q.Open(Path("panel.prj"))) << q.Error;
  int linked = 0;
  for (TBauteil* item : q.Board.Items)
    if (auto* b = dynamic_cast<TIOBauteil*>(item); b && !b->ElementClassName.empty()) {
      ASSERT_NE(b->Element, nullptr) << b->ClassName();
      EXPECT_EQ(b->Element->Block, b);
      ++linked;
    }
  EXPECT_EQ(linked, 11);
  // The push-button blocks made their elements push buttons when they were read.
  for (TBauteil* item : q.Board.Items)
    if (auto* b = dynamic_cast<TIOBauteil*>(item);
        b && b->ClassName() == std::string_view("TBTTaster")) {
      EXPECT_TRUE(dynamic_cast<TSchalter*>(b->Element)->Taster);
    }
}

// The serial devices without a COM port chosen: read, run (no line opens, the meter shows
// "Error"), listed field by field and resaved byte for byte.
TEST_F(QuandrelCli, SerialDevicesWithoutAPortRunAndRoundTrip) {
  TPlatine board;
  int x = 200, count = 0;
  for (const TDeviceClass* row : DeviceClasses().Rows()) {
    std::string name = row->Name;
    bool driver = std::find(SerialDriverTable().begin(), SerialDriverTable().end(), row) !=
                  SerialDriverTable().end();
    // The COM-port devices (TCom...), not the CompuLAB USB module.
    bool com = name.rfind("TCom", 0) == 0 && name != "TCompulab_USB";
    if (!com && name != "TDMMInterface" && !driver) continue;
    Put(board, new TBTHardware(row->Create()), x, 400);
    x += 600;
    ++count;
  }
  ASSERT_EQ(count, 67);
  WriteFileBytes(Path("serial.qdc"), ClipboardBytes(board));
  CliRun r = Cli({"sim", Path("serial.qdc"), "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The meter's outputs from the top: "Error" (no data), "Overrange", the value.
  size_t dmm = r.out.find("MAIN.DMM");
  ASSERT_NE(dmm, std::string::npos) << r.out;
  std::string line = r.out.substr(dmm, r.out.find('\n', dmm) - dmm);
  EXPECT_EQ(line.substr(line.find(' ')), " 5 0 0") << line;
  CliRun resave = Cli({"resave", Path("serial.qdc"), Path("serial2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("serial2.qdc")), FileBytes(Path("serial.qdc")));
  CliRun dump = Cli({"dump", Path("serial.qdc")});
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char* field :
       {"SyncString", "PrefixText", "FormatMarker", "Sequence 255", "MeterType"})
    EXPECT_NE(dump.out.find(field), std::string::npos) << field;
}

// A macro copied to the clipboard carries its inner circuit and sub-panel in the stream: the
// inner circuit has no print settings behind it and reads in the current layout.
// A clipboard stream of one macro (pins and an inverter inside) and a ground block, and the
// project holding the same; both written in the test folder.
struct MacroFiles {
  Bytes clip, project;
};
MacroFiles MakeMacroFiles(const std::function<std::string(const std::string&)>& path) {
  MacroFiles f;
  HeadlessProject p;
  TPlatine& b = p.Board;
  auto* pin1 = Put(b, new TBTPin, 200, 400);
  pin1->PinName = "IN";
  auto* inv = Put(b, new TBTInverter, 600, 400);
  auto* pin2 = Put(b, new TBTPin, 1000, 400);
  pin2->PinName = "OUT";
  Link(b, pin1->Inputs[0], inv->Inputs[0]);
  Link(b, inv->Outputs[0], pin2->Inputs[0]);
  EXPECT_TRUE(p.Save(path("inv.mak"))) << p.Error;
  p.Session.NewProject();
  TMakro* m = p.Project.ImportMacroFile(path("inv.mak"), b);
  EXPECT_NE(m, nullptr);
  Put(b, new TBTMasse, 100, 1200);
  EXPECT_TRUE(p.Save(path("macro.prj"))) << p.Error;
  for (TBauteil* i : b.Items) i->SetSelected(true);
  TMemoryStream s;
  CopyToClipboard(b, s);
  f.clip = s.Bytes();
  f.project = FileBytes(path("macro.prj"));
  return f;
}

// A macro cut anywhere in its record is refused and leaves no inner board behind (it pointed at
// the macro the dump had freed); every cut is dumped in this process and by the program.
TEST_F(QuandrelCli, EveryTruncationOfAMacroDumpsWithoutLeavingItsInnerBoard) {
  MacroFiles files = MakeMacroFiles([this](const std::string& n) { return Path(n); });
  ASSERT_FALSE(files.clip.empty());
  for (const Bytes* whole : {&files.clip, &files.project}) {
    HeadlessProject hp;
    for (size_t n = 1; n < whole->size(); ++n) {
      Bytes part(whole->begin(), whole->begin() + (std::ptrdiff_t)n);
      std::ostringstream out;
      std::string error;
      DumpCircuitFile(part, hp, out, error);
      ASSERT_TRUE(hp.Project.InnerBoards.empty())
          << (whole == &files.clip ? "clip" : "project") << " cut at " << n;
    }
  }
  // Every cut above ran in this process (where the sanitizers see it); through the program a
  // spread of them does, as each run of the sanitized program costs a third of a second.
  for (size_t n = 1; n < files.clip.size(); n += (n + 8 < files.clip.size() ? 13 : 1)) {
    WriteFileBytes(Path("cut.qdc"),
                   Bytes(files.clip.begin(), files.clip.begin() + (std::ptrdiff_t)n));
    CliRun r = Cli({"dump", Path("cut.qdc")});
    ASSERT_TRUE(r.status == 0 || r.status == 1) << "cut at " << n << " status " << r.status << "\n"
                                                << r.err;
  }
}

TEST_F(QuandrelCli, AClipboardStreamHoldingAMacroDumpsRunsAndResaves) {
  const Bytes clip = MakeMacroFiles([this](const std::string& n) { return Path(n); }).clip;
  ASSERT_FALSE(clip.empty());
  WriteFileBytes(Path("macro.qdc"), clip);
  CliRun dump = Cli({"dump", Path("macro.qdc")});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out.find("read error"), std::string::npos) << dump.out;
  // The inner circuit is listed with the macro's record, and the ground block after it.
  size_t macro = dump.out.find("item 1 of 2: TMakro"), inner = dump.out.find("\"TBTInverter\""),
         ground = dump.out.find("item 2 of 2: TBTMasse");
  EXPECT_TRUE(macro < inner && inner < ground && ground != std::string::npos) << dump.out;
  CliRun sim = Cli({"sim", Path("macro.qdc"), "2"});
  EXPECT_EQ(sim.status, 0) << sim.err;
  CliRun resave = Cli({"resave", Path("macro.qdc"), Path("macro2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("macro2.qdc")), clip);
  // A project file holding the macro too.
  dump = Cli({"dump", Path("macro.prj")});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_EQ(dump.out.find("read error"), std::string::npos) << dump.out;
}

// The program shows a box when a recorder's import file cannot be read; the tool says so on its
// error output and runs on.
TEST_F(QuandrelCli, SimWarnsOfARecorderImportFileThatCannotBeRead) {
  {
    std::ofstream(Path("bad.grf")) << "no recorder file at all\n";
    HeadlessProject p;
    auto* block = dynamic_cast<TIOBauteil*>(CircuitClasses().Create("TBTGraf").release());
    ASSERT_NE(block, nullptr);
    Put(p.Board, block, 300, 300);
    auto& g = static_cast<TFPGraf&>(p.Panel.RootDesign->CreateElement(block->ElementClassName));
    g.ElementName = block->DesignatorPrefix + std::to_string(block->Number);
    g.Design = p.Panel.RootDesign.get();
    block->SetElement(&g);
    g.Block = block;
    g.ImportFile = Path("bad.grf");
    ASSERT_TRUE(p.Save(Path("rec.prj"))) << p.Error;
  }
  CliRun r = Cli({"sim", Path("rec.prj"), "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("quandrel-cli: warning: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bad.grf"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// USB boards on their vendor libraries, run from outside: an IO-Warrior 40 and a HygroSens
// relay card against stand-ins named by the settings folder; every call is logged, the read-back
// levels reach the outputs, and the project resaves byte for byte.
TEST_F(QuandrelCli, UsbBoardsRunOnStandInLibraries) {
  FakeLibrary iow("iowkit.dll"), rel("USB8IO.DLL");
  TPlatine board;
  auto* warrior = Put(board, new TBTHardware(DeviceClasses().Create("TWarrior")), 400, 200);
  warrior->Device->BaseAddress = 1;
  Put(board, new TBTHardware(DeviceClasses().Create("THT_USB_REL")), 400, 1400);
  WriteFileBytes(Path("usb.qdc"), ClipboardBytes(board));
  mkdir(Path("cfg").c_str(), 0755);
  std::ofstream(Path("cfg/Libraries.ini"))
      << "[Libraries]\niowkit.dll=" << iow.Path() << "\nUSB8IO.DLL=" << rel.Path() << "\n";
  std::ofstream(Path("usb.script")) << "[iowkit.dll]\nIowKitGetDeviceHandle = 0x20\n"
                                       "IowKitGetProductId = 0x1500\nIowKitReadImmediate = 1 *1\n"
                                       "[USB8IO.DLL]\nOpenDevice(0) = 0x100\nPB_ReadByte = 0x81\n";
  setenv("QD_FAKE_SCRIPT", Path("usb.script").c_str(), 1);
  setenv("QD_FAKE_LOG", Path("usb.log").c_str(), 1);
  CliRun r = Cli({"sim", Path("usb.qdc"), "2", "--settings", Path("cfg")});
  unsetenv("QD_FAKE_SCRIPT");
  unsetenv("QD_FAKE_LOG");
  ASSERT_EQ(r.status, 0) << r.err;
  // Outputs from the last device input back: the Warrior's R3.7 .. R0.0, the card's DI7 .. DI0.
  // The open block inputs read high, so every output bit is set.
  std::string w = "MAIN.IOW-1";
  for (int i = 0; i < 31; ++i) w += " 0";
  EXPECT_NE(r.out.find(w + " 5\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MAIN.USBREL-2 5 0 0 0 0 0 0 5\n"), std::string::npos) << r.out;
  std::string log = ReadText(Path("usb.log"));
  EXPECT_NE(log.find("IowKitGetDeviceHandle(1)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("IowKitWrite(0x20,0,<00ffffffff>,5)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("OpenDevice(0,\"EZUSB\",0,0)\nSetDeviceEnabled(0,1)\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("PB_ReadByte(0,255)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("CloseDevice(0)\n"), std::string::npos) << log;
  CliRun resave = Cli({"resave", Path("usb.qdc"), Path("usb2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(FileBytes(Path("usb2.qdc")), FileBytes(Path("usb.qdc")));
}
