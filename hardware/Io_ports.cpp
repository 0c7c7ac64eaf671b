/*
 * Implements the channels, ports and devices through which the program reaches its hardware. A
 * device owns several ports with the real channels and also keeps a flat list of channel copies,
 * outputs first, whose indexes lead to the port that does the work. Changes only mark the flat
 * list or the addresses as stale, and Settle catches up before the next access. One RecordFields
 * per level serves both reading and writing; the configuration dialog uses the same records as a
 * snapshot to undo a cancelled change. SimStart obtains port access before the ports run, and
 * SimStop ends the run.
 */
#include "hardware/Io_ports.h"
#include "services/Desktop.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "core/Geometry.h"  // RoundHalfEven
#include "hardware/DRV_NT40.h"
#include "hardware/DeviceClass.h"
#include "hardware/HardwareClock.h"
#include "hardware/Pin_edit.h"
#include "platform/PortIo.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr const char* kNoPin = "Pin nicht vorhanden!";
// Channels a port record may announce: each needs at least a dozen bytes.
constexpr int kMaxChannels = 65536;
constexpr int64_t kMinPinRecordBytes = 12;

std::vector<std::string>& BoardNameList() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

// ---- utilities ----------------------------------------------------------------------------

std::string HexWord(Word value) { return portio::Hex4(value); }

Extended RoundSignificant(int digits, Extended x) {
  if (digits < 1 || digits > 11 || x == 0) return x;
  Extended scale = 1;
  while (std::fabs(x) < 1) {
    x *= 10;
    scale *= 10;
  }
  while (std::fabs(x) >= 10) {
    x /= 10;
    scale /= 10;
  }
  Extended p = std::pow(10.0L, (Extended)(digits - 1));
  return (Extended)RoundHalfEven(x * p) / p / scale;
}

// Works the byte in from its lowest bit. The caller sets the start value and passes the same crc
// for each further byte. Starting from 0, a byte of 1 leaves 0xC0C1.
void Crc16Update(uint8_t data, Word& crc) {
  for (int i = 0; i < 8; ++i) {
    if ((data ^ crc) & 1) crc = Word((crc >> 1) ^ 0xA001);
    else crc = Word(crc >> 1);
    data >>= 1;
  }
}

std::string DriverMissingText() {
  switch (ProgramSettings().CurrentLanguage) {
    case 1:
      return "This device needs a device driver.\rInstall the software delivered from the device "
             "manufacturer.";
    case 2: return "Installez le logiciel depuis le CD livr\xE9 avec le module.";
    default:
      return "F\xFCr dieses Ger\xE4t ist der Treiber des Herstellers erforderlich.\rInstallieren "
             "Sie die Software des Ger\xE4teherstellers";
  }
}

void ShowDriverMissing(const std::string& caption) {
  Desktop().Warning(caption, DriverMissingText());
}

void ShowDeviceMessage(const std::string& caption, const std::string& text) {
  Desktop().Warning(caption, text);
}

const std::vector<std::string>& BoardNames() { return BoardNameList(); }
// The list is filled when the first configuration dialog asks for its data, so this is false until
// then.
bool BoardNamesBuilt() { return !BoardNameList().empty(); }

// ---- TPin ---------------------------------------------------------------------------------

void TPin::Assign(const TPin& s) {
  // Copies the description only. Value, text, stamp, history, used flag and the port and pin
  // indexes stay as they are, and RebuildPinList sets the indexes itself.
  Name = s.Name;
  ShortName = s.ShortName;
  RangeMin = s.RangeMin;
  RangeMax = s.RangeMax;
  RangeEditable = s.RangeEditable;
  RawMin = s.RawMin;
  RawMax = s.RawMax;
  Factor = s.Factor;
  Offset = s.Offset;
  IsOutput = s.IsOutput;
  Options = s.Options;
  Settings = s.Settings;
}

Word TPin::GetRaw() const {
  // Scaled in one step: 2.5 of 0..5 over 0..255 is exactly 127.5 (and rounds to 128).
  Extended a =
      (GetValue() - RangeMin) * ((Extended)RawMax - RawMin) / (RangeMax - RangeMin) + RawMin;
  // NaN fails both limit tests and is caught afterwards, before the conversion to an integer. It
  // arises when the range is empty and the value equals its minimum (0 / 0).
  if (a > RawMax) return RawMax;
  if (a < RawMin) return RawMin;
  if (std::isnan(a)) return 0;
  return Word(RoundHalfEven(a));
}

void TPin::SetRaw(Word raw) {
  Stamp = hwclock::Counter();
  Value = Resolution() * ((Extended)raw - RawMin) + RangeMin;
}

void TPin::SetValue(Extended x) {
  Stamp = hwclock::Counter();
  Value = x;
  // The history is brought to the wanted length first. New slots are filled with x itself, so a
  // fresh history does not pull the filtered value towards zero.
  size_t len = HistoryLength > 0 ? (size_t)HistoryLength : 0;
  while (History.size() < len) History.push_back(x);
  while (History.size() > len) History.erase(History.begin());
  if (!History.empty()) {
    // Moves the oldest value from the back to the front, where x replaces it: 3, 2, 1 with a new 4
    // becomes 1, 3, 2 and then 4, 3, 2.
    std::rotate(History.begin(), History.end() - 1, History.end());
    History.front() = x;
  }
}

