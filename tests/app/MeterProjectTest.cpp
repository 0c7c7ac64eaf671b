// A meter project in the running program: a multimeter block on a COM port whose device is a
// pseudo-terminal with a scripted meter behind it (a peer process), started from the main
// window; the block's outputs follow the meter's display. The meter's timers run on a clock
// the test moves.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <cmath>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/BoardView.h"
#include "app/ui/Main.h"
#include "comm/DRV_Com.h"
#include "core/BoardEditor.h"
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "drivers/meters/Io_dmm.h"
#include "drivers/serial/PtyPeer.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DRV_NT40.h"
#include "platform/PortIo.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "support/StateScope.h"

namespace {

// A type-0 meter: each "D" is answered with one display line.
const char* kMeter = R"(
import os
fd = 3
frame = b"DC  12.50mV  \r"
while True:
    data = os.read(fd, 64)
    if not data:
        break
    for ch in data:
        if ch == 0x44:
            os.write(fd, frame)
)";

constexpr int kCom = 14;

}  // namespace

TEST(MeterProject, TheRunningProgramReadsAScriptedMeterThroughAPseudoTerminal) {
  TestApp();
  PtyPeer peer(kCom, kMeter);
  ASSERT_TRUE(peer.Running());
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource useClock(clock);
  portio::FakePortIo io;
  portio::ScopedPortIo useIo(io);
  NT40().Reset();
  TempDir dir;
  ScriptedPrompt prompt;
  StateScope state;
  ProgramSettings().StandaloneMode = false;
  TStartup s;
  s.ExecutablePath = dir.File("quandrel40");
  auto form = std::make_unique<TForm1>(s, &prompt);
  form->FormShow();
  form->show();
  QCoreApplication::processEvents();

  TBTHardware sample(std::make_unique<TDMMInterface>());
  dynamic_cast<TDMMInterface&>(*sample.Device).SelectCom(kCom);
  TMemoryStream pick;
  WritePickStream(sample, pick);
  size_t before = form->MainBoard->Items.size();
  form->PasteInto(*form->View().Editor(), pick);
  auto* hw = dynamic_cast<TBTHardware*>(form->MainBoard->Items.at(before));
  ASSERT_NE(hw, nullptr);
  QTest::mouseClick(form->View().viewport(), Qt::LeftButton, {}, QPoint(200, 200));
  ASSERT_EQ(hw->OutputCount, 3);  // channel, "Overrange", "Error"
  auto& meter = dynamic_cast<TDMMInterface&>(*hw->Device);
  EXPECT_EQ(meter.ComNumber, kCom);

  // Time moves on only while no "D" waits for its line: a peer slow to answer (a loaded
  // machine) must not make the meter time out on the test's clock.
  const uint64_t sent0 = CommTraffic().Sent.load(), received0 = CommTraffic().Received.load();
  const uint64_t frame = std::string("DC  12.50mV  \r").size();
  form->StartByKey();
  ASSERT_TRUE(RunState().SimRunning);
  // Outputs from the top: "Error", "Overrange", the value.
  EXPECT_TRUE(RunEventsUntil(
      [&] {
        if (CommTraffic().Received.load() - received0 >=
            (CommTraffic().Sent.load() - sent0) * frame)
          clock.AdvanceMs(20);
        return std::fabs((double)hw->Outputs[2].Value - 12.5e-3) < 1e-12 &&
               hw->Outputs[0].Value == 0;
      },
      10000))
      << hw->Outputs[2].Value << " " << hw->Outputs[0].Value << " " << meter.Parser().OpenProblem();
  EXPECT_EQ(hw->Outputs[1].Value, 0);
  EXPECT_EQ(meter.Parser().DisplayText, "DC  12.50mV  \r");
  form->StopByKey();
  EXPECT_FALSE(meter.Parser().Port->IsOpen());  // the line closes with the run
  form.reset();
  NT40().Reset();
}
