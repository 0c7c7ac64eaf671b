// quandrel-cli with the register simulator: every card of the port drivers run headless from an
// INI description, the access log checked against the cards' register sequences, the files
// resaved byte for byte, and the machine's own back end refusing with its one message.
#include <gtest/gtest.h>

#include "support/BoardRig.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/CliRun.h"
#include "app/ClassRegistration.h"
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "support/TempDir.h"

namespace {
namespace fs = std::filesystem;

class PortSimCli : public ::testing::Test {
protected:
  void SetUp() override { RegisterAllClasses(); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  CliRun Cli(const std::vector<std::string>& args) {
    return RunProgram(QD_CLI_PATH, args, dir_.string());
  }

  // A circuit stream with one hardware block per device class, at the given addresses.
  void WriteCircuit(const std::string& name,
                    const std::vector<std::pair<const char*, int>>& devices) {
    TPlatine board;
    int x = 400;
    for (auto [cls, base] : devices) {
      auto* block = new TBTHardware(DeviceClasses().Create(cls));
      if (base >= 0) {
        block->Device->BaseAddress = Word(base);
        block->Device->PropagateBaseAddress();
      }
      PlaceBlock(board, block, x, 200);
      x += 800;
    }
    TMemoryStream s;
    {
      TWriter w(s, kClipboardBufferSize);
      board.SaveCircuit(s, w, false);
    }
    std::ofstream(Path(name), std::ios::binary)
        .write((const char*)s.Bytes().data(), (std::streamsize)s.Size());
  }
  void WriteIni(const std::string& name, const std::string& text) {
    std::ofstream(Path(name)) << text;
  }

  // The log's lines of one step ("# step N" up to the next marker).
  static std::vector<std::string> StepLines(const std::string& log, int step) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    bool inside = false;
    std::string marker = step == 0 ? "# start" : "# step " + std::to_string(step);
    while (std::getline(in, line)) {
      if (line.rfind("# ", 0) == 0) {
        inside = line == marker;
        continue;
      }
      if (inside) lines.push_back(line);
    }
    return lines;
  }
  static std::string OutputsOf(const std::string& out, const std::string& designator) {
    size_t at = out.find("MAIN." + designator + " ");
    if (at == std::string::npos) return "(missing)";
    size_t from = at + designator.size() + 6;
    return out.substr(from, out.find('\n', at) - from);
  }

  TempDir tmp_;
  fs::path dir_{tmp_.Path()};
};
}  // namespace

