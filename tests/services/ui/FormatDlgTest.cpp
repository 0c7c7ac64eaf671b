/*
 * Covers two number format dialogs: the full TFormatDlg and the reduced TFormat_Dlg, which offers
 * three notations and shows no prefix, suffix or sign. LoadFormat fills the controls from a
 * TFormat, and a change to them refreshes the two range examples von and bis. The chosen notation
 * decides which spin supplies the digits: VK under Fixed, fStellen under the other number
 * notations. EditFormat wraps the full dialog in a modal call and changes the caller's format only
 * on OK, and then only in fields the user really altered.
 */
#include "services/ui/FormatDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Translate.h"
#include "services/ui/QtApp.h"
#include "support/StateScope.h"

namespace {

using O = TFormatOption;

QString U(const std::string& cp1252Text) {
  return QString::fromStdString(cp1252::ToUtf8(cp1252Text));
}

class FormatDlgTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureQApp(); }
  // Runs after a failed assertion too. The help test installs a handler that refers to its own
  // local list and does not remove it itself.
  void TearDown() override { FreeHelpBinding(); }
  StateScope state_;
};

// Every caption shown in the dialog.
QStringList Texts(QWidget* w) {
  // The search covers nested widgets and groups the texts by widget type, not by position, so
  // callers should test only whether a text is contained. QAbstractButton takes in push buttons,
  // radio buttons and check boxes together.
  QStringList t;
  for (auto* l : w->findChildren<QLabel*>()) t << l->text();
  for (auto* b : w->findChildren<QAbstractButton*>()) t << b->text();
  for (auto* g : w->findChildren<QGroupBox*>()) t << g->title();
  return t;
}

TEST_F(FormatDlgTest, CaptionsInThreeLanguages) {
  struct Lang {
    uint8_t n;
    std::vector<std::string> shown;
  } langs[] = {
      {0,
       {"Komma &fest:", "&Fliesskomma:", "&Hex:", "&Bin:", "&Exp:", "&Unformatiert/$String",
        "Vorkomma", "Nachkomma", "Stellen",
        "f\xFChrende &Nullen unterdr\xFC"
        "cken",
        "&Pluszeichen anzeigen", "Formatbeispiele", "Datenrahmen", "Prefix:", "Suffix:", "&OK",
        "&Abbrechen", "Format"}},
      {1,
       {"&Fixed:", "F&loat:", "&Hex:", "&Unformated/$String", "Digits", "Suppress leading zero",
        "Add \xB4+\xB4 to positive values", "Data frame", "Format examples",
        "Prefix:", "Suffix:", "&Cancel", "&OK"}},
      {2,
       {"&Fixe:", "F&lottante:", "&Unformated/$String", "Digits",
        "Suppression z\xE9ro d\xB4"
        "ent\xEAte",
        "Ajouter \xB4+\xB4 aux valeurs positives", "Trame", "Exemples de format",
        "Pr\xE9"
        "fixe",
        "Suffixe", "&Annuler"}},
      {7, {"Komma &fest:", "&Abbrechen"}},  // an unknown language shows German
  };
  for (const Lang& l : langs) {
    ProgramSettings().CurrentLanguage = l.n;
    TFormatDlg dlg;
    QStringList texts = Texts(&dlg);
    // The language is printed as int because a uint8_t would come out as a character.
    for (const auto& s : l.shown) EXPECT_TRUE(texts.contains(U(s))) << int(l.n) << ": " << s;
    EXPECT_EQ(dlg.windowTitle(), "Format");
  }
}