Extended TPin::GetValue() const {
  // Filtering works with exactly three stored values; any other length returns the last value set.
  // Of 5, 0, 5 the result is 5, so a single outlier does not get through.
  if (History.size() != 3) return Value;
  Extended a = History[0], b = History[1], c = History[2];
  // The middle of three.
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

int64_t TPin::GetRounded() const { return RoundHalfEven(GetValue()); }

// The caret separates name and version, so carets in the name become blanks, in the caller's
// string as well. "A^B" with version 1 gives "A B^1" and leaves the name as "A B".
std::string VersionedName(std::string& name, int version) {
  std::replace(name.begin(), name.end(), '^', ' ');
  return name + "^" + std::to_string(version);
}

// A field without a caret is a record of version 0. With a caret a number must follow: "A^"
// throws, and by then name has already been set.
void SplitVersionedName(const std::string& field, std::string& name, int& version) {
  size_t caret = field.find('^');
  if (caret == std::string::npos) {
    name = field;
    version = 0;
    return;
  }
  name = field.substr(0, caret);
  std::string digits = field.substr(caret + 1);
  // A decimal integer, as the conversion of the stored text requires.
  size_t i = 0;
  if (i < digits.size() && (digits[i] == '-' || digits[i] == '+')) ++i;
  // Nine digits at most, so the later std::stoi cannot overflow an int.
  bool ok = i < digits.size() && digits.size() - i <= 9;
  for (size_t k = i; ok && k < digits.size(); ++k) ok = digits[k] >= '0' && digits[k] <= '9';
  if (!ok) throw EReadError("'" + digits + "' ist kein g\xFCltiger Integerwert");
  version = std::stoi(digits);
}

namespace {
// The channel's description, range and value, set in stream order after the whole part was read
// (the value is set with the new range in place).
const TFieldTable<TPin>& PinFields() {
  using F = TFieldOf<TPin>;
  static const TFieldTable<TPin> table{
      F::Integer("PortIndex", &TPin::PortIndex),
      F::Integer("PinIndex", &TPin::PinIndex),
      F::Float("RangeMin", &TPin::RangeMin),
      F::Float("RangeMax", &TPin::RangeMax),
      F::Boolean("RangeEditable", &TPin::RangeEditable),
      F::Float("Value", &TPin::GetValue, &TPin::SetValue),
      F::Integer("RawMin", &TPin::RawMin),
      F::Integer("RawMax", &TPin::RawMax),
  };
  return table;
}

// What channels of layout 1 and later add: scaling, direction, options and settings.
const TFieldTable<TPin>& PinLayout1Fields() {
  using F = TFieldOf<TPin>;
  static const char* const kOptions[] = {"Option 0", "Option 1", "Option 2"};
  static const auto settingNames = [] {
    std::array<std::string, std::tuple_size_v<decltype(TPin::Settings)>> n;
    for (size_t i = 0; i < n.size(); ++i) n[i] = "Setting " + std::to_string(i);
    return n;
  }();
  // The order of this list is the order in the stream, so inserting or moving an entry changes the
  // record layout. Each accessor captures its own i by value, as the loop variable is gone when it
  // runs.
  static const TFieldTable<TPin> table = [] {
    TFieldTable<TPin> t{
        F::Float("Factor", &TPin::Factor),
        F::Float("Offset", &TPin::Offset),
        F::Integer("IsOutput", &TPin::IsOutput),
    };
    for (size_t i = 0; i < 3; ++i)
      t.List.push_back(F::Integer(
          kOptions[i], [i](const TPin& p) { return p.Options[i]; },
          [i](TPin& p, uint8_t v) { p.Options[i] = v; }));
    for (size_t i = 0; i < settingNames.size(); ++i)
      t.List.push_back(F::Integer(
          settingNames[i], [i](const TPin& p) { return p.Settings[i]; },
          [i](TPin& p, int32_t v) { p.Settings[i] = v; }));
    return t;
  }();
  return table;
}
}  // namespace

// Serves both directions. The name field carries the layout version, so it has to come first: it
// decides whether the second field table is in the stream.
void TPin::RecordFields(TRecordFields& f, bool full) {
  std::string field = f.Writing() ? VersionedName(Name, Version) : std::string();
  f.String("Name", field);
  std::string name;
  int version = Version;
  if (f.Reading()) SplitVersionedName(field, name, version);
  std::string shortName = ShortName;
  f.String("ShortName", shortName);
  // Without full the channel keeps its own names. They were still read, because the fields behind
  // them could not be reached otherwise.
  if (f.Reading() && full) {
    Name = name;
    ShortName = shortName;
  }
  f.Fields(*this, PinFields());
  // The layout version comes from the stored name, not from the file.
  if (version >= 1) {
    f.Fields(*this, PinLayout1Fields());
  } else if (f.Reading()) {
    // Older records do not hold these fields. They are reset to neutral values so that nothing
    // remains from the channel's previous state.
    Factor = 1.0L;
    Offset = 0;
    IsOutput = 0;
    Options.fill(0);
    Settings.fill(0);
  }
}

void TPin::Write(TStream&, TWriter& w) {
  TRecordFields f(w);
  RecordFields(f, true);
}

void TPin::Read(TStream&, TReader& r, bool full) {
  TRecordFields f(r, kNewestRecordVersion);
  RecordFields(f, full);
}

// ---- TIOPort ------------------------------------------------------------------------------

TIOPort::TIOPort() { SetIsInput(false); }

TIOPort::~TIOPort() { Pins.clear(); }

// A bad index stops a build with assertions and gives null in a build without them, so callers
// still have to test the result.
TPin* TIOPort::PinAt(int index) const {
  assert(index >= 0 && (size_t)index < Pins.size());
  return index >= 0 && (size_t)index < Pins.size() ? Pins[(size_t)index].get() : nullptr;
}

// The device's flat list holds copies of the channels. It is only marked here and rebuilt at the
// next Settle. A port without a device has nothing to mark.
void TIOPort::ChannelsChanged() {
  if (device_) device_->pinsStale_ = true;
}

int TIOPort::PinCount() const { return (int)Pins.size(); }
void TIOPort::MachEsJetzt() {}

void TIOPort::SetPinValue(int index, Extended x) {
  if (TPin* p = PinAt(index)) p->SetValue(x);
}

void TIOPort::SetPinString(int index, const std::string& text) {
  if (TPin* p = PinAt(index)) p->Text = text;
}

Extended TIOPort::GetPinValue(int index) {
  TPin* p = PinAt(index);
  return p ? p->GetValue() : 0;
}

// An index outside the channels returns 0 without an assertion, unlike GetPinValue.
Extended TIOPort::GetInputValue(int index) {
  if (index < 0 || index >= PinCount() || (size_t)index >= Pins.size()) return 0;
  return Pins[(size_t)index]->GetValue();
}

std::string TIOPort::GetInputString(int index) {
  if (index < 0 || index >= PinCount() || (size_t)index >= Pins.size()) return std::string();
  return Pins[(size_t)index]->Text;
}

int64_t TIOPort::GetInputStamp(int index) {
  if (index < 0 || index >= PinCount() || (size_t)index >= Pins.size()) return 0;
  return Pins[(size_t)index]->Stamp;
}

void TIOPort::ResetPins() {
  for (int i = 0; i < (int)Pins.size(); ++i) SetPinValue(i, 0);
}

void TIOPort::setKonfigData() { UpdateInfo(); }
void TIOPort::getKonfigData() {}

// The record holds name with version, address, direction, channel count, the channels and then the
// driver's own fields. This order is the file format for reading and writing alike.
void TIOPort::RecordFields(TRecordFields& f) {
  std::string field = f.Writing() ? VersionedName(Name, StreamVersion) : std::string();
  f.String("Name", field);
  if (f.Reading()) {
    std::string name;
    int version = 0;
    SplitVersionedName(field, name, version);
    ReadVersion = version;
    if (ReadsStoredName()) Name = name;
  }
  f.Integer("BaseAddress", BaseAddress);
  bool isInput = IsInput != 0;
  f.Boolean("IsInput", isInput);
  // Gives all present channels the port's direction. It comes before the channel records, so a
  // direction stored with a channel wins.
  if (f.Reading()) SetIsInput(isInput);
  int n = (int)Pins.size();
  f.Integer("PinCount", n, TRange::Check(0, kMaxChannels));
  bool full = true;
  if (f.Reading()) {
    // A count that cannot fit into the remaining bytes is refused before anything is allocated.
    // With 1200 bytes left, 100 channels are the most that is accepted.
    if ((int64_t)n > f.Reader().BytesLeft() / kMinPinRecordBytes) throw EReadError(kStreamReadMsg);
    // With the same count and KeepPortPins set, the existing channel objects and their names stay
    // and only the other fields are read. Otherwise all channels are created anew and pointers to
    // the old ones become invalid.
    if ((int)Pins.size() == n && RunState().KeepPortPins) {
      full = false;
    } else {
      ClearPins();
      for (int i = 0; i < n; ++i) Pins.push_back(std::make_unique<TPin>());
      ChannelsChanged();
    }
  }
  std::string group;
  for (size_t i = 0; i < Pins.size(); ++i) {
    if (f.Listing()) group = "Pin " + std::to_string(i);
    f.Group(group, [&] { Pins[i]->RecordFields(f, full); });
  }
  // Ports of version 0 set the direction for all their channels, after the channel records have
  // been read.
  if (f.Reading() && ReadVersion < 1)
    for (auto& p : Pins) p->IsOutput = IsInput ? 0 : 1;
  RecordClassFields(typeid(TIOPort), f);
}

// Each base class calls this with its own type at the end of its record. The table uses that level
// to place the driver's fields; a class without a table adds nothing.
void TIOPort::RecordClassFields(std::type_index level, TRecordFields& f) {
  if (const TDriverFields* own = ClassFields()) own->Table.RecordAfter(level, *this, f);
}

void TIOPort::writeToStream(TStream&, TWriter& w) {
  TRecordFields f(w);
  RecordFields(f);
}

void TIOPort::readFromStream(TStream&, TReader& r) {
  TRecordFields f(r, kNewestRecordVersion);
  RecordFields(f);
}

void TIOPort::ClearPins() {
  Pins.clear();
  ChannelsChanged();
}

void TIOPort::SimStart() {
  // Must come before Running is set, because CountUsedPins only returns the old count during a
  // run.
  CountUsedPins();
  Running = 1;
  // Called for its side effect: it moves the interval mark up to now, so the first polling
  // interval is measured from the start of the run.
  IntervalElapsed(0);
}

void TIOPort::SimStop() { Running = 0; }
void TIOPort::PrepareHardware() {}

void TIOPort::UpdateInfo() {
  Info.clear();
  if (BaseAddress > 254) Info.push_back(Name + ": " + HexWord(BaseAddress));
  else Info.push_back(Name + ": keine");
}

void TIOPort::Trigger() {}
int TIOPort::SetPortAccess() { return 0; }

void TIOPort::SetPinUsed(int index, bool used) {
  if (TPin* p = PinAt(index)) p->Used = used;
}

void TIOPort::SetInputUsed(int index, bool used) {
  if (index >= 0 && index < PinCount() && (size_t)index < Pins.size())
    Pins[(size_t)index]->Used = used;
}

// Sets every channel present now, and channels added later are not covered. A port with mixed
// directions loses them here.
void TIOPort::SetIsInput(bool value) {
  IsInput = value ? 1 : 0;
  for (auto& p : Pins) p->IsOutput = value ? 0 : 1;
}

// The channel starts at value 0 with a raw range of 0..255. Its direction is not set here. The
// returned reference survives further AddPin calls, because the list holds pointers and the
// channel itself does not move.
TPin& TIOPort::AddPin(const std::string& name, const std::string& shortName, Extended rangeMin,
                      Extended rangeMax, bool rangeEditable) {
  auto p = std::make_unique<TPin>();
  p->Name = name;
  p->ShortName = shortName;
  p->RangeMin = rangeMin;
  p->RangeMax = rangeMax;
  p->RangeEditable = rangeEditable;
  p->RawMin = 0;
  p->RawMax = 255;
  p->SetValue(0);
  Pins.push_back(std::move(p));
  ChannelsChanged();
  return *Pins.back();
}

// The count is frozen while the port runs. Otherwise used channels are counted and unused inputs
// are set to 0, so they do not show an old reading.
int TIOPort::CountUsedPins() {
  if (Running) return UsedPinCount;
  UsedPinCount = 0;
  for (auto& p : Pins) {
    if (p->Used) ++UsedPinCount;
    else if (p->IsOutput == 0) p->SetValue(0);
  }
  return UsedPinCount;
}

// Waits for the amount of ms given. With the high-resolution counter, a negative value waits just
// as long but runs neither OnIdle nor the message loop.
void TIOPort::Delay(double ms) {
  // Clears Busy on every way out, also when OnIdle throws. While it is set, the device's
  // MachEsJetzt does not enter its ports.
  struct BusyGuard {
    uint8_t& busy;
    explicit BusyGuard(uint8_t& b) : busy(b) { busy = 1; }
    ~BusyGuard() { busy = 0; }
  } guard(Busy);
  int64_t freq = hwclock::Frequency();
  double wait = std::fabs(ms);
  if (freq != 0) {
    int64_t start = hwclock::Counter();
    for (;;) {
      double elapsed = double(hwclock::Counter() - start) / double(freq) * 1000.0;
      // A stop during the wait ends it at the next turn. A port that is not running does not wait
      // at all.
      if (elapsed >= wait || Running == 0) break;
      if (ms > 0) {
        if (OnIdle) OnIdle();
        if (!NoMessages) Desktop().ProcessMessages();
      }
      Desktop().BusyWaitTurn();
    }
  } else {
    uint64_t start = hwclock::TickCount();
    for (;;) {
      double elapsed = double(hwclock::TickCount() - start);
      if (elapsed >= wait || Running == 0) break;
      if (OnIdle) OnIdle();
      if (!NoMessages) Desktop().ProcessMessages();
      Desktop().BusyWaitTurn();
    }
  }
}

void TIOPort::SetPinsFromBits16(Word bits) { SetPinsFromBits32((int32_t)bits); }

// Writes 5 or 0 straight into the channels and gives them one common stamp. For bits 5 (binary
// 101), channels 0 and 2 get 5. From channel 32 on the bits repeat, as a shift by 32 or more would
// be undefined.
void TIOPort::SetPinsFromBits32(int32_t bits) {
  int64_t now = hwclock::Counter();
  uint32_t b = (uint32_t)bits;
  for (size_t i = 0; i < Pins.size(); ++i) {
    Pins[i]->Value = (b >> (i % 32)) & 1 ? 5.0L : 0.0L;
    Pins[i]->Stamp = now;
  }
}

Word TIOPort::GetPinBits16() const { return Word(GetPinBits32() & 0xFFFF); }

// A channel counts as set above 2.5, so exactly 2.5 gives 0. Channels from 32 on are left out.
int32_t TIOPort::GetPinBits32() const {
  uint32_t bits = 0;
  for (size_t i = 0; i < Pins.size() && i < 32; ++i)
    if (Pins[i]->GetValue() > 2.5L) bits |= 1u << i;
  return (int32_t)bits;
}

bool TIOPort::IntervalElapsed(uint32_t ms) {
  int64_t now = hwclock::Counter();
  // If the clock was set back, the mark follows it. Otherwise nothing would be due until the clock
  // had passed the old mark again.
  if (now < IntervalMark) IntervalMark = now;
  int64_t freq = hwclock::Frequency();
  // counts / freq > ms / 1000, in integers.
  bool due = freq > 0 && (long double)(now - IntervalMark) * 1000.0L > (long double)ms * freq;
  // The next interval starts at this call, not at the moment it was due, so a late poll shifts the
  // following ones. With 1000 counts per second and 50 ms, 50 counts are not yet enough and 51
  // are.
  if (due) IntervalMark = now;
  return due;
}

// The sum is cut to 16 bits, so an offset past 0xFFFF wraps around to the low addresses.
uint8_t TIOPort::In8(Word offset) const { return ReadIoPort8(Word(BaseAddress + offset)); }
void TIOPort::Out8(Word offset, uint8_t value) const {
  WriteIoPort8(Word(BaseAddress + offset), value);
}
uint16_t TIOPort::In16(Word offset) const { return ReadIoPort16(Word(BaseAddress + offset)); }
void TIOPort::Out16(Word offset, uint16_t value) const {
  WriteIoPort16(Word(BaseAddress + offset), value);
}

// ---- standard ports -----------------------------------------------------------------------

namespace {
void AddBits(TIOPort& port, const char* shortPrefix) {
  for (int i = 0; i < 8; ++i)
    port.AddPin("Bit " + std::to_string(i), shortPrefix + std::to_string(i), 0, 5.0L, false);
}
}  // namespace

TDOutPort::TDOutPort() {
  AddBits(*this, "DO");
  SetIsInput(false);
  Name = ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
}

TDInPort::TDInPort() {
  AddBits(*this, "DI");
  // Comes after AddBits, because SetIsInput reaches only the channels that already exist.
  SetIsInput(true);
  Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                    "Entr\xE9"
                    "es digitales");
}

