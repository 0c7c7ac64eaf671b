/*
 * Runs the module as a cycle of three request and answer exchanges, one per port, and moves on
 * only when the current one has its answer. Each port supplies the text of its command or decodes
 * the hex digits of its reply, while the shared exchange base sends and collects. The eight
 * digital lines are split between the output and input ports by direction, so a pin's index within
 * a port is not its line number. The directions are edited in the dialog, stored with the device
 * and copied to the ports at start.
 */
#include "drivers/serial/IO_M232.h"

#include <algorithm>

#include "drivers/serial/Framing.h"
#include "services/FieldBinding.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

TPin& AddLine(TIOPort& port, int n) {
  return port.AddPin("Digital I/O " + std::to_string(n), "I0" + std::to_string(n), 0, 5, false);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The hex value of text[from, from + count), none when a character is no hex digit (a garbled
// answer is never taken for a reading).
bool HexValue(std::string_view text, size_t from, size_t count, int& value) {
  if (text.size() < from + count) return false;
  value = 0;
  for (size_t i = from; i < from + count; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) return false;
    value = value * 16 + d;
  }
  return true;
}

// Has no Decode: the answer to a write only signals that the next exchange may start.
constexpr TExchangeRow kWriteExchange{
    .BuildsRequest = true,
    .Frame = {.EndBytes = "\x06", .Cap = 10, .Overflow = TFrameOverflow::KeepHead},
    .ReadMax = 1};
constexpr TExchangeRow kReadExchange{
    .Request = "\x01w\r",
    .Frame = {.EndBytes = "\x06", .Cap = 10, .Overflow = TFrameOverflow::KeepHead},
    .ReadMax = 1};
constexpr TExchangeRow kAnalogExchange{
    .BuildsRequest = true,
    .Frame = {.EndBytes = "\x06", .Cap = 10, .Overflow = TFrameOverflow::KeepHead},
    .ReadMax = 1};

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

const TDeviceClass TM232::Row{
    .Name = "TM232",
    .TypeName = {"ELV - M232"},
    .LibraryPage = "elv.bib",
    .Prefix = "M232-",
    .Label = {"ELV - M232"},
    .DeviceName = {"M232-Interface"},
    .Create = &ConstructDevice<TM232>,
    .ComField = TComField::Byte,
};

TM232DOutPort::TM232DOutPort() : TExchangePort(kWriteExchange) {
  Name = ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
}

uint8_t TM232DOutPort::OutputByte() const {
  uint8_t out = 0xFF;
  size_t pin = 0;
  for (int n = 0; n < 8; ++n) {
    if (LineIsInput[(size_t)n]) continue;
    if (pin < Pins.size() && !(Pins[pin]->GetValue() > 2.5L)) out = uint8_t(out & ~(1u << n));
    ++pin;
  }
  return out;
}

std::string TM232DOutPort::BuildRequest() {
  static const char kHex[] = "0123456789ABCDEF";
  uint8_t v = OutputByte();
  return Text(BuildFrame(kSohCrFraming, {'W', (uint8_t)kHex[v >> 4], (uint8_t)kHex[v & 15]}, {}));
}

TM232DInPort::TM232DInPort() : TExchangePort(kReadExchange) {
  Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                    "Entr\xE9"
                    "es digitales");
  LineIsInput.fill(true);
  SetIsInput(true);
}

TFrameValues TM232DInPort::Decode(std::string_view answer) const {
  int value = 0;
  if (!HexValue(answer, 0, 2, value)) return {};
  TFrameValues out;
  size_t pin = 0;
  for (int n = 0; n < 8; ++n) {
    if (!LineIsInput[(size_t)n]) continue;
    if (pin < Pins.size()) out.push_back({pin, ((value >> n) & 1) != 0 ? 5.0L : 0.0L});
    ++pin;
  }
  return out;
}

TM232AInPort::TM232AInPort() : TExchangePort(kAnalogExchange) {
  Name = ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
  for (int n = 0; n < 6; ++n) {
    std::string tail = " " + std::to_string(n) + "-Pin " + std::to_string(n + 1);
    TPin& p = AddPin(ByLanguage("Analog", "Analogue", "Analogique") + tail,
                     "AN" + std::to_string(n), 0, 5, true);
    p.RawMax = 1024;
  }
  SetIsInput(true);
}

// The channel goes back to 0 even without a COM port. The command sent here gets an
// acknowledgement that this port does not wait for; TM232::SimStart arranges for the output port
// to take it.
void TM232AInPort::SimStart() {
  TExchangePort::SimStart();
  Channel = 0;
  if (!HasCom(*this)) return;
  auto frame = BuildFrame(kSohCrFraming, {'M', '0'}, {});
  Comm->SendBytes(frame.data(), (int)frame.size());
}

std::string TM232AInPort::BuildRequest() {
  return Text(BuildFrame(kSohCrFraming, {'a', uint8_t('0' + Channel)}, {}));
}

// Three hex digits, the high one first: "2A7" gives 2 * 256 + 167 = 679. The reply doesn't name
// its channel, so Channel must still be the one asked for; FrameTaken moves it on afterwards.
TFrameValues TM232AInPort::Decode(std::string_view answer) const {
  int high = 0, low = 0;
  if (!HexValue(answer, 0, 1, high) || !HexValue(answer, 1, 2, low)) return {};
  return {{(size_t)Channel, (Extended)(Word)(256 * high + low), true}};
}

