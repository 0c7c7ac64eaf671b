/*
 * Builds Modbus requests from a port's channels, sends them over a serial line or a TCP client,
 * and turns the answers into channel values and an error code. Both masters share the PDU
 * functions and differ in framing and in how they wait. Their step methods are small state
 * machines: a falling send clock sets SendRequested, a later step sends once RtuCurrent or
 * TcpCurrent is null, and a further step reads the answer and frees that pointer. The pointer is
 * common to the masters of one transport, so every path that ends a transaction has to clear it.
 * The macros at the end define one class per function and transport.
 */
#include "drivers/net/IO_Modbus.h"

#include <algorithm>
#include <cmath>

#include "drivers/net/NetDevice.h"
#include "drivers/serial/SerialDevice.h"
#include "hardware/HardwareClock.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "platform/TimeSource.h"

namespace {
// The RTU master in its transaction, or null: one request at a time on the lines.
TModbusRTU* RtuCurrent = nullptr;
// The same for the TCP masters.
TModbusTCP* TcpCurrent = nullptr;
// The transaction identifier of the next Modbus TCP request: 0 for the first of a run, then
// counting up, so that a late answer to an earlier request is told from the one awaited.
Word TcpNextTransaction = 0;
}  // namespace

std::string ModbusFunctionText(int function) {
  switch (function) {
    case 1: return "01 Read Coils";
    case 2: return "02 Read Discrete Inputs";
    case 3: return "03 Read Holding Registers";
    case 4: return "04 Read Input Registers";
    case 5: return "05 Write Single Coil";
    case 6: return "06 Write Single Register";
    case 15: return "15 Write Multiple Coils";
    case 16: return "16 Write Multiple Registers";
    default: return "Unsupported function " + std::to_string(function);
  }
}

namespace {
// Cuts the number off the text, "05 Write Single Coil" giving "Write Single Coil". This relies on
// each supported text starting with two digits and a space.
std::string FunctionLabel(int function) { return ModbusFunctionText(function).substr(3); }

// Turns a channel value into a 16-bit register: NaN gives 0, the rest is rounded and then limited,
// so 70000 becomes 65535 and -3 becomes 0. The limit comes before the cast, which could not
// represent values outside the range.
Word RegisterValue(const TPin& p) {
  Extended v = p.GetValue();
  if (std::isnan((double)v)) return 0;
  v = std::nearbyint(v);
  return (Word)std::clamp<Extended>(v, 0, 65535);
}

// Appends the high byte first, the order Modbus uses for its 16-bit fields; bits above the 16th
// are dropped.
void Put16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back((uint8_t)(v >> 8));
  b.push_back((uint8_t)v);
}
}  // namespace

// ---- the data port ------------------------------------------------------------------------------

TModbusDataPort::TModbusDataPort() {
  Name = "Transfer Data";
  Rebuild(5, 1);
}

// Throws away the present pins and makes new ones, so references to the old pins must not be kept
// across a call. The channel count is limited to 1..64 and ignored by functions 5 and 6, which is
// why callers read the real count back from Pins.size().
void TModbusDataPort::Rebuild(int function, int channels) {
  channels = std::clamp(channels, 1, 64);
  ClearPins();
  // Functions 1 to 4 read from the unit, so the device drives these pins; for the write functions
  // the circuit drives them and the request takes their values.
  bool input = function >= 1 && function <= 4;
  auto add = [&](const std::string& name, const std::string& shortName, Extended max) {
    AddPin(name, shortName, 0, max, false);
  };
  switch (function) {
    case 1:
    case 2:
      for (int n = 1; n <= channels; ++n)
        add((function == 1 ? "Coil status " : "Input status ") + std::to_string(n),
            (function == 1 ? "CL" : "IN") + std::to_string(n), 5.0L);
      break;
    case 3:
    case 4:
      for (int n = 1; n <= channels; ++n)
        add("Register status " + std::to_string(n), "REG" + std::to_string(n), 65535);
      break;
    case 5: add("Coil status", "CL", 5.0L); break;
    case 6: add("Register status", "REG", 65535); break;
    case 15:
      for (int n = 1; n <= channels; ++n)
        add("Coil status " + std::to_string(n), "CL" + std::to_string(n), 65535);
      break;
    // Function 16, and also any code not named above, gets register channels.
    default:
      for (int n = 1; n <= channels; ++n)
        add("Register status " + std::to_string(n), "REG" + std::to_string(n), 65535);
      break;
  }
  SetIsInput(input);
}