TAOutPort::TAOutPort() {
  SetIsInput(false);
  Name = ByLanguage("Analogausg\xE4nge", "Analogue outputs", "Sorties analogiques");
}

TAInPort::TAInPort() {
  SetIsInput(true);
  Name = ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
}

// ---- TIOInterface -------------------------------------------------------------------------

TIOInterface::TIOInterface() : TIOInterface(BaseDeviceClass()) {}

// The device keeps a pointer to the class row, so the row must outlive it. Without a device name
// of its own it takes the type name.
TIOInterface::TIOInterface(const TDeviceClass& row) : class_(&row) {
  const TText3& name = row.DeviceName.Empty() ? row.TypeName : row.DeviceName;
  Name = name.Get();
  HelpContext = row.HelpContext;
}

TIOInterface::~TIOInterface() { ClearSubPorts(); }

std::string_view TIOInterface::ClassName() const { return class_->Name; }

// Counts the channels in the ports, not the flat list, so the number is right even while that list
// is stale.
int TIOInterface::PinCount() const {
  int n = 0;
  for (const auto& p : Ports) n += (int)p->Pins.size();
  return n;
}

void TIOInterface::MachEsJetzt() {
  for (size_t i = 0; i < Ports.size(); ++i) {
    // Checked again before each port: a port's work may wait in Delay and process messages, which
    // can lead back here. One busy port holds off all of them.
    for (const auto& p : Ports)
      if (p->Busy) return;
    Ports[i]->MachEsJetzt();
  }
}

