/*
 * Shares one TCate per COM number among all devices that use this number and takes it through a
 * simulation run. The table keeps weak references while the devices own the object, so it
 * disappears with its last user. SelectCom moves a device to another number, CommOf fetches the
 * matching object, and PropagateBaseAddress hands it to the device's ports as a plain pointer.
 * SimStart opens the port, ResetPins reopens it with empty input, and SimStop drains and closes
 * it.
 */
#include "comm/Io_srial.h"

#include "services/FieldBinding.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// ---- the table -------------------------------------------------------------------------------

std::shared_ptr<TCate> TSharedComTable::Acquire(int n, bool* created) {
  // Cleared first, so the caller gets a defined answer for a rejected number too.
  if (created) *created = false;
  if (n < 0 || n > kMaxComNumber) return nullptr;
  // The lock fails when the number was never used or its last device has let go; a new object is
  // made in both cases.
  auto p = entries_[n].lock();
  if (!p) {
    p = std::make_shared<TCate>();
    // Only a weak reference is stored, so the table does not keep the object alive.
    entries_[n] = p;
    if (created) *created = true;
  }
  return p;
}

// Unlike Acquire, this never creates an object; an unused number gives null.
std::shared_ptr<TCate> TSharedComTable::Find(int n) const {
  return n < 0 || n > kMaxComNumber ? nullptr : entries_[n].lock();
}

// Counts the owners only, as the table's own weak reference is not included.
long TSharedComTable::Users(int n) const {
  return n < 0 || n > kMaxComNumber ? 0 : entries_[n].use_count();
}

void TSharedComTable::CloseAll() {
  for (auto& e : entries_)
    if (auto p = e.lock()) p->SetPort(NoPort);
}

TSharedComTable& SharedComTable() {
  static TSharedComTable table;
  return table;
}

// ---- ports -----------------------------------------------------------------------------------

TSerialDOutPort::TSerialDOutPort() {
  Name = ByLanguage("8-Bit Digital Ausgang", "8 bit digital output", "Sortie digitale 8 bits");
  // Pins 0 to 7 stand for bits 0 to 7. Derived ports append further pins behind them or clear them
  // first.
  for (int i = 0; i < 8; ++i)
    AddPin("Bit " + std::to_string(i), "DO" + std::to_string(i), 0, 5.0L, false);
  SetIsInput(false);
}

TSerialDInPort::TSerialDInPort() {
  Name = ByLanguage("8-Bit Digitaleingang", "8 bit digital input",
                    "Entr\xE9"
                    "e digitale 8 bits");
  for (int i = 0; i < 8; ++i)
    AddPin("Bit " + std::to_string(i), "DI" + std::to_string(i), 0, 5.0L, false);
  SetIsInput(true);
}

// The position is the value cast to TBaudRate, so the order must not change: index 6 is 9600.
const std::vector<std::string>& SerialBaudNames() {
  static const std::vector<std::string> v{"110",   "300",   "600",    "1200",   "2400",
                                          "4800",  "9600",  "14400",  "19200",  "38400",
                                          "56000", "57600", "115200", "128000", "256000"};
  return v;
}
const std::vector<std::string>& SerialParityNames() {
  static const std::vector<std::string> v{"None", "Odd", "Even", "Mark", "Space"};
  return v;
}
// Here too the position is the setting: index 4 means 8 data bits.
const std::vector<std::string>& SerialDatabitNames() {
  static const std::vector<std::string> v{"4", "5", "6", "7", "8"};
  return v;
}
const std::vector<std::string>& SerialStopbitNames() {
  static const std::vector<std::string> v{"1", "1,5", "2"};
  return v;
}

// The COM choice shows each number with the device it opens.
std::vector<std::string> SerialComNames() {
  // The first entry stands for no port, which makes the index equal to the COM number.
  std::vector<std::string> names{Translate("Kein")};
  for (int i = 1; i <= 30; ++i) {
    std::string path = serial::ComDevicePath(i);
    names.push_back("COM " + std::to_string(i) + (path.empty() ? "" : "  " + path));
  }
  return names;
}