// ---- frames -------------------------------------------------------------------------------------

std::vector<uint8_t> ModbusRequestPdu(int function, int startAddress, const TIOPort& data) {
  // The quantity is not a parameter: it is the number of pins, so the port must have been rebuilt
  // for this function before. A code outside the switch yields just the function byte and the
  // address.
  std::vector<uint8_t> b;
  b.push_back((uint8_t)function);
  // Addresses are entered from 1 but sent from 0: 1 goes out as 0 and 65536 as 0xFFFF.
  Put16(b, (unsigned)(startAddress - 1) & 0xFFFF);
  int quantity = (int)data.Pins.size();
  switch (function) {
    case 1:
    case 2:
    case 3:
    case 4: Put16(b, (unsigned)quantity); break;
    case 5:
      // A single coil is written as FF 00 for on and 00 00 for off; above 2.5 counts as on, and a
      // port without pins sends off.
      b.push_back(!data.Pins.empty() && data.Pins[0]->GetValue() > 2.5L ? 0xFF : 0x00);
      b.push_back(0x00);
      break;
    case 6: Put16(b, data.Pins.empty() ? 0 : RegisterValue(*data.Pins[0])); break;
    case 15: {
      Put16(b, (unsigned)quantity);
      // Rounds up to whole bytes: 10 coils need (10 + 7) / 8 = 2. The first coil is bit 0 of the
      // first byte, so the tenth (i = 9) lands in byte 1, bit 1, and the unused bits stay 0.
      int count = (quantity + 7) / 8;
      b.push_back((uint8_t)count);
      std::vector<uint8_t> coils((size_t)count, 0);
      for (int i = 0; i < quantity; ++i)
        if (data.Pins[(size_t)i]->GetValue() > 2.5L)
          coils[(size_t)i / 8] |= (uint8_t)(1 << (i % 8));
      b.insert(b.end(), coils.begin(), coils.end());
      break;
    }
    case 16:
      Put16(b, (unsigned)quantity);
      // The byte count has to fit one byte; the port's limit of 64 channels keeps it at 128 or
      // less.
      b.push_back((uint8_t)(2 * quantity));
      for (int i = 0; i < quantity; ++i) Put16(b, RegisterValue(*data.Pins[(size_t)i]));
      break;
    default: break;
  }
  return b;
}

// Read answers carry function, byte count and data: 10 coils give 2 + 2 = 4 bytes, 10 registers 2
// + 20 = 22. A write answer has function, address and a value or quantity, 5 bytes whatever the
// quantity. The RTU master uses this to know when to stop reading.
size_t ModbusAnswerPduLength(int function, int quantity) {
  switch (function) {
    case 1:
    case 2: return 2 + (size_t)(quantity + 7) / 8;
    case 3:
    case 4: return 2 + 2 * (size_t)quantity;
    default: return 5;
  }
}

int ModbusApplyAnswer(int function, int quantity, const uint8_t* pdu, size_t n, TIOPort& data) {
  if (n == 0) return kModbusNoAnswer;
  // An exception answer repeats the function with its top bit set, followed by the code: 0x83 0x02
  // to function 3 returns 256 + 2 = 258.
  if (pdu[0] == (uint8_t)(function | 0x80))
    return n >= 2 ? kModbusException + pdu[1] : kModbusNoAnswer;
  if (pdu[0] != (uint8_t)function) return kModbusNoAnswer;
  // Keeps the loops below from indexing past the pins when the caller's quantity is larger than
  // the port.
  quantity = std::min<int>(quantity, (int)data.Pins.size());
  switch (function) {
    case 1:
    case 2: {
      size_t need = (size_t)(quantity + 7) / 8;
      // Both the byte count the unit states and the bytes that really arrived must cover the
      // channels. The test comes before the loop, so a short answer leaves the channels as they
      // were instead of setting some of them. A larger byte count is accepted and the surplus
      // ignored.
      if (n < 2 || pdu[1] < need || n < 2 + need) return kModbusNoAnswer;
      for (int i = 0; i < quantity; ++i)
        data.Pins[(size_t)i]->SetBool(pdu[2 + i / 8] & (1 << (i % 8)));
      return 0;
    }
    case 3:
    case 4: {
      size_t need = 2 * (size_t)quantity;
      if (n < 2 || pdu[1] < need || n < 2 + need) return kModbusNoAnswer;
      // High byte first: 0x12 0x34 gives 18 * 256 + 52 = 4660.
      for (int i = 0; i < quantity; ++i)
        data.Pins[(size_t)i]->SetValue((Extended)(pdu[2 + 2 * i] * 256 + pdu[3 + 2 * i]));
      return 0;
    }
    // Write answers hold nothing for the channels, so the function byte and the length decide.
    default: return n >= 5 ? 0 : kModbusNoAnswer;
  }
}

