/*
 * Runs the hardware list dialog as a real widget on INI files in a temporary folder. LoadFromIni
 * fills one row per device, the selection decides whether the change button is enabled, and a
 * change goes through a scripted property dialog to the row and, with SaveToIni, to the file. The
 * language is a global setting, so the tests set it before they build a dialog. A failed load or
 * save opens a modal message box, which a timer queued beforehand has to close.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "hardware/ui/DLG_Hardware.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Rows 0 and 1 are LPT devices and row 2 is a COM device, which gives the selection tests both a
// uniform and a mixed pair. The base addresses are hexadecimal digits without a prefix.
const char* const kProject =
    "[1.LPT1]\r\nName=Ampel\r\nBasisadresse=0378\r\n"
    "[1.LPT2]\r\nName=Lauflicht\r\nBasisadresse=0278\r\n"
    "[1.COM1]\r\nName=Waage\r\nCOM=2\r\n";

// Clears the old selection first, so the given rows are the whole selection afterwards. The rows
// must exist, because topLevelItem returns null for others.
void Select(THardware_Dlg& dlg, std::initializer_list<int> rows) {
  dlg.NewGrid->clearSelection();
  for (int r : rows) dlg.NewGrid->topLevelItem(r)->setSelected(true);
}

// Closes the message box that runs its own event loop when the posted call gets there.
QString CloseNextMessageBox() {
  // The cast also gives null when some other modal window is active. The marker text then shows up
  // in the failure message of the calling test.
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box) return "<no message box>";
  QString text = box->text();
  // Ends the box's event loop, which lets the blocked load or save call return.
  box->accept();
  return text;
}

TEST(HardwareDlg, ShowsTheDevicesAndEnablesChangeOnlyForOneConnectionType) {
  TestApp();
  ProgramSettings().CurrentLanguage = 0;
  TempDir tmp;
  const std::string file = tmp.Touch("HARDWARE.INI", kProject);
  THardware_Dlg dlg;
  ASSERT_TRUE(dlg.LoadFromIni(file));
  EXPECT_EQ(dlg.NewGrid->headerItem()->text(0), "Bezeichnung");
  EXPECT_EQ(dlg.NewGrid->headerItem()->text(3), "Wert");
  EXPECT_EQ(dlg.NewGrid->columnWidth(1), 230);
  ASSERT_EQ(dlg.NewGrid->topLevelItemCount(), 3);
  EXPECT_EQ(dlg.NewGrid->topLevelItem(2)->text(1), "Waage");
  EXPECT_EQ(dlg.NewGrid->topLevelItem(2)->text(2), "COM");
  EXPECT_TRUE(dlg.NewGrid->isEnabled());
  EXPECT_FALSE(dlg.ChangeBtn->isEnabled());

  // One LPT and one COM device have no common setting to change, so the button stays off.
  Select(dlg, {0, 2});
  EXPECT_FALSE(dlg.ChangeBtn->isEnabled());
  Select(dlg, {1, 0});
  EXPECT_TRUE(dlg.ChangeBtn->isEnabled());
  EXPECT_EQ(dlg.EditRow, 0);

  // Change both ports through the button; the list shows the new value and keeps the selection.
  TScriptedPropDialog props;
  TDefaultDlgScope use(props);
  // One answer serves both selected rows, and the dialog is titled PORT instead of with a device
  // name. The entry is padded to four digits: 3BC becomes 03BC.
  props.SetText("PORT", "3BC").Ok();
  QTest::mouseClick(dlg.ChangeBtn, Qt::LeftButton);
  EXPECT_EQ(props.LastShown().Caption, "PORT");
  EXPECT_EQ(dlg.NewGrid->topLevelItem(0)->text(3), "03BC");
  EXPECT_EQ(dlg.NewGrid->topLevelItem(1)->text(3), "03BC");
  EXPECT_TRUE(dlg.NewGrid->topLevelItem(1)->isSelected());
  EXPECT_TRUE(dlg.ChangeBtn->isEnabled());

  // A double click on the COM row changes that device alone.
  Select(dlg, {2});
  // With a single device the dialog carries that device's name. Index 4 is shown and stored as 4,
  // with no offset.
  props.SetIndex("COM", 4).Ok();
  dlg.GridDblClick();
  EXPECT_EQ(props.LastShown().Caption, "Waage");
  EXPECT_EQ(dlg.NewGrid->topLevelItem(2)->text(3), "4");

  ASSERT_TRUE(dlg.SaveToIni(file));
  // A new TIniFile on the same path reads what was saved, independently of the dialog.
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("1.LPT2", "Basisadresse", ""), "03BC");
  EXPECT_EQ(ini.ReadString("1.COM1", "COM", ""), "4");

  // Loading again (the next showing) starts without a selection.
  ASSERT_TRUE(dlg.LoadFromIni(file));
  EXPECT_TRUE(dlg.SelectedRows().empty());
  EXPECT_FALSE(dlg.ChangeBtn->isEnabled());
  EXPECT_EQ(dlg.NewGrid->topLevelItem(0)->text(3), "03BC");
}

TEST(HardwareDlg, WithoutHardwareTheListIsDisabledInEveryLanguage) {
  TestApp();
  TempDir tmp;
  const std::string file = tmp.Touch("HARDWARE.INI", "");
  // Indexed by the language number, so the order has to be German, English, French. The accented
  // letters are written as UTF-8 bytes.
  const char* titles[] = {"Bezeichnung", "Designation", "D\xC3\xA9signation"};
  const char* change[] = {"&\xC3\x84ndern...", "&Modify...", "&Modifier..."};
  for (int lang : {0, 1, 2}) {
    ProgramSettings().CurrentLanguage = (uint8_t)lang;
    THardware_Dlg dlg;
    dlg.LoadFromIni(file);
    EXPECT_EQ(dlg.NewGrid->headerItem()->text(0), QString::fromUtf8(titles[lang]));
    EXPECT_EQ(dlg.ChangeBtn->text(), QString::fromUtf8(change[lang]));
    // An empty file still yields one row, a placeholder with a dash instead of a device.
    ASSERT_EQ(dlg.NewGrid->topLevelItemCount(), 1);
    EXPECT_EQ(dlg.NewGrid->topLevelItem(0)->text(0), "-");
    EXPECT_FALSE(dlg.NewGrid->isEnabled());
    // Even when the placeholder is selected and the button state is worked out again, there is no
    // device to change.
    dlg.NewGrid->topLevelItem(0)->setSelected(true);
    dlg.UpdateChangeButton();
    EXPECT_FALSE(dlg.ChangeBtn->isEnabled());
  }
  ProgramSettings().CurrentLanguage = 0;
}

TEST(HardwareDlg, AFileThatCannotBeReadOrWrittenIsReported) {
  TestApp();
  ProgramSettings().CurrentLanguage = 0;
  TempDir tmp;
  // A folder takes the place of the file, so the path exists but can be neither read nor written
  // as a file.
  fs::path folder = tmp.Mkdir("folder");
  THardware_Dlg dlg;
  QString text;
  // Has to be queued before the call: LoadFromIni blocks in the message box, and the timer fires
  // inside that box's event loop.
  QTimer::singleShot(0, [&] { text = CloseNextMessageBox(); });
  EXPECT_FALSE(dlg.LoadFromIni(folder.string()));
  EXPECT_TRUE(text.contains("nicht gelesen")) << text.toStdString();
  EXPECT_FALSE(dlg.NewGrid->isEnabled());
  // Emptied so that the next check cannot see the text of the first box.
  text.clear();
  QTimer::singleShot(0, [&] { text = CloseNextMessageBox(); });
  EXPECT_FALSE(dlg.SaveToIni(folder.string()));
  EXPECT_TRUE(text.contains("nicht gespeichert")) << text.toStdString();
}

}  // namespace
