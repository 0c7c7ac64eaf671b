/*
 * Runs a LabJack UE9 as a set of ports that share the module's request list. At start the device
 * opens the module, sends the timer, counter and clock settings, marks the port F lines these
 * occupy, and then starts the ports. In each step every port first adds its requests, a single
 * GoOne carries them out, and only then do the ports copy results to their pins, so both halves of
 * a port must skip the same pins. Pin dialogs store their choices in the pins' option and setting
 * bytes, which the ports read back. The variant at the end puts a counter and timer port in front.
 */
#include "drivers/libraries/IO_LabJack_UE9.h"

#include <algorithm>
#include <memory>

#include "drivers/libraries/VendorLibraries.h"
#include "drivers/libraries/io_LabJack_U3.h"
#include "hardware/Pin_edit.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

using namespace labjackud;

namespace {
constexpr size_t kPolarityOption = 1;  // option byte of an analogue input: 1 bipolar
constexpr size_t kRangeSetting = 2;    // settings entry: range index of an analogue input
// Indexed by the pin's range setting, so a setting of 2 gives a span up to 1.25 V. Entries must
// stay in the order of the texts in the Range row below.
constexpr Extended kRangeMax[] = {5.0L, 2.5L, 1.25L, 0.625L};

// The rows of a line's dialog, on the pin itself. Polarity and range set the pin's span with them.
const TFieldTable<TPin>& UE9PinFields() {
  using F = TFieldOf<TPin>;
  static const TFieldTable<TPin> table{
      F::DialogOnly(
          "Polarity", [](const TPin& p) { return p.Options[kPolarityOption] == 1 ? 1 : 0; },
          [](TPin& p, int polarity) {
            // Only the lower end of the span moves here; the upper end belongs to the Range
            // setter. A unipolar pin with range index 1 therefore spans 0 to 2.5.
            bool bipolar = polarity == 1;
            p.Options[kPolarityOption] = bipolar ? 1 : 0;
            p.RangeMin = bipolar ? -5.0L : 0;
          })
          .ComboRow(
              "Polarit\xE4t",
              [] {
                return std::vector<std::string>{"Unipolar", "Bipolar"};
              },
              150),
      F::DialogOnly(
          "Range", [](const TPin& p) { return std::clamp<int>(p.Settings[kRangeSetting], 0, 3); },
          [](TPin& p, int range) {
            // Clamped before it is stored and used as an index, so a value such as 7 becomes 3 and
            // cannot read past kRangeMax.
            range = std::clamp(range, 0, 3);
            p.Settings[kRangeSetting] = range;
            p.RangeMax = kRangeMax[range];
          })
          .ComboRow(
              "Bereich",
              [] {
                return std::vector<std::string>{"5,000 V", "2,500 V", "1,250 V", "0,625 V"};
              },
              150),
      F::DialogOnly(
          "Direction", [](const TPin& p) { return p.IsOutput ? 1 : 0; },
          [](TPin& p, int direction) { p.IsOutput = direction == 1 ? 1 : 0; })
          .ComboRow("Richtung", {"Eingang", "Ausgang"}, 150),
      DisabledField(),
  };
  return table;
}
}  // namespace

// ---- the ports -----------------------------------------------------------------------------

TLabJack_UE9AINPort::TLabJack_UE9AINPort() {
  Name = "AIN 0..13";
  for (int n = 0; n < 14; ++n)
    AddPin("AIN " + std::to_string(n), "AI" + std::to_string(n), 0, 5.0L, true);
  SetIsInput(true);
}

void TLabJack_UE9AINPort::SimStart() {
  // The base start runs even when the module did not open; only the transfer of the ranges depends
  // on Opened.
  TIOPort::SimStart();
  if (!Opened) return;
  // The range chosen in the pin dialog goes to the module.
  for (size_t i = 0; i < Pins.size(); ++i) {
    const TPin& p = *Pins[i];
    // Bipolar inputs use code 3 whatever their range index. Unipolar ones step by two from 103:
    // index 0 gives 103, index 2 gives 107. The clamp keeps a stored setting outside 0 to 3 from
    // producing another code.
    double code = p.Options[kPolarityOption] == 1
                      ? 3
                      : 103 + 2 * std::clamp<int>(p.Settings[kRangeSetting], 0, 3);
    EGet(LJHandle, kAnalogInRange, ChannelBase + int32_t(i), code, 0);
  }
}