TEST_F(FormatDlgTest, LoadingAFixedFormatShowsItsControlsAndExamples) {
  TFormatDlg dlg;
  TFormat f;
  f.Options = {O::Fixed};
  f.Digits = 3;
  f.Decimals = 2;
  f.Prefix = "U=";
  f.Suffix = " V";
  dlg.LoadFormat(f);
  dlg.show();
  EXPECT_TRUE(dlg.FixedBtn->isChecked());
  EXPECT_EQ(dlg.VK->value(), 3);
  EXPECT_EQ(dlg.NK->value(), 2);
  EXPECT_EQ(dlg.fStellen->value(), 4);  // preset
  EXPECT_TRUE(dlg.VK->isEnabled());
  EXPECT_TRUE(dlg.Zero->isEnabled());
  EXPECT_FALSE(dlg.fStellen->isEnabled());
  EXPECT_TRUE(dlg.cbPlus->isEnabled());
  // With three digits and two decimals the examples run from the smallest step, 000,01, to the
  // largest value, 999,99, framed by prefix and suffix. The spin fStellen plays no part under
  // Fixed and keeps its preset.
  EXPECT_EQ(dlg.von->text(), "U=000,01 V");
  EXPECT_EQ(dlg.bis->text(), "U=999,99 V");

  // The plus option turns the range into one from negative to positive, so both examples gain a
  // sign.
  Click(dlg.cbPlus);
  EXPECT_EQ(dlg.von->text(), "U=-000,01 V");
  EXPECT_EQ(dlg.bis->text(), "U=+999,99 V");
  // Suppressing leading zeros shortens -000,01 to -0,01; the zero before the comma stays.
  Click(dlg.Zero);
  EXPECT_EQ(dlg.von->text(), "U=-0,01 V");
  EXPECT_TRUE(dlg.Model().Options.Has(O::NoZero));

  Click(dlg.HexBtn);
  EXPECT_FALSE(dlg.VK->isEnabled());
  EXPECT_FALSE(dlg.Zero->isEnabled());
  EXPECT_TRUE(dlg.fStellen->isEnabled());
  EXPECT_FALSE(dlg.cbPlus->isEnabled());
  // Hex takes its length from the fStellen preset of 4 and ignores the plus box, although that is
  // still checked.
  EXPECT_EQ(dlg.von->text(), "U=0000 V");
  EXPECT_EQ(dlg.bis->text(), "U=FFFF V");
  EXPECT_EQ(dlg.Model().Options, (TFormatOptions{O::Hexadecimal, O::NoZero}));  // NoZero kept

  Click(dlg.UnformBtn);
  EXPECT_FALSE(dlg.fStellen->isEnabled());
  EXPECT_FALSE(dlg.VK->isEnabled());
  // Unformatted output has no number range, so both examples show a quoted sample text, still
  // framed by prefix and suffix.
  EXPECT_EQ(dlg.von->text(), "U=\"String\" V");

  dlg.PrefixEdit->setFocus();
  dlg.PrefixEdit->selectAll();
  QTest::keyClicks(dlg.PrefixEdit, "Wert ");
  EXPECT_EQ(dlg.bis->text(), "Wert \"String\" V");
}

TEST_F(FormatDlgTest, OkAppliesTheChanges) {
  TFormat f;  // Float, 3 digits
  f.Decimals = 5;
  WhenModal<TFormatDlg>([](TFormatDlg* d) {
    Click(d->ExpBtn);
    d->fStellen->setFocus();
    // Selecting the old number first makes the typed 6 replace it instead of being added to its
    // digits.
    d->fStellen->selectAll();
    QTest::keyClicks(d->fStellen, "6");
    Click(d->cbPlus);
    d->SuffixEdit->setFocus();
    QTest::keyClicks(d->SuffixEdit, U("\xB0"
                                      "C"));
    Click(d->Button1);
  });
  EXPECT_TRUE(EditFormat(f, "Anzeige", nullptr));
  // Choosing a notation removes the previous one, so Float is gone from the set.
  EXPECT_EQ(f.Options, (TFormatOptions{O::Expo}));
  EXPECT_EQ(f.Digits, 6);
  EXPECT_EQ(f.Decimals, 5);  // changes only under Fixed
  EXPECT_TRUE(f.ShowPlus);
  EXPECT_EQ(f.Suffix,
            "\xB0"
            "C");
}

