// quandrel-cli sim with a settings folder: the COM map of its QUANDREL.INI points a project's
// serial devices at a pseudo-terminal whose far end is the scripted responder; HARDWARE.INI
// sets the devices' settings; a port that cannot be opened is named once and the run goes on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/CliRun.h"
#include "app/ClassRegistration.h"
#include "app/HeadlessProject.h"
#include "comm/Io_srial.h"
#include "drivers/serial/IO_Com_D.h"
#include "core/Schaltung.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "core/TestBlocks.h"
#include "support/SerialResponder.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace responder;

namespace {

class CliSettings : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterAllClasses();
    fs::create_directories(dir_ / "settings");
  }

  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  std::string Settings() const { return (dir_ / "settings").string(); }
  void WriteSetting(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / "settings" / name) << text;
  }

  // A project with one hardware block of the device class on COM `com`.
  std::string Project(const char* deviceClass, int com) {
    HeadlessProject p;
    auto* block = new TBTHardware(DeviceClasses().Create(deviceClass));
    if (auto* s = dynamic_cast<TSerialInterface*>(block->Device.get())) s->SelectCom(com);
    if (auto* d = dynamic_cast<TCOM_D*>(block->Device.get())) d->SetComIndex(com);
    Place(p.Board, block, 2000, 400);
    p.Board.RenumberClass(*block);
    std::string file = File(std::string(deviceClass) + ".prj");
    EXPECT_TRUE(p.Save(file)) << p.Error;
    return file;
  }

  CliRun Cli(const std::vector<std::string>& args) {
    return RunProgram(QD_CLI_PATH, args, dir_.string());
  }

  TempDir tmp_;
  fs::path dir_{tmp_.Path()};
};

}  // namespace

