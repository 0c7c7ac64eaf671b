/*
 * Drives measuring devices through controls that TLibadxManager hands out by name. A device's
 * SimStart acquires the control, passes the pointer to its ports and then starts the base class;
 * SimStop stops the base class first, releases the name and clears the pointers. In between, the
 * ports' MachEsJetzt is called step by step and does nothing while its Control is null. Each port
 * thins out its hardware traffic, either with a 50 ms interval or with a countdown of 100 steps,
 * and the output ports write a pin only when it has changed or when a run has just begun.
 */
#include "drivers/libraries/IO_BMC_LIBADX.h"

#include <charconv>
#include <cmath>

#include "drivers/libraries/VendorLibraries.h"
#include "services/Desktop.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr uint32_t kPollMs = 50;
constexpr size_t kDigitalOption = 2;  // the pin's option byte marking a digital pin

std::string Num(int n) { return std::to_string(n); }

// Numbers count consecutive pins from first, so first 0 and count 16 give AIn0 to AIn15, while
// first 1 and count 4 give "DOUT 1" to "DOUT 4". The pin's place in Pins starts at 0 in both
// cases.
void AddPins(TIOPort& port, const std::string& longPrefix, const std::string& shortPrefix,
             int first, int count, Extended min, Extended max, bool digital) {
  for (int n = first; n < first + count; ++n) {
    TPin& p = port.AddPin(longPrefix + Num(n), shortPrefix + Num(n), min, max, false);
    p.Options[kDigitalOption] = digital ? 1 : 0;
  }
}

// A decimal integer, or false (the text is no number).
bool ParseInt(const std::string& text, int32_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  int32_t v = 0;
  // Success needs the whole text to be consumed: "12" and "-5" pass, while "12a", " 12", "+5" and
  // a number too large for 32 bits fail. On failure value keeps what it held.
  auto [end, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || end != last || text.empty()) return false;
  value = v;
  return true;
}

void ReportNotANumber(const std::string& text) {
  // The accented letters are written as single Latin-1 bytes, so the texts must not be turned into
  // UTF-8 literals.
  ShowUserError("'" + text + "' " +
                ByLanguage("ist kein g\xFCltiger Integerwert", "is not a valid integer value",
                           "n'est pas une valeur enti\xE8re valide"));
}
}  // namespace

// ---- the AD16f ports ----