// The CRC starts at 0xFFFF and covers unit and PDU, so it has to be computed before its own two
// bytes are appended.
std::vector<uint8_t> ModbusRtuFrame(int unit, const std::vector<uint8_t>& pdu) {
  std::vector<uint8_t> f;
  f.push_back((uint8_t)unit);
  f.insert(f.end(), pdu.begin(), pdu.end());
  Word crc = 0xFFFF;
  for (uint8_t b : f) Crc16Update(b, crc);
  f.push_back((uint8_t)crc);
  f.push_back((uint8_t)(crc >> 8));
  return f;
}

std::vector<uint8_t> ModbusTcpFrame(int unit, const std::vector<uint8_t>& pdu, Word transaction) {
  std::vector<uint8_t> f;
  Put16(f, transaction);
  Put16(f, 0);
  // The length field counts what follows it, the unit byte and the PDU: a 5-byte PDU gives 6, in a
  // frame of 12 bytes.
  Put16(f, (unsigned)(pdu.size() + 1));
  f.push_back((uint8_t)unit);
  f.insert(f.end(), pdu.begin(), pdu.end());
  return f;
}

// ---- RTU ----------------------------------------------------------------------------------------

const TDeviceClass TModbusRTU::Row{
    .Name = "TModbusRTU",
    .TypeName = {"Funktion 05\rWrite Single Coil", "Function 05\rWrite Single Coil",
                 "Fonction 05\rWrite Single Coil"},
    .Prefix = "MBRTU-",
    .Label = {"Write Single Coil", "Write Single Coil", "Write Single Coil"},
    .DeviceName = {"Modbus/RTU", "Modbus/RTU", "Modbus/RTU"},
    .HelpContext = 36010,
    .Create = &ConstructDevice<TModbusRTU>,
};

// The delegated constructor has already set a name with the function label; this assignment
// replaces it.
TModbusRTU::TModbusRTU() : TModbusRTU(Row, 5) { Name = "Modbus/RTU"; }

// The order of the AddPort calls is fixed: ControlPort, StatusPort and DataPort cast Ports[0], [1]
// and [2] without a check. The step code likewise reaches the pins by index, so new pins belong at
// the end.
TModbusRTU::TModbusRTU(const TDeviceClass& row, int function) : TSerialInterface(row) {
  auto& control = AddPort<TRTUPort>();
  control.Name = "Control";
  control.AddPin("Unit-ID", "UID", 0, 255, false);
  control.AddPin("Send Clock", "|CLK", 0, 5.0L, false);
  control.SetIsInput(false);
  auto& status = AddPort<TRTUPort>();
  status.Name = "Status";
  status.AddPin("Error", "ERR", 0, 65535, false);
  status.AddPin("Connected", "CN", 0, 5.0L, false);
  status.AddPin("Busy", "BSY", 0, 5.0L, false);
  status.SetIsInput(true);
  AddPort<TModbusDataPort>();
  Function = function;
  DataPort().Rebuild(Function, 1);
  ChannelCount = (int)DataPort().Pins.size();
  Name = "Modbus/RTU-" + FunctionLabel(Function);
}