// The flat channel is only a copy that tells where the real one is. The value goes to the port,
// which may have its own way of setting it.
void TIOInterface::SetPinValue(int index, Extended x) {
  Settle();
  if (TPin* c = PinAt(index)) Ports[(size_t)c->PortIndex]->SetPinValue(c->PinIndex, x);
}

void TIOInterface::SetPinString(int index, const std::string& text) {
  Settle();
  if (TPin* c = PinAt(index)) Ports[(size_t)c->PortIndex]->SetPinString(c->PinIndex, text);
}

Extended TIOInterface::GetPinValue(int index) {
  Settle();
  TPin* c = PinAt(index);
  return c ? Ports[(size_t)c->PortIndex]->GetPinValue(c->PinIndex) : 0;
}

Extended TIOInterface::GetInputValue(int index) {
  Settle();
  // Inputs follow the outputs in the flat list: with 8 outputs, input 2 is flat channel 10. Settle
  // runs first because it may change OutputCount.
  int f = OutputCount + index;
  if (index < 0 || f < 0 || (size_t)f >= Pins.size()) return 0;
  const TPin& c = *Pins[(size_t)f];
  return Ports[(size_t)c.PortIndex]->GetInputValue(c.PinIndex);
}

std::string TIOInterface::GetInputString(int index) {
  Settle();
  int f = OutputCount + index;
  if (index < 0 || f < 0 || (size_t)f >= Pins.size()) return std::string();
  const TPin& c = *Pins[(size_t)f];
  return Ports[(size_t)c.PortIndex]->GetInputString(c.PinIndex);
}

