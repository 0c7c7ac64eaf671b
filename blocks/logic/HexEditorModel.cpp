/*
 * Keeps the data behind a hex editor grid and turns cells into memory bytes and back. All views
 * work on the one buffer Work, of which the first Size bytes are shown: eight bytes per row in hex
 * and decimal, one byte per row with its bits as columns in binary. TopAddress holds the scroll
 * position as an address, so it survives a change of view. Changes to view, size or the whole
 * contents end in Reset, which calls OnReset if it is set; editing a single cell does not.
 */
#include "blocks/logic/HexEditorModel.h"

#include <cstdio>

#include "blocks/logic/MemoryFile.h"
#include "services/Desktop.h"
#include "services/Translate.h"

namespace {
std::string Hex2(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}
// The mask keeps the text at four digits; the largest size, 64k, ends at $FFFF.
std::string Address(int a) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%04X", a & 0xFFFF);
  return buf;
}
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
// Expects a digit that passed IsHex, thus upper case: 'B' gives 11, while 'b' would give 43.
int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
}  // namespace

int RunHexEditor(THexEditorModel& model) { return Desktop().RunDialog(model, 0); }

THexEditorModel::THexEditorModel() : Work((size_t)kCapacity, 0) {}

void THexEditorModel::Reset() {
  if (OnReset) OnReset();
}

// The row is converted with the old view, so this has to happen before view_ changes. Row 2 in hex
// becomes address 16, which is row 16 in binary. A negative row keeps TopAddress.
void THexEditorModel::SetViewMode(View v, int firstVisibleRow) {
  if (firstVisibleRow >= 0) TopAddress = view_ == Binary ? firstVisibleRow : firstVisibleRow * 8;
  if (TopAddress >= Size) TopAddress = 0;
  view_ = v;
  Reset();
}

void THexEditorModel::SetViewMode(View v) {
  view_ = v;
  Reset();
}

// A size of 4096 gives 4, since 256 << 4 is 4096. A size outside the list shows as index 2, "1k".
int THexEditorModel::SizeIndex() const {
  for (int k = 0; k <= 8; ++k)
    if (Size == 256 << k) return k;
  return 2;
}

// Only the visible range changes: Work is neither resized nor cleared, so bytes beyond a smaller
// size come back when it grows again. The index follows the order of SizeItems.
void THexEditorModel::SetSizeIndex(int k) {
  if (k < 0 || k > 8) return;
  Size = 256 << k;
  if (TopAddress >= Size) TopAddress = 0;
  Reset();
}

std::vector<std::string> THexEditorModel::SizeItems() {
  return {"256", "512", "1k", "2k", "4k", "8k", "16k", "32k", "64k"};
}

int THexEditorModel::RowCount() const { return view_ == Binary ? Size : Size / 8; }

int THexEditorModel::TopRow() const { return view_ == Binary ? TopAddress : TopAddress / 8; }

std::string THexEditorModel::HeaderText(int column) const {
  if (column <= 0 || column >= kColumns) return std::string();
  if (view_ == Binary) return "bit " + std::to_string(column - 1);
  return "+" + std::to_string(column - 1);
}

// Column 0 holds the row address, so data starts at column 1: row 2, column 3 is address 18 in hex
// and decimal. In binary the row alone is the address.
int THexEditorModel::AddressOfCell(int row, int column) const {
  return view_ == Binary ? row : row * 8 + (column - 1);
}

std::string THexEditorModel::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= kColumns) return std::string();
  if (column == 0) {
    const int a = view_ == Binary ? row : row * 8;
    return view_ == Decimal ? std::to_string(a) : Address(a);
  }
  switch (view_) {
    case Binary: return ((Work[(size_t)row] >> (column - 1)) & 1) ? "1" : "0";
    case Decimal: return std::to_string(Work[(size_t)AddressOfCell(row, column)]);
    default: return Hex2(Work[(size_t)AddressOfCell(row, column)]);
  }
}