namespace bmc {
TAinPort::TAinPort() {
  Name = "Analog IN (AutoRange)";
  AddPins(*this, "AIn", "AI", 0, 16, -10.0L, 10.0L, false);
  // Every channel begins with code 3, the widest range. The member's own initialiser would leave
  // them all at 0, the finest.
  RangeCode.fill(3);
  SetIsInput(true);
}

// Handles one channel per call and then moves on, so a full round over the used inputs takes many
// calls. An unused pin is skipped before the interval is asked, which means it costs one call but
// no 50 ms wait.
void TAinPort::MachEsJetzt() {
  if (!Running || !Control || Pins.empty()) return;
  TPin& p = *Pins[Channel % Pins.size()];
  // Wraps from channel 15 back to 0, which keeps Channel a valid index into both Pins and
  // RangeCode.
  auto advance = [this] { Channel = uint8_t((Channel + 1) % 16); };
  if (!p.Used) {
    advance();
    return;
  }
  if (!IntervalElapsed(kPollMs)) return;
  // Codes 0, 1 and 2 are kept for readings up to 1, 2 and 5; code 3 covers everything above. The
  // code found for a channel is remembered, so the next visit begins near the right range.
  int32_t c = Channel, r = RangeCode[size_t(c)];
  // Step the range down while the last reading fits a finer one, measure, and step it up again
  // (measuring anew) while the reading overflows the range.
  if (std::fabs(double(p.GetValue())) < 5 && r > 2) --r;
  // The three tests build on each other, so one call can go down several steps. A last reading of
  // 0.5 with code 3 passes through 2 and 1 to 0 before anything is measured.
  if (std::fabs(double(p.GetValue())) < 2 && r > 1) --r;
  if (std::fabs(double(p.GetValue())) < 1 && r > 0) --r;
  // Channels count from 1 in the control's calls and from 0 in this class.
  p.SetValue(Control->AnalogIn(c + 1, r));
  const double limits[] = {1, 2, 5};
  // Each step up measures again and the next test looks at the new value. From code 0 with an
  // input reading 3, the first two tests raise the code to 1 and then 2, and the third leaves it
  // there because 3 does not exceed 5. The condition r < k + 1 prevents a step when the range is
  // already wide enough.
  for (int k = 0; k < 3; ++k)
    if (std::fabs(double(p.GetValue())) > limits[k] && r < k + 1) {
      ++r;
      p.SetValue(Control->AnalogIn(c + 1, r));
    }
  RangeCode[size_t(c)] = uint8_t(r);
  advance();
}

TAoutPort::TAoutPort() {
  Name = "Analog OUT";
  AddPins(*this, "AOut", "AO", 0, 2, -10.0L, 10.0L, false);
  SetIsInput(false);
}

void TAoutPort::MachEsJetzt() {
  if (!Running || !Control || !IntervalElapsed(kPollMs)) return;
  for (int i = 0; i < 2 && Running; ++i) {
    TPin& p = *Pins[size_t(i)];
    Extended v = p.GetValue();
    // Only a changed value is sent. LastValue is updated after the call has returned, so a call
    // that throws leaves the change pending for a later step.
    if (v == p.LastValue) continue;
    Control->AnalogOut(i + 1, 0, float(v));
    p.LastValue = v;
  }
}

TDinPort::TDinPort() {
  Name = "Digital IN";
  AddPins(*this, "DIn", "DI", 0, 4, 0, 5.0L, true);
  SetIsInput(true);
}

void TDinPort::MachEsJetzt() {
  if (!Running || !Control || !IntervalElapsed(kPollMs)) return;
  for (int line = 0; line < 4 && Running; ++line)
    Pins[size_t(line)]->SetBool(Control->DigitalInLine(1, line));
}

TDoutPort::TDoutPort() {
  Name = "Digital OUT";
  AddPins(*this, "DOut", "DO", 0, 4, 0, 5.0L, true);
  SetIsInput(false);
}

void TDoutPort::MachEsJetzt() {
  if (!Running || !Control || !IntervalElapsed(kPollMs)) return;
  for (int line = 0; line < 4 && Running; ++line) {
    TPin& p = *Pins[size_t(line)];
    uint8_t state = p.GetBool() ? 1 : 0;
    // The comparison is on the logic state, so a voltage change that does not alter GetBool sends
    // nothing.
    if (state == p.LastState) continue;
    Control->DigitalOutLine(2, line, state != 0);
    p.LastState = state;
  }
}
}  // namespace bmc

// ---- BMC devices opened by name ----

TBMC_Device::TBMC_Device(const TDeviceClass& row) : TIOInterface(row) {
  TLibadxManager::Instance();
  BaseAddress = 0;
}

const TFieldTable<TBMC_Device>& TBMC_Device::Fields() {
  using F = TFieldOf<TBMC_Device>;
  static const TFieldTable<TBMC_Device> table{
      F::String("Address", &TBMC_Device::Address).TextRow("Open", 15, 120).Verbatim(),
  };
  return table;
}

void TBMC_Device::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  if (KonfigDialog) KonfigDialog->SetPinButtonVisible(false);
  AddKonfigRow(Fields(), "Address");
}

const TDriverFields* TBMC_Device::ClassFields() const { return DriverFields<TBMC_Device>(); }