// A disabled input gets no request here, and MachEsJetzt tests the same condition before it asks
// for a result. Change both together, or a result is fetched that was never requested.
void TLabJack_UE9AINPort::QueueRequests() {
  if (!Opened) return;
  for (size_t i = 0; i < Pins.size(); ++i)
    if (!Disabled(*Pins[i])) AddRequest(LJHandle, kAnalogIn, ChannelBase + int32_t(i));
}

void TLabJack_UE9AINPort::MachEsJetzt() {
  if (!Opened) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    // Disabled inputs are set to 0 in each step instead of keeping their last reading.
    p.SetValue(Disabled(p) ? 0.0 : GetResult(LJHandle, kAnalogIn, ChannelBase + int32_t(i)));
  }
}

TLJDigitalPort::TLJDigitalPort(char letter) : PortLetter(uint8_t(letter)) {
  std::string stem = std::string(1, letter) + "IO";
  Name = std::string("Port ") + letter;
  // Port C has four lines, M three, and F and E eight each. The digital option set on every pin
  // makes ConfigurePin offer the direction row instead of polarity and range.
  for (int n = 0; n < (letter == 'C' ? 4 : letter == 'M' ? 3 : 8); ++n)
    AddPin(stem + " " + std::to_string(n), stem + std::to_string(n), 0, 5.0L, true)
        .Options[kDigitalOption] = 1;
  SetIsInput(true);
  // The four ports share one run of channel numbers without gaps: F 0 to 7, E 8 to 15, C 16 to 19,
  // M 20 to 22. Pin 2 of port C is thus channel 18.
  ChannelBase = letter == 'E' ? 8 : letter == 'C' ? 16 : letter == 'M' ? 20 : 0;
}

void TLJDigitalPort::QueueRequests() {
  if (!Opened) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    const TPin& p = *Pins[i];
    // Lines taken by timers or counters are marked reserved in the module's SimStart. They get
    // neither a read nor a write here, so the port does not use them as plain digital lines.
    if (Disabled(p) || Reserved(p)) continue;
    const int32_t channel = ChannelBase + int32_t(i);
    // No change detection on this module: every output goes out in every step.
    if (p.IsOutput) AddRequest(LJHandle, kDigitalOut, channel, p.GetBool() ? 1.0 : 0.0);
    else AddRequest(LJHandle, kDigitalIn, channel);
  }
}

void TLJDigitalPort::MachEsJetzt() {
  if (!Opened) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    // This test comes first, so an output keeps the value it was given even when it is disabled or
    // reserved. Only inputs are overwritten, with 0 if they were not requested.
    if (p.IsOutput) continue;
    if (Disabled(p) || Reserved(p)) p.SetValue(0);
    else p.SetBool(GetResult(LJHandle, kDigitalIn, ChannelBase + int32_t(i)) > 0.5);
  }
}

// Builds on the protected default constructor of TLJDigitalPort, so no digital pins are added and
// only the two analogue outputs exist. The letter is set here because that constructor leaves it
// unset.
TLabJack_UE9AOutPort::TLabJack_UE9AOutPort() {
  PortLetter = 'D';
  Name = "DAC 0..1";
  for (int n = 0; n < 2; ++n)
    AddPin("DAC " + std::to_string(n), "DA" + std::to_string(n), 0.01L, 4.86L, false);
  SetIsInput(false);
}

void TLabJack_UE9AOutPort::SimStart() {
  TIOPort::SimStart();
  // The marker lies outside the pins' span of 0.01 to 4.86, so the comparison in QueueRequests
  // finds a difference.
  for (auto& p : Pins) p->LastValue = -99.0L;  // both values go out in the first step
}

void TLabJack_UE9AOutPort::QueueRequests() {
  if (!Opened) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    Extended v = p.GetValue();
    // Unlike the digital outputs, an analogue output is queued only when its value differs from
    // the one queued last.
    if (v == p.LastValue) continue;
    AddRequest(LJHandle, kAnalogOut, int32_t(i), double(v));
    p.LastValue = v;
  }
}

// The order of the add calls must match the pin enum of the class, because the other methods find
// pins by these indices. Pins 0 to 3 are counter reads and resets, 4 to 9 timer reads, 10 to 15
// timer values.
TLabJack_UE9CounterTimerPort::TLabJack_UE9CounterTimerPort(TLabJack_UE9& device) : device_(device) {
  auto add = [this](const std::string& shortName, const std::string& name, Extended max,
                    bool output, bool digital) {
    TPin& p = AddPin(name, shortName, 0, max, false);
    // AddPin receives the same direction flag for all pins, so each pin's own direction is set
    // afterwards.
    p.IsOutput = output ? 1 : 0;
    p.Options[kDigitalOption] = digital ? 1 : 0;
  };
  add("CNT0", "Counter 0 Read", 5.0L, false, false);
  add("CNT1", "Counter 1 Read", 5.0L, false, false);
  add("|RST0", "Counter 0 Reset", 5.0L, true, true);
  add("|RST1", "Counter 1 Reset", 5.0L, true, true);
  for (int n = 0; n < 6; ++n)
    add("T" + std::to_string(n) + "R", "Timer " + std::to_string(n) + " Read", 5.0L, false, false);
  for (int n = 0; n < 6; ++n)
    add("T" + std::to_string(n) + "V", "Timer " + std::to_string(n) + " Value", 255, true, false);
}

