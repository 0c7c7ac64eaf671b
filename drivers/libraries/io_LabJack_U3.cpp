/*
 * Drives a LabJack U3 as a device of the simulation. The device's SimStart opens the module, sends
 * the timer, counter and clock configuration as one request list, marks the lines those functions
 * take and only then hands over to the base start, because the ports read these marks when they
 * set up their lines. In a step the ports and the device queue requests, one GoOne runs them and
 * the results are copied into the pins, so queueing and reading must agree on which pins take
 * part. The per-pin choices live in TPin.Settings, which the pin dialog writes and the ports read.
 * Handle and opened state are held by the device and copied to its ports.
 */
#include "drivers/libraries/io_LabJack_U3.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/Pin_edit.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// ---- the library calls ---------------------------------------------------------------------

namespace labjackud {
namespace {
namespace ud = dll::labjackud;

// A call into the loaded library; nothing when it is not loaded or lacks the entry point.
template <class F, class... A>
void Call(const TEntry<F>& entry, A... args) {
  TVendorLibrary& lib = Library();
  // A skipped call leaves output arguments untouched, so a caller that reads one must set it
  // beforehand, as GetResult does.
  if (lib.LibraryLoaded()) lib.Call(entry, args...);
}
}  // namespace

TVendorLibrary& Library() { return VendorLibrary(TVendorLib::LabJackUD); }

bool LoadComplete() {
  TVendorLibrary& lib = Library();
  if (!lib.Load()) return false;
  // Call passes over a missing entry without a word, so a single gap would make requests vanish
  // unnoticed. Checking all entries up front turns that into one clear failure.
  for (size_t i = 0; i < lib.EntryCount(); ++i)
    if (!lib.Entry(i)) return false;
  return true;
}

TField<TPin> DisabledField() {
  return TFieldOf<TPin>::DialogOnly(
             "Disabled", [](const TPin& p) { return Disabled(p); },
             [](TPin& p, bool off) { p.Settings[kDisabledSetting] = off ? 1 : 0; })
      .CheckRow("Kanal deaktivieren");
}

// The caller supplies only the rows. They work on the pin through the table, and nothing is
// committed unless the dialog ends with OK.
int RunPinDialog(TPin& pin, const TFieldTable<TPin>& table,
                 const std::function<void(TPropSheet&, TFieldRows<TPin>&)>& fill) {
  if (!pin.RangeEditable) return mrCancel;
  std::unique_ptr<TPropDialog> dlg = NewPropDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(pin.Name);
  dlg->SetPinButtonVisible(false);
  TFieldRows<TPin> rows(pin, table);
  fill(dlg->Sheet(), rows);
  int result = dlg->ShowModal();
  if (result == mrOk) rows.Commit();
  return result;
}

void LinkAnalogRows(TCheckProp& off, TComboProp& first, TComboProp& second,
                    bool (*applies)(int firstIndex)) {
  // The handlers below keep copies of this lambda after the function has returned. The three rows
  // are captured by reference and so must live as long as their change events can fire, while the
  // function pointer is captured by value.
  auto update = [&off, &first, &second, applies] {
    if (off.Checked()) {
      first.SetEnabled(false);
      second.SetEnabled(false);
      return;
    }
    first.SetEnabled(true);
    bool on = applies(first.ItemIndex());
    second.SetEnabled(on);
    // A choice made under another mode must not be committed with the new one: going from analogue
    // input to digital input puts the negative channel back to entry 0, single ended.
    if (!on) second.SetItemIndex(0);
  };
  // Runs once by hand so that the rows start in the right state, since the handlers react only to
  // later changes.
  update();
  first.OnChange = [update](TProp&) { update(); };
  off.OnChange = [update](TProp&) { update(); };
}

int32_t ConnectionType(const std::string& address) {
  return address.find('.') != std::string::npos ? 2 : 1;
}

void Open(int32_t deviceType, const std::string& address, int32_t& handle) {
  Call(ud::OpenLabJack, deviceType, ConnectionType(address), address.c_str(), 0, &handle);
}
// Takes effect at once, unlike AddRequest, which is why start and stop use it for single settings.
void EPut(int32_t handle, int32_t type, int32_t channel, double value, int32_t x1) {
  Call(ud::ePut, handle, type, channel, value, x1);
}
void EGet(int32_t handle, int32_t type, int32_t channel, double& value, int32_t x1) {
  Call(ud::eGet, handle, type, channel, &value, x1);
}
// Only puts the request on the driver's list; it is carried out by the next GoOne.
void AddRequest(int32_t handle, int32_t type, int32_t channel, double value, int32_t x1) {
  Call(ud::AddRequest, handle, type, channel, value, x1, 0.0);
}
void GoOne(int32_t handle) { Call(ud::GoOne, handle); }
double GetResult(int32_t handle, int32_t type, int32_t channel) {
  // Stays 0 when the call is skipped, so a pin then reads 0 and not a random value.
  double v = 0;
  Call(ud::GetResult, handle, type, channel, &v);
  return v;
}

Extended Count32(double value) {
  // llround has no defined result outside the 64-bit range, which ends near 9.22e18, so such
  // values and NaN or infinity count as 0.
  if (!std::isfinite(value) || std::fabs(value) > 9.2e18) return 0;
  // The step through int64_t makes the wrap well defined: -1 becomes 4294967295, and 4294967296
  // becomes 0.
  return Extended(uint32_t(int64_t(std::llround(value))));
}

const std::vector<std::string>& TimerModeNames() {
  // The position is the mode number that SimStart sends and QueueTimerCounterRequests compares
  // with, for example 8 for the quadrature input. Entries must not be reordered.
  static const std::vector<std::string> names = {"16-bit PWM output",
                                                 "8-bit PWM output",
                                                 "Period input (32-bit, rising edges)",
                                                 "Period input (32-bit, falling edges)",
                                                 "Duty cycle input",
                                                 "Firmware counter input",
                                                 "Firmware counter input (with debounce)",
                                                 "Frequency output",
                                                 "Quadrature input",
                                                 "Timer stop input (odd timers only)",
                                                 "System timer low read (default mode)",
                                                 "System timer high read",
                                                 "Period input (16-bit, rising edges)",
                                                 "Period input (16-bit, falling edges)"};
  return names;
}
}  // namespace labjackud

