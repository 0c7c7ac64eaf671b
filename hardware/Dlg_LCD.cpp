/*
 * Keeps the state behind the two LCD dialogs and turns widget events into changes of the inserts
 * on the 256 screens. The handlers bring an event's value into range, store it in the dialog and,
 * where one is selected, in the insert, and end in RefreshScreen. RefreshScreen composes the
 * selected screen, rebuilds the insert list, repairs the selection and announces the change
 * through OnChanged. SelectedScreen and SelectedInsert turn the two list indexes into pointers, so
 * a bad index shows up as null. The format dialog edits a copy: Load, ShowModal, then Store after
 * OK.
 */
#include "hardware/Dlg_LCD.h"

#include <algorithm>

#include "services/Desktop.h"
#include "services/Globals.h"
#include "services/Translate.h"

namespace {
// Uses the low eight bits only, so 10 gives "0A" and 255 gives "FF".
std::string Hex2(int n) {
  static const char* hex = "0123456789ABCDEF";
  return std::string{hex[(n >> 4) & 15], hex[n & 15]};
}
}  // namespace

// ---- the format dialog ----

TLCDFormatDLG::TLCDFormatDLG() {
  switch (ProgramSettings().CurrentLanguage) {
    case 1:
      StellenLabel = "Digits";
      NachkommaLabel = "Decimal places";
      VorzeichenCaption = "&Sign indication";
      NullenCaption = "No leading &zero";
      RechtsCaption = "Flush &right";
      CancelCaption = "&Cancel";
      break;
    case 2:
      StellenLabel = "Chiffres";
      // The literal is split because a hex escape takes in every hex digit that follows: the "c"
      // of "cimales" would become part of the character code.
      NachkommaLabel =
          "Positions d\xE9"
          "cimales";
      VorzeichenCaption = "Indication de &signe";
      NullenCaption = "Aucun &z\xE9ro principal";
      RechtsCaption = "\xC1 &droite";
      CancelCaption = "&Annuler";
      break;
    default:
      StellenLabel = "Stellen:";
      NachkommaLabel = "Nachkomma:";
      VorzeichenCaption = "&Vorzeichen anzeigen";
      NullenCaption =
          "F\xFChrende &Nullen unterdr\xFC"
          "cken";
      RechtsCaption = "&Rechtsb\xFCndig";
      CancelCaption = "&Abbrechen";
  }
}

void TLCDFormatDLG::Load(const TInsert& in, int columns) {
  uint8_t t = in.InsertType;
  // A bar or a string may fill a whole display line, other inserts take at most 8 digits. On a 20
  // column display a bar may thus get 20.
  StellenMax = (t == itBar || t == itString) ? columns : 8;
  StellenEnabled = t == itInt || t == itFixed || t == itFloat || t == itExp || t == itHex ||
                   t == itBin || t == itBar || t == itString;
  NachkommaEnabled = t == itFixed;
  TextsEnabled = t == itBool || t == itBin;
  VorzeichenEnabled = t == itInt || t == itFixed || t == itFloat || t == itExp;
  NullenEnabled = t == itInt || t == itFixed || t == itFloat;
  RechtsEnabled = t == itInt || t == itFixed || t == itFloat || t == itExp || t == itBar;
  Caption = InsertCaption(in);
  // The upper bound is held at 1 or more because std::clamp is undefined when its bounds are
  // reversed, as they would be with 0 columns.
  Stellen = std::clamp(in.Digits, 1, std::max(1, StellenMax));
  Nachkomma = std::clamp(in.Decimals, 1, 8);
  Vorzeichen = in.Sign;
  Nullen = !in.LeadingZeros;
  Rechtsbuendig = in.RightAlign;
  LText = in.LowText.substr(0, 40);
  HText = in.HighText.substr(0, 40);
}

// Clamps and cuts again because the fields are public and may have changed since Load. Values of
// disabled editors are written back too, so Decimals of 0 comes back as 1 after OK.
void TLCDFormatDLG::Store(TInsert& in) const {
  in.Digits = std::clamp(Stellen, 1, std::max(1, StellenMax));
  in.Decimals = std::clamp(Nachkomma, 1, 8);
  in.Sign = Vorzeichen;
  in.LeadingZeros = !Nullen;
  in.RightAlign = Rechtsbuendig;
  in.LowText = LText.substr(0, 40);
  in.HighText = HText.substr(0, 40);
}

int TLCDFormatDLG::ShowModal() { return Desktop().RunDialog(*this, mrCancel); }

// ---- the LCD dialog ----

