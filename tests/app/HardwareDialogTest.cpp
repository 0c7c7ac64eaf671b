// The hardware connections dialog: rows from the devices' INI sections, changing one or several
// rows of one type, writing back, and the main window's round trip into the devices.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/Main.h"
#include "core/Schaltung.h"
#include "drivers/port/Io_lpt.h"
#include "hardware/BT_Hardware.h"
#include "hardware/HardwareConnections.h"
#include "hardware/ui/DLG_Hardware.h"
#include "services/Globals.h"
#include "services/IniFile.h"
#include "services/PropsFake.h"

namespace {

struct HardwareDialogTest : ::testing::Test {
  TempDir dir;
  void SetUp() override { TestApp(); }
  std::string Ini(const std::vector<std::tuple<std::string, std::string, std::string>>& values) {
    std::string file = dir.File("hw.ini");
    std::filesystem::remove(file);
    TIniFile ini(file);
    for (auto& [s, k, v] : values) ini.WriteString(s, k, v);
    EXPECT_TRUE(ini.UpdateFile());
    return file;
  }
};

}  // namespace

TEST_F(HardwareDialogTest, NoHardwareGivesOneDashRowAndNothingToChange) {
  THardware_Dlg dlg;
  dlg.LoadFromIni(Ini({}));
  ASSERT_EQ(dlg.NewGrid->topLevelItemCount(), 1);
  EXPECT_EQ(dlg.NewGrid->topLevelItem(0)->text(1), "Projekt verwendet keine Hardware");
  EXPECT_FALSE(dlg.NewGrid->isEnabled());
  dlg.NewGrid->topLevelItem(0)->setSelected(true);
  EXPECT_FALSE(dlg.ChangeBtn->isEnabled());
}

TEST_F(HardwareDialogTest, RowsOfOneTypeChangeTogetherAndSaveUnderTheirKeys) {
  std::string file = Ini({{"1.LPT1", "Name", "Ampel"}, {"1.LPT1", "Basisadresse", "0378"},
                          {"1.LPT2", "Name", "Tor"}, {"1.LPT2", "Basisadresse", "0278"},
                          {"1.COM1", "Name", "Relais"}, {"1.COM1", "COM", "2"},
                          {"2.UIO1", "Name", "Karte"}, {"2.UIO1", "DeviceIndex", "1"}});
  THardware_Dlg dlg;
  dlg.LoadFromIni(file);
  ASSERT_EQ(dlg.Model.Rows.size(), 4u);
  EXPECT_EQ(dlg.Model.Rows[3].Type, "ID");
  auto select = [&](std::vector<int> rows) {
    dlg.NewGrid->clearSelection();
    for (int r : rows) dlg.NewGrid->topLevelItem(r)->setSelected(true);
  };
  // A PORT and a COM row: nothing to change together.
  select({0, 2});
  EXPECT_FALSE(dlg.ChangeBtn->isEnabled());
  // Two PORT rows: one dialog captioned with the type, the value for both.
  select({0, 1});
  ASSERT_TRUE(dlg.ChangeBtn->isEnabled());
  TScriptedPropDialog prop;
  TDefaultDlgScope use(prop);
  prop.SetText("PORT", "2fa").Ok();
  dlg.GridDblClick();
  EXPECT_EQ(prop.LastShown().Caption, "PORT");
  EXPECT_EQ(dlg.Model.Rows[0].Value, "02FA");
  EXPECT_EQ(dlg.Model.Rows[1].Value, "02FA");
  select({0});
  prop.SetText("PORT", "378").Ok();
  dlg.GridDblClick();
  EXPECT_EQ(prop.LastShown().Caption, "Ampel");
  EXPECT_EQ(dlg.NewGrid->topLevelItem(0)->text(3), "0378");
  // The COM row's combo starts at its index and stores the new one in decimal.
  select({2});
  prop.SetIndex("COM", 5).Ok();
  dlg.GridDblClick();
  EXPECT_EQ(dlg.Model.Rows[2].Value, "5");
  select({3});
  prop.SetText("ID", "a").Ok();
  dlg.GridDblClick();
  dlg.SaveToIni(file);
  TIniFile back(file);
  EXPECT_EQ(back.ReadString("1.LPT1", "Basisadresse", ""), "0378");
  EXPECT_EQ(back.ReadString("1.LPT2", "Basisadresse", ""), "02FA");
  EXPECT_EQ(back.ReadString("1.COM1", "COM", ""), "5");
  EXPECT_EQ(back.ReadString("2.UIO1", "DeviceIndex", ""), "000A");
  EXPECT_FALSE(back.ValueExists("2.UIO1", "Device"));
  // A combo value that is no number: the change fails, nothing changes.
  dlg.Model.Rows[2].Value = "x";
  EXPECT_THROW(dlg.Model.Change({2}), std::invalid_argument);
  EXPECT_EQ(dlg.Model.Rows[2].Value, "x");
}

TEST_F(HardwareDialogTest, TheMainWindowReadsTheChangedValuesIntoTheDevices) {
  StandaloneMode = false;
  ScriptedPrompt prompt;
  TStartup s;
  s.ExecutablePath = dir.File("quandrel40");
  auto form = std::make_unique<TForm1>(s, &prompt);
  form->FormShow();
  auto* block = new TBTHardware(std::make_unique<TLPTInterface>());
  block->Device->BaseAddress = 0x378;
  block->Device->PropagateBaseAddress();
  form->MainBoard->AddItem(block);
  form->MainBoard->RenumberClass(*block);
  // The scripted dialog goes before the window that installed the real one.
  {
  TScriptedPropDialog prop;
  TDefaultDlgScope use(prop);
  form->OnHardwareDialog = [&](THardware_Dlg& dlg) {
    EXPECT_EQ(dlg.Model.Rows.size(), 1u);
    dlg.NewGrid->topLevelItem(0)->setSelected(true);
    prop.SetText("PORT", "278").Ok();
    dlg.GridDblClick();
    return (int)QDialog::Accepted;
  };
  form->findChild<QAction*>("tb_ConfigHW")->trigger();
  EXPECT_EQ(block->Device->BaseAddress, 0x278);
  // Cancel reads nothing back.
  form->OnHardwareDialog = [&](THardware_Dlg& dlg) {
    dlg.NewGrid->topLevelItem(0)->setSelected(true);
    prop.SetText("PORT", "3BC").Ok();
    dlg.GridDblClick();
    return (int)QDialog::Rejected;
  };
  form->findChild<QAction*>("Hardware2")->trigger();
  EXPECT_EQ(block->Device->BaseAddress, 0x278);
  }
  form.reset();
}