void TLabJack_UE9CounterTimerPort::QueueRequests() {
  if (!Opened) return;
  TLabJack_UE9& d = device_;
  // Handles one counter. The last level is held by reference in the device, so it survives from
  // step to step. A reset pin going from low to high only updates it; the next change back to low
  // queues one reset, and staying low queues nothing more. A disabled counter leaves the stored
  // level untouched.
  auto counter = [&](bool enabled, int32_t channel, size_t resetPin, bool& last) {
    if (!enabled) return;
    AddRequest(LJHandle, kCounterRead, channel);
    bool level = Pins[resetPin]->GetBool();
    if (level == last) return;
    if (!level) AddRequest(LJHandle, kCounterReset, channel, 1.0);  // the falling edge resets
    last = level;
  };
  counter(d.Counter0Enabled, 0, kPinRST0, d.LastReset0);
  counter(d.Counter1Enabled, 1, kPinRST1, d.LastReset1);
  // The limit of 6 protects both TimerModes and the pin indices, as NumberOfTimers is a plain
  // public field.
  for (int i = 0; i < std::min(d.NumberOfTimers, 6); ++i) {
    // Only modes 0, 1 and 7 send the value pin, and they do so in every step; the other modes are
    // just read. Timer 2 takes its value from pin 12 and shows its reading on pin 6.
    int mode = d.TimerModes[size_t(i)];
    if (mode == 0 || mode == 1 || mode == 7)
      AddRequest(LJHandle, kTimerValue, i, double(Pins[size_t(kPinTimerValue + i)]->GetValue()));
    AddRequest(LJHandle, kTimerRead, i);
  }
}

void TLabJack_UE9CounterTimerPort::MachEsJetzt() {
  if (!Opened) return;
  const TLabJack_UE9& d = device_;
  // All six read pins are written. With two timers, T0R and T1R get results and T2R to T5R get 0,
  // without asking for results that were not requested.
  for (int i = 0; i < 6; ++i)
    Pins[size_t(kPinTimerRead + i)]->SetValue(
        i < d.NumberOfTimers ? Count32(GetResult(LJHandle, kTimerRead, i)) : 0);
  Pins[kPinCNT0]->SetValue(d.Counter0Enabled ? Count32(GetResult(LJHandle, kCounterRead, 0)) : 0);
  Pins[kPinCNT1]->SetValue(d.Counter1Enabled ? Count32(GetResult(LJHandle, kCounterRead, 1)) : 0);
}

// ---- the module ----------------------------------------------------------------------------

const TDeviceClass TLabJack_UE9::Row{
    .Name = "TLabJack_UE9",
    .TypeName = {"LabJack UE9"},
    .LibraryPage = "labjack.bib",
    .Prefix = "UE9",
    .Label = {"LabJack UE9"},
    .DeviceName = {"LabJack UE9"},
    .Create = &ConstructDevice<TLabJack_UE9>,
    .LibraryGuard = TLibraryGuard::Cancel,
};

const TFieldTable<TLabJack_UE9>& TLabJack_UE9::Fields() {
  static const TFieldTable<TLabJack_UE9> table{ModuleAddressField<TLabJack_UE9>()};
  return table;
}

TLabJack_UE9::TLabJack_UE9() : TLabJack_UE9(Row) {}

TLabJack_UE9::TLabJack_UE9(const TDeviceClass& row) : TLabJackUD(row) {
  Library().Load();  // silent: the dialog and the start announce a missing library
  // Goes with the check in RecordFields: from layout 2 on, the address is stored as text of its
  // own.
  StreamVersion = 2;
  // MachEsJetzt walks the ports in their order in Ports and casts each to TLJPort, so any port
  // added to this device must derive from that class.
  AIn = &AddPort<TLabJack_UE9AINPort>();
  AOut = &AddPort<TLabJack_UE9AOutPort>();
  FPort = &AddPort<TLJDigitalPort>('F');
  EPort = &AddPort<TLJDigitalPort>('E');
  CPort = &AddPort<TLJDigitalPort>('C');
  MPort = &AddPort<TLJDigitalPort>('M');
  ClockBaseNames = {"750 kHz", "48 MHz"};
  TimerModeNames = labjackud::TimerModeNames();
}