using namespace labjackud;

namespace {
const std::vector<std::string>& ClockBaseList() {
  // SimStart sends the position plus 10 and treats positions from 3 on as divisor clocks, so the
  // order is fixed.
  static const std::vector<std::string> names = {
      "4 MHz",           "12 MHz",           "48 MHz",          "1 MHz / Divisor",
      "4 MHz / Divisor", "12 MHz / Divisor", "48 MHz / Divisor"};
  return names;
}
// "FIO0".."FIO7", "EIO0".."EIO7".
const std::vector<std::string>& LineNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    // Index 0 to 7 gives the FIO lines and 8 to 15 the EIO lines, the same numbering that
    // PinOffset and SetLineReserved use.
    for (const char* stem : {"FIO", "EIO"})
      for (int n = 0; n < 8; ++n) v.push_back(stem + std::to_string(n));
    return v;
  }();
  return names;
}
const std::vector<std::string>& NegativeChannelNames() {
  static const std::vector<std::string> names = [] {
    // Entry 0 means no negative channel, which moves each line up by one: FIO0 is entry 1, EIO7
    // entry 16. The two special references follow as 17 and 18, and QueueRequests undoes this
    // shift.
    std::vector<std::string> v{"Single ended"};
    v.insert(v.end(), LineNames().begin(), LineNames().end());
    v.push_back("V ref");
    v.push_back("0 - 3.6");
    return v;
  }();
  return names;
}

// The class decides which rows ConfigurePin shows: 0 mode and negative channel, 1 direction, 2
// only the switch-off. The kind decides which request the pin makes in a step.
void SetupPin(TPin& p, int32_t pinClass, int32_t kind, bool output, bool digital) {
  p.Settings[kClassSetting] = pinClass;
  p.Settings[kKindSetting] = kind;
  p.IsOutput = output ? 1 : 0;
  p.Options[kDigitalOption] = digital ? 1 : 0;
}

