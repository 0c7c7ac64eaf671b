#pragma once
// The USB data-acquisition modules on the vendor's Universal Library "cbw32.dll" (PMD and RedLab
// modules). Every call names the module by its board number (the device's BaseAddress, as the
// vendor's configuration program numbers the installed modules); nothing is opened or closed.
//
// What the six device families share lives here: the calls into the library, the device base
// (board row, dialog, start, step order, settings keys) and the recurring kinds of port (byte
// port, nibble port, bitwise port, counter reset, counter). The library's error codes are never
// examined: an input takes what the call left in its output (0 when it left nothing), an output
// counts as written either way.
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TVendorLibrary;
class TPinEdit;

namespace unilab {
TVendorLibrary& Library();
bool Loaded();
void SetConfig(Word board, int value);  // information type 2, device 0, item 7
void DConfigPort(Word board, int port, int direction);
void DConfigBit(Word board, int bit, int direction);  // port type 1
Word DIn(Word board, int port);
void DOut(Word board, int port, Word value);
Word DBitIn(Word board, int bit);
void DBitOut(Word board, int bit, Word level);
Word AIn(Word board, int channel, int range);
float ToEngUnits(Word board, int range, Word count);
Word FromEngUnits(Word board, int range, float value);
void AOut(Word board, int channel, int range, Word count);
float VIn(Word board, int channel);
float TIn(Word board, int channel, int scale, int options);
void CLoad32(Word board);
uint32_t CIn32(Word board);

constexpr int kOutput = 1, kInput = 2;  // directions

// A range a channel can be set to: its list text, the library's range code and the pin range.
struct TULRange {
  const char* Text;
  int Code;
  Extended Min, Max;
};
extern const TULRange kRanges1608[4];  // PMD-1608FS inputs
extern const TULRange kRangesDiff[8];  // differential inputs of the PMD-1208 family and PMD-1008
extern const TULRange kRanges31xx[3];  // PMD 31xx outputs
// The range at a list index; nil outside the table.
template <size_t N>
const TULRange* RangeAt(const TULRange (&table)[N], int index) {
  return index >= 0 && size_t(index) < N ? &table[index] : nullptr;
}
constexpr double kPauseMs = 2.0;
// TPin::Options[2]: which pin dialog a channel gets.
enum TPinKind : uint8_t { AnalogPin = 0, DirectionPin = 1, TemperaturePin = 2 };
}  // namespace unilab

// ---- the kinds of port ---------------------------------------------------------------------

// A whole 8-bit port (10 = A, 11 = B) with one direction.
class TULBytePort : public TIOPort {
public:
  TULBytePort(int portNumber, char letter);
  void ConfigurePort();
  void SimStart() override;
  void MachEsJetzt() override;
  int PortNumber;
  Word LastWritten = 0;
};

// Port C as two nibbles (12 low, 13 high) with one direction.
class TULNibblePort : public TIOPort {
public:
  TULNibblePort();
  void ConfigurePort();
  void SimStart() override;
  void MachEsJetzt() override;
  Word LastHigh = 0, LastLow = 0;
};

// Eight lines of port type 1, each with its own direction (TPin::IsOutput). The on-change
// variant writes an output line only when its level changed and waits once a step; the
// every-step variant writes every output line every step and waits after each line.
class TULBitPort : public TIOPort {
public:
  TULBitPort(const std::string& name, const std::string& longPrefix, const std::string& shortPrefix,
             bool everyStep);
  void SetConfig();
  void SimStart() override;
  void MachEsJetzt() override;
  bool EveryStep;
};

// "/RES": the counter restarts on each falling edge.
class TULCounterResetPort : public TIOPort {
public:
  TULCounterResetPort();
  void SimStart() override;
  void MachEsJetzt() override;
  uint8_t ResetLow = 1;
};

// "CNT": the count as an unsigned 32-bit value, read every step.
class TULCounterPort : public TIOPort {
public:
  TULCounterPort();
  void MachEsJetzt() override;
};

// ---- the device base -----------------------------------------------------------------------

class TUniLabDevice : public TIOInterface {
public:
  explicit TUniLabDevice(const TDeviceClass& row);

  static const TFieldTable<TUniLabDevice>& Fields();
  void getKonfigData() override;
  void setKonfigData() override;
  void SimStart() override;
  void MachEsJetzt() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  // Pushes the configuration to the module (when the library is loaded) and rebuilds the pins.
  virtual void ApplyBoardConfig() = 0;
  // The channel dialog of a pin whose range is editable; mrOk or mrCancel.
  virtual int ConfigurePin(TPin& pin) { return 2; }
  // The port whose direction row has that letter (A, B, C); nil when none.
  virtual TIOPort* DirectionPort(char letter) { return nullptr; }

protected:
  // The step order of the ports (indexes); empty: list order.
  std::vector<int> StepOrder;
  // Adds the board row, then calls `rows` for the device's own rows, then installs the pin
  // dialog.
  void AddDirectionRows(const char* letters);
  // Runs the pin dialog frame: a new dialog titled with the pin's name, `fill` adds its rows.
  int RunPinDialog(TPin& pin, const std::function<void(TPropSheet&, TFieldRows<TPin>&)>& fill,
                   bool commit = true);
};

// The shared channel rows of the pin dialogs.
const TFieldTable<TPin>& UniLabPinFields();