void TLabJack_UE9::getKonfigData() {
  GetPinEditor();
  KonfigSheet().AddCaptionProp("(@USB: Local ID)   (@Ethernet: IP)");
  AddKonfigRow(Fields(), "Address");
}

// The pin's digital option selects the rows. The casts rely on the table above: Polarity and Range
// must remain combo rows and Disabled a check row.
int TLabJack_UE9::ConfigurePin(TPin& pin) {
  return RunPinDialog(pin, UE9PinFields(), [&](TPropSheet& s, TFieldRows<TPin>& rows) {
    if (pin.Options[kDigitalOption] == 0) {
      auto& polarityRow = static_cast<TComboProp&>(rows.Add(s, "Polarity"));
      auto& rangeRow = static_cast<TComboProp&>(rows.Add(s, "Range"));
      auto& off = static_cast<TCheckProp&>(rows.Add(s, "Disabled"));
      // A bipolar input has the 5 V range only.
      LinkAnalogRows(off, polarityRow, rangeRow, [](int polarity) { return polarity != 1; });
    } else {
      rows.Add(s, "Direction");
      rows.Add(s, "Disabled");
    }
  });
}

void TLabJack_UE9::SimStart() {
  // If the module does not open, nothing is configured and the ports are not started.
  if (!OpenModule(9)) return;
  if (Counter0Enabled) AddRequest(LJHandle, kCounterEnable, 0, 1.0);
  if (Counter1Enabled) AddRequest(LJHandle, kCounterEnable, 1, 1.0);
  for (int i = 0; i < std::min(NumberOfTimers, 6); ++i)
    AddRequest(LJHandle, kTimerMode, i, TimerModes[size_t(i)]);
  AddRequest(LJHandle, kConfig, kDivisor, Divisor);
  AddRequest(LJHandle, kConfig, kClockBase, ClockBase);
  AddRequest(LJHandle, kConfig, kNumberOfTimers, NumberOfTimers);
  AddRequest(LJHandle, kEnableDac, 1, 1.0);
  GoOne(LJHandle);
  // Timers take FIO0 upwards, the counters the lines after them.
  for (auto& p : FPort->Pins) p->Settings[kReservedSetting] = 0;
  // Lines outside port F are ignored, so a large timer count cannot index past its pins. All marks
  // were cleared just before, so lines freed since the last start become usable again.
  auto reserve = [this](int line) {
    if (line >= 0 && size_t(line) < FPort->Pins.size())
      FPort->Pins[size_t(line)]->Settings[kReservedSetting] = 1;
  };
  for (int i = 0; i < NumberOfTimers; ++i) reserve(i);
  Counter0Pin = NumberOfTimers;
  Counter1Pin = Counter0Enabled ? Counter0Pin + 1 : Counter0Pin;
  if (Counter0Enabled) reserve(Counter0Pin);
  if (Counter1Enabled) reserve(Counter1Pin);
  // Comes last, so the module is configured and the reserved lines are known before the base class
  // start runs.
  TIOInterface::SimStart();
}

void TLabJack_UE9::MachEsJetzt() {
  if (!opened_ || Busy) return;
  try {
    for (auto& p : Ports) static_cast<TLJPort&>(*p).QueueRequests();
    GoOne(LJHandle);
    // Results exist only after GoOne, which is why fetching needs a second pass over the ports. If
    // something throws midway, pins not yet reached keep their previous values and the pause is
    // skipped.
    for (auto& p : Ports) p->MachEsJetzt();
  } catch (...) {
    return;  // the step ends here, silently
  }
  Delay(kStepPauseMs);
}

void TLabJack_UE9::RecordFields(TRecordFields& f) {
  // The base fields come first because the branch for old records builds the address from
  // BaseAddress; a value of 3 becomes the text "3".
  TIOInterface::RecordFields(f);
  // Records of layout 1 kept the local ID as the base address.
  if (f.Reading() && ReadVersion < 2) Address = std::to_string(BaseAddress);
  else f.Fields(*this, Fields());
  if (f.Reading()) PropagateBaseAddress();
}

// ---- the module with timers and counters ---------------------------------------------------