// Acquires and opens the control, and starts the ports only if both succeed. Exceptions from
// either call are swallowed and count as "not open", so a missing device does not break the start
// of the whole simulation.
void TBMC_Device::SimStart() {
  Control = nullptr;
  SetPortControls(nullptr);
  if (!TLibadxManager::Exists()) return;
  try {
    Control = TLibadxManager::Instance().AcquireControl(Address);
  } catch (...) {
    Control = nullptr;
  }
  // Set even when the acquisition threw or gave null, so that SimStop always pairs it with a
  // release.
  Acquired = true;
  bool open = false;
  try {
    open = Control && Control->Open(Address);
  } catch (...) {}
  if (!open) return;  // stays stopped for the run: its ports do nothing
  // The ports need their pointer before the base class starts them, since their steps return early
  // while it is null.
  SetPortControls(Control);
  TIOInterface::SimStart();
}

void TBMC_Device::SimStop() {
  // The ports are stopped before the control is given back; otherwise a step could still use a
  // control that its last holder has released.
  TIOInterface::SimStop();
  // Released also when no control came of it, so a back end installed later is found.
  if (Acquired) TLibadxManager::Instance().ReleaseControl(Address);
  Acquired = false;
  Control = nullptr;
  SetPortControls(nullptr);
}

void TBMC_Device::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "ADDRESS", Address);
}

void TBMC_Device::ReadIni(TIniFile& ini, const std::string& section) {
  Address = ini.ReadString(section, "ADDRESS", "");
}

const TDeviceClass TAD16f::Row{
    .Name = "TAD16f",
    .TypeName = {"BMC\rUSB-AD16f"},
    .LibraryPage = "bmc.bib",
    .Prefix = "AD16f-",
    .Label = {"USB-AD16f"},
    .DeviceName = {"USB-AD16f"},
    .Create = &ConstructDevice<TAD16f>,
};

TAD16f::TAD16f() : TBMC_Device(Row) {
  AIn = &AddPort<bmc::TAinPort>();
  AOut = &AddPort<bmc::TAoutPort>();
  DIn = &AddPort<bmc::TDinPort>();
  DOut = &AddPort<bmc::TDoutPort>();
  // The two analogue and four digital output pins together.
  OutputCount = 6;
}

void TAD16f::getKonfigData() {
  // The default name is filled in before the base class builds the address row, so the dialog
  // already shows it.
  if (Address.empty()) Address = "usbbase";
  TBMC_Device::getKonfigData();
}

// Runs with the control on start and with null at the beginning of a start and on stop, so all
// four ports switch together.
void TAD16f::SetPortControls(TLibadxControl* control) {
  AIn->Control = AOut->Control = DIn->Control = DOut->Control = control;
}

// ---- the generic device ----

TBMC_LIBADXPort::TBMC_LIBADXPort() {
  Name = "LibadX";
  SetFunctionType(3);
}

// Gives the port the single pin that suits the function. The old pin is destroyed, so a TPin
// reference taken before this call must not be used afterwards.
void TBMC_LIBADXPort::SetFunctionType(int type) {
  struct TKind {
    const char* Short;
    uint8_t Output, Digital;
  };
  // Indexed by function number. The order must match the switch in MachEsJetzt and the combo list
  // in Fields, because the same number goes through all three: 5, for example, is a digital output
  // here, DigitalOutLine there and "DigitalOutLine [index, line]" in the dialog.
  static constexpr TKind kKinds[] = {{"AIN", 0, 0}, {"AOUT", 1, 0}, {"DIN", 0, 1}, {"DOUT", 1, 1},
                                     {"DIN", 0, 1}, {"DOUT", 1, 1}, {"DIR", 1, 1}};
  if (type < 0 || type > 6) type = 3;  // a stored type out of range reads as the default
  FunctionType = uint8_t(type);
  ClearPins();
  Pins.clear();
  TPin& p = AddPin("", kKinds[type].Short, 0, 5.0L, false);
  p.IsOutput = kKinds[type].Output;
  p.Options[kDigitalOption] = kKinds[type].Digital;
  SetIsInput(!kKinds[type].Output);
}

