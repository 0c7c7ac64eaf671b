/*
 * Runs the OPC client dialog against a fake backend. The fake is filled first, FormShow then runs
 * on the model, and the view is built on that model last. Input goes in through the widgets;
 * results are read from widgets and model.
 */
#include "comm/opc/ui/OpcClientDlgView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "platform/Opc.h"
#include "support/QtApp.h"

TEST(OpcClientDlgView, ShowsTheModelAndItsButtonsFollowTheLists) {
  TestApp();
  opc::FakeOpc fake;
  opc::ScopedBackend scope(fake);
  // Both Add calls name the same server, which ends up listed once with two items.
  fake.Add("", "Demo.Server").Items["ns=1;s=Level"] = {};
  fake.Add("", "Demo.Server").Items["ns=1;s=Pump"] = {};
  TOPCclientDlg model;
  model.ServerText = "Demo.Server";
  model.FormShow();
  TOpcClientDlgView view(model);
  ASSERT_EQ(view.servers_->count(), 1);
  EXPECT_EQ(view.servers_->currentText(), "Demo.Server");
  ASSERT_EQ(view.items_->count(), 2);
  EXPECT_FALSE(view.add_->isEnabled());
  EXPECT_FALSE(view.down_->isEnabled());
  view.items_->setCurrentRow(1);
  EXPECT_TRUE(view.add_->isEnabled());
  // No new selection is needed between the clicks: each adds one entry, and row 1, Pump, comes
  // first.
  view.add_->click();
  view.add_->click();
  ASSERT_EQ(view.used_->count(), 2);
  EXPECT_EQ(view.used_->item(0)->text(), "ns=1;s=Pump");
  view.used_->setCurrentRow(0);
  EXPECT_TRUE(view.down_->isEnabled());
  EXPECT_FALSE(view.up_->isEnabled());
  view.clear_->click();
  EXPECT_EQ(view.used_->count(), 0);
  EXPECT_TRUE(model.UsedItems.empty());
  view.rate_->setValue(750);
  // OK takes the host, the server text and the rate.
  for (QPushButton* b : view.findChildren<QPushButton*>())
    if (b->text() == "&OK") b->click();
  EXPECT_EQ(view.result(), QDialog::Accepted);
  EXPECT_EQ(model.UpdateRate, 750);
  EXPECT_EQ(model.ServerText, "Demo.Server");
}
