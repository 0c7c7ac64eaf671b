// The main window speaks the chosen language: its error messages (also those worded by the core
// and the file layer), the Info box, and menus in which each item has a letter of its own
// (Alt+letter reaches one item only).
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <map>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/InfoDlg.h"
#include "app/ui/Main.h"
#include <QLabel>
#include <fstream>
#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {

// The mnemonic letter of a menu text ("&&" is a literal ampersand), 0 for none.
QChar Mnemonic(const QString& text) {
  // Stopping one short of the end keeps text[i + 1] valid; a lone "&" as the last character
  // therefore gives no letter.
  for (int i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '&') {
      // Both ampersands are passed over, or the second would count as a marker: "A && &B" gives B.
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      // Upper case makes "&Datei" and "&drucken" clash, both giving D.
      return text[i + 1].toUpper();
    }
  return QChar();
}

// Collects clashes in faults instead of failing at the first. Each call has its own map, so a
// letter may recur in a submenu without being a clash.
void CheckMenu(const QString& where, const QList<QAction*>& actions,
               std::vector<std::string>& faults) {
  std::map<QChar, QString> seen;
  for (QAction* a : actions) {
    if (a->isSeparator() || !a->isVisible()) continue;
    QChar m = Mnemonic(a->text());
    if (!m.isNull()) {
      // emplace keeps the first entry, so a third item with the same letter is reported against
      // the first one.
      auto [it, fresh] = seen.emplace(m, a->text());
      if (!fresh)
        faults.push_back((where + ": \"" + it->second + "\" and \"" + a->text() + "\" share " + m)
                             .toStdString());
    }
    if (QMenu* sub = a->menu()) CheckMenu(where + " > " + a->text(), sub->actions(), faults);
  }
}

}  // namespace

class LanguageTexts : public ::testing::Test {
protected:
  void SetUp() override { TestApp(); }
  void TearDown() override {
    ProgramSettings().CurrentLanguage = 0;
    ProgramSettings().StandaloneMode = false;
  }
  // Builds a fresh main window in language 0 (German), 1 (English) or 2 (French), chosen through
  // the locale name. The returned reference is valid until the next call.
  TForm1& Make(int lang) {
    // Destroys the old window first; the assignment below alone would build the new one while the
    // old still lives.
    form.reset();
    ProgramSettings().StandaloneMode = false;
    TStartup s;
    s.ExecutablePath = dir.File("quandrel40");
    s.LocaleName = lang == 0 ? "de_DE.UTF-8" : lang == 1 ? "en_GB.UTF-8" : "fr_FR.UTF-8";
    // Without this file no stored language can stand in the way of the locale name.
    std::remove(dir.File("SPRACHE.INI").c_str());
    form = std::make_unique<TForm1>(s, &prompt);
    EXPECT_EQ(ProgramSettings().CurrentLanguage, lang);
    return *form;
  }
  StateScope state_;
  TempDir dir;
  ScriptedPrompt prompt;
  // Declared last, so destroyed first: the prompt whose address the window was given is still
  // alive then.
  std::unique_ptr<TForm1> form;
};

TEST_F(LanguageTexts, NoMenuHasTwoItemsWithOneLetterInAnyLanguage) {
  for (int lang = 0; lang <= 2; ++lang) {
    TForm1& f = Make(lang);
    std::vector<std::string> faults;
    // Covers the bar's menus with their submenus, which is why the loop below leaves out menus
    // hanging directly in the bar.
    CheckMenu("menu bar", f.menuBar()->actions(), faults);
    // The pop-up menus (board, library, panel tabs) too.
    for (QMenu* m : f.findChildren<QMenu*>())
      if (!m->menuAction() || !f.menuBar()->actions().contains(m->menuAction()))
        CheckMenu(m->objectName().isEmpty() ? m->title() : m->objectName(), m->actions(), faults);
    for (const std::string& fault : faults) ADD_FAILURE() << "language " << lang << ": " << fault;
  }
}

TEST_F(LanguageTexts, FileAndReadErrorsAndTheInfoBoxFollowTheLanguage) {
  {
    // The enclosing block closes the stream, so the bytes are on disk before the file is opened as
    // a project.
    std::ofstream bad(dir.File("kaputt.prj"), std::ios::binary);
    bad << "0123456789abcdef";
  }
  // Indexed by language, in Windows-1252 bytes. "ge\xF6" ends its literal there because the
  // following "ff" would be read as more hex digits.
  struct Want {
    const char* missing;
    const char* damaged;
    const char* info;
  } want[] = {{"kann nicht ge\xF6"
               "ffnet werden",
               "Ung\xFCltiger Eigenschaftswert", "Freie Software f\xFCr Linux"},
              {"cannot be opened", "Invalid property value", "Free software for Linux"},
              {"ne peut pas \xEAtre ouvert", "Valeur de propri\xE9t\xE9 non valide",
               "Logiciel libre pour Linux"}};
  for (int lang = 0; lang <= 2; ++lang) {
    TForm1& f = Make(lang);
    // The prompt outlives each window; uncleared, the second language would count four errors
    // instead of two.
    prompt.Errors.clear();
    EXPECT_FALSE(f.Session().OpenProjectFile(dir.File("fehlt.prj")));
    EXPECT_FALSE(f.Session().OpenProjectFile(dir.File("kaputt.prj")));
    ASSERT_EQ(prompt.Errors.size(), 2u);
    EXPECT_NE(prompt.Errors[0].find(dir.File("fehlt.prj")), std::string::npos) << prompt.Errors[0];
    EXPECT_NE(prompt.Errors[0].find(want[lang].missing), std::string::npos) << prompt.Errors[0];
    EXPECT_NE(prompt.Errors[1].find(want[lang].damaged), std::string::npos) << prompt.Errors[1];
    TInfoDlg info(&f);
    info.show();
    QString text;
    for (QLabel* l : info.findChildren<QLabel*>()) text += l->text();
    EXPECT_TRUE(text.contains(QString::fromUtf8(cp1252::ToUtf8(want[lang].info).c_str())))
        << text.toStdString();
    info.hide();
  }
}