TLCDDlg::TLCDDlg() {
  // Every screen exists from the start, so changing the selected index needs no allocation.
  for (auto& s : Screens) s = std::make_unique<TLCDScreen>();
  RuntimeEditCaption = Translate("Zur Laufzeit einstellbar");
  const char* screenWord = ByLanguage("Schirm ", "Screen ",
                                      "\xC9"
                                      "cran ");
  // Entry 10 reads "Screen 10 ($0A)" in English. The position in the list is the screen number.
  for (int n = 0; n < kScreens; ++n)
    ScreenItems.push_back(screenWord + std::to_string(n) + " ($" + Hex2(n) + ")");
  for (const char* t : kLcdDisplayTypeNames) TypeItems.push_back(t);
  for (const char* t : kInsertTypeNames) InsertTypeItems.push_back(t);
  // The design texts; the languages replace some of them.
  FeldTitel = "Anschlu\xDF";
  AndereCaption = "Selbstdefiniert:";
  NoneCaption = "KEIN";
  ScreenGroupCaption = "Schirmauswahl";
  DisplayCaption = "Display";
  ProgramCaption = "Programm";
  ZeileCaption = "Zeile:";
  SpalteCaption = "Spalte:";
  ParamCaption = "Parameter";
  ClearOnStopCaption = "Anzeige bei Stop l\xF6schen";
  OptionsCaption = "erweitert >>>";
  CancelCaption = "&Abbrechen";
  const char* kanal = "Eingang ";
  if (ProgramSettings().CurrentLanguage == 1) {
    FeldTitel = "Port address [HEX]";
    AndereCaption = "User defined:";
    OptionsCaption = "&Pin information >>>";
    CancelCaption = "&Cancel";
    ProgramCaption = "Program";
    ZeileCaption = "Row";
    SpalteCaption = "Column";
    ClearOnStopCaption = "Clear display on stop";
    NoneCaption = "None";
    kanal = "Input ";
  } else if (ProgramSettings().CurrentLanguage == 2) {
    FeldTitel = "Adresse port [HEX]";
    AndereCaption =
        "D\xE9"
        "finition:";
    OptionsCaption = "&Information broche >>>";
    CancelCaption = "&Annuler";
    ProgramCaption = "Programme";
    ScreenGroupCaption =
        "\xC9"
        "cran choisi";
    ZeileCaption = "Ligne";
    SpalteCaption = "Colonne";
    ClearOnStopCaption =
        "Affichage clair sur l\xB4"
        "arr\xEAt";
    DisplayCaption = "Affichage";
    ParamCaption = "Param\xE8tre";
    NoneCaption = "Aucun";
    kanal =
        "Entr\xE9"
        "e ";
  }
  for (int n = 0; n < kLcdChannels; ++n) KanalItems.push_back(kanal + std::to_string(n));
}

TLCDScreen* TLCDDlg::SelectedScreen() const {
  return ScreenIndex >= 0 && ScreenIndex < kScreens ? Screens[(size_t)ScreenIndex].get() : nullptr;
}

// Null when no screen or no insert is selected. The pointer belongs to the screen's list and must
// not be used after that insert has been erased.
TInsert* TLCDDlg::SelectedInsert() const {
  TLCDScreen* s = SelectedScreen();
  if (!s || ProgramIndex < 0 || ProgramIndex >= (int)s->Inserts.size()) return nullptr;
  return s->Inserts[(size_t)ProgramIndex].get();
}

// The first refresh fills ProgramItems, which tells whether there is an insert to select. The
// second one loads the editors from the insert chosen here.
void TLCDDlg::FormShow() {
  InsertTypeIndex = 0;
  RefreshScreen();
  if (!ProgramItems.empty()) ProgramIndex = 0;
  RefreshScreen();
  // OptionsBtnClick toggles, so Expanded has to be 1 beforehand to end at 0.
  Expanded = 1;
  OptionsBtnClick();  // opens collapsed
}

void TLCDDlg::OptionsBtnClick() {
  Expanded = Expanded ? 0 : 1;
  Changed();
}

void TLCDDlg::PortButtonClick(TPortButton b) {
  PortButton = b;
  // The fixed choices overwrite the address text. The user defined one leaves it as it is, so
  // editing starts from the last address.
  switch (b) {
    case LPT1Btn: PortEdit = "378"; break;
    case LPT2Btn: PortEdit = "278"; break;
    case NoneBtn: PortEdit = "0"; break;
    case AndereBtn: break;
  }
  PortEditEnabled = b == AndereBtn;
  Changed();
}

void TLCDDlg::TypeComboChange(int index) {
  TypeIndex = index;
  // TypeIndex may hold -1 for no choice, but DisplayType is unsigned and falls back to 0.
  DisplayType = uint8_t(std::max(0, index));
  RefreshScreen();
}

void TLCDDlg::cbScreenChange(int index) {
  ScreenIndex = index;
  RefreshScreen();
}

void TLCDDlg::lbProgrammClick(int index) {
  ProgramIndex = index;
  RefreshScreen();
}

void TLCDDlg::lbInsertTypeClick(int index) {
  InsertTypeIndex = index;
  RefreshScreen();
}

void TLCDDlg::seZeileChange(int row, int column) {
  Zeile = std::clamp(row, 1, 4);
  Spalte = std::clamp(column, 1, 40);
  if (TInsert* in = SelectedInsert()) {
    in->Row = Zeile;
    in->Column = Spalte;
  }
  RefreshScreen();
}

