/*
 * Exchanges the pins of ten ports with a LabJack U12 module through a control object that wraps
 * the vendor library. At intervals the device gathers the control, direction and output pins and
 * copies them into the analogue output port. That port makes one exchange for the digital lines,
 * the analogue outputs and the counter, and the device spreads the results over the input ports.
 * The analogue inputs are sampled by calls of their own. The device owns the control object and
 * the ports only borrow it; without one they do nothing.
 */
#include "drivers/libraries/IO_LabJack_U12.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "drivers/libraries/VendorLibraries.h"
#include "drivers/libraries/backends/ljackuwx.h"
#include "hardware/HardwareClock.h"
#include "hardware/Pin_edit.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr size_t kModeOption = 0;    // option byte of an even analogue input: 1 differential
constexpr size_t kRangeSetting = 2;  // settings entry: range index, also the differential gain
constexpr uint64_t kExchangeInterval = 100;  // ms

// This table and the next are both indexed by the range setting, so their order must stay the
// same: index 4 is "+/- 2,5 V" here and 2.5 there. The index is also packed as the gain for the
// library.
const char* const kRangeNames[] = {"+/- 20 V",  "+/- 10 V", "+/- 5 V",    "+/- 4 V",
                                   "+/- 2,5 V", "+/- 2 V",  "+/- 1,25 V", "+/- 1 V"};
constexpr Extended kRangeMax[] = {20, 10, 5, 4, 2.5L, 2, 1.25L, 1};

// Looks up the library's entry points once, at construction. Any of them may be null and the
// methods call them untested, so Complete must have returned true before the object is used.
class TLibraryU12Control : public TLabJackU12Control {
public:
  explicit TLibraryU12Control(TVendorLibrary& lib)
      : sample_(lib.Fn(dll::ljackuwx::U12AISample)),
        pack_(lib.Fn(dll::ljackuwx::U12PackList)),
        exchange_(lib.Fn(dll::ljackuwx::U12Exchange)) {}
  bool Complete() const { return sample_ && pack_ && exchange_; }

  // Asks for four channels in one call and receives their voltages in volts. The I/O state and the
  // overvoltage flag need a place to go but are dropped here.
  void AISample(int32_t& localId, int32_t led, int32_t channels, int32_t gains,
                float volts[4]) override {
    int32_t ioState = 0, overVoltage = 0;
    Check(sample_(&localId, 0, &ioState, 0, led, 4, channels, gains, 0, &overVoltage, &volts[0],
                  &volts[1], &volts[2], &volts[3]));
  }
  int32_t PackList(int32_t a, int32_t b, int32_t c, int32_t d) override {
    return pack_(a, b, c, d);
  }
  // stateD and stateIO work in both directions: they carry the output levels in and the states
  // read back out, so the caller must pass variables it can afford to lose.
  void Exchange(int32_t& localId, int32_t trisD, int32_t trisIO, int32_t& stateD, int32_t& stateIO,
                int32_t resetCounter, double& count, float ao0, float ao1) override {
    Check(exchange_(&localId, 0, trisD, trisIO, &stateD, &stateIO, 1, resetCounter, &count, ao0,
                    ao1));
  }

private:
  // Turns a result other than 0 into an exception, which ends the rest of the current round in
  // TLabJack_U12::MachEsJetzt. PackList does not come through here because its return value is the
  // packed number itself.
  static void Check(int32_t result) {
    if (result != 0) throw std::runtime_error("LabJack U12 error " + std::to_string(result));
  }
  decltype(&U12AISample) sample_;
  decltype(&U12PackList) pack_;
  decltype(&U12Exchange) exchange_;
};

std::string Num(int n) { return std::to_string(n); }
}  // namespace

// Returns null when the library does not load or lacks one of the three entry points, so a control
// object that exists can be called without further tests.
std::unique_ptr<TLabJackU12Control> CreateLabJackU12Control() {
  TVendorLibrary& lib = VendorLibrary(TVendorLib::Ljackuwx);
  if (!lib.Load()) return nullptr;
  auto control = std::make_unique<TLibraryU12Control>(lib);
  if (!control->Complete()) return nullptr;
  return control;
}

// ---- ports ----

TLabJack_U12Port::TLabJack_U12Port(const std::string& name, const std::string& shortPrefix,
                                   const std::string& longPrefix, int count, Extended max,
                                   bool input) {
  Name = name;
  for (int n = 0; n < count; ++n) AddPin(longPrefix + Num(n), shortPrefix + Num(n), 0, max, false);
  SetIsInput(input);
}

