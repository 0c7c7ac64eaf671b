// The memory editor dialog offscreen: a 64 KiB memory in a table view without a widget per cell,
// the view buttons, refused cells with their warning, the binary double click, fill with its
// question, load and save through the file seam, and OK taking the file options.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "blocks/logic/ui/HexEditor.h"
#include "support/QtApp.h"
#include "support/TempDir.h"

namespace {

// The tests click the dialog's public widgets and look at the model it was built on, whose Work
// bytes change as soon as a cell edit, a fill or a load succeeds. Messages and questions leave the
// dialog through three replaceable callbacks, so no box has to be answered by hand. Editor records
// the messages and answers from its fields, which a test may change between clicks. The callbacks
// capture this, so an Editor must stay where it was built.
struct Editor {
  THexEditorModel model;
  // Declared after model and therefore destroyed before it, so the dialog does not outlive the
  // model it works on.
  std::unique_ptr<THexEditor> dlg;
  std::vector<std::string> told;
  std::string fileName;
  bool answer = true;
  // TestApp() comes first because Qt needs its application object before a widget is made. Size
  // and caption are set before the dialog is built from the model.
  Editor(int size = 65536) {
    TestApp();
    model.Size = size;
    model.Caption = "ROM1";
    dlg = std::make_unique<THexEditor>(model);
    dlg->Tell = [this](const std::string&, const std::string& text, bool) { told.push_back(text); };
    dlg->AskFileName = [this](bool) { return fileName; };
    dlg->AskOkCancel = [this](const std::string&, const std::string&) { return answer; };
    dlg->show();
  }
};

// A row holds an address and eight bytes, so 65536 bytes give 8192 rows of 9 columns. Byte $FFFF
// is in row 8191, whose address is 8191 * 8 = $FFF8, in the last column. The binary view has one
// row per byte.
TEST(HexEditorDialog, SixtyFourKilobytesInATableView) {
  Editor e;
  e.model.Work[0xFFFF] = 0xAB;
  // The byte was written past the grid, so the view is told to read the model again.
  e.dlg->Grid()->Reload();
  EXPECT_EQ(e.dlg->HexGrid->model()->rowCount(), 8192);
  EXPECT_EQ(e.dlg->HexGrid->model()->columnCount(), 9);
  EXPECT_EQ(e.dlg->HexGrid->model()->index(8191, 8).data().toString(), "AB");
  EXPECT_EQ(e.dlg->HexGrid->model()->index(8191, 0).data().toString(), "$FFF8");
  // With a widget per cell there would be 8192 * 9 = 73728 of them.
  EXPECT_LT(e.dlg->findChildren<QWidget*>().size(), 200);
  EXPECT_EQ(e.dlg->windowTitle(), "ROM1");
  e.dlg->RB_Bin->click();
  EXPECT_EQ(e.dlg->HexGrid->model()->rowCount(), 65536);
  EXPECT_EQ(e.dlg->HexGrid->model()->headerData(1, Qt::Horizontal).toString(), "bit 0");
  EXPECT_TRUE(e.dlg->L_Bin->isVisible());
  e.dlg->RB_Dez->click();
  EXPECT_EQ(e.dlg->HexGrid->model()->index(8191, 8).data().toString(), "171");
  EXPECT_FALSE(e.dlg->L_Bin->isVisible());
}

TEST(HexEditorDialog, RefusedCellWarnsAndKeepsTheByte) {
  Editor e(256);
  QAbstractItemModel* grid = e.dlg->HexGrid->model();
  EXPECT_TRUE(grid->setData(grid->index(0, 1), "7f", Qt::EditRole));
  EXPECT_EQ(e.model.Work[0], 0x7F);
  EXPECT_EQ(grid->index(0, 1).data().toString(), "7F");
  EXPECT_FALSE(grid->setData(grid->index(0, 2), "zz", Qt::EditRole));
  // OK right after a refused cell does not close the dialog.
  e.dlg->Button1->click();
  EXPECT_TRUE(e.dlg->isVisible());
  QApplication::processEvents();
  // One message covers both the refusal and the click on OK; it is looked for after the pending
  // events have run.
  ASSERT_EQ(e.told.size(), 1u);
  EXPECT_EQ(e.model.Work[1], 0);
  EXPECT_FALSE(grid->flags(grid->index(0, 0)) & Qt::ItemIsEditable);
}

TEST(HexEditorDialog, DoubleClickInTheBinaryViewTogglesTheBit) {
  Editor e(256);
  e.dlg->RB_Bin->click();
  // Column 0 is the address and column 1 is bit 0, so column 3 is bit 2 and byte 5 goes from 0 to
  // 1 << 2 = 0x04.
  e.dlg->CellDoubleClicked(e.dlg->HexGrid->model()->index(5, 3));
  EXPECT_EQ(e.model.Work[5], 0x04);
  EXPECT_EQ(e.dlg->HexGrid->model()->index(5, 3).data().toString(), "1");
}

TEST(HexEditorDialog, FillAsksAndSizeChangesKeepTheCopy) {
  Editor e(1024);
  e.dlg->SE_Fill->setValue(0x11);
  e.answer = false;
  e.dlg->Button5->click();
  EXPECT_EQ(e.model.Work[0], 0);
  e.answer = true;
  e.dlg->Button5->click();
  EXPECT_EQ(e.model.Work[1023], 0x11);
  e.dlg->cb_Groesse->setCurrentIndex(0);
  EXPECT_EQ(e.model.Size, 256);
  EXPECT_EQ(e.dlg->HexGrid->model()->rowCount(), 32);
  // Byte 1000 lay outside the 256 bytes chosen before, yet it still holds the fill value:
  // shrinking changes Size and leaves the bytes behind it in Work.
  e.dlg->cb_Groesse->setCurrentIndex(2);
  EXPECT_EQ(e.model.Work[1000], 0x11);
}

TEST(HexEditorDialog, SaveLoadAndOk) {
  TempDir dir;
  Editor e(256);
  e.model.Work[3] = 0x33;
  e.fileName = dir.File("a.hex");
  e.dlg->Button4->click();
  EXPECT_TRUE(std::filesystem::exists(e.fileName));
  // Cleared so that the 0x33 found after loading can only come from the file.
  e.model.Work[3] = 0;
  e.dlg->Button3->click();
  EXPECT_EQ(e.model.Work[3], 0x33);
  ASSERT_FALSE(e.told.empty());
  EXPECT_NE(e.told.back().find("256"), std::string::npos);
  e.fileName = dir.File("missing.hex");
  e.dlg->Button3->click();
  EXPECT_NE(e.told.back().find("missing.hex"), std::string::npos);

  e.dlg->CB_AutoLoad->setChecked(true);
  e.dlg->E_Datei->setText("data.hex");
  e.dlg->cb_RuntimeEdit->setChecked(true);
  e.dlg->Button1->click();
  EXPECT_EQ(e.dlg->result(), QDialog::Accepted);
  EXPECT_TRUE(e.model.AutoLoad);
  EXPECT_EQ(e.model.FileName, "data.hex");
  EXPECT_TRUE(e.model.RuntimeEdit);
}

TEST(HexEditorDialog, WhileRunningTheSizeIsFixed) {
  TestApp();
  THexEditorModel model;
  model.FullEdit = false;
  THexEditor dlg(model);
  EXPECT_FALSE(dlg.cb_Groesse->isEnabled());
  // isHidden() is used because this dialog is not shown: isVisible() would be false for its
  // children in any case.
  EXPECT_TRUE(dlg.cb_RuntimeEdit->isHidden());
  dlg.Button2->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

}  // namespace
