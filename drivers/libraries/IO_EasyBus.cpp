/*
 * Runs EasyBus commands through the vendor library, each in a thread of its own so that the
 * simulation does not wait for the bus. A falling edge on the trigger pin marks a device as
 * Pending; the static list EasyBusDevices and the index EasyBusTurn decide which device may start
 * a transfer. MachEsJetzt starts the thread with copies of the Send pins and, in a later step,
 * puts the results on the Receive pins and passes the turn. The first SimStop waits for the
 * transfers of all listed devices before it closes the port.
 */
#include "drivers/libraries/IO_EasyBus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "drivers/libraries/VendorLibraries.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

TVendorLibrary& Lib() { return VendorLibrary(TVendorLib::EasyBus); }

// Pin positions follow the AddPin calls of the port constructors. VAL, INT and PRI have the same
// positions in both ports; position 3 is the trigger in one and busy in the other.
enum { kVal, kInt, kPri, kTrg };  // Send pins
enum { kBsy = 3 };                // Receive: VAL, INT, PRI, BSY

// Round to the nearest integer, halves to even, within the 32-bit range.
int32_t RoundInt(long double x) {
  // NaN is the only value unequal to itself; it would pass through the clamp and has no integer
  // result.
  if (!(x == x)) return 0;
  // Clamped before the cast, because converting an out-of-range value is undefined. In the default
  // rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  x = std::clamp(x, -2147483648.0L, 2147483647.0L);
  return int32_t(std::nearbyint(x));
}
}  // namespace

// ---- the transfer thread ----

std::function<void()> TEasyBus::BeforeTransmit;

// Hands the library pointers to Priority, Value and IntValue, so results can replace the inputs
// there. The owner must leave these fields alone until terminated_ is set, and the object must
// outlive the thread, which captures this.
void TTransmitThread::Start() {
  thread_ = std::thread([this] {
    if (TEasyBus::BeforeTransmit) TEasyBus::BeforeTransmit();
    if (transmit_) transmit_(Address, Function, &Priority, &Value, &IntValue);
    // Stored last and with release order, so that a reader who sees the flag with acquire order
    // also sees the results.
    terminated_.store(true, std::memory_order_release);
  });
}

// May be called repeatedly or without a start, since a thread that was joined or never started is
// not joinable.
void TTransmitThread::Wait() {
  if (thread_.joinable()) thread_.join();
}

// ---- ports ----

TEasyBusOutPort::TEasyBusOutPort() {
  Name = "Send";
  AddPin("Floating point value", "VAL", 0, 5.0L, false);
  AddPin("Integer value", "INT", 0, 5.0L, false);
  AddPin("Priority value", "PRI", 0, 5.0L, false);
  AddPin("Trigger transmission", "|TRG", 0, 5.0L, false);
  SetIsInput(false);
}

TEasyBusInPort::TEasyBusInPort() {
  Name = "Receive";
  AddPin("Floating point value", "VAL", 0, 5.0L, false);
  AddPin("Integer value", "INT", 0, 5.0L, false);
  AddPin("Priority value", "PRI", 0, 5.0L, false);
  AddPin("Busy", "BSY", 0, 5.0L, false);
  SetIsInput(true);
}

// ---- the device ----

std::unique_ptr<std::vector<TEasyBus*>> TEasyBus::EasyBusDevices;
// Index into EasyBusDevices of the device that may use the bus.
int TEasyBus::EasyBusTurn = 0;