// The rows of a line's dialog, on the pin itself. A flexible line's mode sets its direction and
// whether it is digital with it; an entry out of the lists (none chosen) keeps the nearest one.
const TFieldTable<TPin>& U3PinFields() {
  using F = TFieldOf<TPin>;
  static const TFieldTable<TPin> table{
      F::DialogOnly(
          "Mode",
          [](const TPin& p) {
            return std::clamp<int>(p.Settings[kKindSetting], kKindDigitalIn, kKindAnalogIn);
          },
          [](TPin& p, int mode) {
            mode = std::clamp(mode, int(kKindDigitalIn), int(kKindAnalogIn));
            p.Settings[kKindSetting] = mode;
            p.IsOutput = mode == kKindDigitalOut ? 1 : 0;
            p.Options[kDigitalOption] = mode != kKindAnalogIn ? 1 : 0;
          })
          .ComboRow(
              "Flexible mode",
              [] {
                // In the order of kKindDigitalIn, kKindDigitalOut and kKindAnalogIn, because the
                // chosen index is stored directly as the kind.
                return std::vector<std::string>{"Digital IN", "Digital OUT", "Analog. IN"};
              },
              150)
          .Verbatim(),
      F::DialogOnly(
          "Negative",
          [](const TPin& p) {
            return std::clamp<int>(p.Settings[kNegativeSetting], 0,
                                   int(NegativeChannelNames().size()) - 1);
          },
          [](TPin& p, int negative) { p.Settings[kNegativeSetting] = std::max(negative, 0); })
          .ComboRow(
              "Neg. Channel", [] { return NegativeChannelNames(); }, 150)
          .Verbatim(),
      F::DialogOnly(
          "Direction", [](const TPin& p) { return p.IsOutput ? 1 : 0; },
          [](TPin& p, int direction) {
            // Everything but entry 1 counts as input, including -1 for no choice.
            direction = direction == 1 ? 1 : 0;
            p.IsOutput = uint8_t(direction);
            // The direction can serve as the kind because kKindDigitalIn is 0 and kKindDigitalOut
            // is 1.
            p.Settings[kKindSetting] = direction;
          })
          .ComboRow("Richtung", {"Eingang", "Ausgang"}, 150),
      DisabledField(),
  };
  return table;
}
}  // namespace

// ---- the ports -----------------------------------------------------------------------------

TU3FlexiblePort::TU3FlexiblePort(char letter) : PortLetter(uint8_t(letter)) {
  std::string stem = std::string(1, letter) + "IO";
  auto add = [this](const char* shortName, const char* name, Extended max, bool output,
                    bool digital) {
    // No case in QueueRequests matches this kind; the device queues and reads the timer and
    // counter pins itself.
    SetupPin(AddPin(name, shortName, 0, max, false), 0, kKindTimerCounter, output, digital);
  };
  switch (letter) {
    case 'T':
      // The pins must be added in the order of the enum kCNT0 to kT1V, since the device reaches
      // them by that index.
      Name = "Timer/Counter";
      add("CNT0", "Counter 0 Read", 5.0L, false, false);
      add("CNT1", "Counter 1 Read", 5.0L, false, false);
      add("|RST0", "Counter 0 Reset", 5.0L, true, true);
      add("|RST1", "Counter 1 Reset", 5.0L, true, true);
      add("T0R", "Timer 0 Read", 5.0L, false, false);
      add("T1R", "Timer 1 Read", 5.0L, false, false);
      add("T0V", "Timer 0 Value", 255, true, false);
      add("T1V", "Timer 1 Value", 255, true, false);
      break;
    case 'B':
      Name = "Buzzer";
      SetupPin(AddPin("Buzzer noise (0..10)", "/BUZ", 0, 100, false), 0, kKindBuzzer, true, false);
      break;
    case 'D':
      Name = "DAC";
      for (int n = 0; n < 2; ++n)
        SetupPin(AddPin("DAC " + std::to_string(n), "DAC" + std::to_string(n), 0.01L, 4.86L, true),
                 2, kKindAnalogOut, true, false);
      break;
    case 'C':
      Name = stem;
      for (int n = 0; n < 4; ++n)
        SetupPin(AddPin("Digital " + stem + " " + std::to_string(n), stem + std::to_string(n), 0,
                        5.0L, true),
                 1, kKindDigitalIn, false, true);
      break;
    default:  // 'F', 'E'
      Name = stem;
      for (int n = 0; n < 8; ++n)
        SetupPin(AddPin("Flexible " + stem + " " + std::to_string(n), stem + std::to_string(n), 0,
                        5.0L, true),
                 0, kKindAnalogIn, false, false);
      break;
  }
  IsInput = letter == 'C' || letter == 'F' || letter == 'E' ? 1 : 0;
}