int64_t TIOInterface::GetInputStamp(int index) {
  Settle();
  int f = OutputCount + index;
  if (index < 0 || f < 0 || (size_t)f >= Pins.size()) return 0;
  const TPin& c = *Pins[(size_t)f];
  return Ports[(size_t)c.PortIndex]->GetInputStamp(c.PinIndex);
}

void TIOInterface::ResetPins() {
  for (auto& p : Ports) p->ResetPins();
}

// Takes over the edited rows after OK. Dropping the snapshot makes the change final: a later
// RestoreKonfig has nothing to go back to.
void TIOInterface::setKonfigData() {
  konfigRows_.Commit();
  konfigRows_.Clear();
  konfigSnapshot_.reset();
  // What the rows set (and the driver's own setKonfigData after this) reaches the flat list at
  // the next use, and the ports when the address changed.
  pinsStale_ = true;
  addressCheck_ = true;
}

// Does the pending work in a fixed order: check whether the address changed, hand it to the ports,
// rebuild the flat list. Each flag is cleared before its work, so calls with nothing pending cost
// little.
void TIOInterface::Settle() {
  if (addressCheck_) {
    // After OK: the ports take a changed address unless the driver handed it on already.
    addressCheck_ = false;
    // With an unchanged address, the ports keep addresses that the driver gave them separately.
    if (BaseAddress != konfigAddress_)
      for (auto& p : Ports)
        if (!p->KeepsOwnAddress && p->BaseAddress != Word(BaseAddress + p->AddressOffset))
          addressStale_ = true;
  }
  if (addressStale_) {
    addressStale_ = false;
    PropagateBaseAddress();
  }
  if (pinsStale_) {
    // A block input count the driver set itself (its inputs are not its output channels) stays.
    int count = OutputCount;
    // If the last rebuild counted 8 outputs and the driver then set OutputCount to 0, the 0 is put
    // back after rebuilding. The computed 8 is remembered apart, so the difference is noticed next
    // time too.
    bool own = count != computedOutputs_;
    RebuildPinList();
    if (own) OutputCount = count;
  }
}

