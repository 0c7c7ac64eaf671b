/*
 * Looks German keys up in a shared table and checks the text returned for language 0 (German), 1
 * (English) and 2 (French). A lookup depends on two pieces of global state: the current language,
 * which In sets before calling Translate, and the table, which is built on first use and can be
 * extended, freed and rebuilt. Tests of the table's content need it without added rows, so the
 * test that adds some ends with a rebuild. The last group writes language files to a temporary
 * folder and checks the number LoadLanguage reads from them.
 */
#include "services/Translate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>
#include "support/TempDir.h"
#include "support/StateScope.h"

namespace fs = std::filesystem;

namespace {

// The tests change the language; each puts it back.
class TranslateTest : public ::testing::Test {
protected:
  StateScope state_;
};

// Leaves the language set after the call, so a later Translate without In would use the last one
// given here. The uint8_t parameter admits values up to 255, which the unknown-language checks
// rely on.
std::string In(uint8_t lang, std::string_view key) {
  ProgramSettings().CurrentLanguage = lang;
  return Translate(key);
}

// One expected table row, in single-byte code page text rather than UTF-8. A literal is split
// after a hex escape when the next letter is itself a hex digit: "\xE9" "e" is two characters,
// while "\xE9e" would be read as one oversized number.
struct Row {
  // Serves twice: as the lookup key in all three languages and as the expected text in language 0.
  const char* german;
  const char* english;
  const char* french;
};

TEST_F(TranslateTest, RowsInAllThreeLanguages) {
  const Row rows[] = {
      {"Abfolgen", "Sequences", "S\xE9quences"},
      {"Dauer", "Duration",
       "Dur\xE9"
       "e"},
      {"Zeitbasis", "Timebase", "Base de temps"},
      {"Charakteristik", "Characteristic", "Caract\xE9ristique"},
      {"Erscheint in St\xFC"
       "ckliste",
       "Appears in components list", "Dans liste des composants"},
      {"Kein", "None", "Aucun"},
      {"Keine", "None", "Aucun"},
      {"Fest", "Fixed", "Fixe"},
      {"Fliesskomma", "Float", "Flottante"},
      {"Hexadezimal", "Hexadecimal",
       "Hexad\xE9"
       "cimaux"},
      {"Bin\xE4r", "Binary", "Binairement"},
      {"Exponentiell", "Exponential", "Exponentiel"},
      {"Unformatiert", "Unformated", "Unformated"},
      {"Systemtakte", "System clocks", "Horloge syst\xE8me"},
      {"Formel", "Formula", "Formule"},
      {"Sprung", "Jump", "Report"},
      {"Ziel", "Destination", "Destination"},
      {"S\xE4mtliche Eigenschaften f\xFCr gew\xE4hlte Objekte \xFC"
       "bernehmen?",
       "Assign all properties to selected objects?",
       "Assignez toutes les propri\xE9t\xE9s aux objets choisis?"},
      {"Zur Laufzeit einstellbar", "Editable at run-time", "Modifiable en mode-RUN"},
      {"Normal", "Normal", "Normal"},
      {"Montag", "Monday", "Lundi"},
      {"Gr\xFCn", "Green", "Vert"},
      {"Rechteck, abgerundet", "Rectangle, rounded", "Rectangle, arrondi"},
      {"Kupfaer", "Copper", "Cuivre"},  // the last row, key spelled as stored
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.german);
    EXPECT_EQ(In(0, r.german), r.german);
    EXPECT_EQ(In(1, r.german), r.english);
    EXPECT_EQ(In(2, r.german), r.french);
  }
}

// The table keeps both rows of a repeated key and a lookup returns the earlier one. The later
// Knopf row says Button, so Knob proves which row was used. Sorting the table, or indexing it so
// that later rows overwrite earlier ones, could break this.
TEST_F(TranslateTest, FirstOfADuplicateKeyWins) {
  EXPECT_EQ(In(1, "Knopf"), "Knob");
  EXPECT_EQ(In(2, "Knopf"), "Bouton");
  EXPECT_EQ(In(2,
               "Datei \xFC"
               "berschreiben"),
            "R\xE9-\xE9"
            "criture fichier");
  EXPECT_EQ(In(1,
               "Datei \xFC"
               "berschreiben"),
            "Overwrite file");
}