int32_t TU3FlexiblePort::ChannelBase() const {
  // FIO lines are channels 0 to 7, EIO 8 to 15 and CIO 16 to 19, so EIO3 is 8 + 3 = 11. The DACs
  // count from 0 in their own request type.
  return PortLetter == 'C' ? 16 : PortLetter == 'E' ? 8 : 0;
}

void TU3FlexiblePort::SimStart() {
  if (!Opened) return;
  TIOPort::SimStart();
  // QueueRequests goes by the kind and not by the direction, so an output pin of this port needs
  // the matching kind before the first step.
  if (PortLetter == 'C')
    for (auto& p : Pins)
      if (p->IsOutput) p->Settings[kKindSetting] = kKindDigitalOut;
  // Timer, counter and buzzer pins have no line to switch between analogue and digital.
  if (PortLetter != 'C' && PortLetter != 'D' && PortLetter != 'E' && PortLetter != 'F') return;
  const int32_t base = ChannelBase();
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    const int32_t channel = base + int32_t(i);
    // A line taken by a timer or counter keeps the setup it got from the device's SimStart.
    if (!Reserved(p)) switch (p.Settings[kKindSetting]) {
        case kKindDigitalIn:
        case kKindDigitalOut: EPut(LJHandle, kLineAnalog, channel, 0, 0); break;
        case kKindAnalogIn: EPut(LJHandle, kLineAnalog, channel, 1.0, 0); break;
        case kKindAnalogOut: EPut(LJHandle, kEnableDac, channel, Disabled(p) ? 0 : 1, 0); break;
        default: break;
      }
    // Analogue outputs go out in the first step; digital outputs on their first change.
    p.LastValue = -99.0L;
    p.LastState = p.GetBool() ? 1 : 0;
  }
}

void TU3FlexiblePort::QueueRequests() {
  if (!Opened) return;
  const int32_t base = ChannelBase();
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    // MachEsJetzt leaves out the same pins when it fetches results. Change both together, or it
    // will ask for results that were never requested.
    if (Disabled(p) || Reserved(p)) continue;
    const int32_t channel = base + int32_t(i);
    switch (p.Settings[kKindSetting]) {
      case kKindDigitalIn: AddRequest(LJHandle, kDigitalIn, channel); break;
      case kKindDigitalOut: {
        uint8_t level = p.GetBool() ? 1 : 0;
        // Only a change costs a request; an unchanged level is not sent again.
        if (level != p.LastState) {
          AddRequest(LJHandle, kDigitalOut, channel, level ? 1.0 : 0.0);
          p.LastState = level;
        }
        break;
      }
      case kKindAnalogIn: {
        // Entries 1 to 16 are lines, so entry 5, FIO4, becomes channel 4. Entries 17 and 18 are
        // sent as the special channels 30 and 32.
        const int32_t negative = p.Settings[kNegativeSetting];
        if (negative == 0) AddRequest(LJHandle, kAnalogIn, channel);
        else
          AddRequest(LJHandle, kAnalogInDiff, channel, 0,
                     negative == 17   ? 30
                     : negative == 18 ? 32
                                      : negative - 1);
        break;
      }
      case kKindAnalogOut: {
        Extended v = p.GetValue();
        // SimStart puts -99 here, below the range the DAC pins are created with, so the first step
        // sends the value and later ones only changes.
        if (v != p.LastValue) {
          AddRequest(LJHandle, kAnalogOut, channel, double(v));
          p.LastValue = v;
        }
        break;
      }
      case kKindBuzzer: {
        Extended v = p.GetValue();
        if (v != p.LastValue) {
          // Clamping comes first because llround is undefined for doubles beyond its result type,
          // and a non-finite value counts as 0. An input of 2.6 rounds to 3 and gives 30.
          long long n =
              std::isfinite(double(v)) ? std::llround(std::clamp(double(v), -1e6, 1e6)) * 10 : 0;
          if (n == 50) AddRequest(LJHandle, kBuzzer, 0, 0.0);
          else AddRequest(LJHandle, kBuzzer, 1, n == 0 ? 50.0 : double(n));
          p.LastValue = v;
        }
        break;
      }
      default: break;
    }
  }
}

