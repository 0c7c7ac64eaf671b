/*
 * Drives three lines of a COM port from the circuit's output pins and reads four status lines into
 * its input pins, once per step. The device opens the port in SimStart, and SetHandle gives the
 * same handle to both pin ports, whose steps do nothing while it is null. BaseAddress holds a COM
 * number here, not a register address, and each change to it must be followed by
 * PropagateBaseAddress, because the pin ports test their own copy. A changed number takes effect
 * on the line only when the port is opened again, which ResetPins does.
 */
#include "drivers/serial/IO_Com_D.h"

#include "platform/LineSim.h"
#include "services/IniFile.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// The threshold is half of the 5 V level; exactly 2.5 V counts as low.
bool High(const TPin& p) { return p.GetValue() > 2.5L; }

// Sets IsOutput itself because it adds the pin long after the constructor's SetIsInput(false) has
// run.
void AddTxdPin(TIOPort& port) { port.AddPin("Transmit data", "TXD", 0, 5.0L, false).IsOutput = 1; }
}  // namespace

TCOM_DOutPort::TCOM_DOutPort() {
  Name = ByLanguage("COM-Ausg\xE4nge", "COM outputs", "Sorties COM");
  ClearPins();
  AddPin("Data terminal ready", "DTR", 0, 5.0L, false);
  AddPin("Ready to send", "RTS", 0, 5.0L, false);
  AddPin("Transmit data", "TXD", 0, 5.0L, false);
  SetIsInput(false);
}

void TCOM_DOutPort::MachEsJetzt() {
  if (BaseAddress == 0 || !Handle) return;
  // A port that refuses a line (no modem lines) is left as it is: no message, as with no port.
  if (Pins.size() > 0) Handle->SetDtr(High(*Pins[0]));
  // The size is tested for each pin because a port read from an older record can have only two
  // pins.
  if (Pins.size() > 1) Handle->SetRts(High(*Pins[1]));
  if (Pins.size() > 2) Handle->SetBreak(High(*Pins[2]));
}

TCOM_DInPort::TCOM_DInPort() {
  Name = ByLanguage("COM-Eing\xE4nge", "COM inputs",
                    "Entr\xE9"
                    "es COM");
  ClearPins();
  AddPin("Clear to send", "CTS", 0, 5.0L, false);
  AddPin("Data set ready", "DSR", 0, 5.0L, false);
  AddPin("Ring indicator", "RI", 0, 5.0L, false);
  AddPin("Data carrier detect", "DCD", 0, 5.0L, false);
  SetIsInput(true);
}

void TCOM_DInPort::MachEsJetzt() {
  if (BaseAddress == 0 || !Handle) return;
  int bits = 0;
  if (Handle->GetModemLines(bits) != 0) return;  // the pins keep their values
  // The order must match the AddPin calls of the constructor, since line i sets pin i. With CTS
  // and RI active the four pins read 5, 0, 5, 0 V.
  const int lines[4] = {serial::kCts, serial::kDsr, serial::kRing, serial::kCarrier};
  for (size_t i = 0; i < 4 && i < Pins.size(); ++i)
    Pins[i]->SetValue(bits & lines[i] ? 5.0L : 0.0L);
}

const TDeviceClass TCOM_D::Row{
    .Name = "TCOM_D",
    .TypeName = {"COM-Port\r(direkt)", "COM-Port\r(direct)", "Port COM\r(direct)"},
    .LibraryPage = "com.bib",
    .Prefix = "COMD",
    .Label = {"COM", "COM", "COM"},
    .DeviceName = {"COM-Port", "COM-Port", "COM-Port"},
    .HelpContext = 18755,
    .Create = &ConstructDevice<TCOM_D>,
};

// The order of the two AddPort calls is fixed: OutPort() and InPort() cast Ports[0] and Ports[1]
// without a check.
TCOM_D::TCOM_D() : TIOInterface(Row) {
  AddPort<TCOM_DOutPort>();
  AddPort<TCOM_DInPort>();
  OutputCount = 3;
}

TCOM_D::~TCOM_D() { SetHandle(nullptr); }

void TCOM_D::SetComIndex(int n) {
  if (n < 0 || n > kMaxCom) return;
  BaseAddress = Word(n);
  PropagateBaseAddress();
}