// Returns false with a message for a bad entry and leaves Work and shown untouched. A cell outside
// the data area counts as accepted and changes nothing. On success shown gets the normalised text;
// empty input means zero in each view.
bool THexEditorModel::SetCell(int row, int column, const std::string& text, std::string& shown,
                              std::string& caption, std::string& message) {
  if (row < 0 || row >= RowCount() || column < 1 || column >= kColumns) return true;
  caption = ByLanguage("Fehleingabe", "Invalid entry", "Saisie incorrecte");
  switch (view_) {
    case Hex: {
      std::string t = text;
      bool ok = t.size() <= 2;
      if (ok) {
        if (t.empty()) t = "00";
        if (t.size() == 1) t = "0" + t;
        // Has to come before the check, as IsHex and HexValue know only upper case. An entry of
        // "a" is padded to "0a", becomes "0A" and stores 10.
        for (char& c : t) c = Upper(c);
        ok = IsHex(t[0]) && IsHex(t[1]);
      }
      if (!ok) {
        message =
            ByLanguage("Kein g\xFCltiger HEX-Wert", "Invalid HEX value", "Valeur HEX incorrecte");
        return false;
      }
      Work[(size_t)AddressOfCell(row, column)] = uint8_t(HexValue(t[0]) * 16 + HexValue(t[1]));
      shown = t;
      return true;
    }
    case Binary: {
      std::string t = text.empty() ? "0" : text;
      if (t != "0" && t != "1") {
        message = ByLanguage("Kein g\xFCltiger Bin\xE4rwert", "Invalid binary value",
                             "Valeur binaire incorrecte");
        return false;
      }
      const uint8_t bit = uint8_t(1u << (column - 1));
      uint8_t& b = Work[(size_t)row];
      b = t == "1" ? uint8_t(b | bit) : uint8_t(b & ~bit);
      shown = t;
      return true;
    }
    default: {
      std::string t = text.empty() ? "0" : text;
      // At most three digits reach stoi, so it can neither overflow nor throw; "256" then fails
      // the range check, and "007" is stored and shown as 7.
      bool ok = t.size() <= 3;
      for (char c : t) ok = ok && c >= '0' && c <= '9';
      int v = ok ? std::stoi(t) : 0;
      if (!ok || v > 255) {
        message = ByLanguage("Kein g\xFCltiger Dezimalwert", "Invalid decimal value",
                             "Valeur d\xE9"
                             "cimale incorrecte");
        return false;
      }
      Work[(size_t)AddressOfCell(row, column)] = uint8_t(v);
      shown = std::to_string(v);
      return true;
    }
  }
}

// Works in the binary view only; column 1 is bit 0, so column 8 flips the value 128.
void THexEditorModel::ToggleBit(int row, int column) {
  if (view_ != Binary || row < 0 || row >= Size || column < 1 || column >= kColumns) return;
  Work[(size_t)row] ^= uint8_t(1u << (column - 1));
}

// Bytes of Work beyond Size keep their old contents.
void THexEditorModel::Fill(uint8_t value) {
  for (int i = 0; i < Size; ++i) Work[(size_t)i] = value;
  TopAddress = 0;
  Reset();
}

std::string THexEditorModel::FillQuestionCaption() {
  return ByLanguage("F\xFCllen", "Fill", "Fill");
}

std::string THexEditorModel::FillQuestionText() {
  return ByLanguage(
      "Soll der gesamte Inhalt gef\xFCllt werden?\rDer alte Inhalt geht dabei verloren.",
      "Current contents will be overwritten!.",
      "Le contenu actuel sera \xE9"
      "cras\xE9 !.");
}

// The view goes back to the top and is refreshed even if reading failed. count is set in both
// cases, error only on failure.
bool THexEditorModel::Load(const std::string& storedName, int& count, std::string& error) {
  TMemoryFileResult r = ReadMemoryFile(storedName, Work.data(), Size);
  count = r.Count;
  TopAddress = 0;
  Reset();
  if (!r.Ok) error = r.Error;
  return r.Ok;
}

std::string THexEditorModel::LoadedText(int count) {
  switch (ProgramSettings().CurrentLanguage) {
    case 1: return std::to_string(count) + " bytes imported.";
    case 2: return std::to_string(count) + " octets import\xE9s.";
    default: return "Es wurden " + std::to_string(count) + " Bytes eingelesen.";
  }
}

bool THexEditorModel::Save(const std::string& storedName, std::string& error) const {
  return WriteMemoryFile(storedName, Work.data(), Size, error);
}

std::string THexEditorModel::FileFilter() {
  return ByLanguage("Alle Dateien|*.*", "All files|*.*", "Tous fichiers|*.*");
}