// Saves the device with its normal record. The writer is flushed and gone before the stream is
// rewound for reading.
void TIOInterface::TakeSnapshot() {
  konfigSnapshot_ = std::make_unique<TMemoryStream>();
  {
    TWriter w(*konfigSnapshot_, 2000);
    writeToStream(*konfigSnapshot_, w);
    w.FlushBuffer();
  }
  konfigSnapshot_->Seek(0);
}

// The snapshot comes before any rows are added, so it holds the state that Cancel returns to. The
// address is remembered for the comparison in Settle.
void TIOInterface::getKonfigData() {
  TakeSnapshot();
  konfigAddress_ = BaseAddress;
  if (BoardNameList().empty())
    for (int i = 0; i < 128; ++i) BoardNameList().push_back("Board #" + std::to_string(i));
  AddClassRows(typeid(TIOInterface));
}

void TIOInterface::AddClassRows(std::type_index level) {
  const TDriverFields* own = ClassFields();
  // The rows are added only at the level the driver names, so a call from each class of the
  // hierarchy still adds them once.
  if (own && own->DialogAfter == level) own->Table.AddRows(*this, konfigRows_, KonfigSheet());
}

void TIOInterface::RecordFields(TRecordFields& f) {
  // What construction left pending comes first: a record read overwrites it.
  Settle();
  TIOPort::RecordFields(f);
  std::string group;
  for (size_t i = 0; i < Ports.size(); ++i) {
    if (f.Listing()) group = "Port " + std::to_string(i);
    // The group name is only built for a listing and stays empty for plain reading and writing.
    f.Group(group, [&] { Ports[i]->RecordFields(f); });
  }
  if (f.Reading()) {
    // The copies in the flat list are made again from what the ports have just read, so that the
    // driver's fields find a matching list.
    RebuildPinList();
    // A driver's own fields follow: the pins they set are listed at the next use. The ports keep
    // the addresses their records hold.
    pinsStale_ = true;
  }
  RecordClassFields(typeid(TIOInterface), f);
}

void TIOInterface::SimStart() {
  Settle();
  inert_ = false;
  fault_.clear();
  NT40().DeviceOpen();
  // Empties the list of granted ranges, so that the second call below returns only what
  // SetPortAccess asks for.
  NT40().TakeGrants();
  SetPortAccess();
  NT40().ActivateIopm();
  // The ports this device asked for, and who serves them.
  accessText_.clear();
  std::vector<std::pair<Word, Word>> grants = NT40().TakeGrants();
  std::string backend, missing;
  for (auto [first, last] : grants) {
    // The counter is wider than a port number: a 16 bit one would wrap after 0xFFFF and the loop
    // would not end.
    for (uint32_t p = first; p <= last; ++p) {
      std::string b = portio::Current().BackendOf(Word(p));
      if (b.empty()) {
        // Only the first range with an unserved port is named, and likewise the first backend
        // found stands for all ports.
        if (missing.empty()) missing = HexWord(first) + "h-" + HexWord(last) + "h";
      } else if (backend.empty()) {
        backend = b;
      }
    }
  }
  // A device that asked for no ports keeps an empty access text, and UpdateInfo then adds no line
  // about it.
  if (!grants.empty()) {
    if (missing.empty()) {
      accessText_ = backend;
      if (!ProgramSettings().PciDevicesDir.empty()) {
        std::vector<portio::PciIoWindow> pci =
            portio::PciIoWindows(ProgramSettings().PciDevicesDir);
        // Only the start of the first range is looked up among the PCI windows. The device is
        // named if a window is found for it.
        if (const portio::PciIoWindow* w = portio::FindPciIoWindow(pci, grants[0].first))
          accessText_ += ", PCI " + w->Device + " (" + HexWord(w->Vendor) + ":" +
                         HexWord(w->DeviceId) + ", " + HexWord(w->First) + "h-" + HexWord(w->Last) +
                         "h)";
      }
    } else {
      std::string why = portio::Current().Problem();
      accessText_ =
          ByLanguage("keiner", "none", "aucun") + std::string(why.empty() ? "" : " (" + why + ")");
      std::string text = ByLanguage("Kein Zugriff auf die Ports ", "No access to ports ",
                                    "Pas d'acc\xE8s aux ports ") +
                         missing;
      switch (portio::Current().Refusal()) {
        case portio::PortRefusal::NoPermission:
          text +=
              ByLanguage(": Das Programm braucht Root-Rechte oder die F\xE4higkeit CAP_SYS_RAWIO",
                         ": the program needs root rights or the capability CAP_SYS_RAWIO",
                         " : le programme a besoin des droits root ou de la capacit\xE9 "
                         "CAP_SYS_RAWIO");
          break;
        case portio::PortRefusal::NotAvailable:
          text +=
              ByLanguage(": Dieses System bietet keinen Portzugriff (weder ioperm noch /dev/port)",
                         ": this system offers no port access (neither ioperm nor /dev/port)",
                         " : ce syst\xE8me n'offre aucun acc\xE8s aux ports (ni ioperm ni "
                         "/dev/port)");
          break;
        default:
          if (!why.empty()) text += " (" + why + ")";
      }
      // Missing access does not stop the start. The device is marked inert with the reason as its
      // fault, and its ports are still started below.
      SetInert(text);
    }
  }
  Running = 1;
  for (auto& p : Ports) p->SimStart();
}