// Takes the line off its port, if it has one, before the settings go back to 9600 baud, 8 data
// bits, no parity and 1 stop bit.
void TModbusRTU::InitComm() {
  TCate& c = CommOf();
  if (c.Port() != NoPort) c.SetPort(NoPort);
  c.SetBaudRate(TBaudRate::b9600);
  c.SetDatabits(TDataBits::_8);
  c.SetParity(TParity::None);
  c.SetStopbits(TStopBits::_1);
  c.Multimeter = false;
  c.DuvorERO = false;
}

namespace {
// The start address and channel rows of both masters (no channel row for the functions of
// one channel).
template <class T>
TField<T> StartAddressField() {
  // Row entries are limited to 1..65536, the range that maps onto the 16-bit address once
  // ModbusRequestPdu has subtracted 1.
  return TFieldOf<T>::Integer("StartAddress", &T::StartAddress)
      .SpinRow("Start address", 1, 65536, 60)
      .Verbatim()
      .template RowSets<int>([](T& d, int a) { d.StartAddress = std::clamp(a, 1, 65536); });
}
// The data port's channel count; setKonfigData rebuilds the port from it.
template <class T>
TField<T> ChannelsField() {
  return TFieldOf<T>::DialogOnly(
             "Channels", [](const T& d) { return (int)d.Ports[2]->Pins.size(); },
             [](T& d, int n) { d.ChannelCount = n; })
      .SpinRow("Kan\xE4le", 1, 64, 60);
}
bool HasChannelsRow(int function) { return function != 5 && function != 6; }
// The response time-out row: 0..20000 ms.
TFieldRow TimeoutRow() { return {TRowKind::Spin, "Response timeout [ms]", 60, 0, 0, 0, 20000}; }
std::string FunctionCaption(int function) {
  return Translate("Funktion") + " " + ModbusFunctionText(function);
}
}  // namespace

const TFieldTable<TModbusRTU>& TModbusRTU::Fields() {
  using F = TFieldOf<TModbusRTU>;
  using T = TModbusRTU;
  // The line settings live in the shared object of the COM number (made when missing).
  auto line = [](const T& d) -> TCate& { return const_cast<T&>(d).CommOf(); };
  static const TFieldTable<T> table{
      {F::Integer("UnitID", &T::UnitID).Clamp(0, 255), StartAddressField<T>(),
       F::Integer("ResponseTimeout", &T::ResponseTimeout)
           .WithRow(TimeoutRow())
           .Verbatim()
           .RowSets<int>([](T& d, int ms) { d.ResponseTimeout = std::clamp(ms, 0, 20000); }),
       F::Integer("COM", &T::ComNumber, &T::SelectCom),
       F::Integer(
           "BaudRate", [line](const T& d) { return (int)line(d).BaudRate(); },
           [](T& d, int v) { d.CommOf().SetBaudRate((TBaudRate)v); })
           .Clamp(0, 14),
       F::Integer(
           "Parity", [line](const T& d) { return (int)line(d).Parity(); },
           [](T& d, int v) { d.CommOf().SetParity((TParity)v); })
           .Clamp(0, 4),
       F::Integer(
           "Databits", [line](const T& d) { return (int)line(d).Databits(); },
           [](T& d, int v) { d.CommOf().SetDatabits((TDataBits)v); })
           .Clamp(0, 4),
       F::Integer(
           "Stopbits", [line](const T& d) { return (int)line(d).Stopbits(); },
           [](T& d, int v) { d.CommOf().SetStopbits((TStopBits)v); })
           .Clamp(0, 2),
       ChannelsField<T>()},
      {},
      [](T& d, const TStagedFields&) {
        // The pins are the authority on the channel count, so the field is brought in line with
        // them after loading.
        d.ChannelCount = (int)d.DataPort().Pins.size();
        d.PropagateBaseAddress();  // the serial ports take the line of the COM number read
      }};
  return table;
}