// Pin i becomes bit i, and a level of exactly 2.5 counts as low. With only pins 0 and 2 at 5 V the
// result is 5. The largest port has 16 pins, so the shift stays inside the 32 bits.
int32_t TLabJack_U12Port::HighBits() const {
  int32_t bits = 0;
  for (size_t i = 0; i < Pins.size(); ++i)
    if (Pins[i]->GetValue() > 2.5L) bits |= int32_t(1) << i;
  return bits;
}

// The clock is read once, so all pins of the port carry the same stamp. Bits beyond the last pin
// are ignored.
void TLabJack_U12Port::SetPinsFromBitsNow(int32_t bits) {
  int64_t now = hwclock::Counter();
  for (size_t i = 0; i < Pins.size(); ++i) {
    Pins[i]->SetBool((bits >> i) & 1);
    Pins[i]->Stamp = now;
  }
}

static std::string AnalogName(const char* de, const char* en, const char* fr) {
  return ByLanguage(de, en, fr);
}

TLabJack_U12_AInPort::TLabJack_U12_AInPort()
    : TLabJack_U12Port(AnalogName("Analog IN", "Analogue IN", "Analogique IN"), "AI",
                       AnalogName("Analog IN", "Analogue IN", "Analogique IN"), 8, 10.0L, true) {
  // The range is editable on the even pins only, because a differential pair takes its mode and
  // its gain from its even pin.
  for (size_t i = 0; i < Pins.size(); ++i) {
    Pins[i]->RangeMin = -10.0L;
    Pins[i]->RangeEditable = i % 2 == 0;
    Pins[i]->Settings[kRangeSetting] = 1;  // "+/- 10 V", the range it shows
  }
}

// Needs Control to be set already; otherwise nothing is packed. Channels 0..7 are the single
// inputs and 8..11 the four differential pairs, channel 8 being pins 0 and 1. The gains are packed
// here, so a range changed later reaches the library at the next start.
void TLabJack_U12_AInPort::SimStart() {
  TIOPort::SimStart();
  if (!Control) return;
  Channels1 = Control->PackList(0, 1, 2, 3);
  Channels2 = Control->PackList(4, 5, 6, 7);
  ChannelsDiff = Control->PackList(8, 9, 10, 11);
  GainsDiff = Control->PackList(Pins[0]->Settings[kRangeSetting], Pins[2]->Settings[kRangeSetting],
                                Pins[4]->Settings[kRangeSetting], Pins[6]->Settings[kRangeSetting]);
}

void TLabJack_U12_AInPort::MachEsJetzt() {
  if (!Control) return;
  auto sample = [&](int32_t channels, int32_t gains, auto&& take) {
    float v[4] = {};
    // The call takes the ID by reference, so it gets a copy and LocalID stays as the device set
    // it. The stamp is taken before the call and marks the begin of the sampling, not its end.
    int32_t id = LocalID;
    int64_t stamp = hwclock::Counter();
    Control->AISample(id, LedOn, channels, gains, v);
    take(v, stamp);
  };
  auto set = [&](size_t i, float v, int64_t stamp) {
    Pins[i]->SetValue(v);
    Pins[i]->Stamp = stamp;
  };
  sample(Channels1, 0, [&](float* v, int64_t t) {
    for (size_t i = 0; i < 4; ++i) set(i, v[i], t);
  });
  sample(Channels2, 0, [&](float* v, int64_t t) {
    for (size_t i = 0; i < 4; ++i) set(4 + i, v[i], t);
  });
  // This sample comes last so that differential pairs overwrite the single-ended values just
  // stored. Both pins of a pair show the same voltage: v[1] goes to pins 2 and 3 if pin 2 is set
  // to differential.
  sample(ChannelsDiff, GainsDiff, [&](float* v, int64_t t) {
    for (size_t i = 0; i < 4; ++i)
      if (Pins[2 * i]->Options[kModeOption] == 1) {
        set(2 * i, v[i], t);
        set(2 * i + 1, v[i], t);
      }
  });
}

TLabJack_U12_AOutPort::TLabJack_U12_AOutPort()
    : TLabJack_U12Port(AnalogName("Analog OUT", "Analogue OUT", "Analogique OUT"), "AO",
                       AnalogName("Analog OUT", "Analogue OUT", "Analogique OUT"), 2, 5.0L, false) {
}

