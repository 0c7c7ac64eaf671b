#pragma once
// The hardware block: the one circuit block that stands for a device. It owns the device, takes
// its designator prefix, label, help topic and pin counts from it, moves the circuit's values
// into the device and the device's values back in every step, runs the device's configuration
// dialog and saves the device record inside its own record:
//
//   block record | String device class name | device record
//
// Pins: block input i is the device's flattened pin i (a channel the device outputs); block
// output j is device input n - 1 - j (n = the block's output count), so device inputs come out
// in reverse order, the first one at the top of the output side.
//
// Old project files stored one block class per device: `LegacyHardwareClass` maps those names
// to device classes; such a record has no class name field, the device record follows directly.
//
// Faults (D44): an exception from the device, or a fault it reports (`TIOInterface::ReportFault`),
// never leaves the step: the block shows it once per run on the status line and steps on; an
// inert device (no access to its hardware) is not stepped and delivers no new values.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/GrundBT.h"
#include "hardware/Io_ports.h"

class TIniFile;

class TBTHardware : public TGrundBT {
public:
  static const TBlockClass Row;

  // No device yet: the record read next names it ("TBTHardware" in a stream).
  TBTHardware();
  // A block for this device (a legacy name's device, or a device made by the create command).
  explicit TBTHardware(std::unique_ptr<TIOInterface> device);
  ~TBTHardware() override;

  // TBTHardware.CreateFromName: "TBTHardware" or an old single-device block name. A name whose
  // device class is not registered is EClassNotFound naming the device class.
  static std::unique_ptr<TBTHardware> CreateFromName(std::string_view name);

  std::unique_ptr<TIOInterface> Device;
  std::string BlockLabel;  // the device's Beschriftung, 40 characters

  // ---- TBauteil / TIOBauteil / TGrundBT ----
  void Paint(TCanvas& canvas) override;
  // Block record, device class name (not in records of old block names), device record.
  void RecordFields(TRecordFields& f) override;
  int EditProperties() override;
  std::string GetHint() override;
  void Calculate() override;
  void SimStart() override;
  void SimStop() override;
  void NameInputs() override;
  void NameOutputs() override;
  std::string GetTypeName() override;
  std::string GetLabel() override;
  void SetLabel(const std::string& text) override;
  void PaintPinState(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high) override;
  void SetIdleBoard(TPlatine* rootBoard) override;
  void PrepareHardware() override;

  // The fault shown on the status line in this run (empty: none).
  const std::string& ShownFault() const { return shownFault_; }

private:
  void TakeDevice(std::unique_ptr<TIOInterface> device);
  void ShowFault(const std::string& text);
  std::string shownFault_;
};

// The device class an old single-device block name stands for ("TBTHardware" gives
// "TIOInterface"); empty for any other name. Letter case is ignored.
std::string LegacyHardwareClass(std::string_view blockName);
// The old block names that map to a device class.
std::vector<std::string> LegacyBlockNames(std::string_view deviceClass);
// Rows of the fixed table: {old block name, device class}.
struct TLegacyHardwareRow {
  const char* BlockName;
  const char* DeviceClass;
};
std::span<const TLegacyHardwareRow> LegacyHardwareTable();

// The hardware blocks show their faults on the desktop's status line (services/Desktop.h).

// The device settings of every hardware block of a board tree in one INI file: section
// counter + "." + prefix + number; each macro met increases the counter before its inner board
// is walked. Callers start with counter 1.
void WriteHardwareIni(TPlatine& board, TIniFile& ini, int& counter);
void ReadHardwareIni(TPlatine& board, TIniFile& ini, int& counter);
// The faults the devices showed in the current or last run, by the sections WriteHardwareIni
// gives them (devices without a fault are left out).
std::map<std::string, std::string> HardwareFaults(TPlatine& board, int& counter);

// Registers the hardware block's name lookups (the legacy names and "TBTHardware").
void RegisterHardwareClasses();