const TFieldTable<TCOM_D>& TCOM_D::Fields() {
  using F = TFieldOf<TCOM_D>;
  static const TFieldTable<TCOM_D> table{
      F::DialogOnly("COM", &TCOM_D::ComIndex, &TCOM_D::SetComIndex)
          .Check(0, kMaxCom)
          .ComboRow(
              "COM",
              [] {
                // "Kein" takes position 0, so that the position in the list is the COM number
                // itself: 20 entries for the range 0 to 19.
                std::vector<std::string> items{Translate("Kein")};
                for (int n = 1; n <= kMaxCom; ++n) items.push_back("COM " + std::to_string(n));
                return items;
              },
              130)
          .Verbatim(),
  };
  return table;
}

const TDriverFields* TCOM_D::ClassFields() const { return DriverFields<TCOM_D>(); }

void TCOM_D::setKonfigData() {
  TIOInterface::setKonfigData();
  PropagateBaseAddress();  // the reset reaches the new line
  ResetPins();
}

// Restarts the device so that the port is opened under the current COM number. A stopped device
// opens it just long enough to put the reset levels on the lines, then closes it again.
void TCOM_D::ResetPins() {
  bool wasRunning = Running != 0;
  if (wasRunning) SimStop();
  SimStart();
  TIOInterface::ResetPins();
  // The reset levels reach the lines (the pins were reset after the start's own step).
  OutPort().MachEsJetzt();
  if (!wasRunning) SimStop();
}

// Closes the previous port unless the same handle is passed again. Both pin ports hold shared
// copies, so they are replaced here together and neither keeps a closed port.
void TCOM_D::SetHandle(std::shared_ptr<serial::SerialPort> handle) {
  if (handle_ && handle_ != handle) handle_->Close();
  handle_ = std::move(handle);
  OutPort().Handle = handle_;
  InPort().Handle = handle_;
}

void TCOM_D::SimStart() {
  TIOInterface::SimStart();
  // A port still open from an earlier start is closed first; otherwise the device itself could
  // keep the same COM number in use and the new Open would fail.
  SetHandle(nullptr);
  if (BaseAddress == 0) return;
  std::string path = serial::ComDevicePath(BaseAddress);
  if (path.empty()) return;
  std::shared_ptr<serial::SerialPort> port = serial::CreateSerialPort(path);
  // Missing or in use: no handle, and no message.
  if (port->Open(path) == 0) SetHandle(std::move(port));
}

void TCOM_D::SimStop() {
  TIOInterface::SimStop();
  SetHandle(nullptr);
}

void TCOM_D::UpdateInfo() {
  Info.clear();
  if (BaseAddress == 0) Info.push_back(Name + ": keine");
  else Info.push_back(Name + ": COM " + std::to_string(BaseAddress));
}

void TCOM_D::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, "COM", BaseAddress);
}

void TCOM_D::ReadIni(TIniFile& ini, const std::string& section) {
  int n = ini.ReadInteger(section, "COM", 0);
  // The range is tested on the int, before the conversion to Word, so a negative entry becomes 0
  // (no port) instead of a large number.
  BaseAddress = Word(n >= 0 && n <= kMaxCom ? n : 0);
  PropagateBaseAddress();
}

void TCOM_D::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  // The conversions below concern stored data only; a record being written already holds a COM
  // number.
  if (!f.Reading()) return;
  // Older records kept the port's register base.
  switch (BaseAddress) {
    // The register bases cannot be mistaken for COM numbers, as they lie far above 19: 0x3F8 is
    // 1016. Another value above 19 falls to the default and becomes 0, no port.
    case 0x3F8: BaseAddress = 1; break;
    case 0x2F8: BaseAddress = 2; break;
    case 0x3E8: BaseAddress = 3; break;
    case 0x2E8: BaseAddress = 4; break;
    default:
      if (BaseAddress > kMaxCom) BaseAddress = 0;
  }
  PropagateBaseAddress();  // the ports read the old address: they take the COM number at once
  // Records with only DTR and RTS get the third pin here, so that the break state can be driven
  // for them too.
  if (OutPort().Pins.size() <= 2) AddTxdPin(OutPort());
}