// A failed lookup gives a fixed text, not an empty string or the key itself. Even in language 0,
// where a found key returns its own text, the key must be in the table.
TEST_F(TranslateTest, UnknownKeysAndLanguagesGiveQuestionMarks) {
  EXPECT_EQ(In(0, "kein"), "???");  // keys are case-sensitive
  EXPECT_EQ(In(1, ""), "???");
  EXPECT_EQ(In(1, "Kein "), "???");  // whole string only
  EXPECT_EQ(In(0, "Kupfer"), "???");
  // Kein is a known key, so the question marks here come from the language number alone; 3 is the
  // first number after French.
  EXPECT_EQ(In(3, "Kein"), "???");
  EXPECT_EQ(In(7, "Dauer"), "???");
  EXPECT_EQ(In(255, "Normal"), "???");
}

// Pins positions as well as content, because the order decides which row of a repeated key is
// returned. A new built-in row needs its key at the same place here, and it changes the row counts
// and possibly the fixed indexes used below.
TEST_F(TranslateTest, TableHoldsEveryKeyInItsOrder) {
  // The German keys as the table must hold them, duplicates included.
  const char* const keys[] = {
      "Abfolgen",
      "Bearbeiten",
      "Eing\xE4nge",
      "Ausg\xE4nge",
      "Relais",
      "Adressbereich",
      "Kan\xE4le",
      "Verz\xF6gerung",
      "Intervall",
      "Frequenz",
      "Dauer",
      "Einschaltverz\xF6gerung",
      "Ausschaltverz\xF6gerung",
      "Aufl\xF6sung",
      "Bereich",
      "Schwelle",
      "Wert",
      "Abtastrate",
      "Anzahl der Messwerte zur Bildung des Mittelwertes",
      "Formel",
      "Zeitbasis",
      "Bezeichnung",
      "Systemtakte",
      "Ausgang",
      "Eingang",
      "Analog",
      "Digital",
      "Datei",
      "Parameter",
      "Fenster",
      "Aktion",
      "Normal",
      "Maximiert",
      "Minimiert",
      "Datei \xFC"
      "berschreiben",
      "Zeit aufzeichnen",
      "Zeit",
      "Datum aufzeichnen",
      "Dateipr\xE4"
      "fix",
      "Datei \xFC"
      "berschreiben",
      "Funktion",
      "Wiedergabeschleife",
      "Aufzeichnung in Datei",
      "Frontplatte",
      "Titel",
      "Schriftart",
      "Stil",
      "Text",
      "Farbe",
      "Fett",
      "Kursiv",
      "Durchgestrichen",
      "Unterstrichen",
      "Links",
      "Mitte",
      "Rechts",
      "Oben",
      "Unten",
      "Ausrichtung",
      "Zur Laufzeit einstellbar",
      "Hinweistext",
      "Stellen",
      "Vorgabe",
      "Hintergrund",
      "Server",
      "Thema",
      "Objekt",
      "Kreis",
      "Ellipse",
      "Dreieck",
      "Rechteck",
      "Rechteck, abgerundet",
      "Quadrat",
      "Quadrat, abgerundet",
      "Halbkreis",
      "Trapez",
      "Raute",
      "Stiftbreite",
      "Stiftfarbe",
      "F\xFCllfarbe",
      "Fl\xE4"
      "che",
      "Mittelstellung einrastend",
      "Automatische R\xFC"
      "ckstellung",
      "Rund",
      "Eckig",
      "Dreieck oben",
      "Dreieck unten",
      "Dreieck links",
      "Dreieck rechts",
      "Leuchttext",
      "Optionen",
      "Blau",
      "Gr\xFCn",
      "Gelb",
      "Rot",
      "Silber",
      "Grau",
      "Anzahl",
      "Abstand",
      "Auf",
      "Ab",
      "Form",
      "Orientierung",
      "Modus",
      "Balken",
      "Punkt",
      "Anstiegszeit",
      "Abfallzeit",
      "Grenze",
      "Waagerecht",
      "Senkrecht",
      "Horizontal",
      "Vertikal",
      "Rad",
      "R\xE4ndelung",
      "Teilungen",
      "Start",
      "Skale",
      "Charakteristik",
      "Linear",
      "Logarithmisch",
      "Kein",
      "Keine",
      "Knopf",
      "Zeiger",
      "Metallisch",
      "Plastik",
      "Ganze Werte",
      "Einheit",
      "Kartesisch",
      "Polar",
      "Raster",
      "Raster im Vordergrund",
      "Mittellinie",
      "Nulllinien",
      "Export",
      "Import",
      "Format",
      "Druckgr\xF6sse",
      "Zeitbasis",
      "Kanal",
      "Dauer",
      "\xDC"
      "berschrift",
      "Spalte",
      "H\xF6he",
      "Breite",
      "Fest",
      "Fliesskomma",
      "Hexadezimal",
      "Bin\xE4r",
      "Exponentiell",
      "Erzeugen",
      "Vorlagen",
      "Name",
      "Dicke",
      "Anzeige",
      "Inaktive Segmente",
      "Drehung",
      "Rand",
      "Erh\xF6hung",
      "Vertiefung",
      "Spannung",
      "Messwerk",
      "Charakteristik",
      "Spiegel",
      "Tr\xE4gheit",
      "Typ",
      "Alarm",
      "T\xE4glich",
      "Montag",
      "Dienstag",
      "Mittwoch",
      "Donnerstag",
      "Freitag",
      "Samstag",
      "Sonntag",
      "Wochentag",
      "Filter",
      "Sensorausg\xE4nge",
      "Polarit\xE4t",
      "Oszillator",
      "Basisadresse",
      "Unipolar",
      "Bipolar",
      "Karte",
      "Karten",
      "Richtung",
      "A/D",
      "Adresse",
      "Sensor",
      "Z\xE4hler",
      "Ger\xE4t",
      "Kanal deaktivieren",
      "\xDC"
      "bertragung",
      "Signal",
      "Seriennummer",
      "Treiber",
      "Unformatiert",
      "Temperatur",
      "Eigenschaften",
      "S\xE4mtliche Eigenschaften f\xFCr gew\xE4hlte Objekte \xFC"
      "bernehmen?",
      "Linie",
      "Rahmen",
      "Panel",
      "Gr\xF6sse",
      "Trennzeichen",
      "Verst\xE4rkung",
      "Aktivieren",
      "Drucken",
      "Kopieren",
      "Kleine Titelzeile",
      "Letzte Einstellung merken",
      "Hinweistexte anzeigen",
      "Laufzeit-Optionen",
      "Einstellungen laden",
      "Einstellungen speichern",
      "Konfiguration",
      "Hinweistexte ein-/ausschaltbar",
      "Zwischenablage",
      "Gr\xF6sse einstellbar",
      "Vollbild",
      "Hilfe",
      "Werkzeugleiste",
      "Anwendung",
      "Hardware",
      "Offen",
      "Geschlossen",
      "Wiedergabe",
      "Hotkey",
      "Hotkeys",
      "Hinzuf\xFCgen",
      "L\xF6schen",
      "String",
      "Empf\xE4nger",
      "Zeitfenster",
      "Wetter",
      "Sprung",
      "Ziel",
      "Kn\xF6pfe",
      "Knopf",
      "Achsen",
      "Torzeit",
      "Ver\xF6"
      "ffentlichen",
      "Sortierung",
      "Kopf",
      "Fuss",
      "Niemals",
      "Nur zur Laufzeit",
      "Jederzeit",
      "Absenden",
      "Abmessungen",
      "Versatz",
      "Bord",
      "Beschreibung",
      "Kurzbezeichnung",
      "Erscheint in St\xFC"
      "ckliste",
      "Bauteil",
      "Durchmesser",
      "L\xF6tauge",
      "Bohrung",
      "Stift",
      "F\xFCllung",
      "Winkel",
      "Im Uhrzeigersinn",
      "Gegen den Uhrzeigersinn",
      "Drehen",
      "Kennung",
      "Erscheint in St\xFC"
      "ckliste",
      "Gruppe",
      "Platine",
      "Potenzial",
      "Ursprung",
      "Kupfaer",
  };
  Translate("Normal");  // builds the table when no one has
  const std::vector<TTranslation>& table = TranslationTable();
  // Has to end the test on a mismatch: the loop runs to the table's size and would read past the
  // end of keys if the table were longer.
  ASSERT_EQ(table.size(), std::size(keys));
  for (size_t i = 0; i < table.size(); ++i) {
    // The message counts from 1, so a mismatch at table[39] is reported as row 40.
    EXPECT_EQ(table[i].German, keys[i]) << "row " << i + 1;
    EXPECT_FALSE(table[i].English.empty()) << keys[i];
    EXPECT_FALSE(table[i].French.empty()) << keys[i];
  }
  // The second row of a duplicate keeps its own texts though it is never returned.
  EXPECT_EQ(table[39].French, "Fichier recouvrir");
  EXPECT_EQ(table[239].English, "Button");
}