// The COM row moves the device first (its line settings go along), then the line rows set the
// settings of the port it now uses.
const TFieldTable<TSerialInterface>& TSerialInterface::Fields() {
  using F = TFieldOf<TSerialInterface>;
  using T = TSerialInterface;
  auto line = [](const char* name, auto get, auto set, const std::vector<std::string>& (*items)()) {
    return F::DialogOnly(name, get, set)
        .ComboRow(
            name, [items] { return items(); }, 90)
        .Verbatim();
  };
  // Until the device holds a port object, the rows show 9600, 8 data bits, no parity and 1 stop
  // bit (indexes 6, 4, 0, 0).
  static const TFieldTable<T> table{
      F::DialogOnly(
          "COM", [](const T& d) { return d.ComNumber; }, [](T& d, int n) { d.SelectCom(n); })
          .ComboRow("COM", &SerialComNames, 90)
          .Verbatim(),
      line(
          "Baud", [](const T& d) { return d.comm_ ? (int)d.comm_->BaudRate() : 6; },
          [](T& d, int v) { d.CommOf().SetBaudRate((TBaudRate)std::clamp(v, 0, 14)); },
          &SerialBaudNames),
      line(
          "Data", [](const T& d) { return d.comm_ ? (int)d.comm_->Databits() : 4; },
          [](T& d, int v) { d.CommOf().SetDatabits((TDataBits)std::clamp(v, 0, 4)); },
          &SerialDatabitNames),
      line(
          "Parity", [](const T& d) { return d.comm_ ? (int)d.comm_->Parity() : 0; },
          [](T& d, int v) { d.CommOf().SetParity((TParity)std::clamp(v, 0, 4)); },
          &SerialParityNames),
      line(
          "Stop", [](const T& d) { return d.comm_ ? (int)d.comm_->Stopbits() : 0; },
          [](T& d, int v) { d.CommOf().SetStopbits((TStopBits)std::clamp(v, 0, 2)); },
          &SerialStopbitNames),
  };
  return table;
}

// ---- the device ------------------------------------------------------------------------------

TSerialInterface::TSerialInterface(const TDeviceClass& row) : TIOInterface(row) {}

TSerialInterface::~TSerialInterface() = default;

namespace {
// The ports are updated even when SelectCom returns early because the number is unchanged.
void SelectComAndPropagate(TSerialInterface& d, int com) {
  d.SelectCom(com);
  d.PropagateBaseAddress();
}
}  // namespace

const TFieldTable<TSerialInterface>& ComNumberFields(TComField form) {
  using F = TFieldOf<TSerialInterface>;
  static const TFieldTable<TSerialInterface> none{};
  static const TFieldTable<TSerialInterface> byte{
      {F::RawByte("COM", &TSerialInterface::ComNumber, &SelectComAndPropagate)}};
  static const TFieldTable<TSerialInterface> integer{
      {F::Integer("COM", &TSerialInterface::ComNumber, &SelectComAndPropagate)}};
  switch (form) {
    case TComField::Byte: return byte;
    case TComField::Integer: return integer;
    default: return none;
  }
}

void TSerialInterface::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  if (Class().ComField != TComField::None) f.Fields(*this, ComNumberFields(Class().ComField));
  RecordClassFields(typeid(TSerialInterface), f);
}

TCate& TSerialInterface::CommOf() {
  // Also notices that ComNumber was changed without SelectCom: the object held is then not the one
  // listed under the number. ComNumber must lie between 0 and kMaxComNumber, as Acquire gives null
  // outside it.
  if (!comm_ || comm_ != SharedComTable().Find(ComNumber)) {
    bool created = false;
    comm_ = SharedComTable().Acquire(ComNumber, &created);
    // Only the device that created the object sets it up; one that joins later leaves the port as
    // it is.
    if (created) {
      comm_->SetReadBufferSize(16000);
      InitComm();
    }
  }
  return *comm_;
}

void TSerialInterface::SelectCom(int n) {
  // An invalid or unchanged number is ignored, so no line settings are copied either.
  if (n < 0 || n > kMaxComNumber || n == ComNumber) return;
  // Keeps the old object alive until its settings have been copied.
  std::shared_ptr<TCate> old = comm_ ? comm_ : SharedComTable().Find(ComNumber);
  bool created = false;
  auto next = SharedComTable().Acquire(n, &created);
  ComNumber = n;
  BaseAddress = (Word)n;
  // Must be set before InitComm, which works on comm_.
  comm_ = next;
  if (created) {
    next->SetReadBufferSize(16000);
    InitComm();
  }
  // Comes after InitComm, so the carried settings win over its defaults. They apply to all devices
  // on the new number: moving from a port at 9600 to one in use at 19200 sets that one to 9600.
  if (old) {
    next->SetBaudRate(old->BaudRate());
    next->SetParity(old->Parity());
    next->SetDatabits(old->Databits());
    next->SetStopbits(old->Stopbits());
    // The old number's object stays with the devices still on it and goes with the last one.
  }
}

void TSerialInterface::InitComm() {
  TCate& c = *comm_;
  if (c.Port() != NoPort) c.SetPort(NoPort);
}