void TLCDDlg::TextEditChange(const std::string& text) {
  TextEdit = text.substr(0, 40);
  if (TInsert* in = SelectedInsert()) in->Text = TextEdit;
  RefreshScreen();
}

void TLCDDlg::cbKanalChange(int index) {
  KanalIndex = std::clamp(index, 0, kLcdChannels - 1);
  if (TInsert* in = SelectedInsert()) in->Channel = KanalIndex;
  RefreshScreen();
}

void TLCDDlg::AddBtnClick() {
  TLCDScreen* s = SelectedScreen();
  if (!s || InsertTypeIndex < 0 || InsertTypeIndex >= kInsertTypes) return;
  s->AddInsert().InsertType = uint8_t(InsertTypeIndex);
  RefreshScreen();
  // The new insert is taken to be the last in the list. The second refresh then loads its text,
  // position and channel into the editors.
  ProgramIndex = (int)s->Inserts.size() - 1;
  RefreshScreen();
}

void TLCDDlg::DelBtnClick() {
  TLCDScreen* s = SelectedScreen();
  if (!s || !SelectedInsert()) return;
  int index = ProgramIndex;
  // The selection moves to the insert before the deleted one. Deleting index 2 selects 1; deleting
  // index 0 gives -1, which RefreshScreen turns back into 0 if inserts remain.
  ProgramIndex = index - 1;
  s->Inserts.erase(s->Inserts.begin() + index);
  RefreshScreen();
}

bool TLCDDlg::FormatBtnClick() {
  TInsert* in = SelectedInsert();
  if (!in) return false;
  TLCDFormatDLG d;
  d.Load(*in, LcdColumns(DisplayType));
  // The insert is untouched until OK, because Load copied its values into the dialog object.
  if (d.ShowModal() != mrOk) return false;
  d.Store(*in);
  RefreshScreen();
  return true;
}

// Every handler that changes a screen or a selection ends here. With no valid screen only the
// panel size and AddEnabled are updated and the old insert list stays, but OnChanged still runs.
void TLCDDlg::RefreshScreen() {
  AddEnabled = InsertTypeIndex >= 0 && InsertTypeIndex < kInsertTypes;
  DisplayWidth = LcdColumns(DisplayType) * 8 + 8;
  DisplayHeight = LcdLines(DisplayType) * 16 + 4;
  if (TLCDScreen* s = SelectedScreen()) {
    ComposeScreen(*s);
    ProgramItems.clear();
    for (const auto& in : s->Inserts) ProgramItems.push_back(InsertCaption(*in));
    // Switching to a screen with fewer inserts can leave the index past the end: index 5 with 2
    // entries becomes 1, and with no entries -1.
    if (ProgramIndex >= (int)ProgramItems.size()) ProgramIndex = (int)ProgramItems.size() - 1;
    if (SelectedInsert()) ShowInsert();
    // A list with entries is not left without a selection: -1 becomes the first insert, whose
    // values are then loaded.
    if (ProgramIndex < 0 && !ProgramItems.empty()) {
      ProgramIndex = 0;
      ShowInsert();
    }
  }
  Changed();
}

void TLCDDlg::ShowInsert() {
  TInsert* in = SelectedInsert();
  if (!in) return;
  TextEdit = in->Text;
  Zeile = in->Row;
  Spalte = in->Column;
  // Text, time and date inserts take no channel value, so their channel box is hidden and the
  // format button disabled.
  bool valued = in->InsertType != itText && in->InsertType != itTime && in->InsertType != itDate;
  KanalVisible = valued;
  FormatEnabled = valued;
  KanalIndex = in->Channel;
}

// Places each character of the rendered texts in a cell 8 wide and 16 high. The second character
// of an insert at row 2, column 3 stands in column 4 and is drawn at X 24, Y 16.
std::vector<TLCDDlg::TPreviewChar> TLCDDlg::Preview() const {
  std::vector<TPreviewChar> chars;
  TLCDScreen* s = SelectedScreen();
  if (!s) return chars;
  int columns = LcdColumns(DisplayType);
  for (size_t k = 0; k < s->Inserts.size(); ++k) {
    TInsert& in = *s->Inserts[k];
    std::string t = RenderInsert(in);
    for (size_t i = 0; i < t.size(); ++i) {
      // Added in 64 bits so that a very large stored column cannot overflow the sum.
      int64_t column = int64_t(in.Column) + int64_t(i);
      // Columns only grow along the text, so nothing after the right edge can be visible. Left of
      // column 1 the loop goes on, since later characters may still reach the display.
      if (column > columns) break;
      if (column < 1 || in.Row < 1 || in.Row > kLcdLineCount) continue;
      chars.push_back({int(column - 1) * 8, (in.Row - 1) * 16, t[i], (int)k == ProgramIndex});
    }
  }
  return chars;
}

int TLCDDlg::Execute() { return Desktop().RunDialog(*this, mrCancel); }