void TU3FlexiblePort::MachEsJetzt() {
  if (!Opened) return;
  const int32_t base = ChannelBase();
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    if (p.IsOutput) continue;
    const int32_t channel = base + int32_t(i);
    if (Disabled(p) || Reserved(p)) {
      // Nothing was requested for this line, so it reads 0 and does not keep a stale value.
      p.SetValue(0);
      continue;
    }
    if (p.Settings[kKindSetting] == kKindDigitalIn) {
      p.SetBool(GetResult(LJHandle, kDigitalIn, channel) > 0.5);
    } else if (p.Settings[kKindSetting] == kKindAnalogIn) {
      // Results are looked up by request type and channel, so this must be the same test
      // QueueRequests used to choose the type.
      bool single = p.Settings[kNegativeSetting] == 0;
      p.SetValue(GetResult(LJHandle, single ? kAnalogIn : kAnalogInDiff, channel));
    }
  }
}

// ---- the device ----------------------------------------------------------------------------

const TDeviceClass TLabJack_U3::Row{
    .Name = "TLabJack_U3",
    .TypeName = {"LabJack U3"},
    .LibraryPage = "labjack.bib",
    .Prefix = "U3",
    .Label = {"LabJack U3"},
    .DeviceName = {"LabJack U3"},
    .Create = &ConstructDevice<TLabJack_U3>,
    .LibraryGuard = TLibraryGuard::Cancel,
};

// One table serves both the dialog, where getKonfigData picks rows by these names, and the saved
// record in RecordFields. The clamps keep the list indices inside their lists.
const TFieldTable<TLabJack_U3>& TLabJack_U3::Fields() {
  using F = TFieldOf<TLabJack_U3>;
  static const TFieldTable<TLabJack_U3> table{
      ModuleAddressField<TLabJack_U3>(),
      F::Integer("NumberOfTimers", &TLabJack_U3::NumberOfTimers)
          .Clamp(0, 2)
          .SpinRow("Number of timers enabled", 0, 2, 60)
          .Verbatim(),
      F::Integer("PinOffset", &TLabJack_U3::PinOffset)
          .Clamp(0, 15)
          .ComboRow(
              "Pin offset", [] { return LineNames(); }, 60)
          .Verbatim(),
      F::Integer("ClockBase", &TLabJack_U3::ClockBase)
          .Clamp(0, 6)
          .ComboRow(
              "Base", [] { return ClockBaseList(); }, 120)
          .Verbatim(),
      F::Integer("Divisor", &TLabJack_U3::Divisor)
          .Clamp(1, 255)
          .SpinRow("Divisor", 1, 255, 60)
          .Verbatim(),
      F::Integer("Timer0Mode", &TLabJack_U3::Timer0Mode)
          .Clamp(0, 13)
          .ComboRow(
              "Timer 0", [] { return labjackud::TimerModeNames(); }, 220)
          .Verbatim(),
      F::Integer("Timer1Mode", &TLabJack_U3::Timer1Mode)
          .Clamp(0, 13)
          .ComboRow(
              "Timer 1", [] { return labjackud::TimerModeNames(); }, 220)
          .Verbatim(),
      F::Boolean("Counter0Enabled", &TLabJack_U3::Counter0Enabled)
          .CheckRow("Counter 0 enabled")
          .Verbatim(),
      F::Boolean("Counter1Enabled", &TLabJack_U3::Counter1Enabled)
          .CheckRow("Counter 1 enabled")
          .Verbatim(),
  };
  return table;
}

TLabJack_U3::TLabJack_U3() : TLabJackUD(Row) {
  Library().Load();  // silent: the dialog and the start announce a missing library
  // Ports holds the ports, and these pointers only refer to them. Each port must be a
  // TU3FlexiblePort, because the device casts the entries of Ports to that type unchecked.
  TPort = &AddPort<TU3FlexiblePort>('T');
  BPort = &AddPort<TU3FlexiblePort>('B');
  DPort = &AddPort<TU3FlexiblePort>('D');
  CPort = &AddPort<TU3FlexiblePort>('C');
  FPort = &AddPort<TU3FlexiblePort>('F');
  EPort = &AddPort<TU3FlexiblePort>('E');
  // The qualifier is needed: inside the class the plain name means the member, which hides the
  // function.
  TimerModeNames = labjackud::TimerModeNames();
  ClockBaseNames = ClockBaseList();
  PinOffsetNames = LineNames();
  BaseAddress = 1;
}