const TDeviceClass TEasyBus::Row{
    .Name = "TEasyBus",
    .TypeName = {"EasyBus"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "EsyB-",
    .DeviceName = {"EasyBus - EBTransmit"},
    .Create = &ConstructDevice<TEasyBus>,
    .DriverFiles = {"B32E.drv"},
};

TEasyBus::TEasyBus() : TIOInterface(Row) {
  OutPort = &AddPort<TEasyBusOutPort>();
  InPort = &AddPort<TEasyBusInPort>();
  OutputCount = 4;
}

TEasyBus::~TEasyBus() {
  Thread.reset();  // waits for a transfer still running
  // The list holds plain pointers, so a destroyed device has to leave it.
  if (EasyBusDevices) std::erase(*EasyBusDevices, this);
}

// The address row shows at most 255; OK takes what it shows.
const TFieldTable<TEasyBus>& TEasyBus::Fields() {
  using F = TFieldOf<TEasyBus>;
  static const TFieldTable<TEasyBus> table = TFieldTable<TEasyBus>{
      {
          F::Integer("Converter", &TEasyBus::Converter)
              .ComboRow(
                  "Converter", [] { return ConverterNames(); }, 250)
              .Verbatim(),
          F::Integer("ComPort", &TEasyBus::ComPort)
              .ComboRow(
                  "COM", [] { return ComNames(); }, 80)
              .Verbatim(),
          F::Integer("Function", &TEasyBus::Function)
              .ComboRow(
                  "Function", [] { return FunctionNames(); }, 250)
              .Verbatim(),
          F::DialogOnly(
              "Address", [](const TEasyBus& d) { return std::min<int>(d.BaseAddress, 255); },
              [](TEasyBus& d, int v) { d.SetAddress(Word(v)); })
              .Clamp(0, 255)
              .SpinRow("Adresse", 0, 255, 60)
              .Suffix(" [0..255]"),
      }}.Shown({.Rows = {"ComPort", "Converter", "Address", "Function"}});
  return table;
}
const TDriverFields* TEasyBus::ClassFields() const { return DriverFields<TEasyBus>(); }

// Position n is COM n and 0 is none, so the chosen index is the port number that SimStart hands to
// EBOpenCom.
const std::vector<std::string>& TEasyBus::ComNames() {
  static std::vector<std::string> names;
  if (names.empty()) {
    names.push_back(Translate("Kein"));
    for (int n = 1; n <= 30; ++n) names.push_back("COM " + std::to_string(n));
  }
  return names;
}

// Numbers without a name still get an entry, so that the index equals the converter code.
const std::vector<std::string>& TEasyBus::ConverterNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (int n = 0; n < 20; ++n) {
      const char* name = n == 0   ? "EB2000"
                         : n == 1 ? "EB3000"
                         : n == 6 ? "EBW1,EBW64,EBW240"
                         : n == 7 ? "EBW64E (universal Echo)"
                         : n == 8 ? "GRS3100, GRS3105 (for hand-held devices)"
                                  : "";
      v.push_back(std::to_string(n) + " " + name);
    }
    return v;
  }();
  return names;
}

// The index is the function code, so codes without a name get an entry too; entry 6 reads "6
// EB_GetMinValue". A code added to kNamed must stay within 0..512, since it indexes the vector
// directly.
const std::vector<std::string>& TEasyBus::FunctionNames() {
  static const std::vector<std::string> names = [] {
    struct Named {
      int Code;
      const char* Name;
    };
    static const Named kNamed[] = {{0, "EB_GetValue"},
                                   {1, "EB_SetValue"},
                                   {3, "EB_GetStatus"},
                                   {6, "EB_GetMinValue"},
                                   {7, "EB_GetMaxValue"},
                                   {12, "EB_GetSerialNumber"},
                                   {13, "EB_SetNewAddress"},
                                   {14, "EB_GetAddress"},
                                   {22, "EB_GetMinAlarm"},
                                   {23, "EB_GetMaxAlarm"},
                                   {24, "EB_GetAlarmdelay"},
                                   {25, "EB_GetAlarmfunction"},
                                   {32, "EB_GetConfigFlag"},
                                   {100, "EB_SetStatus"},
                                   {102, "EB_SetMinAlarm"},
                                   {103, "EB_SetMaxAlarm"},
                                   {104, "EB_SetAlarmdelay"},
                                   {105, "EB_SetAlarmfunction"},
                                   {160, "EB_SetConfigFlag"},
                                   {174, "EB_ClearMinValue"},
                                   {175, "EB_ClearMaxValue"},
                                   {176, "EB_GetMinRange"},
                                   {177, "EB_GetMaxRange"},
                                   {178, "EB_GetUnitCode"},
                                   {179, "EB_GetDecimalPoint"},
                                   {180, "EB_GetMeasCode"},
                                   {191, "EB_SetDispMeasCode"},
                                   {192, "EB_SetDispMinRange"},
                                   {193, "EB_SetDispMaxRange"},
                                   {194, "EB_SetDispUnitCode"},
                                   {195, "EB_SetDispDecPoint"},
                                   {199, "EB_GetDispMeasuring"},
                                   {200, "EB_GetDispMinRange"},
                                   {201, "EB_GetDispMaxRange"},
                                   {202, "EB_GetDispUnitCode"},
                                   {203, "EB_GetBatteryState"},
                                   {204, "EB_GetDispDecPoint"},
                                   {208, "EB_GetChannelcount"},
                                   {210, "EB_GetElectrodeState"},
                                   {214, "EB_GetSlopeCorrection"},
                                   {215, "EB_SetSlopeCorrection"},
                                   {216, "EB_GetOffsetCorrection"},
                                   {217, "EB_SetOffsetCorrection"},
                                   {218, "EB_GetCorrFactor"},
                                   {219, "EB_SetCorrFactor"},
                                   {220, "EB_GetAltitude"},
                                   {221, "EB_SetAltitude"},
                                   {222, "EB_GetPowerOffTime"},
                                   {223, "EB_SetPowerOffTime"},
                                   {224, "EB_GetLoggerData"},
                                   {225, "EB_GetLoggerCycle"},
                                   {226, "EB_SetLoggerCycle"},
                                   {227, "EB_StartLogger"},
                                   {228, "EB_GetLoggerCount"},
                                   {229, "EB_GetLoggerstate"},
                                   {233, "EB_GetRealtimeClock"},
                                   {234, "EB_SetRealtimeClock"},
                                   {236, "EB_GetLoggerSize"},
                                   {240, "EB_Reset"},
                                   {248, "EB_ModuleSpecific"},
                                   {254, "EB_GetSoftwareInfo"}};
    std::vector<std::string> v;
    for (int code = 0; code <= 512; ++code) v.push_back(std::to_string(code));
    for (const Named& n : kNamed) v[size_t(n.Code)] += std::string(" ") + n.Name;
    return v;
  }();
  return names;
}