const TDeviceClass TLabJack_UE9_Timer_Counter::Row{
    .Name = "TLabJack_UE9_Timer_Counter",
    .TypeName = {"LabJack UE9"},
    .LibraryPage = "labjack.bib",
    .Prefix = "UE9",
    .Label = {"LabJack UE9"},
    .DeviceName = {"LabJack UE9"},
    .Create = &ConstructDevice<TLabJack_UE9_Timer_Counter>,
    .LibraryGuard = TLibraryGuard::Cancel,
};

const TFieldTable<TLabJack_UE9_Timer_Counter>& TLabJack_UE9_Timer_Counter::Fields() {
  using F = TFieldOf<TLabJack_UE9_Timer_Counter>;
  using D = TLabJack_UE9_Timer_Counter;
  // The table is filled by a lambda run once, since the six timer rows are added in a loop. These
  // are only the additional fields; the address stays in the base class's table.
  static const TFieldTable<D> table = [] {
    TFieldTable<D> t{
        F::Integer("NumberOfTimers", &D::NumberOfTimers)
            .Clamp(0, 6)
            .SpinRow("Number of timers enabled", 0, 6, 60)
            .Verbatim(),
        F::Integer("ClockBase", &D::ClockBase)
            .Clamp(0, 1)
            .ComboRow(
                "Base",
                [] {
                  return std::vector<std::string>{"750 kHz", "48 MHz"};
                },
                120)
            .Verbatim(),
        F::Integer("Divisor", &D::Divisor).Clamp(1, 255).SpinRow("Divisor", 1, 255, 60).Verbatim(),
    };
    static const char* const kModeNames[] = {"Timer0Mode", "Timer1Mode", "Timer2Mode",
                                             "Timer3Mode", "Timer4Mode", "Timer5Mode"};
    static const char* const kModeRows[] = {"Timer 0", "Timer 1", "Timer 2",
                                            "Timer 3", "Timer 4", "Timer 5"};
    // The index is captured by value because the accessors outlive the loop; each keeps its own
    // timer number.
    for (size_t i = 0; i < 6; ++i)
      t.List.push_back(F::Integer(
                           kModeNames[i], [i](const D& d) { return d.TimerModes[i]; },
                           [i](D& d, int v) { d.TimerModes[i] = v; })
                           .Clamp(0, 13)
                           .ComboRow(
                               kModeRows[i], [] { return labjackud::TimerModeNames(); }, 220)
                           .Verbatim());
    t.List.push_back(F::Boolean("Counter0Enabled", &D::Counter0Enabled)
                         .CheckRow("Counter 0 enabled")
                         .Verbatim());
    t.List.push_back(F::Boolean("Counter1Enabled", &D::Counter1Enabled)
                         .CheckRow("Counter 1 enabled")
                         .Verbatim());
    return t;
  }();
  return table;
}

// Row here is this class's own, which hides the one of TLabJack_UE9. The raw pointer is taken
// before the move, after which Ports owns the port. Inserting at the front makes its requests the
// first queued in a step and shifts the index of every other port by one.
TLabJack_UE9_Timer_Counter::TLabJack_UE9_Timer_Counter() : TLabJack_UE9(Row) {
  auto port = std::make_unique<TLabJack_UE9CounterTimerPort>(*this);
  CounterTimer = port.get();
  Ports.insert(Ports.begin(), std::move(port));
  // Ports E, C and M start as outputs.
  for (TLJDigitalPort* p : {EPort, CPort, MPort}) p->SetIsInput(false);
}

void TLabJack_UE9_Timer_Counter::getKonfigData() {
  // The base call uses its own Fields, as the function is static and not virtual, and so puts the
  // address row above the timer rows.
  TLabJack_UE9::getKonfigData();
  TPropSheet& s = KonfigSheet();
  s.AddCaptionProp("Timers");
  AddKonfigRow(Fields(), "NumberOfTimers");
  s.AddCaptionProp("Timer clock");
  AddKonfigRow(Fields(), "ClockBase");
  AddKonfigRow(Fields(), "Divisor");
  s.AddCaptionProp("Timer mode");
  for (const char* name :
       {"Timer0Mode", "Timer1Mode", "Timer2Mode", "Timer3Mode", "Timer4Mode", "Timer5Mode"})
    AddKonfigRow(Fields(), name);
  s.AddCaptionProp("Counter");
  AddKonfigRow(Fields(), "Counter0Enabled");
  AddKonfigRow(Fields(), "Counter1Enabled");
}

void TLabJack_UE9_Timer_Counter::RecordFields(TRecordFields& f) {
  // The base part is handled first, including the conversion of old addresses; the timer and
  // counter fields follow it.
  TLabJack_UE9::RecordFields(f);
  f.Fields(*this, Fields());
}
