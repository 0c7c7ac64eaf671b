// quandrel-cli with simulated USB modules: the SERAI 8/12 USB and the CompuLAB USB run headless
// against the models QUANDREL.INI section [USB] names, their traces show the requests of the
// run, and the circuit resaves byte for byte.
#include <gtest/gtest.h>

#include "support/BoardRig.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ClassRegistration.h"
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "drivers/libraries/IO_Compulab_USB.h"
#include "drivers/libraries/IO_Serai812_USB.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace {
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string OutputsOf(const std::string& out, const std::string& designator) {
  size_t at = out.find("MAIN." + designator + " ");
  if (at == std::string::npos) return "(missing)";
  size_t from = at + designator.size() + 6;
  return out.substr(from, out.find('\n', at) - from);
}
}  // namespace

TEST(UsbSimCli, BothModulesRunOnTheirModelsAndTheCircuitResaves) {
  RegisterAllClasses();
  TempDir dir;
  {
    TPlatine board;
    auto serai = std::make_unique<TSerai812_USB>();
    serai->SetPortCOutput(true);
    serai->SetAddress(1);
    auto clab = std::make_unique<TCompulab_USB>();
    clab->LowGroupAnalog = clab->HighGroupAnalog = true;
    clab->SetAddress(2);
    PlaceBlock(board, new TBTHardware(std::move(serai)), 400, 200);
    PlaceBlock(board, new TBTHardware(std::move(clab)), 1200, 200);
    TMemoryStream s;
    {
      TWriter w(s, kClipboardBufferSize);
      board.SaveCircuit(s, w, false);
    }
    std::ofstream(dir.File("usb.qdc"), std::ios::binary)
        .write((const char*)s.Bytes().data(), (std::streamsize)s.Size());
  }
  std::string seraiTrace = dir.File("serai.txt"), clabTrace = dir.File("clab.txt");
  dir.Touch("QUANDREL.INI",
            "[USB]\n"
            "ezusb-0=sim:serai812usb,an0=2042,an7=4095,pa=0x10,pb=0x80,trace=" +
                seraiTrace +
                "\n"
                "CompuLABusb=0001:0001\n"
                "CompuLABusb_1=sim:compulab,in=0xFF,a=1023,b=0,c=512,d0=1023,d7=1023,trace=" +
                clabTrace + "\n");
  CliRun r = RunProgram(
      QD_CLI_PATH, {"sim", dir.File("usb.qdc"), "4", "--step-time", "1", "--settings", dir.Path()},
      dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  // SERAI: the download, then a poll a step; the unwired inputs are high, so port C's byte FF
  // goes out once and the firmware puts it on the pins.
  std::vector<std::string> serai = LinesOf(ReadText(seraiTrace));
  std::vector<std::string> head(serai.begin(), serai.begin() + std::min<size_t>(8, serai.size()));
  EXPECT_EQ(head, (std::vector<std::string>{"W:7F92/1", "RESET:1", "W:0000/64", "W:0040/64",
                                            "W:0080/64", "W:00C0/58", "W:7F92/1", "RESET:0"}));
  EXPECT_EQ(std::count(serai.begin(), serai.end(), "W:0210/1"), 1);
  // A poll per simulated millisecond: the CompuLAB's 5 ms waits step the board as well.
  long polls = std::count(serai.begin(), serai.end(), "R:0200/16");
  EXPECT_GE(polls, 4);
  EXPECT_EQ(std::count(serai.begin(), serai.end(), "R:7F99/3"), polls);
  EXPECT_NE(std::find(serai.begin(), serai.end(), "OUTC:FF"), serai.end());
  EXPECT_EQ(serai.back(), "RESET:1");
  // Outputs from the last input back: PB7..PB5, PA5, PA4, An7..An0.
  EXPECT_EQ(OutputsOf(r.out, "SER1"), "5 0 0 0 5 4.095 0 0 0 0 0 0 2.042") << r.out;

  // CompuLAB: the selection at start, then a cycle of three steps and one more.
  EXPECT_EQ(LinesOf(ReadText(clabTrace)),
            (std::vector<std::string>{"MUX:80", "OUT:FF", "MUX:00", "OUT:FF", "MUX:40", "OUT:FF",
                                      "MUX:80", "OUT:FF", "MUX:00"}));
  // C, B, A, DI7..DI0 (DI0 and DI7 at full scale, the others 0).
  EXPECT_EQ(OutputsOf(r.out, "CLAB2"), "2.502443793 0 5 5 0 0 0 0 0 0 5") << r.out;

  CliRun resave =
      RunProgram(QD_CLI_PATH, {"resave", dir.File("usb.qdc"), dir.File("usb2.qdc")}, dir.Path());
  ASSERT_EQ(resave.status, 0) << resave.err;
  EXPECT_EQ(ReadText(dir.File("usb2.qdc")), ReadText(dir.File("usb.qdc")));
}

TEST(UsbSimCli, HelpNamesTheSectionAndTheModels) {
  CliRun r = RunProgram(QD_CLI_PATH, {"--help"}, std::filesystem::temp_directory_path().string());
  ASSERT_EQ(r.status, 0);
  for (const char* text : {"[USB]", "ezusb-N", "CompuLABusb_N", "ezusb=0547:2131",
                           "serai812usb:", "compulab:", "trace=FILE"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
}
