// The road of one event out to the hardware, through the real main window: a switch, an AND
// gate and a parallel-port block placed and wired with the mouse, Start, a click on the switch
// on the front panel, and bit 0 of the port's data register follows. The port registers are the
// in-memory ones.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "MainWindowRoad.h"
#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/BoardView.h"
#include "app/ui/Main.h"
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

class HardwareRoadTest : public MainWindowRoad {
protected:
  void SetUp() override {
    NT40().Reset();
    MainWindowRoad::SetUp();
  }
  void TearDown() override {
    MainWindowRoad::TearDown();
    NT40().Reset();
  }

  // Picks `sample` as the library does and drops it at `where`.
  TIOBauteil* Drop(TBauteil& sample, TPoint where) {
    TMemoryStream pick;
    WritePickStream(sample, pick);
    size_t before = form->MainBoard->Items.size();
    form->PasteInto(Ed(), pick);
    auto* block = dynamic_cast<TIOBauteil*>(form->MainBoard->Items.at(before));
    TPoint start = Ed().DeviceToBoard(Ed().DragStart);
    MoveTo(At(start));
    MoveTo(At(where));
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At(where));
    return block;
  }

  portio::FakePortIo io;
  portio::ScopedPortIo useIo{io};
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
  ASSERT_TRUE(RunState().SimRunning);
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
