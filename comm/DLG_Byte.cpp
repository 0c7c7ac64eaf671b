/*
 * Holds the texts, grid and hex preview of the byte-sequence dialog, with no widgets of its own.
 * The constructor picks the language and numbers the rows, setMonitor derives the preview from the
 * current row, and ShowModal refreshes it before handing the object to the desktop.
 */
#include "comm/DLG_Byte.h"

#include <cstdio>

#include "services/Helpers.h"
#include "services/Desktop.h"
#include "services/Translate.h"

TByte_Dlg::TByte_Dlg() {
  switch (ProgramSettings().CurrentLanguage) {
    case 1:
      Caption = "Byte sequences";
      HelpMemo = {"You may define 256 byte sequences. Format:", "\"Text\" text in quotes",
                  "127 decimal byte", "$0D $10 hex bytes", "Separate values with SPACE."};
      Label3 = "Preview [HEX]";
      Button1 = "&Cancel";
      break;
    case 2:
      Caption = "S\xE9quence d\xB4octets";
      // Some literals are split after a hex escape because a following letter from a to f would be
      // read as part of the escape.
      HelpMemo = {
          "Vous pouvez d\xE9"
          "finir 256 s\xE9quences d'octets. Format :",
          "\"Texte\" texte entre guillemets",
          "127 octet d\xE9"
          "cimal",
          "$0D $10 octets hexad\xE9"
          "cimaux",
          "S\xE9parez les valeurs par un ESPACE."};
      Label3 = "Pr\xE9-visualisation [HEX]";
      Button1 = "&Annuler";
      break;
    default:
      Caption = "Bytefolgen definieren";
      HelpMemo = {"Sie k\xF6nnen 256 Bytefolgen definieren. Format:",
                  "\"Text\" Text in Anf\xFChrungszeichen", "127 Byte dezimal",
                  "$0D $10 Bytes hexadezimal", "Werte durch LEERZEICHEN trennen."};
      Label3 =
          "\xDC"
          "bertragungsvorschau (HEX)";
      Button1 = "&Abbrechen";
      break;
  }
  Button2 = "&OK";
  for (auto& column : Grid) column.assign(kRows, std::string());
  Grid[0][0] = " Nr.";
  char hex[8];
  // Row 0 is the heading, so value i stands in row i + 1: value 10 is " $0A" in row 11.
  for (int i = 0; i < 256; ++i) {
    std::snprintf(hex, sizeof hex, " $%02X", i);
    Grid[0][(size_t)i + 1] = hex;
  }
}

void TByte_Dlg::setMonitor() {
  MonitorMemo.clear();
  if (Row < 0 || Row >= kRows) return;
  std::string bytes = ParseByteSequence(Grid[1][(size_t)Row]);
  char hex[8];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", b);
    MonitorMemo += hex;
  }
  // Each byte takes three characters, so the limit of 255 shows exactly 85 whole bytes.
  if (MonitorMemo.size() > 255) MonitorMemo.resize(255);
}

int TByte_Dlg::ShowModal() {
  setMonitor();
  return Desktop().RunDialog(*this, mrCancel);
}

// The single instance keeps its grid between uses, and its texts follow the language in force at
// the first call.
TByte_Dlg& Byte_Dlg() {
  static TByte_Dlg dialog;
  return dialog;
}