// The ports hold a plain pointer, so this must run again whenever the device changes to another
// object. Ports that are not a TSerialPort are passed over.
void TSerialInterface::PropagateBaseAddress() {
  TCate& c = CommOf();
  for (auto& p : Ports)
    if (auto* s = dynamic_cast<TSerialPort*>(p.get())) s->Comm = &c;
  TIOInterface::PropagateBaseAddress();
}

void TSerialInterface::SimStart() {
  TCate& c = CommOf();
  // Skipped when another device has already opened the port, because InitComm would close it.
  if (!c.IsOpen()) InitComm();
  PropagateBaseAddress();
  std::string problem;
  // The first device on a number opens it and the others find it open. Number 0 opens nothing.
  if (ComNumber > 0 && (c.Port() != ComNumber || !c.IsOpen())) {
    try {
      c.SetPort((uint8_t)ComNumber);
      if (!c.IsOpen()) problem = c.OpenProblem();
    } catch (const ECommError& e) {
      // A failed opening becomes a message and the port goes back to NoPort; the simulation start
      // itself goes on.
      problem = "COM" + std::to_string(ComNumber) + " (" + c.OpenPath() + "): " + e.what();
      if (c.Port() != NoPort) c.SetPort(NoPort);
    }
  }
  TIOInterface::SimStart();
  // The device is made inert only after the base class has started it.
  if (!problem.empty()) SetInert(problem);
}

void TSerialInterface::ReportHangUp(const TCustomComm& c) {
  // This is called in each step; the fault check keeps one hang-up from being reported again and
  // again.
  if (!c.HungUp() || HasFault()) return;
  ReportFault(std::string(ByLanguage("Die Verbindung COM", "The line COM", "La liaison COM")) +
              std::to_string(c.Port()) + " (" + c.OpenPath() + ")" +
              ByLanguage(" wurde getrennt", " hung up",
                         " a \xE9t\xE9 coup\xE9"
                         "e"));
}

void TSerialInterface::SimStop() {
  TIOInterface::SimStop();
  TCate& c = CommOf();
  // What a device sent at its stop still reaches the line before the purge.
  c.DrainOutput();
  c.PurgeInput();
  c.PurgeOutput();
  // The first device to stop closes the port for all its users; those that follow find NoPort and
  // skip this.
  if (c.Port() != NoPort) c.SetPort(NoPort);
}

void TSerialInterface::ResetPins() {
  PropagateBaseAddress();
  TCate& c = CommOf();
  // Remembered before closing, since it is needed to open the same port again. With NoPort both
  // calls below are skipped.
  uint8_t port = c.Port();
  // What the devices sent at their start reaches the line before the reopening purges.
  c.DrainOutput();
  if (port != NoPort) c.SetPort(NoPort);
  if (port != c.Port()) c.SetPort(port);
  // Bytes that are waiting after the reopening are read and thrown away.
  uint8_t b;
  while (c.PendingInput() > 0) c.ReceiveBytes(&b, 1);
  TIOInterface::ResetPins();
}

void TSerialInterface::getKonfigData() {
  TIOInterface::getKonfigData();
  // Makes sure an object exists, so the rows show its real settings instead of the fallbacks.
  CommOf();
  SetPinEditorPorts();
  rows_ = std::make_unique<TFieldRows<TSerialInterface>>(*this, Fields());
  // Only the COM choice is added here; a device that wants the line settings calls
  // AddLineSettingRows afterwards, which needs rows_.
  rows_->Add(KonfigSheet(), "COM");
  AddClassRows(typeid(TSerialInterface));
}

void TSerialInterface::AddLineSettingRows() {
  for (const char* name : {"Baud", "Data", "Parity", "Stop"}) rows_->Add(KonfigSheet(), name);
}

void TSerialInterface::setKonfigData() {
  TIOInterface::setKonfigData();
  // Without a preceding getKonfigData there are no rows and nothing is committed. Committing can
  // change ComNumber and with it the port object.
  if (rows_) rows_->Commit();
  rows_.reset();
}

void TSerialInterface::UpdateInfo() {
  Info.clear();
  if (ComNumber > 0) Info.push_back(Name + ": Com " + std::to_string(ComNumber));
  else Info.push_back(Name + ": keine");
}

// Line settings are not written here, only the name and the number.
void TSerialInterface::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, "COM", ComNumber);
}

void TSerialInterface::ReadIni(TIniFile& ini, const std::string& section) {
  // A missing entry selects 0, no port; a number out of range leaves the current choice.
  SelectCom(ini.ReadInteger(section, "COM", 0));
}