// Performs the chosen function on every 101st call: one call acts and sets the countdown to 100,
// the next 100 only count it down to 0. Input functions write the pin; output functions send it
// when it changed or on the first acting step.
void TBMC_LIBADXPort::MachEsJetzt() {
  if (!Running || !Control || Pins.empty()) return;
  if (Countdown > 0) {
    --Countdown;
    return;
  }
  Countdown = 100;
  TPin& p = *Pins[0];
  // The first acting step of a run writes an output whatever it was at start.
  bool first = FirstAction;
  FirstAction = false;
  try {
    // Taken before the switch, so the output cases compare and send one and the same value.
    Extended v = p.GetValue();
    switch (FunctionType) {
      case 0: p.SetValue(Control->AnalogIn(Index, RangeLine)); break;
      case 1:
        if (first || v != p.LastValue) Control->AnalogOut(Index, RangeLine, float(v));
        break;
      case 2: p.SetValue(Control->DigitalIn(Index)); break;
      case 3:
        // The pin's number is sent as a rounded integer, not as a logic level: 2.6 goes out as 3.
        // Function 5 is the one that sends a level.
        if (first || v != p.LastValue) Control->DigitalOut(Index, int32_t(std::lround(double(v))));
        break;
      case 4: p.SetBool(Control->DigitalInLine(Index, RangeLine)); break;
      case 5:
        if (first || uint8_t(p.GetBool()) != p.LastState)
          Control->DigitalOutLine(Index, RangeLine, p.GetBool());
        break;
      case 6:
        if (first || v != p.LastValue)
          Control->DigitalDirection(Index, int32_t(std::lround(double(v))));
        break;
    }
  } catch (...) {
    p.SetValue(0);
  }
  // Both memories are refreshed after every acting step whatever the function, since the
  // whole-value functions compare LastValue and the line function compares LastState.
  p.LastValue = p.GetValue();
  p.LastState = p.GetBool() ? 1 : 0;
  Delay(5);
}

const TDeviceClass TBMC_LIBADX::Row{
    .Name = "TBMC_LIBADX",
    .TypeName = {"BMC\rLibadX"},
    .LibraryPage = "bmc.bib",
    .Prefix = "LibadX-",
    .Label = {"BMC-LIBADX V4"},
    .DeviceName = {"BMC-LIBADX V4"},
    .Create = &ConstructDevice<TBMC_LIBADX>,
};

TBMC_LIBADX::TBMC_LIBADX() : TIOInterface(Row) {
  TLibadxManager::Instance();
  Port = &AddPort<TBMC_LIBADXPort>();
}

// Index and range/line are typed as decimal numbers; the function changes the pin only when
// another one is chosen.
const TFieldTable<TBMC_LIBADX>& TBMC_LIBADX::Fields() {
  using F = TFieldOf<TBMC_LIBADX>;
  using T = TBMC_LIBADX;
  // One builder serves both number rows; the member pointer picks which field of the port is read
  // and written. A text that ParseInt refuses returns false, which setKonfigData later sees as a
  // failed Commit.
  auto number = [](const char* name, const char* caption, int32_t TBMC_LIBADXPort::*member) {
    return F::Integer(
               name, [member](const T& d) { return d.Port->*member; },
               [member](T& d, int32_t v) { d.Port->*member = v; })
        .IntRow(caption, 120, 15)
        .Verbatim()
        .Shown([](const TFieldValue& v) { return Num(int(FieldInt(v))); },
               [](const std::string& text, TFieldValue& out) {
                 int32_t v = 0;
                 if (!ParseInt(text, v)) return false;
                 out = int64_t(v);
                 return true;
               });
  };
  static const TFieldTable<T> table{
      F::String("Address", &T::Address).TextRow("Open", 255, 120).Verbatim(),
      F::Integer(
          "FunctionType", [](const T& d) { return int(d.Port->FunctionType); },
          [](T& d, int v) { d.Port->SetFunctionType(v); })
          .RowSets<int>([](T& d, int v) {
            // The dialog hands back its choice even when nothing was altered, and SetFunctionType
            // always replaces the pin, so an unchanged or invalid choice must not reach it.
            if (v >= 0 && v <= 6 && v != d.Port->FunctionType) d.Port->SetFunctionType(v);
          })
          .ComboRow(
              "Function",
              [] {
                return std::vector<std::string>{
                    "AnalogIn [index, range]",     "AnalogOut [index, range]",
                    "DigitalIn [index]",           "DigitalOut [index]",
                    "DigitalInLine [index, line]", "DigitalOutLine [index, line]",
                    "DigitalDirection [index]"};
              },
              200)
          .Verbatim(),
      number("Index", "Index", &TBMC_LIBADXPort::Index),
      number("RangeLine", "Range/Line", &TBMC_LIBADXPort::RangeLine),
  };
  return table;
}

