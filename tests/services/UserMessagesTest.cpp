// Messages of the core and the file layer read in the chosen language in the windows; names and
// paths inside them stay as they are.
#include <gtest/gtest.h>

#include "services/Translate.h"
#include "services/UserMessages.h"
#include "services/ValueStream.h"
#include "support/StateScope.h"

namespace {
// Stands in for a fixture member: as a local declared first, it is destroyed when the test body
// ends, also after a failure, and puts the language back.
struct LanguageGuard {
  StateScope state;
};
}  // namespace

// A message is recognised in whichever of the three languages it arrives and reworded in the
// current one, while its path, class name or quoted value is carried over. In language 2, "'12x'
// is not a valid integer value" becomes "'12x' n'est pas un nombre entier valide". A system error
// after the colon is translated too.
TEST(UserMessages, KnownPhrasesFollowTheLanguageAndNamesStay) {
  LanguageGuard guard;
  struct Case {
    std::string message;
    const char* de;
    const char* en;
    const char* fr;
  } cases[] = {
      {std::string("/home/u/A.prj: ") + kStreamReadMsg, "/home/u/A.prj: Stream-Lesefehler",
       "/home/u/A.prj: Stream read error", "/home/u/A.prj: Erreur de lecture du flux"},
      {kInvalidValueMsg, "Ung\xFCltiger Eigenschaftswert", "Invalid property value",
       "Valeur de propri\xE9t\xE9 non valide"},
      {"x.prj: Klasse TBTFoo nicht gefunden", "x.prj: Klasse TBTFoo nicht gefunden",
       "x.prj: Class TBTFoo not found", "x.prj: Classe TBTFoo introuvable"},
      {"/tmp/Mein Projekt.prj cannot be opened: No such file or directory",
       "/tmp/Mein Projekt.prj kann nicht ge\xF6"
       "ffnet werden: Datei oder Verzeichnis nicht gefunden",
       "/tmp/Mein Projekt.prj cannot be opened: No such file or directory",
       "/tmp/Mein Projekt.prj ne peut pas \xEAtre ouvert: Fichier ou dossier introuvable"},
      {"/ro/Backup.prj cannot be written: Read-only file system",
       "/ro/Backup.prj kann nicht geschrieben werden: Schreibgesch\xFCtztes Dateisystem",
       "/ro/Backup.prj cannot be written: Read-only file system",
       "/ro/Backup.prj ne peut pas \xEAtre \xE9"
       "crit: Syst\xE8me de fichiers en lecture seule"},
      {"'12x' ist kein g\xFCltiger Integerwert", "'12x' ist kein g\xFCltiger Integerwert",
       "'12x' is not a valid integer value", "'12x' n'est pas un nombre entier valide"},
      // Texts the windows word themselves pass unchanged.
      {"Speichern?", "Speichern?", "Speichern?", "Speichern?"},
  };
  for (const Case& c : cases) {
    // The order must follow the language numbers 0, 1 and 2, since want is indexed by them.
    const char* want[] = {c.de, c.en, c.fr};
    for (uint8_t l = 0; l < 3; ++l) {
      // Stays in force for the inner loop, where from == l checks that a message already in the
      // target language is left unchanged.
      ProgramSettings().CurrentLanguage = l;
      // Without the cast, the uint8_t would be printed as a character instead of a number.
      EXPECT_EQ(InUserLanguage(c.message), want[l]) << c.message << " in language " << (int)l;
      // Each wording turns into each other one.
      for (uint8_t from = 0; from < 3; ++from) EXPECT_EQ(InUserLanguage(want[from]), want[l]);
    }
  }
}
