// The correction table's widget dialog follows its model: grid rows, edits and button states,
// and the block takes the table only on OK.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "blocks/analog/ui/KorrekturtabelleDlg.h"
#include "services/Props.h"
#include "services/Translate.h"
#include "support/QtApp.h"
#include "support/ScriptedDesktop.h"

TEST(KorrekturtabelleView, WidgetsFollowTheModel) {
  TestApp();
  TKorrekturtabelleDlg model;
  model.Refill();
  TKorrekturtabelleView view(model);
  EXPECT_EQ(view.windowTitle(), "Korrekturtabelle");
  EXPECT_EQ(view.Grid->rowCount(), 2);
  EXPECT_EQ(view.Grid->horizontalHeaderItem(0)->text(), "Eingang");
  EXPECT_FALSE(view.AddBtn->isEnabled());
  EXPECT_FALSE(view.DeleteBtn->isEnabled());
  // Selecting all lets the typed 0,5 replace the old text. A_Edit gets no selection, so its 3 is
  // appended to the 0 already there, and 03 is read as 3.
  view.E_Edit->selectAll();
  QTest::keyClicks(view.E_Edit, "0,5");
  QTest::keyClicks(view.A_Edit, "3");  // "03"
  EXPECT_TRUE(view.AddBtn->isEnabled());
  QTest::mouseClick(view.AddBtn, Qt::LeftButton);
  // The new point at 0.5 goes in by its input value, between the two existing rows, so it is row 1
  // in the grid and index 1 in the model's table.
  ASSERT_EQ(view.Grid->rowCount(), 3);
  EXPECT_EQ(view.Grid->item(1, 1)->text(), "3");
  EXPECT_TRUE(view.DeleteBtn->isEnabled());
  EXPECT_EQ(model.Table[1].Output, 3);

  // A click on a row copies it into the edits.
  QRect r = view.Grid->visualItemRect(view.Grid->item(2, 0));
  // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
  // table widget.
  QTest::mouseClick(view.Grid->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(view.E_Edit->text(), "1");
  // The model's row number is one above the grid's: grid row 2 is row 3 here.
  EXPECT_EQ(model.CurrentRow(), 3);
  QTest::mouseClick(view.DeleteBtn, Qt::LeftButton);
  EXPECT_EQ(view.Grid->rowCount(), 2);

  view.cb_RuntimeEdit->setChecked(true);
  EXPECT_TRUE(model.RuntimeEdit);
}

TEST(KorrekturtabelleView, TheBlockTakesTheTableOnOkOnly) {
  TestApp();
  TScriptedDesktop old;
  old.SetDialog<TKorrekturtabelleDlg>(&RunCorrectionTableDialog);
  TBTKorrekturtabelle block;
  auto edit = [&](bool ok) {
    // EditProperties blocks while the dialog is open, so the input is queued first and runs inside
    // the dialog's own event loop.
    QTimer::singleShot(0, [ok] {
      auto* view = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(view, nullptr);
      auto* e = view->findChild<QLineEdit*>("E_Edit");
      auto* a = view->findChild<QLineEdit*>("A_Edit");
      e->setText("");
      QTest::keyClicks(e, "5");
      a->setText("");
      QTest::keyClicks(a, "50");
      QTest::mouseClick(view->findChild<QPushButton*>("AddBtn"), Qt::LeftButton);
      QTest::mouseClick(view->findChild<QPushButton*>(ok ? "OKBtn" : "CancelBtn"), Qt::LeftButton);
    });
    return block.EditProperties();
  };
  EXPECT_EQ(edit(false), mrCancel);
  // Add was pressed in this run too, so the two remaining points show that the dialog works on its
  // own table until OK.
  EXPECT_EQ(block.Table.Count(), 2);
  EXPECT_EQ(edit(true), mrOk);
  ASSERT_EQ(block.Table.Count(), 3);
  EXPECT_EQ(block.Table.CorrectionLookup(5), 50);
  old.SetDialog<TKorrekturtabelleDlg>(nullptr);
}