void TIOInterface::SimStop() {
  // Cleared first, so that a Delay of this device still in progress ends.
  Running = 0;
  NT40().DeviceClose();
  OnIdle = nullptr;
  for (auto& p : Ports) {
    p->SimStop();
    p->OnIdle = nullptr;
  }
}

// Collects the lines of all ports after each has renewed its own. The access line comes last and
// is only there once a start has asked for ports.
void TIOInterface::UpdateInfo() {
  Settle();
  Info.clear();
  for (auto& p : Ports) {
    p->UpdateInfo();
    Info.insert(Info.end(), p->Info.begin(), p->Info.end());
  }
  AddPortAccessInfo();
}

void TIOInterface::AddPortAccessInfo() {
  if (!accessText_.empty())
    Info.push_back(ByLanguage("Portzugriff: ", "Port access: ", "Acc\xE8s aux ports : ") +
                   accessText_);
}

void TIOInterface::Trigger() {
  for (auto& p : Ports) p->Trigger();
}

void TIOInterface::SetPinUsed(int index, bool used) {
  Settle();
  if (TPin* c = PinAt(index)) Ports[(size_t)c->PortIndex]->SetPinUsed(c->PinIndex, used);
}

void TIOInterface::SetInputUsed(int index, bool used) {
  Settle();
  int f = OutputCount + index;
  if (index < 0 || f < 0 || (size_t)f >= Pins.size()) return;
  const TPin& c = *Pins[(size_t)f];
  Ports[(size_t)c.PortIndex]->SetInputUsed(c.PinIndex, used);
}

// A missing input gives a readable text instead of an empty name. Callers cannot tell it from a
// real name by emptiness.
std::string TIOInterface::GetInputName(int index) {
  Settle();
  int f = OutputCount + index;
  if (index < 0 || f < 0 || (size_t)f >= Pins.size()) return kNoPin;
  return Pins[(size_t)f]->Name;
}

std::string TIOInterface::GetPinName(int index) {
  Settle();
  if (index < 0 || (size_t)index >= Pins.size()) return kNoPin;
  return Pins[(size_t)index]->Name;
}

std::string TIOInterface::GetInputShortName(int index) {
  Settle();
  int f = OutputCount + index;
  if (index < 0 || f < 0 || (size_t)f >= Pins.size()) return kNoPin;
  return Pins[(size_t)f]->ShortName;
}

std::string TIOInterface::GetPinShortName(int index) {
  Settle();
  if (index < 0 || (size_t)index >= Pins.size()) return kNoPin;
  return Pins[(size_t)index]->ShortName;
}

void TIOInterface::RebuildPinList() {
  pinsStale_ = false;
  ClearPins();
  OutputCount = 0;
  // Outputs are listed in the first pass, inputs in the second, each in port order. If port 0 has
  // 8 inputs and port 1 has 8 outputs, flat channels 0..7 lead to port 1 and 8..15 to port 0. A
  // channel whose IsOutput is neither 0 nor 1 is not listed.
  for (int pass = 1; pass >= 0; --pass) {
    for (size_t pi = 0; pi < Ports.size(); ++pi) {
      const auto& chans = Ports[pi]->Pins;
      for (size_t ci = 0; ci < chans.size(); ++ci) {
        if (chans[ci]->IsOutput != pass) continue;
        auto copy = std::make_unique<TPin>();
        copy->Assign(*chans[ci]);
        copy->PortIndex = (int)pi;
        copy->PinIndex = (int)ci;
        Pins.push_back(std::move(copy));
        if (pass == 1) ++OutputCount;
      }
    }
  }
  // Kept beside OutputCount so that Settle can tell a count set by the driver from this one.
  computedOutputs_ = OutputCount;
}

int TIOInterface::ShowKonfigDialog() {
  const TLibraryGuard guard = class_->LibraryGuard;
  // The library is only tried when the class has a guard. With ShowAnyway the warning appears and
  // the dialog still opens; with the other guards the call ends here.
  if (guard != TLibraryGuard::None && !LoadLibraryOrWarn() && guard != TLibraryGuard::ShowAnyway) {
    RestoreKonfig();  // nothing is shown, nothing changes
    return guard == TLibraryGuard::Cancel ? mrCancel : mrNone;
  }
  // Without a dialog the result counts as cancelled, and like any result but OK it restores the
  // old configuration.
  int result = KonfigDialog ? KonfigDialog->ShowModal() : mrCancel;
  if (result != mrOk) RestoreKonfig();
  return result;
}