void TModbusRTU::getKonfigData() {
  TSerialInterface::getKonfigData();
  SetPinEditorPorts();
  TPropSheet& sheet = KonfigSheet();
  sheet.AddCaptionProp(Translate("Parameter"));
  AddLineSettingRows();
  sheet.AddCaptionProp(FunctionCaption(Function));
  AddKonfigRow(Fields(), "StartAddress");
  // Functions 5 and 6 get no channel row, and a row may be left unedited; setKonfigData rebuilds
  // from ChannelCount in any case, so it must hold the present count beforehand.
  ChannelCount = (int)DataPort().Pins.size();
  if (HasChannelsRow(Function)) AddKonfigRow(Fields(), "Channels");
  sheet.AddCaptionProp(Translate("Optionen"));
  AddKonfigRow(Fields(), "ResponseTimeout");
}

void TModbusRTU::setKonfigData() {
  TSerialInterface::setKonfigData();
  // The count is read back after the rebuild because Rebuild may have limited it, or used one
  // channel for functions 5 and 6.
  DataPort().Rebuild(Function, ChannelCount);
  ChannelCount = (int)DataPort().Pins.size();
}

const TDriverFields* TModbusRTU::ClassFields() const { return DriverFields<TModbusRTU>(); }

void TModbusRTU::SimStart() {
  TSerialInterface::SimStart();
  // A run stopped in mid-transaction would leave the pointer set, and no RTU master could send in
  // the next run.
  RtuCurrent = nullptr;
  Waiting = false;
  SendRequested = false;
}

// Sends one request and takes the shared RTU slot. With the line closed nothing is written, but
// the master still waits, so the request ends through the time-out like an unanswered one.
void TModbusRTU::Send() {
  SentAt = hwclock::TickCount();
  request_ = ModbusRtuFrame(UnitID, ModbusRequestPdu(Function, StartAddress, DataPort()));
  TCate& c = CommOf();
  // What a slave said after the last answer was read belongs to no request.
  if (c.IsOpen()) {
    c.PurgeInput();
    c.SendBytes(request_.data(), (int)request_.size());
  }
  // Unit 0 is the Modbus broadcast, which no unit answers: the error is set to 0 at once, and
  // neither Waiting nor RtuCurrent is touched, leaving the slot free.
  if (UnitID != 0) {
    StatusPort().Pins[2]->SetBool(true);
    Waiting = true;
    RtuCurrent = this;
  } else {
    StatusPort().Pins[0]->SetValue(0);
  }
}

// Collects the rest of the answer, waiting if needed for what is left of the response time, then
// checks it and sets the error code. RtuCurrent stays set during the wait, so no other RTU master
// starts a request on top of this one.
void TModbusRTU::ReadResponse() {
  TCate& c = CommOf();
  TIOPort& status = StatusPort();
  int quantity = (int)DataPort().Pins.size();
  // Unit, PDU and two CRC bytes: function 3 with 2 registers expects 1 + 6 + 2 = 9.
  size_t expected = 1 + ModbusAnswerPduLength(Function, quantity) + 2;
  std::vector<uint8_t> got;
  auto take = [&] {
    if (!c.IsOpen()) return;
    uint8_t buf[300];
    // The inner min keeps the unsigned subtraction from wrapping when more bytes are in than
    // expected, which can happen once an exception has lowered expected to 5.
    size_t want = std::min(sizeof(buf), expected - std::min(expected, got.size()));
    if (want == 0) return;
    int n = c.ReceiveBytes(buf, (int)want);
    if (n > 0) got.insert(got.end(), buf, buf + n);
  };
  auto complete = [&] {
    take();
    // An exception answer is five bytes long.
    if (got.size() >= 2 && (got[1] & 0x80)) expected = 5;
    return got.size() >= expected;
  };
  uint64_t now = hwclock::TickCount();
  // Computed in floating point so that an overdue answer gives a negative rest, not a huge
  // unsigned one. With 2000 ms allowed and 300 ms gone, 1700 remain.
  double left = (double)ResponseTimeout - (double)(now - SentAt);
  if (!complete() && left > 0) net::WaitWhile(DataPort(), left, [&] { return !complete(); });
  RtuCurrent = nullptr;
  // Any byte received counts as connected, even if the frame is then refused; the error code tells
  // the two apart.
  status.Pins[1]->SetBool(!got.empty());
  int error = kModbusNoAnswer;
  // Unit, function and CRC are the least that can be checked; anything shorter keeps the no-answer
  // code.
  if (got.size() >= 4) {
    Word crc = 0xFFFF;
    for (size_t i = 0; i + 2 < got.size(); ++i) Crc16Update(got[i], crc);
    bool crcOk = got[got.size() - 2] == (uint8_t)crc && got[got.size() - 1] == (uint8_t)(crc >> 8);
    if (crcOk && got[0] == (uint8_t)UnitID)
      error = ModbusApplyAnswer(Function, quantity, got.data() + 1, got.size() - 3, DataPort());
  }
  status.Pins[0]->SetValue(error);
}