// Takes the table through its whole life, and each size checked rests on the state left by the
// steps before it. The closing rebuild also drops the added row, so a test running later in the
// same process finds just the 273 built-in rows.
TEST_F(TranslateTest, TableIsBuiltAddedToAndFreed) {
  InitTranslations();
  AddTranslation("Knopf", "Switch", "Commutateur");  // behind the built-in row: never returned
  AddTranslation("Quelle", "Source", "Source");
  // 273 built-in rows plus the two added ones; the repeated Knopf is stored, not rejected or
  // merged.
  EXPECT_EQ(TranslationTable().size(), 275u);
  EXPECT_EQ(In(1, "Knopf"), "Knob");
  EXPECT_EQ(In(2, "Quelle"), "Source");
  DoneTranslations();
  EXPECT_TRUE(TranslationTable().empty());
  EXPECT_EQ(In(1, "Kanal"), "Channel");  // used again without the main window: built anew
  EXPECT_EQ(TranslationTable().size(), 273u);
  EXPECT_EQ(In(1, "Quelle"), "???");
  DoneTranslations();
  // Adding to a freed table builds the built-in rows first and then appends, giving 273 + 1 = 274.
  // Without that build the table would hold this single row.
  AddTranslation("Quelle", "Source", "Source");  // a first row goes behind the built-in ones
  EXPECT_EQ(TranslationTable().size(), 274u);
  EXPECT_EQ(TranslationTable().back().German, "Quelle");
  InitTranslations();  // a rebuild replaces the table
  EXPECT_EQ(TranslationTable().size(), 273u);
}

