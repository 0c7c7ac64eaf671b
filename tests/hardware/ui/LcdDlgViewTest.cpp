#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <cstdlib>

#include <QRadioButton>
#include <QTest>

#include "drivers/port/IO_LCD.h"
#include "hardware/BT_Hardware.h"
#include "hardware/ui/LcdDlgView.h"
#include "hardware/ui/PinEditView.h"
#include "support/QtApp.h"
#include "support/ScriptedDesktop.h"

namespace {
// The preview's pixels; saved as NAME.png into $QD_SCREENSHOTS when that is set (to look at).
QImage Shot(QWidget& w, const char* name) {
  QImage img = w.grab().toImage();
  if (const char* dir = std::getenv("QD_SCREENSHOTS")) img.save(QString(dir) + "/" + name + ".png");
  return img;
}
int DarkPixels(const QImage& img, QRect r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(img.pixel(x, y)) < 100) ++n;
  return n;
}
}  // namespace

TEST(LcdDlgView, ThePreviewShowsTheInsertsOnTheDisplaysGreen) {
  TestApp();
  TLCDDlg model;
  model.SetCaption("LCD");
  TLCDScreen& s = *model.Screens[0];
  s.Inserts[0]->Text = "Temp:";
  TInsert& t = s.AddInsert();
  t.InsertType = itFixed;
  t.Column = 7;
  t.Digits = 2;
  t.Decimals = 1;
  TInsert& bar = s.AddInsert();
  bar.InsertType = itBar;
  bar.Row = 2;
  bar.Digits = 16;
  model.DisplayType = 7;  // 2x16
  model.TypeIndex = 7;
  TLcdDlgView view(model);
  view.show();
  view.Refresh();
  EXPECT_FALSE(view.Panel1->isVisible());  // opens collapsed
  EXPECT_EQ(view.PaintBox1->size(), QSize(16 * 8 + 8, 2 * 16 + 4));
  QImage img = Shot(*view.PaintBox1, "lcd-preview");
  EXPECT_EQ(img.pixelColor(1, 1), QColor(0xC2, 0xFD, 0x82));
  // Text in the first line's first cells, the bar filling the second line, nothing to the
  // right of "Temp:" before the value.
  EXPECT_GT(DarkPixels(img, QRect(4, 2, 40, 16)), 20);
  EXPECT_GT(DarkPixels(img, QRect(4, 18, 128, 16)), 128 * 10);
  EXPECT_EQ(DarkPixels(img, QRect(4 + 5 * 8, 2, 8, 16)), 0);
  Shot(view, "lcd-dialog");

  // A type chosen in the list and added: the program list grows and selects it.
  view.lbInsertType->setCurrentRow(itHex);
  view.AddBtn->click();
  EXPECT_EQ(view.lbProgramm->count(), 4);
  EXPECT_EQ(view.lbProgramm->currentRow(), 3);
  EXPECT_EQ(view.lbProgramm->item(3)->text(), "HEX(IN0)");
  view.OptionsBtn->click();
  EXPECT_TRUE(view.Panel1->isVisible());
  Shot(view, "lcd-dialog-expanded");
  view.TypeCombo->setCurrentIndex(12);
  EXPECT_EQ(view.PaintBox1->size(), QSize(168, 68));
}

TEST(LcdDlgView, TheFormatDialogWritesBackOnOk) {
  TestApp();
  TLCDFormatDLG model;
  TInsert in;
  in.InsertType = itBin;
  in.Digits = 4;
  model.Load(in, 16);
  TLcdFormatDlgView view(model);
  EXPECT_FALSE(view.cbVorzeichen->isEnabled());
  EXPECT_TRUE(view.HTextEdit->isEnabled());
  EXPECT_EQ(view.StellenEdit->value(), 4);
  view.StellenEdit->setValue(6);
  view.HTextEdit->setText("X");
  Shot(view, "lcd-format");
  view.accept();
  model.Store(in);
  EXPECT_EQ(in.Digits, 6);
  EXPECT_EQ(in.HighText, "X");
}

// The device's dialog as the program shows it: opened on the block, the pin editor lists the
// device's ports, OK hands the edits back.
TEST(LcdDlgView, TheDevicesDialogOnItsBlock) {
  TestApp();
  TScriptedDesktop desk;
  TBTHardware block(std::make_unique<TLCD>());
  TLCD& lcd = dynamic_cast<TLCD&>(*block.Device);
  lcd.BaseAddress = 0x378;
  desk.SetDialog<TLCDDlg>([](TLCDDlg& model) {
    TLcdDlgView view(model);
    view.show();
    EXPECT_TRUE(view.LPT1Btn->isChecked());
    EXPECT_FALSE(view.PortEdit->isEnabled());
    EXPECT_EQ(view.cbScreen->count(), 256);
    EXPECT_EQ(view.lbProgramm->item(0)->text(), "TEXT(\"[#0]\")");
    view.OptionsBtn->click();
    EXPECT_EQ(view.PinEdit->PortListBox->count(), 3);
    view.TypeCombo->setCurrentIndex(12);
    view.TextEdit->setText("");
    QTest::keyClicks(view.TextEdit, "Hello");
    Shot(view, "lcd-device-dialog");
    view.OKBtn->click();
    return view.result() == QDialog::Accepted ? mrOk : mrCancel;
  });
  ASSERT_EQ(block.EditProperties(), mrOk);
  EXPECT_EQ(lcd.Control().DisplayType, 12);
  EXPECT_EQ(lcd.Screens[0]->Inserts[0]->Text, "Hello");
  EXPECT_EQ(lcd.BaseAddress, 0x378);
}