void TLabJack_U12_AOutPort::MachEsJetzt() {
  if (!Control) return;
  auto out = [&](size_t i) {
    const TPin& p = *Pins[i];
    return float(std::clamp(p.GetValue(), p.RangeMin, p.RangeMax));
  };
  // Copies keep the requested output levels apart from the states read back, which replace d and
  // io. If the exchange throws, StateIOIn and StateDIn keep the values of the last good one.
  int32_t id = LocalID, d = StateD, io = StateIO;
  Control->Exchange(id, TrisD, TrisIO, d, io, CounterResetFlag, CounterValue, out(0), out(1));
  StateIOIn = io;
  StateDIn = d;
}

TLabJack_U12_IO_IN0bis3::TLabJack_U12_IO_IN0bis3()
    : TLabJack_U12Port("Digital IN IO0..IO3", "IO", "Digital IN IO", 4, 5.0L, true) {}
// Makes no library call; the device copies StateIOIn over from the analogue output port before it
// runs this.
void TLabJack_U12_IO_IN0bis3::MachEsJetzt() {
  if (Control) SetPinsFromBitsNow(StateIOIn);
}

TLabJack_U12_IO_OUT0bis3::TLabJack_U12_IO_OUT0bis3()
    : TLabJack_U12Port("Digital OUT IO0..IO3", "IO", "Digital OUT IO", 4, 5.0L, false) {}
// Only gathers the levels. They leave with the exchange of the analogue output port, after the
// device has copied them there.
void TLabJack_U12_IO_OUT0bis3::MachEsJetzt() {
  if (Control) StateIO = HighBits();
}

TLabJack_U12_DIR0bis3::TLabJack_U12_DIR0bis3()
    : TLabJack_U12Port(
          ByLanguage("Richtung DIO0..DIO3 (Low=Ausgang)", "Direction DIO0..DIO3 (Low=Output)",
                     "Direction DIO0..DIO3 (Low=Output)"),
          "DIO", ByLanguage("Richtung IO", "Direction IO", "Direction IO"), 4, 5.0L, false) {}
void TLabJack_U12_DIR0bis3::MachEsJetzt() {
  if (Control) TrisIO = 0x0F & ~HighBits();  // a high pin makes its line an output
}

TLabJack_U12_DIN0bis15::TLabJack_U12_DIN0bis15()
    : TLabJack_U12Port("Digital IN D0..D15", "DI", "Digital IN D", 16, 5.0L, true) {}
void TLabJack_U12_DIN0bis15::MachEsJetzt() {
  if (Control) SetPinsFromBitsNow(StateDIn);
}

TLabJack_U12_DOUT0bis15::TLabJack_U12_DOUT0bis15()
    : TLabJack_U12Port("Digital OUT D0..D15", "DO", "Digital OUT D", 16, 5.0L, false) {}
void TLabJack_U12_DOUT0bis15::MachEsJetzt() {
  if (Control) StateD = HighBits();
}

TLabJack_U12_DIR0bis15::TLabJack_U12_DIR0bis15()
    : TLabJack_U12Port(
          ByLanguage("Richtung DD0..DD15 (Low=Ausgang)", "Direction DD0..DD15 (Low=Output)",
                     "Direction DD0..DD15 (Low=Output)"),
          "DD", ByLanguage("Richtung D", "Direction D", "Direction D"), 16, 5.0L, false) {}
void TLabJack_U12_DIR0bis15::MachEsJetzt() {
  if (Control) TrisD = 0xFFFF & ~HighBits();
}

TLabJack_U12_Control::TLabJack_U12_Control()
    : TLabJack_U12Port(ByLanguage("Steuerung", "Control", "Commande"), "", "", 0, 5.0L, false) {
  AddPin("Reset counter", "/RES", 0, 5.0L, false);
  AddPin("LED", "LED", 0, 5.0L, false);
  SetIsInput(false);
}
void TLabJack_U12_Control::MachEsJetzt() {
  if (!Control) return;
  // The reset is active low: below 2.5 the flag is 1 and goes out with each exchange for as long
  // as the pin stays low. At exactly 2.5 both flags are 0.
  CounterResetFlag = Pins[0]->GetValue() < 2.5L ? 1 : 0;
  LedOn = Pins[1]->GetValue() > 2.5L ? 1 : 0;
}

TLabJack_U12_Counter::TLabJack_U12_Counter()
    : TLabJack_U12Port(ByLanguage("Z\xE4hler", "Counter", "Compteur"), "", "", 0, 0, true) {
  AddPin(ByLanguage("Z\xE4hlerstand", "Count", "Count"), "CNT", 0, 0, false);
  SetIsInput(true);
}
void TLabJack_U12_Counter::MachEsJetzt() {
  if (Control) Pins[0]->SetValue(Extended(CounterValue));
}