// One step of the master: while Waiting it looks for input or the time-out, otherwise it sends a
// pending request or reads the answer to its own. The send clock is examined last, also while
// waiting, so an edge during a transaction is kept for afterwards; several such edges make one
// request.
void TModbusRTU::MachEsJetzt() {
  if (!Running || net::AnyBusy(*this)) return;
  TRTUPort& control = ControlPort();
  TIOPort& status = StatusPort();
  UnitID = (int)std::clamp<int64_t>(control.Pins[0]->GetRounded(), 0, 255);
  if (Waiting) {
    TCate& c = CommOf();
    if (c.IsOpen() && c.PendingInput() > 0) Waiting = false;
    // A time-out does not free the slot here. Waiting ends, and the next step goes into
    // ReadResponse, which has no time left to wait, clears RtuCurrent and sets the error code.
    if (hwclock::TickCount() - SentAt > (uint64_t)ResponseTimeout) {
      Waiting = false;
      status.Pins[1]->SetBool(false);
    }
  } else {
    // While another master holds the slot, SendRequested stays set and the attempt is repeated on
    // later steps.
    if (SendRequested && RtuCurrent == nullptr) {
      Send();
      SendRequested = false;
      return;
    }
    if (RtuCurrent == this) ReadResponse();
    status.Pins[2]->SetBool(false);
  }
  uint8_t level = control.Pins[1]->GetValue() > 2.5L ? 1 : 0;
  // LastClock starts at 0, so a clock that is low from the beginning triggers nothing; it has to
  // go above 2.5 and come back.
  if (level != control.LastClock) {
    control.LastClock = level;
    if (level == 0) SendRequested = true;
  }
}

// ---- TCP ----------------------------------------------------------------------------------------

const TDeviceClass TModbusTCP::Row{
    .Name = "TModbusTCP",
    .TypeName = {"Funktion 05\rWrite Single Coil", "Function 05\rWrite Single Coil",
                 "Fonction 05\rWrite Single Coil"},
    .Prefix = "MBTCP-",
    .Label = {"Write Single Coil", "Write Single Coil", "Write Single Coil"},
    .DeviceName = {"Modbus/TCP", "Modbus/TCP", "Modbus/TCP"},
    .HelpContext = 36010,
    .Create = &ConstructDevice<TModbusTCP>,
};

TModbusTCP::TModbusTCP() : TModbusTCP(Row, 5) { Name = "Modbus/TCP"; }

// Reuses the two ports of TPureTCP as Control and Status, with the first status pin turned into
// the error code, and adds the data port, which must become Ports[2] for DataPort().
TModbusTCP::TModbusTCP(const TDeviceClass& row, int function) : TPureTCP(row) {
  Port = 502;
  Mode = 2;
  TPureTCPPort& control = ControlPort();
  control.Name = "Control";
  control.ClearPins();
  control.AddPin("Send Clock", "|CLK", 0, 5.0L, false);
  control.SetIsInput(false);
  TPureTCPPort& status = StatusPort();
  status.Name = "Status";
  status.Pins[0]->Name = "Error";
  status.Pins[0]->ShortName = "ERR";
  status.Pins[0]->RangeMax = 65535;
  AddPort<TModbusDataPort>();
  Function = function;
  DataPort().Rebuild(Function, 1);
  ChannelCount = (int)DataPort().Pins.size();
  Name = "Modbus/TCP-" + FunctionLabel(Function);
}

