/*
 * Builds the preview lines and the fixed texts of the frame and sync dialogs as plain data. The
 * previews parse the typed notation with ParseByteSequence and print the bytes through HexBytes,
 * while the text functions fill a structure for the current language. Lang() is asked on each call
 * and nothing is cached, so a changed language shows with the next call.
 */
#include "services/ByteNotationDlgs.h"

#include "services/Helpers.h"
#include "services/Translate.h"

namespace {

// Language number to table index; anything outside 0..2 shows German.
int Lang() {
  return ProgramSettings().CurrentLanguage <= 2 ? ProgramSettings().CurrentLanguage : 0;
}

// Each byte becomes three characters with the blank in front, so pieces can be joined without a
// separator. Bytes 0D 0A give " 0D 0A"; no bytes give an empty string.
std::string HexBytes(const std::string& bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  // Taken as unsigned char so that bytes from 80 up give a table index of 0..15: E9 splits into 14
  // and 9, not into a negative number.
  for (unsigned char b : bytes) {
    s += ' ';
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

}  // namespace

std::string FramePreviewLine(const std::string& prefix, const std::string& suffix) {
  // In the order of Lang(): German, English, French. Each word brings its own leading blank, as
  // the bytes do. The literal is split after \xE9 because a hexadecimal escape takes in all
  // hexadecimal digits that follow, and the "e" would become part of it.
  static const char* const data[3] = {" <Wert>", " <Data>",
                                      " <Donn\xE9"
                                      "e>"};
  std::string line =
      HexBytes(ParseByteSequence(prefix)) + data[Lang()] + HexBytes(ParseByteSequence(suffix));
  // The cut counts characters, not bytes: 255 characters hold 85 bytes, so a prefix of 90 bytes
  // fills the line and pushes the data word and the suffix out.
  if (line.size() > 255) line.resize(255);
  return line;
}

// Unlike the frame preview, this line is not cut.
std::string SyncPreviewLine(const std::string& sync) { return HexBytes(ParseByteSequence(sync)); }

// The values are matched to the structure by position: caption, two labels, monitor, Cancel, OK,
// then the memo lines. Neighbours are all strings, so two swapped entries would still compile.
TFrameDlgTexts FrameDlgTexts() {
  switch (Lang()) {
    case 1:
      return {
          "Frame parameters",
          "Prefix (send before data)",
          "Suffix (send after data)",
          "Preview [HEX]",
          "&Cancel",
          "&OK",
          {"Enter Prefix and Suffix in the following format:", "",
           "- Text constants in quotation marks: \"Hello\"", "- Byte value in decimal format: 127",
           "- Byte value in hexadecimal format: $0D $10", "", "Separate values with SPACE."}};
    case 2:
      return {"Param\xE8tres trame",
              "Pr\xE9"
              "fixe (envoy\xE9 apr\xE8s la donn\xE9"
              "e)",
              "Suffixe (envoy\xE9 avant la donn\xE9"
              "e)",
              "Vue-p\xE9liminaire [HEX]",
              "&Annuler",
              "&OK",
              {"Saisissez le Pr\xE9"
               "fixe et le Suffixe aux formats suivants:",
               "", "- Texte entre parenth\xE8ses: \"Hello\"",
               "- Valeur d\xE9"
               "cimale: 127",
               "- Valeur h\xE9xad\xE9"
               "cimale: $0D $10",
               "", "S\xE9parez les valeurs avec un ESPACE."}};
    // Lang() yields 0 for German and for unknown numbers, so both end here; the branch also
    // guarantees that a value is returned.
    default:
      return {
          "\xDC"
          "bertragung einrahmen",
          "Pr\xE4"
          "fix (wird vor dem Wert gesendet)",
          "Suffix (wird nach dem Wert gesendet)",
          "\xDC"
          "bertragungsvorschau (HEX):",
          "&Abbrechen",
          "&OK",
          {"F\xFCr Pre-/Suffix k\xF6nnen Sie verwenden:", "",
           "  - Textkonstanten in Anf\xFChrungszeichen z.B.\"HALLO\"",
           "  - Bytewerte als Zahl z.B. 127", "  - Bytewerte in Hexdarstellung z.B. $0D $10", "",
           "Trennen Sie Werte mit Leerzeichen."}};
  }
}

// Same scheme as FrameDlgTexts, but with a single label before the monitor text, so a list cannot
// be copied from there unchanged.
TSyncDlgTexts SyncDlgTexts() {
  switch (Lang()) {
    case 1:
      return {
          "Define sync. bytes",
          "Sync. bytes definition:",
          "Preview sync. bytes [HEX]",
          "&Cancel",
          "&OK",
          {"When the sync. bytes are recognised", "previously received data is being",
           "interpreted immediately.", "", "Enter the sync. bytes in the folling format:", "",
           "- Text constants in quotation marks: \"Hello\"", "- Byte value in decimal format: 127",
           "- Byte value in hexadecimal format: $0D $10", "", "Separate values with SPACE."}};
    case 2:
      return {"Definir octets sync.",
              "D\xE9"
              "finition octets sync.:",
              "Vue-pr\xE9liminaire octets sync. [HEX]",
              "&Annuler",
              "&OK",
              {"Lorsque les octets de sync. sont reconnus",
               "les donn\xE9"
               "es pr\xE9"
               "alablement re\xE7ues",
               "seront imm\xE9"
               "diatement interpr\xE9t\xE9"
               "es.",
               "", "Entrez les octets de sync. aux formats suivants:", "",
               "- Texte entre parenth\xE8ses: \"Hello\"",
               "- Valeur au format d\xE9"
               "cimal: 127",
               "- Valeur au format h\xE9xad\xE9"
               "cimal: $0D $10",
               "", "S\xE9parez les valeur avec un ESPACE."}};
    default:
      return {"Synchronzeichen definieren",
              "Definition der Synchronzeichenkette::",
              "Synchronzeichen (HEX):",
              "&Abbrechen",
              "&OK",
              {"Sobald die Synchronzeichenkette empfangen wird,",
               "werden die zuvor empfangenen Zeichen interpretiert.", "",
               "F\xFCr die Definition der Synchronzeichenkette ", "k\xF6nnen Sie verwenden:", "",
               "  - Textkonstanten in Anf\xFChrungszeichen z.B.\"HALLO\"",
               "  - Bytewerte als Zahl z.B. 127", "  - Bytewerte in Hexdarstellung z.B. $0D $10",
               "", "Trennen Sie Werte mit Leerzeichen."}};
  }
}
