/*
 * Exercises the property dialog, whose sheet holds rows bound to the caller's variables. A test
 * adds rows, then either calls FitToSheet and checks the resulting geometry, or runs the dialog
 * modally while a callback works the row editors. OK copies the edited controls into the variables
 * and Cancel leaves them alone, except that the frame and sync rows write as soon as their own
 * dialogs are confirmed. Closing empties the sheet, so rows have to be added again before the same
 * dialog is shown once more.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontComboBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "services/Formats.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Hotkey.h"
#include "support/TempDir.h"
#include "services/Translate.h"
#include "services/ui/DefaultDlg.h"
#include "services/ui/FrameDlg.h"
#include "services/ui/Props.h"
#include "services/ui/QtApp.h"
#include "services/ui/SyncDlg.h"
#include "support/StateScope.h"

namespace {

class DefaultDlg : public ::testing::Test {
protected:
  static void SetUpTestSuite() { EnsureQApp(); }

  // Runs `user` inside the dialog's modal loop, as the user would act.
  static int ShowWith(TDefault_Dlg& dlg, std::function<void()> user) {
    // The zero-delay timer cannot fire until an event loop runs, which happens inside ShowModal
    // below. That makes the callback act on a dialog that is already open.
    QTimer::singleShot(0, &dlg, [&dlg, user] {
      user();
      // Closes the dialog when the callback did not, since ShowModal would otherwise never return
      // and the test would hang.
      if (dlg.isVisible()) dlg.reject();
    });
    return dlg.ShowModal();
  }

  // Measures with the font of a real name label, so the expected widths hold whatever font the
  // machine uses. At least one row editor must exist, because front() on an empty list is
  // undefined.
  static int TextWidth(const TDefault_Dlg& dlg, const std::string& caption) {
    return dlg.SheetBox->Editors().front()->NameLabel->fontMetrics().horizontalAdvance(
        PropText(caption));
  }
};

TEST_F(DefaultDlg, NameColumnIsTheWidestCaptionPlusTenButAtLeast100) {
  TDefault_Dlg dlg;
  bool a = false, b = false;
  dlg.Sheet().AddCheckProp("A", a);
  dlg.Sheet().AddCheckProp("Aus", b);
  dlg.FitToSheet();
  // Both captions are so short that their width plus 10 stays below the minimum, which therefore
  // decides.
  for (TPropEditor* e : dlg.SheetBox->Editors()) EXPECT_EQ(e->NamePanel->width(), 100);

  // Lengthen a caption until it is at least 90 pixels wide.
  std::string wide = "Zur Laufzeit einstellbar";
  while (TextWidth(dlg, wide) < 90) wide += " x";
  bool c = false;
  dlg.Sheet().AddCheckProp(wide, c);
  dlg.FitToSheet();
  // The widest caption sets the column for the older, shorter rows too, which keeps the editors
  // aligned.
  for (TPropEditor* e : dlg.SheetBox->Editors())
    EXPECT_EQ(e->NamePanel->width(), TextWidth(dlg, wide) + 10);
}

TEST_F(DefaultDlg, NarrowContentsGetAContentWidthOf100) {
  TDefault_Dlg dlg;
  int index = 0;
  dlg.Sheet().AddComboProp("Modus", index, {"a", "b"}, 56);  // reaches x = 60
  dlg.FitToSheet();
  TPropEditor* e = dlg.SheetBox->Editors().front();
  EXPECT_EQ(e->ContentExtent(), 60);
  EXPECT_EQ(e->NamePanel->width(), 100);
  // The content reaches only 60, so it is raised to 100 and the row becomes 100 for the name plus
  // 100 for the content. The dialog is just as wide, and its height is one row of 25 plus the
  // button panel of 47.
  EXPECT_EQ(e->width(), 200);
  EXPECT_EQ(e->PropPanel->width(), 100);
  EXPECT_EQ(dlg.width(), 200);
  EXPECT_EQ(dlg.height(), 25 + 47);

  // A wide editor widens every row; the "..." of a format row is not counted.
  TDefault_Dlg wide;
  int w = 0;
  TFormat fmt;
  wide.Sheet().AddFormatProp("Format", fmt);
  wide.Sheet().AddSpinProp("Breite", w, 0, 9, 200);
  wide.FitToSheet();
  // The spin of width 200 makes the content 208 wide, and the format row above it is stretched to
  // the same 308.
  for (TPropEditor* r : wide.SheetBox->Editors()) EXPECT_EQ(r->width(), 100 + 208);
  TPropEditor* format = wide.SheetBox->Editors().front();
  EXPECT_FALSE(format->ChangeBtn->isHidden());
  // The change button sits flush with the right edge of the widened row, not directly behind the
  // row's text.
  EXPECT_EQ(format->ChangeBtn->x() + format->ChangeBtn->width(), format->PropPanel->width());
}

TEST_F(DefaultDlg, FoldingASectionHidesItsRowsAndRefitsTheDialog) {
  TDefault_Dlg dlg;
  bool a = false, b = false, c = false;
  dlg.Sheet().AddCaptionProp("Anzeige");
  dlg.Sheet().AddCheckProp("A", a);
  dlg.Sheet().AddCheckProp("B", b);
  dlg.Sheet().AddCaptionProp("Optionen");
  dlg.Sheet().AddCheckProp("C", c);
  dlg.FitToSheet();
  // A section heading is 16 high, an ordinary row 25 and the button panel 47, which gives 154
  // here. Folding the first section takes away its two rows and leaves 104.
  EXPECT_EQ(dlg.height(), 16 + 25 + 25 + 16 + 25 + 47);

  // Editors stand in the order in which the rows were added, headings included, so index 0 is the
  // first section and the cast holds.
  auto* section = static_cast<TCaptionPropEditor*>(dlg.SheetBox->Editors()[0]);
  EXPECT_TRUE(section->NamePanel->isHidden());
  EXPECT_EQ(section->height(), 16);
  // A click on the panel and, further down, one on the title label both have to toggle the
  // section. Dots after the title mark it as folded.
  QTest::mouseClick(section->PropPanel, Qt::LeftButton);
  EXPECT_EQ(section->TitleLabel->text(), "Anzeige...");
  EXPECT_TRUE(dlg.SheetBox->Editors()[1]->isHidden());
  EXPECT_TRUE(dlg.SheetBox->Editors()[2]->isHidden());
  // The second heading moves up to directly below the first, so hidden rows leave no gap.
  EXPECT_EQ(dlg.SheetBox->Editors()[3]->y(), 16);
  EXPECT_EQ(dlg.height(), 16 + 16 + 25 + 47);

  QTest::mouseClick(section->TitleLabel, Qt::LeftButton);
  EXPECT_EQ(section->TitleLabel->text(), "Anzeige");
  EXPECT_FALSE(dlg.SheetBox->Editors()[1]->isHidden());
  EXPECT_EQ(dlg.height(), 16 + 25 + 25 + 16 + 25 + 47);
}

TEST_F(DefaultDlg, TallSheetsStopAt400PixelsAndGetRoomForTheScrollBar) {
  TDefault_Dlg dlg;
  bool flags[20] = {};
  for (int i = 0; i < 20; ++i) dlg.Sheet().AddCheckProp("Kanal " + std::to_string(i), flags[i]);
  dlg.FitToSheet();
  int rowWidth = dlg.SheetBox->Editors().front()->width();
  // Twenty rows need 500 pixels, and with the panel 547, so the limit of 400 applies. The box
  // keeps the 353 left above the panel while its contents stay 500 high and scroll, and the dialog
  // grows by 18 for the scroll bar.
  EXPECT_EQ(dlg.height(), 400);
  EXPECT_EQ(dlg.width(), rowWidth + 18);
  EXPECT_EQ(dlg.SheetBox->height(), 400 - 47);
  EXPECT_EQ(dlg.SheetBox->Contents()->height(), 20 * 25);

  // Folding the last section of a scrolled sheet scrolls it back to the top.
  TDefault_Dlg tall;
  bool more[20] = {};
  tall.Sheet().AddCaptionProp("Kan\xE4le");
  for (int i = 0; i < 20; ++i) tall.Sheet().AddCheckProp("K" + std::to_string(i), more[i]);
  tall.FitToSheet();
  tall.show();
  tall.SheetBox->verticalScrollBar()->setValue(100);
  tall.Sheet().ToggleSection(static_cast<TCaptionProp&>(tall.Sheet().Row(0)));
  EXPECT_EQ(tall.SheetBox->verticalScrollBar()->value(), 0);
  // Only the heading of 16 and the panel of 47 remain, far less than the previous scroll offset of
  // 100. An offset left standing would push the heading out of view.
  EXPECT_EQ(tall.height(), 16 + 47);
  tall.hide();
}

TEST_F(DefaultDlg, OkWritesTheEditedControlsBackAndCancelNothing) {
  // The same edits run once with Cancel and once with OK, so a value that changes in the first
  // pass was written too early.
  for (bool ok : {false, true}) {
    TDefault_Dlg dlg;
    std::string name = "AND1";
    int inputs = 0;
    bool print = false;
    int spin = 3;
    // Day 1 at 18:00, as a day count with a fraction.
    double time = 1.75;
    std::string lower = "0", upper = "5";
    dlg.Sheet().AddEditProp("Name", name, 0, 120);
    dlg.Sheet().AddComboProp("Eing\xE4nge", inputs, {"2", "3", "4"}, 64);
    dlg.Sheet().AddCheckProp("Drucken", print);
    dlg.Sheet().AddSpinProp("Tr\xE4gheit", spin, 0, 10, 64);
    dlg.Sheet().AddDayTimeProp("Zeit", time);
    dlg.Sheet().AddRangeProp("Bereich", lower, upper);
    int result = ShowWith(dlg, [&] {
      auto* box = dlg.SheetBox;
      auto* edit = static_cast<TEditPropEditor*>(box->Editor("Name"))->Edit;
      edit->clear();
      QTest::keyClicks(edit, "Z");
      edit->insert(QString::fromUtf8("\xC3\xA4hler"));
      static_cast<TComboPropEditor*>(box->Editor("Eing\xE4nge"))->Combo->setCurrentIndex(2);
      static_cast<TCheckPropEditor*>(box->Editor("Drucken"))->Check->click();
      // Deliberately beyond the row's maximum of 10, to show that the control clamps before
      // anything is written back.
      static_cast<TSpinPropEditor*>(box->Editor("Tr\xE4gheit"))->Spin->setValue(42);
      static_cast<TDayTimePropEditor*>(box->Editor("Zeit"))->MinuteSpin->setValue(30);
      static_cast<TRangePropEditor*>(box->Editor("Bereich"))->UpperEdit->setText("10");
      QTest::mouseClick(ok ? dlg.OKBtn : dlg.Button1, Qt::LeftButton);
    });
    EXPECT_EQ(result, ok ? mrOk : mrCancel);
    EXPECT_EQ(name, ok ? "Z\xE4hler" : "AND1");
    // A combo row stores the index of the choice, here 2, and not its text "4".
    EXPECT_EQ(inputs, ok ? 2 : 0);
    EXPECT_EQ(print, ok);
    EXPECT_EQ(spin, ok ? 10 : 3) << "the spin edit limits input to its range";
    // Only the minutes were edited, so the hour stays 18. The result is 66600 of 86400 seconds,
    // about 0.771: the whole day in 1.75 is dropped once the row is written.
    EXPECT_DOUBLE_EQ(time, ok ? (18 * 3600 + 30 * 60) / 86400.0 : 1.75);
    EXPECT_EQ(lower, "0");
    EXPECT_EQ(upper, ok ? "10" : "5");
    // The editors and rows are gone after either outcome, so a test has to look at them inside the
    // callback.
    EXPECT_TRUE(dlg.SheetBox->Editors().empty());
    EXPECT_EQ(dlg.Sheet().Count(), 0u);
  }
}

TEST_F(DefaultDlg, ShowsTheCaptionFocusesTheFirstEditorAndHidesThePinButtonOnClose) {
  TDefault_Dlg dlg;
  std::string a = "x";
  bool b = false;
  int pinClicks = 0;
  // The carriage return in the caption has to appear as a space in the window title.
  dlg.SetCaption("Z\xE4hler\r4 Bit");
  dlg.Sheet().AddCaptionProp("Optionen");
  dlg.Sheet().AddEditProp("Name", a, 0, 100);
  dlg.Sheet().AddCheckProp("B", b);
  // The pin button is requested for one showing only; the checks at the end expect the flag to be
  // off again after closing.
  dlg.SetPinButtonVisible(true);
  dlg.OnPinButton = [&](TPropDialog& d) {
    EXPECT_EQ(&d, &dlg);
    ++pinClicks;
  };
  QString title;
  bool editFocused = false;
  // Title and focus are recorded while the dialog is open, because the edit they refer to no
  // longer exists once ShowModal returns.
  ShowWith(dlg, [&] {
    title = dlg.windowTitle();
    // The section has no editor; the edit comes next.
    editFocused =
        dlg.focusWidget() == static_cast<TEditPropEditor*>(dlg.SheetBox->Editor("Name"))->Edit;
    EXPECT_TRUE(dlg.PinBtn->isVisible());
    QTest::mouseClick(dlg.PinBtn, Qt::LeftButton);
  });
  EXPECT_EQ(title, QString::fromUtf8("Z\xC3\xA4hler 4 Bit"));
  EXPECT_EQ(pinClicks, 1);
  EXPECT_TRUE(editFocused);
  EXPECT_FALSE(dlg.PinButtonVisible());
  EXPECT_TRUE(dlg.PinBtn->isHidden());
}

TEST_F(DefaultDlg, TitleBarHelpOpensTheHelpTopicOfTheContext) {
  StateScope state;
  ProgramSettings().StandaloneMode = false;
  std::vector<intptr_t> topics;
  // The handler holds a reference to the local topics list, so it has to be removed before this
  // function ends.
  SetHelpHandler([&](const std::string&, int command, intptr_t data) -> intptr_t {
    if (command == HH_HELP_CONTEXT) topics.push_back(data);
    return 1;
  });
  TDefault_Dlg dlg;
  bool b = false;
  dlg.Sheet().AddCheckProp("B", b);
  dlg.SetHelpContext(18030);
  bool helpButton = false;
  ShowWith(dlg, [&] {
    helpButton = dlg.windowFlags() & Qt::WindowContextHelpButtonHint;
    // Qt sends this event when the title bar's help button is pressed. Sending it directly tests
    // the reaction without depending on a window manager.
    QEvent whatsThis(QEvent::EnterWhatsThisMode);
    QApplication::sendEvent(&dlg, &whatsThis);
  });
  EXPECT_TRUE(helpButton);
  EXPECT_EQ(topics, std::vector<intptr_t>{18030});

  ProgramSettings().StandaloneMode = true;
  // The first showing emptied the sheet, so the row is added anew. The dialog object is the same
  // one, which means the help button has to be decided again at each showing and not just at
  // construction.
  dlg.Sheet().AddCheckProp("B", b);
  ShowWith(dlg, [&] { helpButton = dlg.windowFlags() & Qt::WindowContextHelpButtonHint; });
  EXPECT_FALSE(helpButton);
  SetHelpHandler(nullptr);
}

TEST_F(DefaultDlg, ButtonsFollowTheLanguage) {
  struct Case {
    uint8_t language;
    QString cancel, pinHint;
  };
  const Case cases[] = {{0, "&Abbrechen", QString::fromUtf8("Anschl\xC3\xBCsse...")},
                        {1, "&Cancel", "Pins connections..."},
                        {2, "&Annuler", "Raccordements..."}};
  StateScope state;
  for (const Case& c : cases) {
    ProgramSettings().CurrentLanguage = c.language;
    TDefault_Dlg dlg;
    EXPECT_EQ(dlg.Button1->text(), c.cancel);
    EXPECT_EQ(dlg.PinBtn->toolTip(), c.pinHint);
    EXPECT_EQ(dlg.OKBtn->text(), "&OK");
    // Being the default button lets Enter confirm the dialog.
    EXPECT_TRUE(dlg.OKBtn->isDefault());
  }
}

TEST_F(DefaultDlg, ButtonsKeepTheirDistanceToTheRightEdge) {
  TDefault_Dlg dlg;
  int index = 0;
  // A combo of 250 makes the dialog wider than its minimum of 200, so the gaps below show that OK
  // and Cancel move with the right edge. The pin button stays at its fixed place on the left.
  dlg.Sheet().AddComboProp("Modus", index, {"a"}, 250);
  dlg.FitToSheet();
  EXPECT_EQ(dlg.width() - (dlg.OKBtn->x() + dlg.OKBtn->width()), 10);
  EXPECT_EQ(dlg.width() - (dlg.Button1->x() + dlg.Button1->width()), 91);
  EXPECT_EQ(dlg.Panel1->height(), 47);
  EXPECT_EQ(dlg.PinBtn->geometry(), QRect(5, 19, 24, 24));
}

TEST_F(DefaultDlg, EveryOtherRowKindWritesOnOkAndItsOwnDialogsWriteAtOnce) {
  TempDir dir;  // the colour chooser keeps its custom colours beside the program
  StateScope state;
  ProgramSettings().ProgramDir = dir.Path() + "/";
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TDefault_Dlg dlg;
    TColor color = 0x0000FF;
    std::string font = "Arial", unit = "V", sound = "a.wav", table = "out.csv";
    std::string sync = "13", prefix = "$02", suffix = "$03";
    int size = 10;
    dlg.Sheet().AddColorProp("Farbe", color);
    dlg.Sheet().AddFontNameProp("Schriftart", font, size);
    dlg.Sheet().AddEditComboProp("Einheit", unit, {"V", "mV"}, 60);
    dlg.Sheet().AddFileProp("Datei", sound, 200, 150, "Wave|*.wav", "wav");
    dlg.Sheet().AddSaveFileProp("Export", table, 200, 150, "CSV|*.csv", "csv");
    dlg.Sheet().AddSyncProp("Synchron", sync);
    dlg.Sheet().AddFrameProp("Rahmen", prefix, suffix);
    int result = ShowWith(dlg, [&] {
      auto* box = dlg.SheetBox;
      // The colour button opens a nested modal dialog and its click returns only when that closes,
      // so the callback is registered first. The sync and frame rows below follow the same order.
      WhenModal<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(0x10, 0x20, 0x30));
        d->accept();
      });
      static_cast<TColorPropEditor*>(box->Editor("Farbe"))->ColorBtn->click();
      static_cast<TFontNamePropEditor*>(box->Editor("Schriftart"))->SizeCombo->setCurrentText("14");
      static_cast<TEditComboPropEditor*>(box->Editor("Einheit"))->Combo->setEditText("mV");
      static_cast<TFilePropEditor*>(box->Editor("Datei"))->Edit->setText("b.wav");
      static_cast<TFilePropEditor*>(box->Editor("Export"))->Edit->setText("x.csv");
      WhenModal<TSync_Dlg>([](TSync_Dlg* d) {
        EXPECT_EQ(d->windowTitle(), "Synchron");
        d->SynchronEdit->setFocus();
        QTest::keyClicks(d->SynchronEdit, " 10");
        d->Button2->click();
      });
      static_cast<TLabelPropEditor*>(box->Editor("Synchron"))->ChangeBtn->click();
      auto* frame = static_cast<TLabelPropEditor*>(box->Editor("Rahmen"));
      WhenModal<TFrame_Dlg>([](TFrame_Dlg* d) {
        d->PrefixEdit->setFocus();
        QTest::keyClicks(d->PrefixEdit, " 1");
        d->Button2->click();
      });
      // The frame row opens its dialog from a click on its label as well as from a change button.
      QTest::mouseClick(frame->Label, Qt::LeftButton);
      // Both labels already show the new notations while the sheet is still open, with " // "
      // between prefix and suffix.
      EXPECT_EQ(frame->Label->text(), "$02 1 // $03");
      EXPECT_EQ(static_cast<TLabelPropEditor*>(box->Editor("Synchron"))->Label->text(), "13 10");
      QTest::mouseClick(ok ? dlg.OKBtn : dlg.Button1, Qt::LeftButton);
    });
    EXPECT_EQ(result, ok ? mrOk : mrCancel);
    // Red 10, green 20, blue 30 is stored with blue in the high byte, hence 0x302010.
    EXPECT_EQ(color, ok ? 0x302010 : 0x0000FF);
    EXPECT_EQ(font, "Arial") << "a font the user did not pick keeps its name";
    EXPECT_EQ(size, ok ? 14 : 10);
    EXPECT_EQ(unit, ok ? "mV" : "V");
    EXPECT_EQ(sound, ok ? "b.wav" : "a.wav");
    EXPECT_EQ(table, ok ? "x.csv" : "out.csv");
    // Confirmed in their own dialogs: written at once, whatever the sheet's result.
    EXPECT_EQ(sync, "13 10");
    EXPECT_EQ(prefix, "$02 1");
    EXPECT_EQ(suffix, "$03");
  }
}

}  // namespace

namespace {
TEST_F(DefaultDlg, TabGoesThroughTheRowsInOrderThenOkAndCancel) {
  TDefault_Dlg dlg;
  bool on = false;
  std::string text = "x";
  int value = 1;
  dlg.Sheet().AddCheckProp("A", on);
  dlg.Sheet().AddEditProp("B", text, 0, 100);
  dlg.Sheet().AddSpinProp("C", value, 0, 9, 60);
  // Where the focus is after each Tab: a row's number, -1 for OK, -2 for Cancel, -3 elsewhere.
  std::vector<int> order;
  ShowWith(dlg, [&] {
    // QApplication::focusWidget returns null while no window of the program is active, so the
    // dialog is activated before focus is placed.
    QApplication::setActiveWindow(&dlg);
    dlg.SheetBox->FocusFirstEditor();
    auto& rows = dlg.SheetBox->Editors();
    for (int i = 0; i < 6; ++i) {
      QWidget* w = QApplication::focusWidget();
      int at = w == dlg.OKBtn ? -1 : w == dlg.Button1 ? -2 : -3;
      // Focus may sit on a widget nested inside a row, so the row is found by ancestry. A match
      // replaces the -3 set above.
      for (size_t r = 0; r < rows.size(); ++r)
        if (w && rows[r]->isAncestorOf(w)) at = (int)r;
      order.push_back(at);
      // Without a focused widget there is nothing to send the Tab to. The -3 is already recorded,
      // so the comparison below fails with a readable list.
      if (!w) break;
      QTest::keyClick(w, Qt::Key_Tab);
    }
  });
  // Six readings for five stops, so the last one proves that Tab wraps from Cancel to the first
  // row.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, -1, -2, 0}));
}
}  // namespace
