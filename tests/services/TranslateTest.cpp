#include "services/Translate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Restores the language after each test; it is a global.
class TranslateTest : public ::testing::Test {
protected:
  void TearDown() override { CurrentLanguage = 0; }
};

std::string In(uint8_t lang, std::string_view key) {
  CurrentLanguage = lang;
  return Translate(key);
}

struct Row {
  const char* german;
  const char* english;
  const char* french;
};

TEST_F(TranslateTest, RowsInAllThreeLanguages) {
  const Row rows[] = {
      {"Abfolgen", "Sequences", "S\xE9quences"},
      {"Dauer", "Duration", "Dur\xE9""e"},
      {"Zeitbasis", "Timebase", "Base de temps"},
      {"Charakteristik", "Characteristic", "Caract\xE9ristique"},
      {"Erscheint in St\xFC""ckliste", "Appears in components list", "Dans liste des composants"},
      {"Kein", "None", "Aucun"},
      {"Keine", "None", "Aucun"},
      {"Fest", "Fixed", "Fixe"},
      {"Fliesskomma", "Float", "Flottante"},
      {"Hexadezimal", "Hexadecimal", "Hexad\xE9""cimaux"},
      {"Bin\xE4r", "Binary", "Binairement"},
      {"Exponentiell", "Exponential", "Exponentiel"},
      {"Unformatiert", "Unformated", "Unformated"},
      {"Systemtakte", "System clocks", "Horloge syst\xE8me"},
      {"Formel", "Formula", "Formule"},
      {"Sprung", "Jump", "Report"},
      {"Ziel", "Destination", "Destination"},
      {"S\xE4mtliche Eigenschaften f\xFCr gew\xE4hlte Objekte \xFC""bernehmen?",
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

TEST_F(TranslateTest, FirstOfADuplicateKeyWins) {
  EXPECT_EQ(In(1, "Knopf"), "Knob");
  EXPECT_EQ(In(2, "Knopf"), "Bouton");
  EXPECT_EQ(In(2, "Datei \xFC""berschreiben"), "R\xE9-\xE9""criture fichier");
  EXPECT_EQ(In(1, "Datei \xFC""berschreiben"), "Overwrite file");
}

TEST_F(TranslateTest, UnknownKeysAndLanguagesGiveQuestionMarks) {
  EXPECT_EQ(In(0, "kein"), "???");  // keys are case-sensitive
  EXPECT_EQ(In(1, ""), "???");
  EXPECT_EQ(In(1, "Kein "), "???");  // whole string only
  EXPECT_EQ(In(0, "Kupfer"), "???");
  EXPECT_EQ(In(3, "Kein"), "???");
  EXPECT_EQ(In(7, "Dauer"), "???");
  EXPECT_EQ(In(255, "Normal"), "???");
}

class LoadLanguageTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qd_lang_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& name, const std::string& text) {
    FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  std::string dir_;
};

TEST_F(LoadLanguageTest, ReadsTheNumberWhateverTheFileNameCase) {
  EXPECT_EQ(LoadLanguage(dir_), 0);  // no file: German
  Write("Sprache.ini", "[Sprache]\r\nSprache=1\r\n");
  EXPECT_EQ(LoadLanguage(dir_), 1);
  EXPECT_EQ(LoadLanguage(dir_ + "/"), 1);
  fs::rename(dir_ + "/Sprache.ini", dir_ + "/sprache.INI");
  EXPECT_EQ(LoadLanguage(dir_), 1);
}

TEST_F(LoadLanguageTest, MissingSectionOrKeyOrGarbageGivesGerman) {
  const char* texts[] = {"", "[Other]\nSprache=2\n", "[Sprache]\nLanguage=2\n", "[Sprache]\nSprache=zwei\n",
                         "\x01\x02garbage\n[[[\n=\n"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    Write("SPRACHE.INI", t);
    EXPECT_EQ(LoadLanguage(dir_), 0);
  }
}

TEST_F(LoadLanguageTest, AnOutOfRangeNumberIsReturnedAndTranslatesToQuestionMarks) {
  Write("SPRACHE.INI", "[sprache]\nSPRACHE = 7\n");
  int32_t n = LoadLanguage(dir_);
  EXPECT_EQ(n, 7);
  CurrentLanguage = uint8_t(n);
  EXPECT_EQ(Translate("Dauer"), "???");
  CurrentLanguage = 0;
}

}  // namespace