// googletest makes a new fixture object for every test, so each one starts with an empty folder of
// its own and no language file left from another test.
class LoadLanguageTest : public ::testing::Test {
protected:
  void SetUp() override { dir_ = tmp_.Path(); }
  // Binary mode keeps \r\n and control bytes as given, and an existing file is emptied first, so a
  // second Write to the same name replaces the text. A failed ASSERT leaves this function but not
  // the calling test.
  void Write(const std::string& name, const std::string& text) {
    FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  TempDir tmp_;
  std::string dir_;
};

TEST_F(LoadLanguageTest, ReadsTheNumberWhateverTheFileNameCase) {
  EXPECT_EQ(LoadLanguage(dir_), 0);  // no file: German
  // The value is 1 because 0 is also the result for a missing file and would not show that the
  // file was read.
  Write("Sprache.ini", "[Sprache]\r\nSprache=1\r\n");
  EXPECT_EQ(LoadLanguage(dir_), 1);
  EXPECT_EQ(LoadLanguage(dir_ + "/"), 1);
  // Renaming, rather than writing a second file, leaves nothing under the old spelling that could
  // satisfy the search.
  fs::rename(dir_ + "/Sprache.ini", dir_ + "/sprache.INI");
  EXPECT_EQ(LoadLanguage(dir_), 1);
}

// Covers an empty file, a wrong section, a wrong key, a value that is no number and broken syntax.
// The numbers used are 2, so one taken from the wrong place would show up instead of 0.
TEST_F(LoadLanguageTest, MissingSectionOrKeyOrGarbageGivesGerman) {
  const char* texts[] = {"", "[Other]\nSprache=2\n", "[Sprache]\nLanguage=2\n",
                         "[Sprache]\nSprache=zwei\n", "\x01\x02garbage\n[[[\n=\n"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    Write("SPRACHE.INI", t);
    EXPECT_EQ(LoadLanguage(dir_), 0);
  }
}

// LoadLanguage passes the number on without limiting it, and the lookup is what handles it. The
// file text also shows that section and key match in another letter case and with blanks around
// the equals sign.
TEST_F(LoadLanguageTest, AnOutOfRangeNumberIsReturnedAndTranslatesToQuestionMarks) {
  Write("SPRACHE.INI", "[sprache]\nSPRACHE = 7\n");
  int32_t n = LoadLanguage(dir_);
  EXPECT_EQ(n, 7);
  LanguageScope language{uint8_t(n)};
  EXPECT_EQ(Translate("Dauer"), "???");
}

}  // namespace