void TLabJack_U3::getKonfigData() {
  // Comes first, since it also runs the base's dialog setup; the rows below are added after it in
  // the order of the calls.
  GetPinEditor();
  TPropSheet& s = KonfigSheet();
  s.AddCaptionProp("Local ID");
  AddKonfigRow(Fields(), "Address");
  s.AddCaptionProp("Timers");
  AddKonfigRow(Fields(), "NumberOfTimers");
  AddKonfigRow(Fields(), "PinOffset");
  s.AddCaptionProp("Timer clock");
  AddKonfigRow(Fields(), "ClockBase");
  AddKonfigRow(Fields(), "Divisor");
  s.AddCaptionProp("Timer mode");
  AddKonfigRow(Fields(), "Timer0Mode");
  AddKonfigRow(Fields(), "Timer1Mode");
  s.AddCaptionProp("Counter");
  AddKonfigRow(Fields(), "Counter0Enabled");
  AddKonfigRow(Fields(), "Counter1Enabled");
}

int TLabJack_U3::ConfigurePin(TPin& pin) {
  return RunPinDialog(pin, U3PinFields(), [&](TPropSheet& s, TFieldRows<TPin>& rows) {
    const int32_t pinClass = pin.Settings[kClassSetting];
    if (pinClass == 0) {
      // The casts hold only while the table declares Mode and Negative as combo rows and Disabled
      // as a check row.
      auto& modeRow = static_cast<TComboProp&>(rows.Add(s, "Mode"));
      auto& negRow = static_cast<TComboProp&>(rows.Add(s, "Negative"));
      auto& off = static_cast<TCheckProp&>(rows.Add(s, "Disabled"));
      // A negative channel only for an analogue input.
      LinkAnalogRows(off, modeRow, negRow, [](int mode) { return mode == kKindAnalogIn; });
    } else {
      if (pinClass == 1) rows.Add(s, "Direction");
      rows.Add(s, "Disabled");
    }
  });
}

void TLabJack_U3::SetLineReserved(int line, bool reserved) {
  TU3FlexiblePort* port = line < 8 ? FPort : EPort;
  size_t i = size_t(line < 8 ? line : line - 8);
  if (line < 0 || line > 15 || i >= port->Pins.size()) return;
  port->Pins[i]->Settings[kReservedSetting] = reserved ? 1 : 0;
}

void TLabJack_U3::SimStart() {
  // Without the module the base start is skipped as well, and the ports stay idle because
  // OpenModule has cleared their Opened flags.
  if (!OpenModule(3)) return;
  // A divisor clock leaves no room for counter 0.
  if (ClockBase >= 3) Counter0Enabled = false;
  AddRequest(LJHandle, kConfig, kPinOffset, PinOffset);
  if (Counter0Enabled) AddRequest(LJHandle, kCounterEnable, 0, 1.0);
  if (Counter1Enabled) AddRequest(LJHandle, kCounterEnable, 1, 1.0);
  if (NumberOfTimers > 0) AddRequest(LJHandle, kTimerMode, 0, Timer0Mode);
  if (NumberOfTimers > 1) AddRequest(LJHandle, kTimerMode, 1, Timer1Mode);
  AddRequest(LJHandle, kConfig, kDivisor, Divisor);
  // The list index 0 to 6 goes out as 10 to 16.
  AddRequest(LJHandle, kConfig, kClockBase, ClockBase + 10);
  AddRequest(LJHandle, kConfig, kNumberOfTimers, NumberOfTimers);
  AddRequest(LJHandle, kEnableDac, 1, 1.0);
  GoOne(LJHandle);
  // The lines the timers and counters take.
  for (int line = 0; line < 16; ++line) SetLineReserved(line, false);
  Timer0Pin = PinOffset;
  Timer1Pin = PinOffset + 1;
  Counter0Pin = PinOffset + NumberOfTimers;
  Counter1Pin = Counter0Enabled ? Counter0Pin + 1 : Counter0Pin;
  if (NumberOfTimers >= 1) SetLineReserved(Timer0Pin, true);
  if (NumberOfTimers >= 2) SetLineReserved(Timer1Pin, true);
  if (Counter0Enabled) SetLineReserved(Counter0Pin, true);
  if (Counter1Enabled) SetLineReserved(Counter1Pin, true);
  // Has to follow the marking, because the ports' SimStart skips reserved lines.
  TIOInterface::SimStart();
}