TEST_F(FormatDlgTest, OkUnderFixedTakesBothSpins) {
  TFormat f;
  WhenModal<TFormatDlg>([](TFormatDlg* d) {
    // Moving from Float to Fixed makes VK the source of Digits, so its preset of 4 replaces the 3
    // that the format came with.
    Click(d->FixedBtn);
    d->NK->setValue(0);
    Click(d->Button1);
  });
  ASSERT_TRUE(EditFormat(f, "x"));
  EXPECT_EQ(f.Options, (TFormatOptions{O::Fixed}));
  EXPECT_EQ(f.Digits, 4);  // the untouched preset of VK is what the user saw
  EXPECT_EQ(f.Decimals, 0);
}

TEST_F(FormatDlgTest, CancelChangesNothing) {
  TFormat f;
  f.Options = {O::Fixed, O::NoZero};
  f.Digits = 5;
  f.Decimals = 1;
  f.Prefix = "a";
  const TFormat before = f;
  WhenModal<TFormatDlg>([](TFormatDlg* d) {
    EXPECT_EQ(d->windowTitle(), U("Z\xE4hler"));
    Click(d->BinBtn);
    d->fStellen->setValue(9);
    QTest::keyClicks(d->PrefixEdit, "zzz");
    Click(d->Button2);
  });
  EXPECT_FALSE(EditFormat(f, "Z\xE4hler"));
  EXPECT_EQ(f, before);
}

TEST_F(FormatDlgTest, UntouchedFieldsKeepTheirExactValues) {
  TFormat f;
  f.Options = {O::Fixed};
  f.Digits = 20;    // beyond the spin's 12
  f.Decimals = -3;  // below its 0
  // The length is passed explicitly so that exactly these two bytes are taken. Bytes 81 and 9D are
  // unassigned in Windows-1252, so reading them back from the edits could alter them.
  f.Prefix = std::string("\x81\x01", 2);
  f.Suffix = "\x9D";
  const TFormat before = f;
  WhenModal<TFormatDlg>([](TFormatDlg* d) {
    // The spins clamp 20 to 12 and -3 to 0 for display only. Switching to Float and back is not an
    // edit either, so OK has to return the original numbers.
    EXPECT_EQ(d->VK->value(), 12);
    EXPECT_EQ(d->NK->value(), 0);
    Click(d->FloatBtn);  // look elsewhere and come back
    Click(d->FixedBtn);
    Click(d->Button1);
  });
  ASSERT_TRUE(EditFormat(f, "x"));
  EXPECT_EQ(f, before);

  // An edited field takes the shown value.
  WhenModal<TFormatDlg>([](TFormatDlg* d) {
    d->NK->setValue(3);
    Click(d->Button1);
  });
  ASSERT_TRUE(EditFormat(f, "x"));
  // Edits are tracked per field: NK was changed and takes the shown 3, while the untouched VK
  // still hides a 20 behind its displayed 12.
  EXPECT_EQ(f.Digits, 20);
  EXPECT_EQ(f.Decimals, 3);
}

