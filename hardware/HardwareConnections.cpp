/*
 * Reads the connection values of all devices from an INI file into one table, shows and edits
 * them, and writes them back. LoadFromIni makes one row for each known key found in a section, and
 * SaveToIni returns each value under that same key. ListEntries and Change both rely on the choice
 * lists, where a stored index is a position in the list and position 0 means none. The MIDI lists
 * come from listers that SetMidiDeviceListers installs and are asked anew for each list.
 */
#include "hardware/HardwareConnections.h"

#include <cctype>
#include <charconv>

#include "hardware/Io_ports.h"
#include "platform/Joystick.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"
#include "services/Desktop.h"

namespace {

// The static inside the function is created at the first call, so a lister can be installed
// whatever the order in which globals are initialised. It stays empty until then.
TMidiNameLister& MidiInLister() {
  static TMidiNameLister lister;
  return lister;
}
TMidiNameLister& MidiOutLister() {
  static TMidiNameLister lister;
  return lister;
}

// The none entry takes position 0, so the first device has index 1. Without a lister the none
// entry is the whole list.
std::vector<std::string> WithNone(const TMidiNameLister& lister) {
  std::vector<std::string> list{Translate("Kein")};
  if (lister)
    for (std::string& name : lister()) list.push_back(std::move(name));
  return list;
}

// Values of these types are typed as hexadecimal text. ADDRESS is free text, and the remaining
// types are chosen from a list.
bool IsHexType(const std::string& type) { return type == "PORT" || type == "ID"; }
bool IsMidiType(const std::string& type) { return type == "MIDI IN" || type == "MIDI OUT"; }

// A stored combo index: decimal digits only (blanks around are already gone).
bool ParseIndex(const std::string& text, int& index) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, index);
  // The whole text must be one number: "3x" fails because characters remain, "-1" because it is
  // negative. On failure index may already have been changed, so callers use it only after true.
  return r.ec == std::errc() && r.ptr == end && index >= 0;
}

bool IsHexText(const std::string& text) {
  if (text.empty()) return false;
  // The characters are read as unsigned because std::isxdigit is undefined for negative values,
  // which characters above 127 may have as plain char.
  for (unsigned char c : text)
    if (!std::isxdigit(c)) return false;
  return true;
}

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The position in the list is what gets stored. "Kein" stands at 0, so COM3 is saved as 3. The
// joystick and MIDI lists bring their own none entry and replace the starting list.
std::vector<std::string> ChoicesFor(const std::string& type) {
  std::vector<std::string> items{Translate("Kein")};
  if (type == "COM") {
    for (int i = 1; i <= 19; ++i) items.push_back("COM" + std::to_string(i));
  } else if (type == "LPT") {
    for (int i = 1; i <= 3; ++i) items.push_back("LPT" + std::to_string(i));
  } else if (type == "JOYST") {
    items = JoystickChoices();
  } else if (type == "MIDI IN") {
    items = MidiInChoices();
  } else if (type == "MIDI OUT") {
    items = MidiOutChoices();
  }
  return items;
}

}  // namespace

const std::vector<THardwareKey>& HardwareKeys() {
  // "Device" and "DeviceIndex" share the type ID, so their rows can be changed together:
  // ChangeState compares types, not keys.
  static const std::vector<THardwareKey> keys = {
      {"Basisadresse", "PORT"}, {"COM", "COM"},          {"LPT", "LPT"},
      {"Device", "ID"},         {"DeviceIndex", "ID"},   {"Joystick#", "JOYST"},
      {"MIDIIN", "MIDI IN"},    {"MIDIOUT", "MIDI OUT"}, {"ADDRESS", "ADDRESS"},
  };
  return keys;
}

void SetMidiDeviceListers(TMidiNameLister inputs, TMidiNameLister outputs) {
  MidiInLister() = std::move(inputs);
  MidiOutLister() = std::move(outputs);
}

std::vector<std::string> MidiInChoices() { return WithNone(MidiInLister()); }
std::vector<std::string> MidiOutChoices() { return WithNone(MidiOutLister()); }

std::vector<std::string> JoystickChoices() {
  std::vector<std::string> list{Translate("Kein")};
  for (int n : joystick::ReadableJoysticks()) list.push_back("Joystick #" + std::to_string(n + 1));
  return list;
}

THardwareConnections::THardwareConnections() = default;

std::array<std::string, 4> THardwareConnections::Titles() {
  return {ByLanguage("Bezeichnung", "Designation", "D\xE9signation"),
          ByLanguage("Name", "Name", "Nom"), ByLanguage("Verbindung", "Connection", "Connexion"),
          ByLanguage("Wert", "Value", "Valeur")};
}

std::string THardwareConnections::StateTitle() { return ByLanguage("Zustand", "State", "\xC9tat"); }

std::string THardwareConnections::StateText(int row) const {
  if (row < 0 || row >= (int)rows_.size()) return "";
  // Faults are kept by section, so all rows of a device with several connection keys show the same
  // fault.
  auto it = Faults.find(rows_[(size_t)row].Section);
  if (it == Faults.end()) return "";
  return ByLanguage("nicht erreichbar: ", "cannot be reached: ", "injoignable : ") + it->second;
}

bool THardwareConnections::LoadFromIni(const std::string& nativePath, std::string& error) {
  TIniFile ini(nativePath);
  if (!ini.LastError().empty()) {
    rows_.clear();
    error = ini.LastError();
    return false;
  }
  LoadFromIni(ini);
  return true;
}