TEST_F(PortSimCli, HelpDocumentsTheIniFormatAndTheLog) {
  CliRun r = Cli({"--help"});
  ASSERT_EQ(r.status, 0);
  for (const char* text : {"--port-sim FILE", "--port-log FILE", "Model=", "Base=", "In+0=",
                           "ReadyAfter", "TPIO32", "TADA162", "T8255Interface", "# step N",
                           "R 0301 8 78", "HD44780", "# screen SECTION N |text|", "# stop"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

TEST_F(PortSimCli, DigitalCardsRunAgainstTheSimulatorAndRoundTrip) {
  WriteCircuit("dig.qdc", {{"TPIO32", 0x300},
                           {"T8255Interface", 0x310},
                           {"TLPTInterface", 0x378},
                           {"TOpto3", 0x320},
                           {"TPCIDigitalkarte", 0xE000},
                           {"TCounter1", -1}});
  WriteIni("sim.ini",
           "; every card of the run\n"
           "[pio]\nModel=TPIO32\nBase=0300\nIn+0=0x01\nIn+1=0\nIn+2=0\nIn+3=$80\n"
           "[ppi]\nModel=8255\nBase=$310\nPortB=0xA5\nPortC=0x30\n"
           "[lpt]\nModel=TLPTInterface\nBase=378\nIn+1=0x78\n"
           "[opto]\nModel=TOpto3\nBase=0320\nIn+0=0xFE\nIn+1=0xFF\n"
           "[pcid]\nModel=TPCIDigitalkarte\nBase=E000\nIn+4=0xFE\nIn+5=0xFF\n"
           "[cnt]\nModel=TCounter1\nBase=C000\nCounter0=197121\nCounter1=-5\nIncrement2=7\n");
  CliRun r = Cli(
      {"sim", Path("dig.qdc"), "2", "--port-sim", Path("sim.ini"), "--port-log", Path("log.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string log = ReadText(Path("log.txt"));
  // Unwired block inputs are high: every output bit set.
  std::vector<std::string> step1 = StepLines(log, 1);
  auto has = [&](const std::string& line) {
    return std::find(step1.begin(), step1.end(), line) != step1.end();
  };
  for (const char* line :
       {"W 0300 16 FFFF", "W 0302 16 FFFF", "R 0300 8 01", "R 0303 8 80",    "W 0310 8 FF",
        "R 0311 8 A5",    "W 0313 8 07",    "R 0312 8 3F", "W 0378 8 FF",    "R 037A 8 FF",
        "W 037A 8 F4",    "R 0379 8 78",    "W 0324 8 00", "W 0322 16 FFFF", "R 0320 8 FE",
        "R E004 8 FE",    "W E000 16 FFFF", "R C000 8 00", "R C004 8 01",    "R C008 8 02",
        "R C00C 8 03",    "W C0FC 8 07"})
    EXPECT_TRUE(has(line)) << line << "\n" << log;
  // The start: the 8255's mode word, the counter's oscillator and clears.
  std::vector<std::string> start = StepLines(log, 0);
  EXPECT_NE(std::find(start.begin(), start.end(), "W 0313 8 8A"), start.end()) << log;
  EXPECT_NE(std::find(start.begin(), start.end(), "W C0F8 8 03"), start.end()) << log;
  // PIO-32 outputs from the top: 3E22 .. 1E20 (inputs 31 .. 0).
  std::string pio = OutputsOf(r.out, "PIO-1");
  EXPECT_EQ(pio, "5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5") << pio;
  // Counter: Z3 (7 per latch, two steps), Z2, Z1.
  EXPECT_EQ(OutputsOf(r.out, "CNT6"), "14 -5 197121") << r.out;

  CliRun resave = Cli({"resave", Path("dig.qdc"), Path("dig2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(ReadText(Path("dig2.qdc")), ReadText(Path("dig.qdc")));
}

TEST_F(PortSimCli, TheLcdModelPrintsItsScreenAfterTheLastStep) {
  WriteCircuit("lcd.qdc", {{"TLCD", 0x378}});
  WriteIni("sim.ini", "[lcd]\nModel=HD44780\nBase=0378\nDisplay=4x16\n");
  CliRun r = Cli({"sim", Path("lcd.qdc"), "400", "--step-time", "1", "--port-sim", Path("sim.ini"),
                  "--port-log", Path("log.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = ReadText(Path("log.txt"));
  // Unwired inputs are high: screen 255, backlight on.
  size_t screen = log.find(
      "# screen lcd: display on, backlight on\n"
      "# screen lcd 1 |[#255]          |\n"
      "# screen lcd 2 |                |\n"
      "# screen lcd 3 |                |\n"
      "# screen lcd 4 |                |\n");
  EXPECT_NE(screen, std::string::npos) << log.substr(log.size() > 600 ? log.size() - 600 : 0);
  // The first characters: line 1 at address 0, then '[' on the data lines.
  EXPECT_NE(log.find("W 0378 8 80"), std::string::npos);
  EXPECT_NE(log.find("W 0378 8 5B"), std::string::npos);
}

TEST_F(PortSimCli, ConvertersScanAndASilentOneNeverHangs) {
  WriteCircuit("ad.qdc", {{"TPCIAnalogkarte", 0xD000},
                          {"TADGVT", -1},
                          {"TAD12LC", 0x340},
                          {"TADA162", -1},
                          {"TADA8", 0x380},
                          {"TDAC416", 0xD400},
                          {"TDAC4", -1}});
  WriteIni("sim.ini",
           "[pcia]\nModel=TPCIAnalogkarte\nBase=D000\nAD1=32768\n"
           "[adgvt]\nModel=TADGVT\nBase=0300\nAD1=0xFFFF\nReadyAfter=never\n"
           "[ad12]\nModel=TAD12LC\nBase=0340\nAD1=0xABC\nReadyAfter=1\n"
           "[ada16]\nModel=TADA162\nBase=0360\nAD0=-2048\n"
           "[ada8]\nModel=TADA8\nBase=0380\nAD0=128\nAD7=255\n"
           "[dac416]\nModel=TDAC416\nBase=D400\n"
           "[dac4]\nModel=TDAC4\nBase=0300\n");
  // The DAC-4 sits at $300 like the ADGVT: two cards on one window is an error.
  CliRun overlap = Cli({"sim", Path("ad.qdc"), "1", "--port-sim", Path("sim.ini")});
  EXPECT_EQ(overlap.status, 1);
  EXPECT_NE(overlap.err.find("[dac4] its registers overlap"), std::string::npos) << overlap.err;

  WriteCircuit("ad.qdc", {{"TPCIAnalogkarte", 0xD000},
                          {"TADGVT", 0x3A0},
                          {"TAD12LC", 0x340},
                          {"TADA162", 0x360},
                          {"TADA8", 0x380},
                          {"TDAC416", 0xD400},
                          {"TDAC4", -1}});
  std::string ini = ReadText(Path("sim.ini"));
  ini.replace(ini.find("Base=0300\nAD1=0xFFFF"), 9, "Base=03A0");
  WriteIni("sim.ini", ini);
  CliRun r = Cli({"sim", Path("ad.qdc"), "60", "--step-time", "1", "--port-sim", Path("sim.ini"),
                  "--port-log", Path("log.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string log = ReadText(Path("log.txt"));
  // PCI analog, first channel after start is 1: select, start, read (range +/-10 V).
  EXPECT_EQ(StepLines(log, 1).at(1), "W D004 8 01") << log.substr(0, 2000);
  std::string pcia = OutputsOf(r.out, "PCI-A-1");
  EXPECT_NE(pcia.find(" 0.000152590219 "), std::string::npos) << pcia;  // -10 + 32768 * 20/65535
  // The silent ADGVT: the run ended, its inputs kept 0.
  EXPECT_EQ(OutputsOf(r.out, "ADGVT-2"), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  // AD12LC channel 1, 12-bit unipolar: 0xABC * 5 / 4095.
  EXPECT_NE(OutputsOf(r.out, "AD12-3").find(" 3.355311355 "), std::string::npos)
      << OutputsOf(r.out, "AD12-3");
  // ADA16-2: -2048 at 16 bits over 0..2 V, sign from the status.
  std::string ada = OutputsOf(r.out, "ADA16-4");
  EXPECT_EQ(ada.substr(ada.rfind(' ') + 1), "-0.06250095369") << ada;
  // ADA8: all eight channels in one step; AD0 = 128 * 0.01.
  std::string ada8 = OutputsOf(r.out, "ADA8-5");
  EXPECT_EQ(ada8.substr(ada8.rfind(' ') + 1), "1.28") << ada8;
  EXPECT_EQ(ada8.substr(0, 5), "2.55 ") << ada8;
  // DAC-4 at its fixed address: codes for 5 V (unwired inputs) on all four channels. (The
  // PCI card's settle wait runs nested steps, which the log counts as steps too.)
  std::vector<std::string> step2;
  for (int step = 0; step < 200; ++step)
    for (const std::string& line : StepLines(log, step)) step2.push_back(line);
  EXPECT_NE(std::find(step2.begin(), step2.end(), "W 0300 16 0BFF"), step2.end())
      << log.substr(0, 3000);
  // PCI-DAC 416 (+/-2.5 V): 5 V is clamped to the top code.
  EXPECT_NE(std::find(step2.begin(), step2.end(), "W D400 16 FFFF"), step2.end());
  EXPECT_NE(std::find(step2.begin(), step2.end(), "W D438 8 00"), step2.end());

  CliRun resave = Cli({"resave", Path("ad.qdc"), Path("ad2.qdc")});
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(ReadText(Path("ad2.qdc")), ReadText(Path("ad.qdc")));
}

TEST_F(PortSimCli, BadDescriptionsAreClearErrors) {
  WriteCircuit("one.qdc", {{"TPIO32", 0x300}});
  struct Case {
    const char* ini;
    const char* message;
  } cases[] = {
      {"[a]\nBase=0300\n", "[a] Model= is missing"},
      {"[a]\nModel=Toaster\nBase=0300\n", "[a] unknown model 'Toaster'"},
      {"[a]\nModel=TPIO32\n", "[a] Base= is missing"},
      {"[a]\nModel=TPIO32\nBase=03G0\n", "[a] Base=03G0 is no hex address"},
      {"[a]\nModel=TPIO32\nBase=0300\nIn+9=1\n", "[a] In+9=1: register +9 is outside the card"},
      {"[a]\nModel=TPIO32\nBase=0300\nIn+0=256\n", "[a] In+0=256: a byte (0..255) is expected"},
      {"[a]\nModel=TADA162\nBase=0300\nReadyAfter=soon\n", "[a] ReadyAfter=soon: a whole number"},
      {"[a]\nModel=TPIO32\nBase=0300\nColour=red\n", "[a] Colour=red: unknown key"},
      {"", "no card described"},
  };
  for (const Case& c : cases) {
    WriteIni("bad.ini", c.ini);
    CliRun r = Cli({"sim", Path("one.qdc"), "1", "--port-sim", Path("bad.ini")});
    EXPECT_EQ(r.status, 1) << c.ini;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  CliRun missing = Cli({"sim", Path("one.qdc"), "1", "--port-sim", Path("none.ini")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.ini: the file cannot be read"), std::string::npos)
      << missing.err;
  CliRun noValue = Cli({"sim", Path("one.qdc"), "1", "--port-sim"});
  EXPECT_EQ(noValue.status, 2);
}

// This machine gives no port access (ioperm fails, no /dev/port): the card stays inert with
// one message naming what is missing, and the run goes on.
TEST_F(PortSimCli, WithoutTheSimulatorTheMachineRefusesOnce) {
  WriteCircuit("one.qdc", {{"TPIO32", 0x300}});
  CliRun r = Cli({"sim", Path("one.qdc"), "3", "--port-log", Path("log.txt")});
  ASSERT_EQ(r.status, 0) << r.err;
  if (r.err.find("Portzugriff") == std::string::npos && r.err.empty())
    GTEST_SKIP() << "this machine grants port access";
  EXPECT_NE(r.err.find("Kein Zugriff auf die Ports 0300h-0304h: "), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.find("CAP_SYS_RAWIO") != std::string::npos ||
              r.err.find("weder ioperm noch /dev/port") != std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(ReadText(Path("log.txt")), "");  // an inert card touches no port
}