TEST_F(FormatDlgTest, ContextHelpOpensTopic18030) {
  std::vector<intptr_t> topics;
  SetHelpHandler([&](const std::string&, int cmd, intptr_t data) -> intptr_t {
    EXPECT_EQ(cmd, HH_HELP_CONTEXT);
    topics.push_back(data);
    return 1;
  });
  TFormatDlg dlg;
  EXPECT_TRUE(dlg.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
  QEvent help(QEvent::EnterWhatsThisMode);
  QApplication::sendEvent(&dlg, &help);
  dlg.show();
  QTest::keyClick(dlg.PrefixEdit, Qt::Key_F1);
  // One entry comes from the title bar event and one from F1 pressed in a child edit, so both
  // routes lead to the same topic.
  EXPECT_EQ(topics, (std::vector<intptr_t>{18030, 18030}));

  ProgramSettings().StandaloneMode = true;
  TFormatDlg standalone;
  EXPECT_FALSE(standalone.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
}

}  // namespace

namespace {

TEST_F(FormatDlgTest, ReducedFormOffersThreeNotationsWithRangeExamples) {
  for (uint8_t lang : {0, 1, 2}) {
    // Only the window title follows the language in this form; the captions checked below stay
    // German in all three.
    LanguageScope language(lang);
    TFormat_Dlg d;
    EXPECT_EQ(d.windowTitle(),
              (QStringList{"Zahlenwert formatieren", "Format value", "Valeur format"}[lang]));
    EXPECT_EQ(d.FixedBtn->text(), "Komma &fest:");
    EXPECT_EQ(d.FloatBtn->text(), "&Komma");
    EXPECT_EQ(d.ExpBtn->text(), "&wissenschaftliche Exponentialdarstellung");
    EXPECT_EQ(d.Button2->text(), "&Abbrechen");
    EXPECT_TRUE(Texts(&d).contains("Bereich"));
  }
  TFormat_Dlg d;  // German again
  EXPECT_EQ(d.NK->value(), 2);
  EXPECT_EQ(d.VK->value(), 4);
  EXPECT_EQ(d.fStellen->value(), 4);
  EXPECT_EQ(std::make_pair(d.VK->minimum(), d.VK->maximum()), std::make_pair(1, 12));
  EXPECT_EQ(std::make_pair(d.NK->minimum(), d.NK->maximum()), std::make_pair(0, 12));
  EXPECT_EQ(std::make_pair(d.fStellen->minimum(), d.fStellen->maximum()), std::make_pair(2, 12));

  // The steps share one dialog and build on one another, so their order matters. Fixed with the
  // presets 4 and 2 gives 0000,01 to 9999,99, and Float with four digits gives 0,001 to 9999.
  struct Step {
    QAbstractButton* press;
    QString von, bis;
    bool fixedControls;
  } steps[] = {
      {d.ExpBtn, "-1.234567890E+/-99", " 1.234567890E+/-99", false},
      {d.Zero, "-1.234567890E+/-99", " 1.234567890E+/-99", false},  // disabled: no effect
      {d.FixedBtn, "0000,01", "9999,99", true},
      {d.Zero, "0,01", "9999,99", true},
      {d.FloatBtn, "0,001", "9999", false},
      {d.FixedBtn, "0,01", "9999,99", true},  // NoZero survived the switching
  };
  for (const Step& s : steps) {
    Click(s.press);
    EXPECT_EQ(d.von->text(), s.von);
    EXPECT_EQ(d.bis->text(), s.bis);
    EXPECT_EQ(d.VK->isEnabled(), s.fixedControls);
    EXPECT_EQ(d.Zero->isEnabled(), s.fixedControls);
    // The digit spin serves both Float and Expo, so it is enabled exactly when the Fixed controls
    // are not.
    EXPECT_EQ(d.fStellen->isEnabled(), !s.fixedControls);
  }
  EXPECT_EQ(d.Model().Options, (TFormatOptions{O::Fixed, O::NoZero}));
}

TEST_F(FormatDlgTest, ReducedFormKeepsWhatItDoesNotShow) {
  TFormat f;
  f.Options = {O::Float};
  f.Digits = 7;
  f.Decimals = 9;
  f.Prefix = "p";
  f.Suffix = "s";
  f.ShowPlus = true;
  TFormat_Dlg d;
  d.LoadFormat(f);
  EXPECT_TRUE(d.FloatBtn->isChecked());
  EXPECT_EQ(d.fStellen->value(), 7);
  // Seven digits give seven nines, although the loaded format has a prefix, a suffix and the plus
  // option.
  EXPECT_EQ(d.bis->text(), "9999999") << "no prefix, suffix or sign in the examples";
  Click(d.FixedBtn);
  d.NK->setValue(3);
  // Starting from a copy of f shows which fields StoreFormat replaces. Digits goes from 7 to the
  // VK preset of 4 because the notation changed to Fixed, and the fields without a control here
  // come through unaltered.
  TFormat out = f;
  d.StoreFormat(out);
  EXPECT_EQ(out.Options, (TFormatOptions{O::Fixed}));
  EXPECT_EQ(out.Digits, 4);
  EXPECT_EQ(out.Decimals, 3);
  EXPECT_EQ(out.Prefix, "p");
  EXPECT_EQ(out.Suffix, "s");
  EXPECT_TRUE(out.ShowPlus);
}

}  // namespace