// The order of the ports is fixed: Phase and the typed accessors index them as write, read,
// analog.
TM232::TM232() : TSerialInterface(Row) {
  LineIsInput.fill(true);
  AddPort<TM232DOutPort>();
  AddPort<TM232DInPort>();
  AddPort<TM232AInPort>();
  PlaceLines(LineIsInput);
}

void TM232::PlaceLines(const std::array<bool, 8>& isInput) {
  Ports[1]->ClearPins();
  Ports[0]->ClearPins();
  for (int n = 0; n < 8; ++n) {
    if (isInput[(size_t)n]) {
      AddLine(*Ports[1], n).IsOutput = 0;
    } else {
      AddLine(*Ports[0], n).IsOutput = 1;
    }
    LineIsInput[(size_t)n] = isInput[(size_t)n];
  }
  RebuildPinList();
}

void TM232::ApplyLineDirections() {
  std::array<bool, 8> in{};
  for (size_t n = 0; n < 8; ++n) in[n] = KonfigLineDirection[n] == 0;
  PlaceLines(in);
  if (KonfigDialog) SetPinEditorPorts();
}

void TM232::InitComm() { ApplyLine(CommOf(), {.Baud = TBaudRate::b2400}); }

void TM232::getKonfigData() {
  TSerialInterface::getKonfigData();
  if (StandaloneMode || RuntimeMode) return;
  KonfigSheet().AddCaptionProp("I/O (" + Translate("Digital") + ")");
  for (size_t n = 0; n < 8; ++n) {
    KonfigLineDirection[n] = LineIsInput[n] ? 0 : 1;
    // The row's choice counts at once (the field itself is set on OK).
    AddKonfigRow(Fields(), kDirectionFields[n]).OnChange = [this, n](TProp& r) {
      // A negative index, as with no selection, becomes 0, which means input.
      KonfigLineDirection[n] = std::max(0, static_cast<TComboProp&>(r).ItemIndex());
      ApplyLineDirections();
    };
  }
}

void TM232::setKonfigData() {
  // The direction rows set KonfigLineDirection; the pins follow them.
  TSerialInterface::setKonfigData();
  // The same condition as in getKonfigData: where the rows were not offered, KonfigLineDirection
  // was not loaded from the lines and must not move any pins.
  if (!StandaloneMode && !RuntimeMode) {
    std::array<bool, 8> in{};
    for (size_t n = 0; n < 8; ++n) in[n] = KonfigLineDirection[n] == 0;
    // Pins move only when a direction changed, so the others keep their settings.
    if (in != LineIsInput) PlaceLines(in);
  }
}

// The ports decode and encode with their own copies of the directions, so these are refreshed at
// each start. ResetPins then restarts the cycle at the write exchange, the one that is to take the
// start command's answer.
void TM232::SimStart() {
  TSerialInterface::SimStart();
  OutPort().LineIsInput = LineIsInput;
  InPort().LineIsInput = LineIsInput;
  ResetPins();
  // The start command is answered with an ACK too: the output exchange, which comes first,
  // takes it, so that every later ACK answers its own command.
  if (HasCom(OutPort())) OutPort().RequestPending = true;
}

void TM232::ResetPins() {
  Phase = 0;
  InPort().RequestPending = false;
  AnalogPort().RequestPending = false;
}

// A port with a request still open keeps the phase, so it is called again in the next step to go
// on collecting. Otherwise the phase runs 0, 1, 2 and back to 0, which reads one analog channel
// per round and all six in six rounds.
void TM232::MachEsJetzt() {
  if (CommOf().Port() == NoPort) return;
  auto& port = static_cast<TExchangePort&>(*Ports[(size_t)Phase]);
  port.MachEsJetzt();
  if (!port.RequestPending) Phase = (Phase + 1) % 3;
}

namespace {
const char* const kLineFields[] = {"LineIsInput 0", "LineIsInput 1", "LineIsInput 2",
                                   "LineIsInput 3", "LineIsInput 4", "LineIsInput 5",
                                   "LineIsInput 6", "LineIsInput 7"};
const char* const kLineSuffixes[] = {" 0", " 1", " 2", " 3", " 4", " 5", " 6", " 7"};
}  // namespace

const char* const TM232::kDirectionFields[8] = {"Direction 0", "Direction 1", "Direction 2",
                                                "Direction 3", "Direction 4", "Direction 5",
                                                "Direction 6", "Direction 7"};

const TFieldTable<TM232>& TM232::Fields() {
  using F = TFieldOf<TM232>;
  // Built once, on first use, and shared by all devices of this class. The accessors therefore
  // take the device as an argument, and capture n by value because they outlive the loops.
  static const TFieldTable<TM232> table = [] {
    std::vector<TField<TM232>> list;
    // The record: each line's direction after the COM number.
    for (size_t n = 0; n < 8; ++n)
      list.push_back(F::Boolean(
          kLineFields[n], [n](const TM232& m) { return m.LineIsInput[n]; },
          [n](TM232& m, bool v) { m.LineIsInput[n] = v; }));
    // The dialog: a choice per line, 0 input, 1 output.
    for (size_t n = 0; n < 8; ++n)
      list.push_back(F::DialogOnly(
                         kDirectionFields[n],
                         [n](const TM232& m) { return m.KonfigLineDirection[n]; },
                         [n](TM232& m, int v) { m.KonfigLineDirection[n] = v; })
                         .ComboRow("Digital", {"Eingang", "Ausgang"}, 90)
                         .Suffix(kLineSuffixes[n]));
    TFieldTable<TM232> t{};
    t.List = std::move(list);
    return t;
  }();
  return table;
}

const TDriverFields* TM232::ClassFields() const { return DriverFields<TM232>(); }
