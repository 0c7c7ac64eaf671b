#pragma once
// The hardware connections list: every device section of a hardware INI file with its one
// connection value (port address, COM or LPT port, device id or index, joystick, MIDI port or
// network address), changed for one or several devices of the same connection type at once and
// written back. The main window writes the project's devices into a temporary INI file, this
// edits it, and the main window reads it back into the devices.
#include <string>
#include <vector>

struct THardwareRow {
  std::string Section, Name, Type, Value;
};

class THardwareConnections {
public:
  // The data rows (the title row is `Titles`). A project without devices has one "-" row.
  std::vector<THardwareRow> Rows;
  bool ListEnabled = false;
  // MIDI device names by index (index 0 "Kein"); empty while no MIDI devices are known.
  std::vector<std::string> MidiInNames, MidiOutNames;

  // "Bezeichnung", "Name", "Verbindung", "Wert" in the current language.
  static std::vector<std::string> Titles();
  void LoadFromIni(const std::string& nativeFile);
  void SaveToIni(const std::string& nativeFile) const;
  // The value as the list shows it (a MIDI index as its device's name when there is one).
  std::string ShownValue(const THardwareRow& row) const;
  // Whether the rows `selected` (indexes into Rows) may be changed together; `editRow` gets the
  // first of them.
  bool CanChange(const std::vector<int>& selected, int& editRow) const;
  // The shared property dialog with one row for the connection; on OK every selected row gets
  // the new value. mrOk or mrCancel; a combo value that is not a decimal number throws
  // std::invalid_argument (nothing changes).
  int Change(const std::vector<int>& selected);
};
