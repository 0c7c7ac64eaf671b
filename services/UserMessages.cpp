/*
 * Rewords known phrases inside a message for the current language. A table holds each phrase in
 * three languages; occurrences in the two other languages are searched for one after another and
 * replaced by the target wording. Text between the two halves of a phrase is carried over, and
 * text matching no row stays as it is. The message's own language need not be known, and one
 * message may mix several.
 */
#include "services/UserMessages.h"

#include <array>

#include "services/Translate.h"

namespace {

// A phrase in German, English and French, as a text before a name and the text after it (empty
// when the phrase has no name inside).
struct Phrase {
  // Both arrays are indexed by language number: 0 German, 1 English, 2 French.
  std::array<const char*, 3> before;
  std::array<const char*, 3> after;
};

// No `before` text may be empty, since an empty search text matches at every position. Some
// literals are split after a \x escape because a following letter such as e or f would be read as
// a further hex digit.
const Phrase kPhrases[] = {
    {{"Stream-Lesefehler", "Stream read error", "Erreur de lecture du flux"}, {"", "", ""}},
    {{"Ung\xFCltiger Eigenschaftswert", "Invalid property value",
      "Valeur de propri\xE9t\xE9 non valide"},
     {"", "", ""}},
    {{"Klasse ", "Class ", "Classe "}, {" nicht gefunden", " not found", " introuvable"}},
    {{"Makros zu tief verschachtelt", "Macros nested too deeply",
      "Macros imbriqu\xE9"
      "es trop profond\xE9ment"},
     {"", "", ""}},
    {{"'", "'", "'"},
     {"' ist kein g\xFCltiger Integerwert", "' is not a valid integer value",
      "' n'est pas un nombre entier valide"}},
    {{"Bitmap-Bild ist ung\xFCltig", "Bitmap image is not valid", "Image bitmap non valide"},
     {"", "", ""}},
    // File operations (the file's name comes first).
    {{" kann nicht ge\xF6"
      "ffnet werden",
      " cannot be opened", " ne peut pas \xEAtre ouvert"},
     {"", "", ""}},
    {{" kann nicht gelesen werden", " cannot be read", " ne peut pas \xEAtre lu"}, {"", "", ""}},
    {{" kann nicht geschrieben werden", " cannot be written",
      " ne peut pas \xEAtre \xE9"
      "crit"},
     {"", "", ""}},
    {{"Datei oder Verzeichnis nicht gefunden", "No such file or directory",
      "Fichier ou dossier introuvable"},
     {"", "", ""}},
    {{"Zugriff verweigert", "Permission denied",
      "Permission refus\xE9"
      "e"},
     {"", "", ""}},
    {{"Ist ein Verzeichnis", "Is a directory", "Est un dossier"}, {"", "", ""}},
    {{"Kein Platz mehr auf dem Ger\xE4t", "No space left on device",
      "Plus d'espace disponible sur le p\xE9riph\xE9rique"},
     {"", "", ""}},
    {{"Schreibgesch\xFCtztes Dateisystem", "Read-only file system",
      "Syst\xE8me de fichiers en lecture seule"},
     {"", "", ""}},
    {{"keine normale Datei", "not a regular file", "pas un fichier ordinaire"}, {"", "", ""}},
    {{"Datei zu gro\xDF", "file too large", "fichier trop volumineux"}, {"", "", ""}},
};

// Replaces, from `from` on, the first occurrence of the phrase in language `l` by its
// wording in `to`; the position behind the replacement, or npos when it does not occur.
size_t ReplaceOnce(std::string& s, size_t from, const Phrase& p, int l, int to) {
  const std::string before = p.before[(size_t)l], after = p.after[(size_t)l];
  size_t i = s.find(before, from);
  if (i == std::string::npos) return std::string::npos;
  size_t nameStart = i + before.size();
  size_t j = nameStart;
  if (!after.empty()) {
    j = s.find(after, nameStart);
    if (j == std::string::npos) return std::string::npos;
  }
  // Example: "Klasse TFoo nicht gefunden" to English has i = 0, nameStart = 7 and j = 11, so the
  // name is "TFoo".
  std::string name = s.substr(nameStart, j - nameStart);
  std::string wording = std::string(p.before[(size_t)to]) + name + p.after[(size_t)to];
  s.replace(i, j + after.size() - i, wording);
  // Going on behind the new wording keeps the search from matching its own output.
  return i + wording.size();
}

}  // namespace

std::string InUserLanguage(const std::string& message) {
  // A language number above 2 falls back to German, which also keeps the array indexes in range.
  int to = ProgramSettings().CurrentLanguage <= 2 ? ProgramSettings().CurrentLanguage : 0;
  std::string s = message;
  for (const Phrase& p : kPhrases)
    for (int l = 0; l < 3; ++l) {
      // Both halves must agree to skip a row: the integer phrase opens with the same quote in all
      // three languages and differs in its ending.
      if (l == to || (std::string(p.before[(size_t)l]) == p.before[(size_t)to] &&
                      std::string(p.after[(size_t)l]) == p.after[(size_t)to]))
        continue;
      for (size_t at = 0; (at = ReplaceOnce(s, at, p, l, to)) != std::string::npos;) {}
    }
  return s;
}