// A class that names no library counts as loaded.
bool TIOInterface::LoadLibrary() { return !class_->Library || LoadDeviceLibrary(*class_->Library); }

bool TIOInterface::LoadLibraryOrWarn() {
  return LoadLibraryOrWarn(class_->LibraryCaption ? std::string(class_->LibraryCaption) : Name);
}

bool TIOInterface::LoadLibraryOrWarn(const std::string& caption) {
  bool loaded = LoadLibrary();
  if (!loaded) ShowDriverMissing(caption);
  return loaded;
}

std::unique_ptr<TPropDialog> TIOInterface::CreateKonfigDialog() {
  std::unique_ptr<TPropDialog> dlg = NewPropDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(Name);
  dlg->SetPinButtonVisible(true);
  // The caption is taken from the dialog at the time of the click, so the handler holds no
  // reference to the device.
  dlg->OnPinButton = [](TPropDialog& d) { ShowPinPortDialog(d.Caption()); };
  return dlg;
}

void TIOInterface::RestoreKonfig() {
  konfigRows_.Clear();
  if (konfigSnapshot_) {
    // The snapshot is moved out first, so it is used once and a second call only rebuilds the flat
    // list.
    std::unique_ptr<TMemoryStream> snapshot = std::move(konfigSnapshot_);
    snapshot->Seek(0);
    TReader r(*snapshot, 2000);
    readFromStream(*snapshot, r);
  }
  RebuildPinList();
}

// Each port gets the device address plus its own offset: 0x300 with an offset of 4 gives 0x304.
// Ports that keep their own address are left out.
void TIOInterface::PropagateBaseAddress() {
  addressStale_ = false;
  for (auto& p : Ports)
    if (!p->KeepsOwnAddress) p->BaseAddress = Word(BaseAddress + p->AddressOffset);
}

void TIOInterface::ClearSubPorts() {
  // The flat list goes first, as its entries refer to the ports by index. The ports are then
  // destroyed from the last to the first.
  ClearPins();
  while (!Ports.empty()) Ports.pop_back();
  pinsStale_ = true;
}

void TIOInterface::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Basisadresse", HexWord(BaseAddress));
}

void TIOInterface::ReadIni(TIniFile& ini, const std::string& section) {
  // A missing entry gives address 0. The ports are updated at once, not at the next Settle.
  BaseAddress = HexToWord(ini.ReadString(section, "Basisadresse", "0000"));
  PropagateBaseAddress();
}

std::string TIOInterface::Praefix() { return class_->Prefix ? class_->Prefix : "HW"; }
std::string TIOInterface::BiboName() { return class_->TypeName.Get(); }
std::string TIOInterface::Beschriftung() {
  return (class_->Label.Empty() ? class_->TypeName : class_->Label).Get();
}

int TIOInterface::InputPinCount() {
  Settle();
  // Rebuilding makes OutputCount the number of output channels, so that the difference is the
  // number of inputs.
  RebuildPinList();
  return PinCount() - OutputCount;
}

void TIOInterface::AddAddressRow(const char* key, const char* suffix) {
  // Kept in a member so that the table outlives this call. A second call replaces it.
  addressRow_ = std::make_unique<TFieldTable<TIOInterface>>(
      TFieldTable<TIOInterface>{AddressField<TIOInterface>().HexRow(key).Suffix(suffix)});
  AddKonfigRow(*addressRow_, "Address");
}

const TFieldTable<TIOInterface>& TIOInterface::AddressFields() {
  static const TFieldTable<TIOInterface> table{
      AddressField<TIOInterface>().HexRow("Basisadresse").Suffix(" [hex]")};
  return table;
}

int TIOInterface::GrantRegisters(Word lastOffset) {
  if (!HasAddress()) return 0;
  // The sum is made in 32 bits and held at 0xFFFF. Base 0xFFF0 with last offset 0x20 ends at
  // 0xFFFF instead of wrapping to 0x0010.
  uint32_t last = std::min<uint32_t>(uint32_t(BaseAddress) + lastOffset, 0xFFFF);
  return NT40().GrantPortRange(BaseAddress, Word(last), true);
}

TPropSheet& TIOInterface::KonfigSheet() {
  if (!KonfigDialog) throw std::logic_error("no configuration dialog is open");
  return KonfigDialog->Sheet();
}

void TIOInterface::SetPinEditorPorts(std::vector<TIOPort*> ports) {
  // An empty list stands for all ports of the device. The editor gets plain pointers and does not
  // own the ports.
  if (ports.empty())
    for (auto& p : Ports) ports.push_back(p.get());
  PinPortDlg().PinEdit.SetPortliste(std::move(ports));
}

// The first fault is kept and later ones are dropped until TakeFault has fetched it.
void TIOInterface::ReportFault(const std::string& text) {
  if (fault_.empty()) fault_ = text;
}

std::string TIOInterface::TakeFault() {
  std::string f;
  // The swap returns the text and empties the field in one go, so each fault is handed out once
  // and a new one can be recorded.
  f.swap(fault_);
  return f;
}

// The mark stays until the next SimStart clears it. Taking the fault text does not remove it.
void TIOInterface::SetInert(const std::string& reason) {
  inert_ = true;
  ReportFault(reason);
}