void THardwareConnections::LoadFromIni(const TIniFile& ini) {
  rows_.clear();
  for (const std::string& section : ini.Sections()) {
    if (section.empty()) continue;
    std::string name = ini.ReadString(section, "Name", "");
    // A section with two known keys gives two rows, in the order of the key table, and a section
    // with none gives no row.
    for (const THardwareKey& k : HardwareKeys())
      if (ini.ValueExists(section, k.Key))
        rows_.push_back({section, name, k.Type, ini.ReadString(section, k.Key, ""), k.Key});
  }
}

bool THardwareConnections::SaveToIni(const std::string& nativePath, std::string& error) const {
  // The object is opened on the existing file and only the row values are set in it, so the
  // device's other entries are not touched here.
  TIniFile ini(nativePath);
  SaveToIni(ini);
  if (ini.UpdateFile()) return true;
  error = ini.LastError();
  return false;
}

void THardwareConnections::SaveToIni(TIniFile& ini) const {
  // Each value goes back under its own key: a device with several connection keys keeps them
  // apart instead of getting one row's value under all of them.
  for (const THardwareRow& row : rows_) ini.WriteString(row.Section, row.Key, row.Value);
}

std::vector<std::array<std::string, 4>> THardwareConnections::ListEntries() const {
  std::vector<std::array<std::string, 4>> entries;
  if (rows_.empty()) {
    entries.push_back(
        {"-",
         ByLanguage("Projekt verwendet keine Hardware", "No hardware devices in project",
                    "Aucun module mat\xE9riel dans le projet"),
         "-", "-"});
    return entries;
  }
  std::vector<std::string> midiIn, midiOut;
  // The MIDI names are fetched at the first MIDI row and kept for the rest of this call. A table
  // without MIDI rows does not ask for them.
  bool listed = false;
  for (const THardwareRow& row : rows_) {
    std::string value = row.Value;
    if (IsMidiType(row.Type)) {
      if (!listed) {
        midiIn = MidiInChoices();
        midiOut = MidiOutChoices();
        listed = true;
      }
      const std::vector<std::string>& names = row.Type == "MIDI IN" ? midiIn : midiOut;
      int index = 0;
      // With the names "Kein", "A" and "B" a stored "2" is shown as "B". A "7" or a text that is
      // no number is shown as stored.
      if (ParseIndex(row.Value, index) && index < (int)names.size()) value = names[(size_t)index];
    }
    entries.push_back({row.Section, row.Name, row.Type, value});
  }
  return entries;
}

// The first valid index sets the type and the row to edit, and indexes outside the table are
// skipped. One row of another type returns a fresh state, disabled and with EditRow -1.
THardwareConnections::TChangeState THardwareConnections::ChangeState(
    const std::vector<int>& selected) const {
  TChangeState state;
  for (int i : selected) {
    if (i < 0 || i >= (int)rows_.size()) continue;
    if (state.EditRow < 0) {
      state.EditRow = i;
      state.Type = rows_[(size_t)i].Type;
    } else if (rows_[(size_t)i].Type != state.Type) {
      return {};
    }
  }
  state.Enabled = state.EditRow >= 0;
  return state;
}

// Runs in three stages: check the selection and the stored value, repeat the dialog until the
// input is accepted or cancelled, then write one value to all selected rows. No row changes before
// the last stage.
bool THardwareConnections::Change(const std::vector<int>& selected, TPropDialog& dialog) {
  TChangeState state = ChangeState(selected);
  if (!state.Enabled) return false;
  std::vector<int> rows;
  for (int i : selected)
    if (i >= 0 && i < (int)rows_.size()) rows.push_back(i);
  const THardwareRow& first = rows_[(size_t)state.EditRow];
  const std::string& type = state.Type;
  bool combo = !IsHexType(type) && type != "ADDRESS";

  int index = 0;
  if (combo && !ParseIndex(first.Value, index)) {
    ShowUserError(
        ByLanguage("Der gespeicherte Wert \"", "The stored value \"",
                   "La valeur enregistr\xE9"
                   "e \"") +
        first.Value +
        ByLanguage("\" ist keine Zahl: ", "\" is not a number: ", "\" n'est pas un nombre : ") +
        first.Section);
    return false;
  }
  std::string text = first.Value;
  // The sheet is filled again on each pass. It edits index and text, which live outside the loop,
  // so a rejected entry is still there when the dialog reopens.
  for (;;) {
    dialog.SetHelpContext(0);
    dialog.SetCaption(rows.size() == 1 ? first.Name : type);
    TPropSheet& sheet = dialog.Sheet();
    if (combo) {
      sheet.AddComboProp(type, index, ChoicesFor(type), type == "COM" || type == "LPT" ? 0 : 200);
    } else {
      sheet.AddEditProp(type, text, type == "ADDRESS" ? 15 : 4, 120);
    }
    if (dialog.ShowModal() != mrOk) return false;
    if (combo) {
      // No choice (a stored index the list does not hold, left as it was) changes nothing.
      if (index < 0) return false;
      break;
    }
    // Only PORT and ID are checked. Blanks around the number are allowed, an empty text is not.
    if (type == "ADDRESS" || IsHexText(Trimmed(text))) break;
    ShowUserError(
        ByLanguage("Keine g\xFCltige Hexadezimalzahl: ", "Not a valid hexadecimal number: ",
                   "Nombre hexad\xE9"
                   "cimal non valide : ") +
        text);
  }
  std::string value;
  // The typed number is converted and formatted again, so the same value is stored in one notation
  // whatever blanks or letter case were typed.
  if (combo) value = std::to_string(index);
  else if (IsHexType(type)) value = HexWord(HexToWord(Trimmed(text)));
  else value = text;
  for (int i : rows) rows_[(size_t)i].Value = value;
  return true;
}
