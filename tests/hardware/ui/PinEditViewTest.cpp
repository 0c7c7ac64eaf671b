/*
 * Puts the widgets on top of the pin editor's model and checks both directions: the view shows the
 * model's ports and channels, and a typed text or chosen row goes back through the model to the
 * pins. The model and the ports are created before the view that refers to them.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "hardware/Io_ports.h"
#include "hardware/ui/PinEditView.h"
#include "support/QtApp.h"

TEST(PinEditView, ShowsTheModelAndForwardsTheUsersEdits) {
  TestApp();
  TDOutPort out;
  TDInPort in;
  TPinEdit model;
  model.SetPortliste({&out, &in});
  TPinEditView view(model);
  EXPECT_EQ(view.PortListBox->count(), 2);
  // The model's title row becomes the table header here, so view rows start at the first channel:
  // row 2 is Pins[2].
  EXPECT_EQ(view.Grid->rowCount(), 8);
  EXPECT_EQ(view.Grid->horizontalHeaderItem(0)->text(), "Anschluss");
  EXPECT_EQ(view.Grid->item(0, 0)->text(), "DO0");
  EXPECT_EQ(view.Grid->item(0, 1)->text(), "Bit 0");
  EXPECT_EQ(view.PinBox->title(), "Bit 0 [DO0]");
  EXPECT_FALSE(view.ConfigureButton->isEnabled());

  // The user types a description and picks the other port: the name is stored.
  view.Grid->item(2, 1)->setText("Ventil");
  view.PortListBox->setCurrentRow(1);
  EXPECT_EQ(out.Pins[2]->Name, "Ventil");
  EXPECT_EQ(view.Grid->item(0, 0)->text(), "DI0");
  EXPECT_EQ(model.PortIndex, 1);

  // A row click shows that channel.
  view.Grid->setCurrentCell(3, 1);
  EXPECT_EQ(view.PinBox->title(), "Bit 3 [DI3]");
}

TEST(PinEditView, DialogClosesWithOkOrCancel) {
  TestApp();
  TDOutPort out;
  TPinPortDlg model;
  model.PinEdit.SetPortliste({&out});
  for (bool ok : {true, false}) {
    TPinPortDlgView dlg(model);
    EXPECT_EQ(dlg.windowTitle(), "Pins & Ports");
    // Queued before exec, which blocks until a button is clicked. The dialog is the timer's
    // context, so the click cannot run after the dialog is gone.
    QTimer::singleShot(0, &dlg, [&] { (ok ? dlg.OKBtn : dlg.CancelBtn)->click(); });
    EXPECT_EQ(dlg.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
  }
}
