/*
 * Checks the texts and entries of the language dialog and that either of its buttons, even the one
 * labelled as cancel, ends the dialog as accepted.
 */
#include "services/ui/LanguageDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "services/Translate.h"
#include "services/ui/QtApp.h"

namespace {

TEST(LanguageDlgTest, ListsTheLanguagesAndBothButtonsCloseWithOk) {
  EnsureQApp();
  ProgramSettings().CurrentLanguage = 1;  // the form keeps its German texts in every language
  TDlgSprache dlg;
  ProgramSettings().CurrentLanguage = 0;
  EXPECT_EQ(dlg.windowTitle(), "Sprache");
  QStringList items;
  for (int i = 0; i < dlg.SpracheCombo->count(); ++i) items << dlg.SpracheCombo->itemText(i);
  EXPECT_EQ(items, (QStringList{"Deutsch", "English", "Francaise"}));
  EXPECT_EQ(dlg.Button1->text(), "&OK");
  EXPECT_EQ(dlg.Button2->text(), "&Abbrechen");
  for (QPushButton* b : {dlg.Button1, dlg.Button2}) {
    // Queued before exec(), which blocks until the dialog closes; the click then runs inside its
    // event loop.
    WhenModal<TDlgSprache>([b](TDlgSprache*) { b->click(); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
  }
}

}  // namespace
