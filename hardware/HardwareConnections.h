#pragma once
// The device connections of a project as one table: every device section of a hardware INI file
// with the one connection value it stores (port address, COM or LPT port, device id, joystick,
// MIDI port, network address). The hardware dialog (hardware/ui/DLG_Hardware.h) shows the table
// and edits the values of one or several devices of the same connection type at once; the main
// window writes the project's devices into the INI file before and reads them back after.
//
// Texts are Windows-1252.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class TIniFile;
class TPropDialog;

// One connection key a device may write into its section, and how its value is edited.
struct THardwareKey {
  const char* Key;   // INI key
  const char* Type;  // connection type shown
};
// In the order the rows of one section are listed.
const std::vector<THardwareKey>& HardwareKeys();

// One row of the table.
struct THardwareRow {
  std::string Section;  // INI section of the device
  std::string Name;     // the section's "Name" value
  std::string Type;     // connection type shown ("PORT", "COM", ...)
  std::string Value;    // the value as stored
  std::string Key;      // the INI key the row came from (the value goes back under this key only)
};

// Device names of the MIDI ports, without the leading "none" entry (the real lists come from the
// MIDI administrator once it is installed; until then no device is known).
using TMidiNameLister = std::function<std::vector<std::string>()>;
void SetMidiDeviceListers(TMidiNameLister inputs, TMidiNameLister outputs);
// The lists as the choice boxes show them: "Kein" (translated) first, then every device's name.
std::vector<std::string> MidiInChoices();
std::vector<std::string> MidiOutChoices();
// "Kein", then "Joystick #n" for every joystick that can be read now (n counted from 1).
std::vector<std::string> JoystickChoices();

class THardwareConnections {
public:
  THardwareConnections();

  // Column titles in the current language.
  static std::array<std::string, 4> Titles();
  // Title of the column that says which devices are down.
  static std::string StateTitle();

  // The faults of the devices in the current or last run, by section: those rows show "cannot be
  // reached" and the fault.
  std::map<std::string, std::string> Faults;
  // The state column of a row: empty for a device that is not known to be down.
  std::string StateText(int row) const;

  // Fills the table from an INI file; false (and `error` says why) when it cannot be read, in
  // which case the table shows no devices.
  bool LoadFromIni(const std::string& nativePath, std::string& error);
  void LoadFromIni(const TIniFile& ini);
  // Writes every row's value under the key it came from. The file variant saves atomically and
  // returns false (with `error`) when it cannot.
  bool SaveToIni(const std::string& nativePath, std::string& error) const;
  void SaveToIni(TIniFile& ini) const;

  // The device rows (empty when the project uses no hardware).
  const std::vector<THardwareRow>& Rows() const { return rows_; }
  // Whether the list takes selections (false when there are no devices).
  bool ListEnabled() const { return !rows_.empty(); }
  // The list's entries: the four column texts of every row. Without devices one "-" entry says
  // so. MIDI ports show the device's name when the stored index names one.
  std::vector<std::array<std::string, 4>> ListEntries() const;

  // The change command's state for a selection (row indexes into `Rows`): enabled only when
  // something is selected and every selected row has the same connection type.
  struct TChangeState {
    bool Enabled = false;
    int EditRow = -1;  // first selected row
    std::string Type;
  };
  TChangeState ChangeState(const std::vector<int>& selected) const;

  // Edits the selected rows in the shared property dialog: one row of the connection type, set
  // from the first selected row's value; OK gives every selected row the new value. Returns true
  // when values changed. A stored value the editor cannot show, or a typed value that is not a
  // valid one, is reported through the user prompt and changes nothing (a bad typed value opens
  // the dialog again with the text as typed).
  bool Change(const std::vector<int>& selected, TPropDialog& dialog);

private:
  std::vector<THardwareRow> rows_;
};
