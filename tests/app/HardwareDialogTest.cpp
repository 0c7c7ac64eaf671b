// The main window's hardware command: the devices' settings go through a temporary file into the
// dialog and, on OK, back into the devices; Cancel changes nothing; the file is gone afterwards.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <cstdlib>
#include <fstream>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/Main.h"
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "app/SimulationDriver.h"
#include "drivers/meters/Io_dmm.h"
#include "drivers/port/Io_lpt.h"
#include "platform/Cp1252.h"
#include "platform/SerialPort.h"
#include "hardware/BT_Hardware.h"
#include "hardware/ui/DLG_Hardware.h"
#include "panel/framework/FrontplModel.h"
#include "platform/PortIo.h"
#include "services/Globals.h"
#include "support/ScriptedPropDialog.h"
#include "support/StateScope.h"
#include "support/EnvScope.h"

namespace {

namespace fs = std::filesystem;

class HardwareDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    ProgramSettings().StandaloneMode = false;
    TStartup s;
    s.ExecutablePath = dir.File("quandrel40");
    form = std::make_unique<TForm1>(s, &prompt);
    form->FormShow();
  }
  void TearDown() override {
    if (RunState().SimRunning) form->StopByKey();
    form.reset();
  }
  TBTHardware* AddLpt(Word base) {
    auto* block = new TBTHardware(std::make_unique<TLPTInterface>());
    block->Device->BaseAddress = base;
    block->Device->PropagateBaseAddress();
    AppendNewItem(*form->MainBoard, block);
    form->MainBoard->RenumberClass(*block);
    return block;
  }
  static std::string TempIni() { return (fs::temp_directory_path() / "TEMP.INI").string(); }

  portio::FakePortIo io;
  portio::ScopedPortIo useIo{io};
  StateScope state_;
  TempDir dir;
  // The command uses the system's temporary folder: a private one, so that parallel runs never
  // share the file.
  EnvScope tmp_{"TMPDIR", dir.Path()};
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;
};

}  // namespace

TEST_F(HardwareDialogTest, OkWritesTheChangedAddressesBackIntoTheDevicesAndCancelKeepsThem) {
  TBTHardware* a = AddLpt(0x378);
  TBTHardware* b = AddLpt(0x278);
  // A file left over from before is replaced, not merged.
  std::ofstream(TempIni(), std::ios::binary) << "[9.OLD1]\r\nName=Alt\r\nBasisadresse=0100\r\n";

  TScriptedPropDialog props;
  TDefaultDlgScope use(props);
  int shown = 0;
  form->OnHardwareDialog = [&](THardware_Dlg& dlg) {
    ++shown;
    EXPECT_TRUE(fs::exists(TempIni()));
    EXPECT_EQ(dlg.NewGrid->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) dlg.NewGrid->topLevelItem(i)->setSelected(true);
    props.SetText("PORT", "3BC").Ok();
    dlg.GridDblClick();
    return (int)mrOk;
  };
  ASSERT_TRUE(form->findChild<QAction*>("Hardware2")->isEnabled());
  ASSERT_TRUE(form->findChild<QAction*>("tb_ConfigHW")->isEnabled());
  form->findChild<QAction*>("tb_ConfigHW")->trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(a->Device->BaseAddress, 0x3BC);
  EXPECT_EQ(b->Device->BaseAddress, 0x3BC);
  EXPECT_EQ(b->Device->Ports[0]->BaseAddress, 0x3BC);
  EXPECT_FALSE(fs::exists(TempIni()));

  // Cancel after a change: the devices keep their addresses.
  form->OnHardwareDialog = [&](THardware_Dlg& dlg) {
    ++shown;
    dlg.NewGrid->clearSelection();
    dlg.NewGrid->topLevelItem(0)->setSelected(true);
    props.SetText("PORT", "278").Ok();
    dlg.GridDblClick();
    return (int)mrCancel;
  };
  form->findChild<QAction*>("Hardware2")->trigger();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(a->Device->BaseAddress, 0x3BC);
  EXPECT_FALSE(fs::exists(TempIni()));
}

TEST_F(HardwareDialogTest,
       ThePanelsHardwareButtonStopsTheBlocksMeanwhileAndWithoutDevicesListsNone) {
  form->FrontPanel().ToolState.HWBtn = true;
  bool listed = false;
  form->OnHardwareDialog = [&](THardware_Dlg& dlg) {
    listed = true;
    EXPECT_FALSE(dlg.NewGrid->isEnabled());
    EXPECT_FALSE(dlg.ChangeBtn->isEnabled());
    return (int)mrOk;
  };
  form->FrontPanel().ToolClick(TPanelTool::HW);
  EXPECT_TRUE(listed);
  EXPECT_FALSE(fs::exists(TempIni()));
}

TEST_F(HardwareDialogTest, ADeviceThatCannotBeReachedStaysOnTheStatusLineAndIsMarkedInTheList) {
  // A meter on COM1, where no device is (never a port of this machine).
  serial::SetComPathOverride(1, dir.File("no-meter"));
  auto* block = new TBTHardware(std::make_unique<TDMMInterface>());
  static_cast<TDMMInterface&>(*block->Device).SelectCom(1);
  AppendNewItem(*form->MainBoard, block);
  form->MainBoard->RenumberClass(*block);
  AddLpt(0x378);
  QLabel* status = form->StatusLabel();
  QSignalSpy rate(&form->Driver(), &SimulationDriver::StepRateShown);
  form->StartByKey();
  ASSERT_TRUE(RunState().SimRunning);
  ASSERT_FALSE(block->ShownFault().empty());
  const QString fault = status->text();
  const QString faultText = QString::fromStdString(cp1252::ToUtf8(block->ShownFault()));
  EXPECT_TRUE(fault.contains(faultText)) << fault.toStdString();
  // The step rate comes and goes; the message stays.
  ASSERT_TRUE(RunEventsUntil([&] { return rate.count() >= 2; }, 10000));
  EXPECT_EQ(status->text(), fault);
  // The user acts: the rate shows again.
  QTest::keyClick(form.get(), Qt::Key_Shift);
  int seen = rate.count();
  ASSERT_TRUE(RunEventsUntil([&] { return rate.count() > seen; }, 10000));
  EXPECT_NE(status->text(), fault);
  EXPECT_TRUE(status->text().endsWith("Hz")) << status->text().toStdString();
  // The list of connections shows which device is down, and only that one.
  int shown = 0;
  form->OnHardwareDialog = [&](THardware_Dlg& dlg) {
    ++shown;
    const THardwareConnections& c = dlg.Connections();
    EXPECT_GE(c.Rows().size(), 2u);
    for (int i = 0; i < (int)c.Rows().size(); ++i) {
      bool meter = c.Rows()[(size_t)i].Section ==
                   "1." + block->DesignatorPrefix + std::to_string(block->Number);
      QString state = dlg.NewGrid->topLevelItem(i)->text(4);
      EXPECT_EQ(state.contains(faultText), meter) << state.toStdString();
    }
    return (int)mrCancel;
  };
  form->StopByKey();
  form->findChild<QAction*>("Hardware2")->trigger();
  EXPECT_EQ(shown, 1);
  // Stopped, the status line is free again.
  EXPECT_EQ(status->text(), "---");
  serial::ClearComPathOverrides();
}