const TFieldTable<TModbusTCP>& TModbusTCP::Fields() {
  using F = TFieldOf<TModbusTCP>;
  using T = TModbusTCP;
  // The unit is a setting here, while the RTU master reads it from a Control pin at each step.
  static const TFieldTable<T> table{
      {F::Integer("UnitID", &T::UnitID).Clamp(0, 255).SpinRow("Unit ID", 0, 255, 60).Verbatim(),
       StartAddressField<T>(), ChannelsField<T>(),
       // The base's read time-out, which this device's answers wait for.
       F::DialogOnly("ResponseTimeout", &T::TimeoutMs)
           .WithRow(TimeoutRow())
           .Verbatim()
           .RowSets<int>([](T& d, int ms) { d.TimeoutMs = std::clamp(ms, 0, 20000); })},
      {},
      [](T& d, const TStagedFields&) { d.ChannelCount = (int)d.DataPort().Pins.size(); }};
  return table;
}

void TModbusTCP::getKonfigData() {
  // Goes to TIOInterface directly, past TPureTCP, and picks just the host and port rows from that
  // class's fields.
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  TPropSheet& sheet = KonfigSheet();
  sheet.AddCaptionProp("TCP");
  AddKonfigRow(TPureTCP::Fields(), "HostIP");
  AddKonfigRow(TPureTCP::Fields(), "PortText");
  sheet.AddCaptionProp(FunctionCaption(Function));
  AddKonfigRow(Fields(), "StartAddress");
  ChannelCount = (int)DataPort().Pins.size();
  if (HasChannelsRow(Function)) AddKonfigRow(Fields(), "Channels");
  sheet.AddCaptionProp(Translate("Optionen"));
  AddKonfigRow(Fields(), "UnitID");
  AddKonfigRow(Fields(), "ResponseTimeout");
}

void TModbusTCP::setKonfigData() {
  TIOInterface::setKonfigData();
  Mode = 2;
  DataPort().Rebuild(Function, ChannelCount);
  ChannelCount = (int)DataPort().Pins.size();
}

const TDriverFields* TModbusTCP::ClassFields() const { return DriverFields<TModbusTCP>(); }

void TModbusTCP::SimStart() {
  // Set before the base starts, so that a run begins with this mode whatever the field held.
  Mode = 2;
  TPureTCP::SimStart();
  TcpCurrent = nullptr;
  TcpNextTransaction = 0;
  SendRequested = false;
}

// Writes the request, then arms the client for the answer. The identifier and the tick count are
// kept because ReadResponse needs them to recognise a late answer and to work out the time left.
// The counter is 16 bits wide and goes from 65535 back to 0.
void TModbusTCP::Send() {
  transaction_ = TcpNextTransaction++;
  std::vector<uint8_t> frame =
      ModbusTcpFrame(UnitID, ModbusRequestPdu(Function, StartAddress, DataPort()), transaction_);
  Client->Write(std::string(frame.begin(), frame.end()));
  StatusPort().Pins[2]->SetBool(true);
  Client->Settings = RxSettings();
  sentAt_ = timing::Time().TickCount();
  Client->Arm(TimeoutMs);
  TcpCurrent = this;
}

bool TModbusTCP::ReadResponse() {
  std::string data = Client->Received();
  int quantity = (int)DataPort().Pins.size();
  int error = kModbusNoAnswer;
  // Header: transaction, protocol (0), length, unit; the PDU follows.
  if (data.size() >= 8) {
    const auto* b = (const uint8_t*)data.data();
    // A well-formed frame with another identifier belongs to an earlier request. Reception is
    // armed again for the remainder only, so that late answers cannot stretch the time-out: after
    // 500 of 2000 ms it gets 1500. Once the time is used up, the request ends as unanswered.
    if (b[2] == 0 && b[3] == 0 && (Word)(b[0] << 8 | b[1]) != transaction_) {
      uint64_t waited = timing::Time().TickCount() - sentAt_;
      if (TimeoutMs <= 0 || waited < (uint64_t)TimeoutMs) {
        Client->Arm(TimeoutMs <= 0 ? 0 : TimeoutMs - (int)waited);
        return false;
      }
    } else if (b[2] == 0 && b[3] == 0 && b[6] == (uint8_t)UnitID) {
      // The unit is byte 6, so the PDU begins at byte 7.
      error = ModbusApplyAnswer(Function, quantity, b + 7, data.size() - 7, DataPort());
    }
  }
  TcpCurrent = nullptr;
  StatusPort().Pins[0]->SetValue(error);
  return true;
}