void TBMC_LIBADX::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  AddKonfigRow(Fields(), "Address");
  AddKonfigRow(Fields(), "FunctionType");
  // The number rows are taken one by one after the others (see setKonfigData).
  numberRows_.clear();
  // Each row gets its own set so that it can be committed alone. The deque keeps the first set at
  // its address when the second is appended.
  for (const char* name : {"Index", "RangeLine"})
    numberRows_.emplace_back(*this, Fields()).Add(KonfigSheet(), name);
}

void TBMC_LIBADX::setKonfigData() {
  TIOInterface::setKonfigData();  // address and function
  // A text that is no number is reported; it and the rows after it keep their values.
  for (TFieldRows<TBMC_LIBADX>& rows : numberRows_)
    if (!rows.Commit()) {
      ReportNotANumber(rows.Refused().Text);
      break;
    }
  numberRows_.clear();
}

const TDriverFields* TBMC_LIBADX::ClassFields() const { return DriverFields<TBMC_LIBADX>(); }

void TBMC_LIBADX::SimStart() {
  Control = nullptr;
  Port->Control = nullptr;
  try {
    Control = TLibadxManager::Instance().AcquireControl(Address);
  } catch (...) {
    Control = nullptr;
  }
  Acquired = true;
  bool open = false;
  try {
    open = Control && Control->Open(Address);
  } catch (...) {}
  if (!open) return;
  Port->Control = Control;
  // With nothing left to count, the first step of the run acts at once.
  Port->Countdown = 0;
  Port->FirstAction = true;
  TPin& p = *Port->Pins[0];
  p.LastValue = p.GetValue() - 1;  // the first acting step writes an output
  p.LastState = p.GetBool() ? 0 : 1;
  TIOInterface::SimStart();
}

void TBMC_LIBADX::SimStop() {
  TIOInterface::SimStop();
  if (Acquired) TLibadxManager::Instance().ReleaseControl(Address);
  Acquired = false;
  Control = nullptr;
  Port->Control = nullptr;
}

void TBMC_LIBADX::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "ADDRESS", Address);
}

void TBMC_LIBADX::ReadIni(TIniFile& ini, const std::string& section) {
  Address = ini.ReadString(section, "ADDRESS", "");
}

// ---- the iM-AD25a ----

bool TBMC_AD25APort::CountedDown() {
  if (Countdown > 0) {
    --Countdown;
    return false;
  }
  Countdown = 100;
  return true;
}

TBMC_AD25A_AInPort::TBMC_AD25A_AInPort() {
  Name = "AIN";
  AddPins(*this, "Anal. In", "An", 1, 16, 0, 10.0L, false);
  SetIsInput(true);
}

void TBMC_AD25A_AInPort::MachEsJetzt() {
  // The control is tested first, so the countdown stands still while there is none.
  if (!Control || !CountedDown()) return;
  // One pass reads all 16 channels and waits 25 ms after each, about 400 ms in total. Running is
  // tested before every channel so that a stop takes effect within the pass.
  for (int ch = 1; ch <= 16 && Running; ++ch) {
    Pins[size_t(ch - 1)]->SetValue(Control->AnalogIn(ch, Range));
    Delay(25);
  }
}

