/*
 * Puts property rows on a dialog's sheet, works their editors as a user would, and checks widgets,
 * layout and the variables behind the rows. A row is bound to a local variable, and its editor is
 * fetched from the sheet box by position or by row and cast to its concrete type. The edit,
 * hotkey, memo and font style rows keep changes in the editor until the dialog is accepted, while
 * the dialog and format rows write as soon as their own form closes. Modal dialogs block the test,
 * so the steps that work them are queued beforehand as timers.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/Shell.h"
#include "services/Formats.h"
#include "services/Hotkey.h"
#include "services/ui/DefaultDlg.h"
#include "services/ui/FormatDlg.h"
#include "services/ui/Props.h"
#include "services/ui/QtApp.h"
#include "support/SeamScope.h"

namespace {

class PropsSheet : public ::testing::Test {
protected:
  // Qt needs a QApplication before the first widget is constructed, so it is made once ahead of
  // all tests of the suite.
  static void SetUpTestSuite() { EnsureQApp(); }
};

TEST_F(PropsSheet, EditRowShowsItsLinkButtonInTheNameColumnAndOpensTheLink) {
  TDefault_Dlg dlg;
  std::string text = "plain";
  dlg.Sheet().AddEditProp("Homepage", text, 0, 190);
  // The cast is unchecked, so it must match the kind of row added at this position.
  auto* e = static_cast<TEditPropEditor*>(dlg.SheetBox->Editors().front());
  dlg.FitToSheet();
  EXPECT_EQ(e->ChangeBtn->parentWidget(), e->NamePanel);
  EXPECT_TRUE(e->ChangeBtn->isHidden());
  e->Edit->setText("www.quandrel.example");
  EXPECT_FALSE(e->ChangeBtn->isHidden());
  // The button sits flush with the right edge of the name column.
  EXPECT_EQ(e->ChangeBtn->x() + e->ChangeBtn->width(), e->NamePanel->width());
  EXPECT_EQ(e->ContentExtent(), 4 + 190) << "the link button is not part of the editor";

  // The recorder takes the opened addresses in place of the desktop. It is declared before the
  // scope that uses it, so it is destroyed after it.
  shell::TRecordingShell rec;
  ShellScope useShell(rec);
  QTest::mouseClick(e->ChangeBtn, Qt::LeftButton);
  e->Edit->setText("info@quandrel.example");
  QTest::mouseClick(e->ChangeBtn, Qt::LeftButton);
  int asked = 0;
  {
    // The comma expression counts the question and then answers no, so the ssh link is asked about
    // but not opened.
    ValueScope confirm(
        TEditPropEditor::ConfirmLink,
        decltype(TEditPropEditor::ConfirmLink)([&](const std::string&) { return ++asked, false; }));
    e->Edit->setText("ssh://host");
    e->OpenLink();
  }
  EXPECT_EQ(rec.Opened, (std::vector<std::string>{"http://www.quandrel.example",
                                                  "mailto:info@quandrel.example"}));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(text, "plain") << "nothing is written before OK";
}

TEST_F(PropsSheet, ChangesMadeByTheProgramShowInTheEditors) {
  TDefault_Dlg dlg;
  int dir = 0, mode = 0;
  auto& dirRow = dlg.Sheet().AddComboProp("Richtung", dir, {"Eingang", "Ausgang"}, 130);
  auto& modeRow = dlg.Sheet().AddComboProp("Modus", mode, {"Sink", "Source"}, 130);
  dlg.FitToSheet();
  auto* dirEd = static_cast<TComboPropEditor*>(dlg.SheetBox->EditorOf(dirRow));
  auto* modeEd = static_cast<TComboPropEditor*>(dlg.SheetBox->EditorOf(modeRow));
  int changes = 0;
  // Runs for changes by the user and by the program alike. It shows the mode row only for entry 1
  // and refits the dialog, since hiding a row changes the height needed.
  dirRow.OnChange = [&](TProp& r) {
    ++changes;
    bool out = static_cast<TComboProp&>(r).ItemIndex() == 1;
    modeRow.SetVisible(out);
    modeRow.SetEnabled(out);
    dlg.FitToSheet();
  };
  dirEd->Combo->setCurrentIndex(1);  // the user
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(modeEd->isHidden());
  // The callback must run here too: it is what hides and disables the mode row checked below.
  dirRow.SetItemIndex(0);  // the program
  EXPECT_EQ(dirEd->Combo->currentIndex(), 0);
  EXPECT_TRUE(modeEd->isHidden());
  EXPECT_FALSE(modeEd->PropPanel->isEnabled());
  // With the mode row hidden the dialog is 72 pixels high.
  EXPECT_EQ(dlg.height(), 25 + 47);

  modeRow.SetCaption("Betrieb");
  // All three channels are equal, so the check does not depend on their order in the number.
  modeRow.SetCaptionColor(0x808080);
  EXPECT_EQ(modeEd->NameLabel->text(), "Betrieb");
  EXPECT_EQ(modeEd->NameLabel->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
}

TEST_F(PropsSheet, HotkeyRowOffersTheKeyListAndHidesTheActionsWithoutNames) {
  TDefault_Dlg dlg;
  THotkey a, b;
  a.Key = 'B';
  a.Shift = ssCtrl | ssAlt;
  a.Action = 1;
  std::vector<std::string> actions{" ---", "= RST"};
  dlg.Sheet().AddHotkeyProp("Hotkey 1", a, &actions);
  dlg.Sheet().AddHotkeyProp("Hotkey", b, nullptr);
  auto* withNames = static_cast<THotkeyPropEditor*>(dlg.SheetBox->Editors()[0]);
  auto* without = static_cast<THotkeyPropEditor*>(dlg.SheetBox->Editors()[1]);
  // 'B' is entry 12 of the 38, and the last one, 37, is the space key chosen further down.
  EXPECT_EQ(withNames->KeyCombo->count(), 38);
  EXPECT_EQ(withNames->KeyCombo->currentIndex(), 12);
  EXPECT_TRUE(withNames->CtrlBtn->isChecked());
  EXPECT_TRUE(withNames->AltBtn->isChecked());
  EXPECT_FALSE(withNames->ShiftBtn->isChecked());
  EXPECT_EQ(withNames->ActionCombo->currentIndex(), 1);
  EXPECT_TRUE(without->ActionCombo->isHidden());
  // Toggles of 25 pixels, wider where their captions need it; none overlaps the next.
  int toggles = 0;
  // Each toggle starts one pixel after the previous one ends. At the minimum width they start at
  // 65, 91 and 117.
  for (QToolButton* t : {without->CtrlBtn, without->AltBtn, without->ShiftBtn}) {
    EXPECT_GE(t->width(), std::max(25, t->fontMetrics().horizontalAdvance(t->text()) + 6));
    EXPECT_EQ(t->x(), 4 + 60 + 1 + toggles);
    toggles += t->width() + 1;
  }
  // The running sum includes a gap after the last toggle, which is taken off again: 65 + 78 - 1 =
  // 142 at the minimum width. The action list adds a gap and 60 pixels.
  EXPECT_EQ(without->ContentExtent(), 4 + 60 + 1 + toggles - 1);
  EXPECT_EQ(withNames->ContentExtent(), without->ContentExtent() + 1 + 60);

  // Must be queued before ShowModal(), which returns only once accept() has run.
  QTimer::singleShot(0, &dlg, [&] {
    withNames->ShiftBtn->click();
    without->KeyCombo->setCurrentIndex(37);
    dlg.accept();
  });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  // The click adds Shift to the Ctrl and Alt already set.
  EXPECT_EQ(a.Shift, ssCtrl | ssAlt | ssShift);
  EXPECT_EQ(b.Key, ' ');
  EXPECT_EQ(b.Action, -1);
}

TEST_F(PropsSheet, MemoFontStyleAndImageRows) {
  TDefault_Dlg dlg;
  std::vector<std::string> lines{"<h1>", "Titel"};
  uint8_t style = fsBold;
  int layout = 1;
  QPixmap pic(25, 25);
  pic.fill(Qt::red);
  // The image row finds its pictures under this name, one for each of its two entries.
  TPropScrollbox::SetPictures(dlg.MeterBitmaps.Name, {pic, pic});
  auto& memo = dlg.Sheet().AddMemoProp("HTML (Kopf)", lines, 250, 150);
  dlg.Sheet().AddFontStyleProp("Stil", style);
  auto& image = dlg.Sheet().AddImageComboProp("Typ", layout, {"1", "2"}, 50, dlg.MeterBitmaps);
  // The row is 5 pixels higher than the 150 asked for the memo itself.
  EXPECT_EQ(memo.Height(), 155);
  EXPECT_EQ(image.Height(), 33);
  auto* memoEd = static_cast<TMemoPropEditor*>(dlg.SheetBox->Editors()[0]);
  auto* styleEd = static_cast<TFontStylePropEditor*>(dlg.SheetBox->Editors()[1]);
  auto* imageEd = static_cast<TImageComboPropEditor*>(dlg.SheetBox->Editors()[2]);
  EXPECT_EQ(memoEd->Memo->toPlainText(), "<h1>\nTitel");
  EXPECT_EQ(memoEd->Memo->geometry(), QRect(4, 1, 250, 150));
  EXPECT_TRUE(styleEd->BoldBtn->isChecked());
  // The fourth button: three steps of 48 pixels, each 47 wide plus a gap of one, put it at x =
  // 148.
  EXPECT_EQ(styleEd->StrikeBtn->geometry(), QRect(4 + 3 * 48, 2, 47, 20));
  EXPECT_FALSE(imageEd->Combo->itemIcon(0).isNull());
  EXPECT_EQ(imageEd->Combo->currentIndex(), 1);

  QTimer::singleShot(0, &dlg, [&] {
    // The empty middle line must survive as an empty string of its own.
    memoEd->Memo->setPlainText("a\n\nb");
    styleEd->BoldBtn->click();
    styleEd->ItalicBtn->click();
    dlg.accept();
  });
  dlg.ShowModal();
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b"}));
  // The first click released Bold, the second set Italic, so only Italic is left.
  EXPECT_EQ(style, fsItalic);
}

// Declares no Q_OBJECT, so the test looks it up as a plain QDialog; qobject_cast needs the macro
// in its target class.
class EchoDialog : public QDialog {
public:
  using QDialog::QDialog;
};

TEST_F(PropsSheet, DialogRowRunsTheCallersFormFromItsLabel) {
  TDefault_Dlg dlg;
  EchoDialog form;
  TQtPropForm adapter(form);
  int result = 0;
  dlg.Sheet().AddDialogProp("Abfolgen", result, adapter);
  auto* e = static_cast<TLabelPropEditor*>(dlg.SheetBox->Editors().front());
  EXPECT_FALSE(e->ChangeBtn->isHidden());
  EXPECT_TRUE(e->Label->text().endsWith("..."));
  // Has to come before the click, which returns only after the form has closed.
  WhenModal<QDialog>([](QDialog* d) { d->accept(); });
  QTest::mouseClick(e->Label, Qt::LeftButton);
  EXPECT_EQ(form.windowTitle(), "Abfolgen");
  // The result is written although the sheet's own dialog was never accepted.
  EXPECT_EQ(result, mrOk);
  WhenModal<QDialog>([](QDialog* d) { d->reject(); });
  QTest::mouseClick(e->ChangeBtn, Qt::LeftButton);
  EXPECT_EQ(result, mrCancel);
}

TEST_F(PropsSheet, FormatRowChangesTheFormatAtOnceWhenItsDialogIsConfirmed) {
  TDefault_Dlg dlg;
  TFormat fmt;
  dlg.Sheet().AddFormatProp("Format", fmt);
  auto* e = static_cast<TLabelPropEditor*>(dlg.SheetBox->Editors().front());
  EXPECT_EQ(e->Label->text(), PropText(FormatOptionName(fmt.Options)));
  QTimer::singleShot(0, &dlg, [&] {
    // A second timer, nested in the first: it works the format dialog that the click below opens
    // on top of the sheet's dialog.
    WhenModal<TFormatDlg>([](TFormatDlg* fd) {
      EXPECT_EQ(fd->windowTitle(), "Format");
      fd->HexBtn->click();
      fd->Button1->click();
    });
    QTest::mouseClick(e->PropPanel, Qt::LeftButton, {}, QPoint(90, 10));
    EXPECT_EQ(e->Label->text(),
              PropText(FormatOptionName(TFormatOptions{TFormatOption::Hexadecimal})));
    dlg.reject();
  });
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  // Cancelling the outer dialog does not take the confirmed format back.
  EXPECT_TRUE(fmt.Options.Has(TFormatOption::Hexadecimal));
  EXPECT_FALSE(fmt.Options.Has(TFormatOption::Float));
}

TEST_F(PropsSheet, ScrollBoxReportsScrollingAndLeavesWantedKeysToItsOwner) {
  TScrollBoxEx box;
  auto* contents = new QWidget;
  // Much higher than the box, so that there is something to scroll.
  contents->resize(100, 1000);
  box.setWidget(contents);
  box.resize(120, 100);
  box.show();
  std::vector<std::pair<int, bool>> scrolls;
  box.OnScroll = [&](TScrollBoxEx&, int code, bool horz) { scrolls.push_back({code, horz}); };
  box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  QApplication::processEvents();
  EXPECT_EQ(scrolls, (std::vector<std::pair<int, bool>>{{TScrollBoxEx::SB_LINEDOWN, false},
                                                        {TScrollBoxEx::SB_PAGEDOWN, false}}));
  EXPECT_TRUE(box.SmoothScrolling());
  box.SetSmoothScrolling(false);
  // Without tracking, Qt reports a dragged slider's value only on release.
  EXPECT_FALSE(box.verticalScrollBar()->hasTracking());

  // Back to the top, so that any later movement comes from the keys.
  box.verticalScrollBar()->setValue(0);
  bool want = true;
  std::vector<int> asked;
  box.OnWantSpecialKey = [&](TScrollBoxEx&, int key, bool& wanted) {
    asked.push_back(key);
    wanted = want;
  };
  QTest::keyClick(&box, Qt::Key_Down);
  EXPECT_EQ(box.verticalScrollBar()->value(), 0) << "a wanted key does not scroll";
  want = false;
  QTest::keyClick(&box, Qt::Key_Down);
  EXPECT_GT(box.verticalScrollBar()->value(), 0);
  QTest::keyClick(&box, Qt::Key_A);
  // Three keys were pressed, but the letter is not a special key and causes no question.
  EXPECT_EQ(asked, (std::vector<int>{Qt::Key_Down, Qt::Key_Down}));
}

}  // namespace

TEST_F(PropsSheet, EditorsShowTheirWholeTextsInTheDialogsFont) {
  TDefault_Dlg dlg;
  int index = 1;
  std::string name = "Taktgenerator 1Hz...1kHz";
  TFormat format;
  format.Options = TFormatOptions{};
  format.Options.Set(TFormatOption::Float, true);
  // The width of 20 is deliberately too small for the entries.
  dlg.Sheet().AddComboProp("Knopf", index, {"Grau", "Metallisch Silber"}, 20);
  dlg.Sheet().AddEditProp("Name", name, 0, 60);
  dlg.Sheet().AddFormatProp("Format", format);
  dlg.FitToSheet();
  auto& editors = dlg.SheetBox->Editors();
  // A combo narrower than its entries is widened to them.
  auto* combo = static_cast<TComboPropEditor*>(editors[0])->Combo;
  EXPECT_GE(combo->width(), combo->sizeHint().width());
  // A long text shows its beginning.
  EXPECT_EQ(static_cast<TEditPropEditor*>(editors[1])->Edit->cursorPosition(), 0);
  // A format label has room for every format name.
  QLabel* label = static_cast<TLabelPropEditor*>(editors[2])->Label;
  // Sets one option at a time, so each name is measured alone.
  for (int bit = 0; bit <= 6; ++bit) {
    TFormatOptions o;
    o.Set(TFormatOption(bit), true);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(PropText(FormatOptionName(o))))
        << bit;
  }
  EXPECT_LE(label->x() + label->width(), editors[2]->ChangeBtn->x());
}
