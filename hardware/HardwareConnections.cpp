#include "hardware/HardwareConnections.h"

#include <cstdio>
#include <stdexcept>

#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

struct TKeyType {
  const char* Key;
  const char* Type;
};
// In the order a section's rows are listed.
const TKeyType kKeys[] = {{"Basisadresse", "PORT"}, {"COM", "COM"},         {"LPT", "LPT"},
                          {"Device", "ID"},         {"DeviceIndex", "ID"},  {"Joystick#", "JOYST"},
                          {"MIDIIN", "MIDI IN"},    {"MIDIOUT", "MIDI OUT"}, {"ADDRESS", "ADDRESS"}};

int Decimal(const std::string& text) {
  size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size())
    throw std::invalid_argument("'" + text + "' ist kein g\xFCltiger Integerwert");
  return v;
}

std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

}  // namespace

std::vector<std::string> THardwareConnections::Titles() {
  return {ByLanguage("Bezeichnung", "Designation", "D\xE9signation"), ByLanguage("Name", "Name", "Nom"),
          ByLanguage("Verbindung", "Connection", "Connexion"), ByLanguage("Wert", "Value", "Valeur")};
}

void THardwareConnections::LoadFromIni(const std::string& nativeFile) {
  TIniFile ini(nativeFile);
  std::vector<std::string> sections = ini.Sections();
  Rows.clear();
  ListEnabled = !sections.empty();
  if (sections.empty()) {
    Rows.push_back({"-",
                    ByLanguage("Projekt verwendet keine Hardware", "No hardware devices in project",
                               "Aucun module mat\xE9riel dans le projet"),
                    "-", "-"});
    return;
  }
  for (const std::string& section : sections)
    for (const TKeyType& k : kKeys)
      if (ini.ValueExists(section, k.Key))
        Rows.push_back({section, ini.ReadString(section, "Name", ""), k.Type, ini.ReadString(section, k.Key, "")});
}

void THardwareConnections::SaveToIni(const std::string& nativeFile) const {
  TIniFile ini(nativeFile);
  if (!ListEnabled) return;
  for (const THardwareRow& row : Rows) {
    for (const char* key : {"Basisadresse", "COM", "LPT", "Device", "DeviceIndex", "Joystick#"})
      if (ini.ValueExists(row.Section, key)) ini.WriteString(row.Section, key, row.Value);
    for (const TKeyType& k : {TKeyType{"MIDIOUT", "MIDI OUT"}, TKeyType{"MIDIIN", "MIDI IN"},
                              TKeyType{"ADDRESS", "ADDRESS"}})
      if (ini.ValueExists(row.Section, k.Key) && row.Type == k.Type) ini.WriteString(row.Section, k.Key, row.Value);
  }
  ini.UpdateFile();
}

std::string THardwareConnections::ShownValue(const THardwareRow& row) const {
  const std::vector<std::string>* names =
      row.Type == "MIDI IN" ? &MidiInNames : row.Type == "MIDI OUT" ? &MidiOutNames : nullptr;
  if (names) {
    try {
      int i = Decimal(row.Value);
      if (i >= 0 && i < (int)names->size()) return (*names)[(size_t)i];
    } catch (const std::exception&) {
    }
  }
  return row.Value;
}

bool THardwareConnections::CanChange(const std::vector<int>& selected, int& editRow) const {
  if (!ListEnabled || selected.empty()) return false;
  editRow = selected.front();
  const std::string& type = Rows.at((size_t)editRow).Type;
  for (int i : selected)
    if (Rows.at((size_t)i).Type != type) return false;
  return true;
}

int THardwareConnections::Change(const std::vector<int>& selected) {
  int editRow = 0;
  if (!CanChange(selected, editRow)) return mrCancel;
  const THardwareRow& first = Rows[(size_t)editRow];
  const std::string type = first.Type;
  TPropDialog& dlg = Default_Dlg();
  dlg.SetHelpContext(0);
  dlg.SetCaption(selected.size() == 1 ? first.Name : type);
  std::string text = first.Value;
  int index = 0;
  bool combo = type == "COM" || type == "LPT" || type == "JOYST" || type == "MIDI IN" || type == "MIDI OUT";
  if (combo) {
    index = Decimal(first.Value);
    std::vector<std::string> items{Translate("Kein")};
    if (type == "COM")
      for (int i = 1; i <= 19; ++i) items.push_back("COM" + std::to_string(i));
    else if (type == "LPT")
      for (int i = 1; i <= 3; ++i) items.push_back("LPT" + std::to_string(i));
    else if (type == "MIDI IN")
      items = MidiInNames.empty() ? items : MidiInNames;
    else if (type == "MIDI OUT")
      items = MidiOutNames.empty() ? items : MidiOutNames;
    // Joysticks: none can be read on this system, "Kein" is the only choice.
    if (index < 0 || index >= (int)items.size()) index = 0;
    dlg.Sheet().AddComboProp(type, index, items, type == "COM" || type == "LPT" ? 120 : 200);
  } else {
    dlg.Sheet().AddEditProp(type, text, type == "ADDRESS" ? 15 : 4, 120);
  }
  int result = dlg.ShowModal();
  if (result != mrOk) return result;
  std::string value = combo ? std::to_string(index) : type == "ADDRESS" ? text : Hex4(HexToWord(text));
  for (int i : selected) Rows[(size_t)i].Value = value;
  return result;
}