TBMC_AD25A_Digital1bis4::TBMC_AD25A_Digital1bis4() {
  Name = "DOUT";
  AddPins(*this, "DOUT ", "D", 1, 4, 0, 5.0L, true);
  SetIsInput(false);
}

void TBMC_AD25A_Digital1bis4::MachEsJetzt() {
  if (!Control || !CountedDown()) return;
  for (int i = 0; i < 4 && Running; ++i) {
    TPin& p = *Pins[size_t(i)];
    uint8_t state = p.GetBool() ? 1 : 0;
    // Unchanged lines also skip the wait, so a pass without changes finishes immediately.
    if (state == p.LastState) continue;
    Control->DigitalOutLine(1, i, state != 0);
    p.LastState = state;
    Delay(25);
  }
}

const TDeviceClass TBMC_AD25A::Row{
    .Name = "TBMC_AD25A",
    .TypeName = {"BMC\riM-AD25a"},
    .LibraryPage = "bmc.bib",
    .Prefix = "iM-",
    .Label = {"BMC iM-AD25a"},
    .DeviceName = {"BMC iM-AD25a"},
    .Create = &ConstructDevice<TBMC_AD25A>,
};

TBMC_AD25A::TBMC_AD25A() : TIOInterface(Row) {
  TLibadxManager::Instance();
  AIn = &AddPort<TBMC_AD25A_AInPort>();
  DOut = &AddPort<TBMC_AD25A_Digital1bis4>();
  OutputCount = 4;
}

const TFieldTable<TBMC_AD25A>& TBMC_AD25A::Fields() {
  using F = TFieldOf<TBMC_AD25A>;
  using T = TBMC_AD25A;
  // The range is stored as the position in the combo list and handed to AnalogIn as it is, so the
  // list order must stay. The class has no getKonfigData of its own; the Rows list fixes the order
  // and the heading between the two rows.
  static const TFieldTable<T> table = TFieldTable<T>{
      {
          F::String("Address", &T::Address).TextRow("Adresse", 15, 120).Suffix(" (IP)"),
          F::Integer(
              "Range", [](const T& d) { return d.AIn->Range; },
              [](T& d, int32_t v) { d.AIn->Range = v; })
              .ComboRow(
                  "Bereich",
                  [] {
                    return std::vector<std::string>{"+/-  5.12 V", "+/- 10.24 V"};
                  },
                  130),
      }}.Shown({.Rows = {"Address", Section("Spannung"), "Range"}});
  return table;
}
const TDriverFields* TBMC_AD25A::ClassFields() const { return DriverFields<TBMC_AD25A>(); }

// Unlike the devices above, this one does not open the control itself and starts the base class in
// any case. Without a control it runs, but its ports do nothing.
void TBMC_AD25A::SimStart() {
  Control = nullptr;
  // The prefix is part of the name the manager sees. The complete name is kept because the release
  // has to use exactly the one acquired.
  AcquiredName = "im:" + Address;
  try {
    Control = TLibadxManager::Instance().AcquireControl(AcquiredName);
  } catch (...) {
    Control = nullptr;
  }
  Acquired = true;
  AIn->Control = DOut->Control = Control;
  AIn->Countdown = DOut->Countdown = 0;
  TIOInterface::SimStart();
}

void TBMC_AD25A::SimStop() {
  TIOInterface::SimStop();
  if (Acquired) TLibadxManager::Instance().ReleaseControl(AcquiredName);
  Acquired = false;
  Control = nullptr;
  AIn->Control = DOut->Control = nullptr;
}

void TBMC_AD25A::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "ADDRESS", Address);
}

void TBMC_AD25A::ReadIni(TIniFile& ini, const std::string& section) {
  Address = ini.ReadString(section, "ADDRESS", "0.0.0.0");
}
