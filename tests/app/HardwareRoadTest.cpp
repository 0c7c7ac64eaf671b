// The road of one event out to the hardware, through the real main window: a switch, an AND
// gate and a parallel-port block placed and wired with the mouse, Start, a click on the switch
// on the front panel, and bit 0 of the port's data register follows. The port registers are the
// in-memory ones.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/BoardView.h"
#include "app/Main.h"
#include "blocks/logic/BT_Gates.h"
#include "blocks/panel/BT_Schalter.h"
#include "core/BoardEditor.h"
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "drivers/port/Io_lpt.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DRV_NT40.h"
#include "panel/controls/FP_Schalter.h"
#include "panel/framework/ui/FP_ElementView.h"
#include "platform/PortIo.h"
#include "services/Globals.h"

namespace {

class HardwareRoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    NT40.Reset();
    saved_ = ProgramDir;
    StandaloneMode = false;
    TStartup s;
    s.ExecutablePath = dir.File("quandrel40");
    form = std::make_unique<TForm1>(s, &prompt);
    form->FormShow();
    form->resize(1000, 700);
    form->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    if (SimRunning) form->StopByKey();
    form.reset();
    SimRunning = false;
    ProgramDir = saved_;
    NT40.Reset();
  }
  BoardView& View() { return form->View(); }
  QWidget* Port() { return View().viewport(); }
  BoardEditor& Ed() { return *View().Editor(); }
  QPoint At(TPoint b) { return View().BoardToView(b); }

  // Picks `sample` as the library does and drops it at `where`.
  TIOBauteil* Drop(TBauteil& sample, TPoint where) {
    TMemoryStream pick;
    WritePickStream(sample, pick);
    size_t before = form->MainBoard->Items.size();
    form->PasteInto(Ed(), pick);
    auto* block = dynamic_cast<TIOBauteil*>(form->MainBoard->Items.at(before));
    TPoint start = Ed().DeviceToBoard(Ed().DragStart);
    QTest::mouseMove(Port(), At(start));
    QTest::mouseMove(Port(), At(where));
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At(where));
    return block;
  }
  void Wire(const TBauteilPin& out, const TBauteilPin& in) {
    TPoint from{out.X, out.Y}, to{in.X, in.Y};
    QTest::mouseMove(Port(), At(from));
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(from));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(from));
    QPoint corner = At({to.X, from.Y});
    QTest::mouseMove(Port(), corner);
    QTest::mouseClick(Port(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(Port(), At(to));
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At(to));
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(to));
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(to));
  }

  portio::FakePortIo io;
  portio::ScopedPortIo useIo{io};
  TempDir dir;
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;
  std::string saved_;
};

}  // namespace

TEST_F(HardwareRoadTest, TheSwitchOnThePanelSetsTheDataBitOfTheParallelPort) {
  View().SetZoom(5);
  TBTSchalter switchSample;
  TBTAnd gateSample;
  TBTHardware lptSample(std::make_unique<TLPTInterface>());
  lptSample.Device->BaseAddress = 0x378;
  lptSample.Device->PropagateBaseAddress();
  auto* sw = dynamic_cast<TBTSchalter*>(Drop(switchSample, {400, 400}));
  auto* gate = dynamic_cast<TBTAnd*>(Drop(gateSample, {900, 500}));
  auto* hw = dynamic_cast<TBTHardware*>(Drop(lptSample, {1500, 300}));
  ASSERT_TRUE(sw && gate && hw);
  ASSERT_NE(hw->Device, nullptr);
  EXPECT_EQ(hw->Device->BaseAddress, 0x378);
  EXPECT_EQ(hw->DesignatorPrefix, "LPT");
  Wire(sw->Outputs[0], gate->Inputs[0]);
  Wire(sw->Outputs[0], gate->Inputs[1]);
  Wire(gate->Outputs[0], hw->Inputs[0]);
  ASSERT_TRUE(hw->Inputs[0].Connected);

  form->StartByKey();
  ASSERT_TRUE(SimRunning);
  ASSERT_TRUE(RunEventsUntil([&] { return io.Register(0x378) != 0xFF; }));
  EXPECT_EQ(io.Register(0x378) & 1, 0);  // the switch is off
  auto* s = dynamic_cast<TSchalter*>(sw->Element);
  ASSERT_NE(s, nullptr);
  TControlView* view = TControlView::ViewOf(s);
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(s->Width() / 2, s->Height() / 2));
  EXPECT_TRUE(s->Eingeschaltet());
  ASSERT_TRUE(RunEventsUntil([&] { return (io.Register(0x378) & 1) == 1; }));
  form->StopByKey();
  EXPECT_EQ(io.Register(0x378) & 1, 1);  // the register keeps the last value of the run
}