// ---- the device ----

const TDeviceClass TLabJack_U12::Row{
    .Name = "TLabJack_U12",
    .TypeName = {"LabJack U12"},
    .LibraryPage = "labjack.bib",
    .Prefix = "LJ",
    .Label = {"LabJack U12"},
    .DeviceName = {"LabJack U12"},
    .HelpContext = 18820,
    .Create = &ConstructDevice<TLabJack_U12>,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
};

TLabJack_U12::TLabJack_U12() : TIOInterface(Row) {
  // An exception while loading is treated like a missing library: control_ is null, but the ports
  // are still built, so the device keeps its full pin layout.
  try {
    control_ = CreateLabJackU12Control();
  } catch (...) {
    control_.reset();
  }
  AIn = &AddPort<TLabJack_U12_AInPort>();
  AOut = &AddPort<TLabJack_U12_AOutPort>();
  IOIn = &AddPort<TLabJack_U12_IO_IN0bis3>();
  IOOut = &AddPort<TLabJack_U12_IO_OUT0bis3>();
  IODir = &AddPort<TLabJack_U12_DIR0bis3>();
  DIn = &AddPort<TLabJack_U12_DIN0bis15>();
  DOut = &AddPort<TLabJack_U12_DOUT0bis15>();
  DDir = &AddPort<TLabJack_U12_DIR0bis15>();
  Ctrl = &AddPort<TLabJack_U12_Control>();
  Counter = &AddPort<TLabJack_U12_Counter>();
  BaseAddress = 0;
}

TLabJack_U12::~TLabJack_U12() = default;

// Gives the ports the local ID and a plain pointer to the control object, which stays valid
// because control_ is not replaced after construction. It has to run again whenever BaseAddress
// changes, since the ports work with their own copy.
void TLabJack_U12::PropagateBaseAddress() {
  TIOInterface::PropagateBaseAddress();
  for (auto& port : Ports)
    if (auto* p = dynamic_cast<TLabJack_U12Port*>(port.get())) {
      p->Control = control_.get();
      p->LocalID = BaseAddress;
    }
}

void TLabJack_U12::MachEsJetzt() {
  if (!control_) return;
  uint64_t now = hwclock::TickCount();
  // An exchange needs more than 100 ms since the last one, so 100 is refused and 101 passes. The
  // mark moves before the attempt, which makes a failed exchange wait for the interval as well.
  if (now - LastExchange <= kExchangeInterval) return;
  LastExchange = now;
  try {
    // The order matters: first the ports that read pins, then the copies into AOut, then its
    // exchange, then the results into the input ports. Copying after the exchange would send
    // levels that are one round old.
    Ctrl->MachEsJetzt();
    IODir->MachEsJetzt();
    DDir->MachEsJetzt();
    IOOut->MachEsJetzt();
    DOut->MachEsJetzt();
    AOut->TrisIO = IODir->TrisIO;
    AOut->TrisD = DDir->TrisD;
    AOut->StateIO = IOOut->StateIO;
    AOut->StateD = DOut->StateD;
    AOut->CounterResetFlag = Ctrl->CounterResetFlag;
    AIn->LedOn = Ctrl->LedOn;
    AOut->MachEsJetzt();
    Counter->CounterValue = AOut->CounterValue;
    IOIn->StateIOIn = AOut->StateIOIn;
    DIn->StateDIn = AOut->StateDIn;
    // The counter pin needs no further library call and is set before the analogue sampling. If a
    // sample throws, IOIn and DIn are not run in this round and their pins keep the former states.
    Counter->MachEsJetzt();
    AIn->MachEsJetzt();
    IOIn->MachEsJetzt();
    DIn->MachEsJetzt();
  } catch (...) {
    // The module failed this exchange; the next one comes after the interval.
  }
}

// The ports get the control object before the base class start, because the analogue input port
// needs it to pack its channels at its own start. Setting LastExchange to now puts the first
// exchange one interval after the start.
void TLabJack_U12::SimStart() {
  PropagateBaseAddress();
  LastExchange = hwclock::TickCount();
  TIOInterface::SimStart();
}

// Loads nothing itself; it reports whether the constructor obtained a control object.
bool TLabJack_U12::LoadLibrary() { return control_ != nullptr; }