void TLabJack_U3::SimStop() {
  // A failing switch-off still stops the ports; the failure is passed on after.
  std::exception_ptr failed;
  if (opened_) {
    try {
      if (Counter0Enabled) EPut(LJHandle, kCounterEnable, 0, 0.0, 0);
      if (Counter1Enabled) EPut(LJHandle, kCounterEnable, 1, 0.0, 0);
      // With no timers enabled, the module gives their lines back.
      EPut(LJHandle, kConfig, kNumberOfTimers, 0.0, 0);
    } catch (...) {
      failed = std::current_exception();
    }
  }
  opened_ = false;
  TIOInterface::SimStop();
  // The ports check their own flag and not opened_, so it has to be cleared as well.
  for (auto& p : Ports) static_cast<TU3FlexiblePort&>(*p).Opened = false;
  if (failed) std::rethrow_exception(failed);
}

void TLabJack_U3::QueueTimerCounterRequests() {
  TIOPort& t = *TPort;
  // Takes the last level by reference, so the edge is remembered between steps. OpenModule sets it
  // to false, so a reset pin must first be seen high and then low before it resets anything.
  auto counter = [&](bool enabled, int32_t channel, size_t resetPin, bool& last, int mode) {
    if (!enabled) return;
    AddRequest(LJHandle, kCounterRead, channel);
    bool level = t.Pins[resetPin]->GetBool();
    if (level == last) return;
    if (!level) {  // the falling edge resets
      AddRequest(LJHandle, kCounterReset, channel, 1.0);
      // In mode 8, quadrature input, the count sits in the timer, and writing 0 to its value
      // clears it along with the counter.
      if (mode == 8) AddRequest(LJHandle, kTimerValue, channel, 0.0);
    }
    last = level;
  };
  counter(Counter0Enabled, 0, kRST0, LastReset0, Timer0Mode);
  counter(Counter1Enabled, 1, kRST1, LastReset1, Timer1Mode);
  auto timer = [&](int32_t channel, int mode, size_t valuePin) {
    // The PWM and frequency outputs, 0, 1 and 7, take their setting from the value pin, and mode 6
    // takes its debounce time. It is sent in each step, changed or not; the other modes leave the
    // pin unused.
    if (mode == 0 || mode == 1 || mode == 6 || mode == 7)
      AddRequest(LJHandle, kTimerValue, channel, double(t.Pins[valuePin]->GetValue()));
    AddRequest(LJHandle, kTimerRead, channel);
  };
  if (NumberOfTimers > 0) timer(0, Timer0Mode, kT0V);
  if (NumberOfTimers > 1) timer(1, Timer1Mode, kT1V);
}

void TLabJack_U3::ReadTimerCounterResults() {
  TIOPort& t = *TPort;
  // The conditions mirror those in QueueTimerCounterRequests: a timer or counter that is off was
  // not requested and reads 0.
  t.Pins[kT0R]->SetValue(NumberOfTimers > 0 ? Count32(GetResult(LJHandle, kTimerRead, 0)) : 0);
  t.Pins[kT1R]->SetValue(NumberOfTimers > 1 ? Count32(GetResult(LJHandle, kTimerRead, 1)) : 0);
  t.Pins[kCNT0]->SetValue(Counter0Enabled ? Count32(GetResult(LJHandle, kCounterRead, 0)) : 0);
  t.Pins[kCNT1]->SetValue(Counter1Enabled ? Count32(GetResult(LJHandle, kCounterRead, 1)) : 0);
}

void TLabJack_U3::MachEsJetzt() {
  if (!opened_ || Busy) return;
  // Checked before the first request is queued, so a step that is passed over leaves nothing on
  // the driver's list.
  for (auto& p : Ports)
    if (p->Busy) return;
  try {
    for (auto& p : Ports)
      if (p.get() != TPort) static_cast<TU3FlexiblePort&>(*p).QueueRequests();
    // The T port is left out of both port loops because its requests depend on the device's timer
    // and counter settings.
    QueueTimerCounterRequests();
    GoOne(LJHandle);
    ReadTimerCounterResults();
    for (auto& p : Ports)
      if (p.get() != TPort) p->MachEsJetzt();
  } catch (...) {
    return;  // the step ends here, silently
  }
  Delay(kStepPauseMs);
}

void TLabJack_U3::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  f.Fields(*this, Fields());
  // Needed only after loading, when the record may have changed the address; OpenModule makes the
  // same call at each start.
  if (f.Reading()) PropagateBaseAddress();
}