// The relay card's inputs are open (they read high): one frame switching all eight relays on,
// then the card's 400 ms pause, run on simulated time.
TEST_F(CliSettings, TheComMapPointsADeviceAtTheResponder) {
  SerialResponder peer;
  ASSERT_TRUE(peer.Ok());
  peer.On(Hex("0D ?? 42 ?? ??"), Answer::Silence());
  std::string project = Project("TK8056", 5);
  WriteSetting("quandrel.ini", "[SERIAL]\nCOM5=" + peer.Path() + "\n");
  CliRun r = Cli({"sim", project, "20", "--step-time", "1", "--settings", Settings()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(peer.WaitForRequests(1));
  EXPECT_EQ(peer.RequestLog(), std::vector<std::string>{"0D 01 42 FF B1"});
  EXPECT_EQ(peer.Unmatched(), 0u);
}

// A module that answers: on simulated time every answer is in before the step that reads it,
// so the outputs come out the same on any machine.
TEST_F(CliSettings, AnAnsweringModuleRunsHeadlessOnSimulatedTime) {
  SerialResponder peer;
  peer.On(Hex("01 4D 30 0D"), Answer().Send({0x06}));
  peer.On(Hex("01 57 ?? ?? 0D"), Answer().Send({0x06}));
  // Each answer in one piece, as a module sends it.
  peer.On(Hex("01 77 0D"), Answer().Send("A5\x06"));
  peer.On(Hex("01 61 ?? 0D"), Answer().Send("3FF\x06"));
  std::string project = Project("TM232", 8);
  WriteSetting("QUANDREL.INI", "[SERIAL]\nCOM8=" + peer.Path() + "\n");
  CliRun r = Cli({"sim", project, "120", "--step-time", "1", "--settings", Settings()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Outputs from the top: AN5..AN0, then lines 7..0 (0xA5).
  std::string an = "4.995117188 ";
  EXPECT_NE(r.out.find("MAIN.M232-1 " + an + an + an + an + an + an + "5 0 5 0 0 5 0 5\n"),
            std::string::npos)
      << r.out;
  auto log = peer.RequestLog();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
            (std::vector<std::string>{"01 4D 30 0D", "01 77 0D", "01 61 30 0D", "01 57 46 46 0D"}));
  EXPECT_EQ(peer.Unmatched(), 0u);
}

// A meter that is asked for each frame: its answer is collected for 200 ms of simulated time,
// decoded, and the next request goes out. A line of another device decodes nothing: the value
// stays, and its bytes count as data as every meter's do ("Error" stays low).
TEST_F(CliSettings, AMeterRunsHeadlessAgainstTheResponder) {
  SerialResponder peer;
  ASSERT_TRUE(peer.Ok());
  peer.On("D", Answer().Send("DC -1.234V   \r"));
  std::string project = Project("TDMMInterface", 9);
  WriteSetting("QUANDREL.INI", "[SERIAL]\nCOM9=" + peer.Path() + "\n");
  CliRun r = Cli({"sim", project, "500", "--step-time", "1", "--settings", Settings()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Outputs from the top: "Error", "Overrange", the value.
  EXPECT_NE(r.out.find("MAIN.DMM1 0 0 -1.234\n"), std::string::npos) << r.out;
  ASSERT_GE(peer.RequestLog().size(), 2u);
  EXPECT_EQ(peer.Unmatched(), 0u);

  SerialResponder garbage;
  garbage.On("D", Answer().Send("xx 12.34 garbage\r\n"));
  WriteSetting("QUANDREL.INI", "[SERIAL]\nCOM9=" + garbage.Path() + "\n");
  r = Cli({"sim", project, "3000", "--step-time", "1", "--settings", Settings()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAIN.DMM1 0 0 0\n"), std::string::npos) << r.out;
}

TEST_F(CliSettings, HardwareIniChoosesTheComNumber) {
  SerialResponder peer;
  peer.On(Hex("0D ?? 42 ?? ??"), Answer::Silence());
  std::string project = Project("TK8056", 0);
  WriteSetting("QUANDREL.INI", "[SERIAL]\nCOM6=" + peer.Path() + "\n");
  WriteSetting("HARDWARE.INI", "[1.VREL1]\nName=Velleman K8056\nCOM=6\n");
  CliRun r = Cli({"sim", project, "5", "--settings", Settings(), "--step-time", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(peer.WaitForRequests(1));
  EXPECT_EQ(peer.RequestLog(), std::vector<std::string>{"0D 01 42 FF B1"});
  // The program folder holding the settings folder does as well.
  fs::create_directories(dir_ / "program");
  fs::rename(dir_ / "settings", dir_ / "program" / "Settings");
  CliRun viaProgram = Cli({"sim", project, "5", "--settings", File("program"), "--step-time", "1"});
  ASSERT_EQ(viaProgram.status, 0) << viaProgram.err;
  ASSERT_TRUE(peer.WaitForRequests(2));
  fs::rename(dir_ / "program" / "Settings", dir_ / "settings");
  // The project itself is unchanged: it still names no COM port.
  CliRun again = Cli({"sim", project, "5", "--step-time", "1"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(peer.Requests().size(), 2u);
}

TEST_F(CliSettings, APortThatCannotBeOpenedIsNamedOnceAndTheRunGoesOn) {
  std::string project = Project("TK8056", 7);
  WriteSetting("QUANDREL.INI", "[SERIAL]\nCOM7=/nonexistent/rfcomm9\n");
  CliRun r = Cli({"sim", project, "50", "--settings", Settings(), "--step-time", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAIN.VREL1"), std::string::npos) << r.out;
  std::istringstream lines(r.err);
  std::vector<std::string> all;
  for (std::string l; std::getline(lines, l);) all.push_back(l);
  ASSERT_EQ(all.size(), 1u) << r.err;
  EXPECT_NE(all[0].find("COM7"), std::string::npos) << all[0];
  EXPECT_NE(all[0].find("/nonexistent/rfcomm9"), std::string::npos) << all[0];
}

// A Bluetooth module is named by its RFCOMM device; one that is not bound (no such device)
// is named once and the module stays idle.
TEST_F(CliSettings, ABluetoothModuleOnAnUnboundRfcommDevice) {
  std::string rfcomm;
  for (int n = 90; n < 99 && rfcomm.empty(); ++n)
    if (!fs::exists("/dev/rfcomm" + std::to_string(n))) rfcomm = "/dev/rfcomm" + std::to_string(n);
  ASSERT_FALSE(rfcomm.empty());
  std::string project = Project("THTronic_HB628", 4);
  WriteSetting("QUANDREL.INI", "[SERIAL]\nCOM4=" + rfcomm + "\n");
  CliRun r = Cli({"sim", project, "20", "--settings", Settings(), "--step-time", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("COM4 (" + rfcomm + ")"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("MAIN.HB6281 0 0 0 0 0 0 0 0\n"), std::string::npos) << r.out;
}

TEST_F(CliSettings, AMissingFolderOrValueIsRefused) {
  std::string project = Project("TK8056", 0);
  EXPECT_EQ(Cli({"sim", project, "1", "--settings", File("nothing-here")}).status, 1);
  EXPECT_EQ(Cli({"sim", project, "1", "--settings"}).status, 2);
  CliRun help = Cli({"--help"});
  EXPECT_NE(help.out.find("--settings DIR"), std::string::npos);
  EXPECT_NE(help.out.find("[SERIAL]"), std::string::npos);
}

// Control-line devices on the line simulator: the converter's word comes out scaled, and the
// trace file holds the line sequence of its start and of every read.
TEST_F(CliSettings, ControlLineDevicesRunOnTheLineSimulator) {
  std::string trace = File("ltc.trace");
  std::string project = Project("TLTC2400", 2);
  WriteSetting("QUANDREL.INI", "[SERIAL]\nCOM2=sim:ltc2400,code=0x28000000,trace=" + trace + "\n");
  CliRun r = Cli({"sim", project, "2", "--step-time", "1", "--settings", Settings()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" 2.500000009\n"), std::string::npos) << r.out;
  std::string lines = ReadText(trace);
  EXPECT_NE(lines.find("BRK1\nBRK0\nBRK1\nRTS1\nRTS0\nST\nRTS1\nRTS0\nST\nDTR1\nDTR0\n"),
            std::string::npos)
      << lines;
  size_t clocks = 0;
  for (size_t at = lines.find("DTR0\n"); at != std::string::npos; at = lines.find("DTR0\n", at + 1))
    ++clocks;
  EXPECT_EQ(clocks, 2u * 32u);  // two steps, one read each

  // Open inputs read high: all three lines on, and the loop-back plug returns all four.
  project = Project("TCOM_D", 3);
  WriteSetting("QUANDREL.INI", "[SERIAL]\nCOM3=sim:loopback\n");
  r = Cli({"sim", project, "2", "--step-time", "1", "--settings", Settings()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAIN.COMD1 5 5 5 5\n"), std::string::npos) << r.out;

  // A model that does not exist opens nothing, and the run goes on.
  WriteSetting("QUANDREL.INI", "[SERIAL]\nCOM3=sim:nosuchmodel\n");
  r = Cli({"sim", project, "2", "--step-time", "1", "--settings", Settings()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAIN.COMD1 0 0 0 0\n"), std::string::npos) << r.out;
}

// The A/D boards on a COM port's lines run headless: the twin on the line simulator (its
// converter's commands in the trace file), the register driver on the register simulator.
TEST_F(CliSettings, ComLineConvertersRunOnTheSimulators) {
  std::string trace = File("serai.trace");
  std::string project = Project("TSerai812_API", 2);
  WriteSetting("QUANDREL.INI",
               "[SERIAL]\nCOM2=sim:serai812,in0=2047,in1=1,in7=4095,trace=" + trace + "\n");
  CliRun r = Cli({"sim", project, "8", "--step-time", "1", "--settings", Settings()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Outputs from the top: channel 8 down to channel 1.
  EXPECT_NE(r.out.find("MAIN.S812-1 4.095 0 0 0 0 0 0.001 2.047\n"), std::string::npos) << r.out;
  std::string lines = ReadText(trace);
  size_t fe = lines.find("CMD:FE\n"), be = lines.find("CMD:BE\n"), last = lines.find("CMD:8E\n");
  EXPECT_TRUE(fe < be && be < last && last != std::string::npos) << lines;

  project = Project("TADS12", 0);
  std::ofstream(File("cards.ini")) << "[ads]\nModel=TADS12\nBase=03F8\nin0=4095\nin3=1234\n";
  r = Cli({"sim", project, "1", "--step-time", "1", "--port-sim", File("cards.ini")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAIN.ADS1 0 0 0 0 1.234 0 0 4.095\n"), std::string::npos) << r.out;

  // The VModul A/D module on its own model: request, then reading, 9 ms apart; channel 2's
  // reading (0) is -10 V in the default range.
  project = Project("TVModulAD", 0);
  WriteSetting("QUANDREL.INI", "[SERIAL]\nCOM4=sim:vmodulad,a0=65535\n");
  WriteSetting("HARDWARE.INI", "[1.VM-AD1]\nName=Kolter VModul A/D\nCOM=4\n");
  r = Cli({"sim", project, "30", "--step-time", "1", "--settings", Settings()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MAIN.VM-AD1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 -10 10\n"), std::string::npos)
      << r.out;
}