// One step of the TCP master. An armed client is still receiving, so sending and reading wait
// until it is not, while the send clock is watched in either case. Without a connection the clock
// is not examined, but a request already noted stays set and goes out after reconnecting.
void TModbusTCP::MachEsJetzt() {
  if (!Running || net::AnyBusy(*this) || !Client) return;
  TPureTCPPort& control = ControlPort();
  TPureTCPPort& status = StatusPort();
  bool connected = Client->Connected();
  if (connected) {
    if (!Client->Armed()) {
      if (SendRequested && TcpCurrent == nullptr) {
        Send();
        SendRequested = false;
        return;
      }
      // When reception was armed again the step ends here, so the busy pin stays on and the slot
      // stays taken.
      if (TcpCurrent == this && !ReadResponse()) return;
      status.Pins[2]->SetBool(false);
    }
    uint8_t level = control.Pins[0]->GetValue() > 2.5L ? 1 : 0;
    if (level != control.LastSend) {
      control.LastSend = level;
      if (level == 0) SendRequested = true;
    }
  } else {
    status.Pins[0]->SetValue(kModbusNoConnection);
    // The answer is lost with the connection; without this the other TCP masters would stay
    // blocked.
    if (TcpCurrent == this) TcpCurrent = nullptr;
    if (!Client->Connecting()) ReconnectCheck(3000);
  }
  status.Pins[1]->SetBool(connected);
}

// ---- the classes --------------------------------------------------------------------------------

#define QD_MODBUS_ROW(Cls, Base, F, Family, Pfx, Num, Lbl, Page, Order)                           \
  const TDeviceClass Cls::Row{                                                                    \
      .Name = #Cls,                                                                               \
      .TypeName = {"Funktion " Num "\r" Lbl, "Function " Num "\r" Lbl, "Fonction " Num "\r" Lbl}, \
      .LibraryPage = Page,                                                                        \
      .Prefix = Pfx,                                                                              \
      .Label = {Lbl, Lbl, Lbl},                                                                   \
      .DeviceName = {Family "-" Lbl, Family "-" Lbl, Family "-" Lbl},                             \
      .HelpContext = 36010,                                                                       \
      .Create = &ConstructDevice<Cls>,                                                            \
      .LibraryOrder = Order,                                                                      \
  };                                                                                              \
  Cls::Cls() : Base(Row, F) {}

// Defines the RTU and the TCP class of one function from the same number and label, so the two
// families cannot drift apart. Each suffix needs its class declarations in the header.
#define QD_MODBUS_PAIR(Suffix, Order, F, Num, Lbl)                                    \
  QD_MODBUS_ROW(TModbusRTU_##Suffix, TModbusRTU, F, "Modbus/RTU", "MBRTU-", Num, Lbl, \
                "ModbusRTU.bib", Order)                                               \
  QD_MODBUS_ROW(TModbus_##Suffix, TModbusTCP, F, "Modbus/TCP", "MBTCP-", Num, Lbl,    \
                "ModbusTCP.bib", Order)

// The second argument is the place in the library and the third the function code that drives the
// device; they part ways from WriteCoils on, which is seventh but function 15. The quoted number
// is display text and has to be kept equal to the code by hand.
QD_MODBUS_PAIR(ReadCoils, 1, 1, "01", "Read Coils")
QD_MODBUS_PAIR(ReadDiscreteInputs, 2, 2, "02", "Read Discrete Inputs")
QD_MODBUS_PAIR(ReadRegs, 3, 3, "03", "Read Holding Registers")
QD_MODBUS_PAIR(ReadInputRegs, 4, 4, "04", "Read Input Registers")
QD_MODBUS_PAIR(WriteSingleCoil, 5, 5, "05", "Write Single Coil")
QD_MODBUS_PAIR(WriteSingleReg, 6, 6, "06", "Write Single Register")
QD_MODBUS_PAIR(WriteCoils, 7, 15, "15", "Write Multiple Coils")
QD_MODBUS_PAIR(WriteRegs, 8, 16, "16", "Write Multiple Registers")