void TLabJack_U12::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  // ShowPin runs after the dialog whatever its result, so the editor shows the limits that a new
  // range has given the pin.
  PinPortDlg().PinEdit.OnConfigurePin = [this](TPinEdit& e) {
    if (!e.CurrentPin) return;
    ConfigureAnalogPin(*e.CurrentPin);
    e.ShowPin(e.CurrentPin);
  };
  AddKonfigRow(Fields(), "LocalID");
}

// The local ID in decimal, as the vendor's control panel shows it; a text that is no local ID
// is refused and keeps the one set before.
const TFieldTable<TLabJack_U12>& TLabJack_U12::Fields() {
  using T = TLabJack_U12;
  static const TFieldTable<T> table{
      TFieldOf<T>::DialogOnly(
          "LocalID", [](const T& d) { return (int)d.BaseAddress; },
          [](T& d, int id) { d.BaseAddress = Word(id); })
          .IntRow("Local ID (LJControlPanel)", 50, 4)
          .Verbatim()
          .Shown([](const TFieldValue& v) { return std::to_string(FieldInt(v)); },
                 [](const std::string& text, TFieldValue& out) {
                   unsigned id = 0;
                   const char* first = text.data();
                   const char* last = first + text.size();
                   // The whole text must be a number: an empty text and "-1" give an error, "12a"
                   // stops before the end, and 70000 is more than a word holds. The largest ID
                   // accepted is 65535. On refusal out is left untouched.
                   auto [end, ec] = std::from_chars(first, last, id);
                   if (ec != std::errc() || end != last || id > 0xFFFF) return false;
                   out = (int64_t)id;
                   return true;
                 }),
  };
  return table;
}

// Edits mode and range of one analogue pin in a modal dialog and returns the dialog's result. The
// table is static and serves all pins, since its functions get the pin as a parameter.
int TLabJack_U12::ConfigureAnalogPin(TPin& pin) {
  using F = TFieldOf<TPin>;
  static const TFieldTable<TPin> table{
      F::DialogOnly(
          "Mode", [](const TPin& p) { return p.Options[kModeOption] == 1 ? 1 : 0; },
          [](TPin& p, int mode) { p.Options[kModeOption] = uint8_t(mode); })
          .ComboRow(
              "Modus",
              [] {
                return std::vector<std::string>{"Single ended", "Differential"};
              },
              150),
      F::DialogOnly(
          "Range", [](const TPin& p) { return std::clamp<int>(p.Settings[kRangeSetting], 0, 7); },
          [](TPin& p, int range) {
            // The limits follow from the index: 4 gives a RangeMax of 2.5 and a RangeMin of -2.5.
            // The clamp keeps the index inside the eight entries of kRangeMax.
            range = std::clamp(range, 0, 7);
            p.Settings[kRangeSetting] = range;
            p.RangeMax = kRangeMax[range];
            p.RangeMin = -p.RangeMax;
          })
          .ComboRow(
              "Bereich",
              [] {
                return std::vector<std::string>(std::begin(kRangeNames), std::end(kRangeNames));
              },
              150),
  };
  std::unique_ptr<TPropDialog> dlg = NewPropDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(pin.Name);
  dlg->SetPinButtonVisible(false);
  TFieldRows<TPin> rows(pin, table);
  rows.Add(dlg->Sheet(), "Mode");
  rows.Add(dlg->Sheet(), "Range");
  int result = dlg->ShowModal();
  // The rows are committed only on OK; any other result skips this step.
  if (result == mrOk) rows.Commit();
  return result;
}

void TLabJack_U12::AfterRead() {
  // The lower limit is derived from the upper one, so 5 gives -5 and the range is symmetrical
  // whatever was read. The editable flag follows the same even-pin rule as in the constructor of
  // the port.
  for (size_t i = 0; i < AIn->Pins.size(); ++i) {
    TPin& p = *AIn->Pins[i];
    p.RangeMin = -p.RangeMax;
    p.RangeEditable = i % 2 == 0;
  }
  // The ports take the module's local ID (and its control), whatever the record held.
  PropagateBaseAddress();
}

// The corrections are needed only after reading, once the base class has handled its fields;
// writing leaves the pins as they are.
void TLabJack_U12::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  if (f.Reading()) AfterRead();
}

void TLabJack_U12::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

// The file holds the ID in hexadecimal, unlike the dialog: ID 18 is stored as "0012". A missing
// entry gives ID 0.
void TLabJack_U12::ReadIni(TIniFile& ini, const std::string& section) {
  SetAddress(HexToWord(ini.ReadString(section, "Device", "0000")));
}