void TEasyBus::PrepareHardware() {
  TIOInterface::PrepareHardware();
  Lib().Load();  // a missing library leaves the device idle, without a message
}

// Each device joins the list, which the first one creates, and the turn goes back to its first
// entry.
void TEasyBus::SimStart() {
  if (!EasyBusDevices) EasyBusDevices = std::make_unique<std::vector<TEasyBus*>>();
  EasyBusDevices->push_back(this);
  EasyBusTurn = 0;
  Pending = false;
  Thread.reset();
  if (Lib().LibraryLoaded()) Lib().Call(dll::easybus::EBOpenCom, ComPort, 4800, Converter);
  TIOInterface::SimStart();
  // A trigger that is low at the start causes no transfer: the pin must be seen high and then low.
  if (OutPort->Pins.size() > kTrg) OutPort->Pins[kTrg]->LastState = 0;
}

// The device stopped first waits for every thread and drops the list; those stopped later find no
// list and deal only with their own thread.
void TEasyBus::SimStop() {
  // The bus port closes only once no transfer runs on it, whichever device started it.
  if (EasyBusDevices) {
    for (TEasyBus* d : *EasyBusDevices)
      if (d->Thread) d->Thread->Wait();
    EasyBusDevices.reset();
  }
  if (Thread) Thread->Wait();
  Thread.reset();
  Pending = false;
  TIOInterface::SimStop();
  if (Lib().LibraryLoaded()) Lib().Call(dll::easybus::EBCloseCom);
}

// With three devices the turn runs 0, 1, 2, 0.
void TEasyBus::PassTurn() {
  if (!EasyBusDevices || EasyBusDevices->empty()) return;
  if (++EasyBusTurn >= int(EasyBusDevices->size())) EasyBusTurn = 0;
}

// Watches the trigger, shows Pending on BSY and, if this device has the turn, moves on by one
// stage: pass the turn when idle, start the thread, or collect its results. The turn stays here
// while the thread runs, which keeps the devices from starting transfers side by side.
void TEasyBus::MachEsJetzt() {
  if (!Running || !Lib().LibraryLoaded() || OutPort->Pins.size() <= kTrg ||
      InPort->Pins.size() <= kBsy)
    return;
  TPin& trg = *OutPort->Pins[kTrg];
  uint8_t t = trg.GetBool() ? 1 : 0;
  // The edge is noted even when another device has the turn, and Pending keeps it until then. More
  // edges while Pending is set do not queue further transfers.
  if (t != trg.LastState) {
    if (!t) Pending = true;  // falling edge
    trg.LastState = t;
  }
  // Written before the results are collected, so BSY falls only in a step after the new values
  // reached the pins.
  InPort->Pins[kBsy]->SetValue(Pending ? 5.0L : 0.0L);
  if (!EasyBusDevices || EasyBusTurn < 0 || EasyBusTurn >= int(EasyBusDevices->size()) ||
      (*EasyBusDevices)[size_t(EasyBusTurn)] != this)
    return;
  if (!Thread) {
    if (!Pending) {
      PassTurn();
      return;
    }
    Thread = std::make_unique<TTransmitThread>(Lib().Fn(dll::easybus::EBTransmit));
    // The inputs are copied before Start, so the transfer works on its own values and not on the
    // pins.
    Thread->Address = OutPort->BaseAddress;
    Thread->Function = Function;
    Thread->Value = double(OutPort->Pins[kVal]->GetValue());
    Thread->IntValue = RoundInt(OutPort->Pins[kInt]->GetValue());
    Thread->Priority = RoundInt(OutPort->Pins[kPri]->GetValue());
    Thread->Start();
    return;
  }
  if (!Thread->Terminated()) return;  // still on the bus: the next step looks again
  InPort->Pins[kVal]->SetValue(Thread->Value);
  InPort->Pins[kInt]->SetValue(Thread->IntValue);
  InPort->Pins[kPri]->SetValue(Thread->Priority);
  // The results live in the thread object and must be read before it goes.
  Thread.reset();
  PassTurn();
  Pending = false;
}

// Only the name and address go into this section; Converter, ComPort and Function are covered by
// the field table instead.
void TEasyBus::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

void TEasyBus::ReadIni(TIniFile& ini, const std::string& section) {
  BaseAddress = HexToWord(ini.ReadString(section, "Device", "0000"));
  // MachEsJetzt takes the bus address from OutPort, so a new address has to reach the ports as
  // well.
  PropagateBaseAddress();
}
