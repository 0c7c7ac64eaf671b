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
bool HexValue(const std::string& text, size_t from, size_t count, int& value) {
  if (text.size() < from + count) return false;
  value = 0;
  for (size_t i = from; i < from + count; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) return false;
    value = value * 16 + d;
  }
  return true;
}

// Takes one waiting byte into the answer (at most 10 characters kept); true at the ACK.
bool TakeAnswerByte(TCate& c, std::string& answer) {
  if (c.PendingInput() < 1) return false;
  uint8_t b = 0;
  if (c.ReceiveBytes(&b, 1) != 1) return false;
  if (answer.size() < 10) answer += (char)b;
  return b == kAck;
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
};

TM232DOutPort::TM232DOutPort() {
  ClearPins();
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

void TM232DOutPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TCate& c = *Comm;
  if (AwaitingAck) {
    if (c.PendingInput() < 1) return;
    uint8_t b = 0;
    if (c.ReceiveBytes(&b, 1) == 1 && b == kAck) AwaitingAck = false;
    return;
  }
  AwaitingAck = true;
  static const char kHex[] = "0123456789ABCDEF";
  uint8_t v = OutputByte();
  auto frame = BuildFrame(kSohCrFraming, {'W', (uint8_t)kHex[v >> 4], (uint8_t)kHex[v & 15]}, {});
  c.SendBytes(frame.data(), (int)frame.size());
}

TM232DInPort::TM232DInPort() {
  ClearPins();
  Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs", "Entr\xE9" "es digitales");
  LineIsInput.fill(true);
}

void TM232DInPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TCate& c = *Comm;
  if (!AwaitingAck) {
    AwaitingAck = true;
    auto frame = BuildFrame(kSohCrFraming, {'w'}, {});
    c.SendBytes(frame.data(), (int)frame.size());
    Answer.clear();
    return;
  }
  if (!TakeAnswerByte(c, Answer)) return;
  AwaitingAck = false;
  int value = 0;
  if (!HexValue(Answer, 0, 2, value)) return;
  size_t pin = 0;
  for (int n = 0; n < 8; ++n) {
    if (!LineIsInput[(size_t)n]) continue;
    if (pin < Pins.size()) Pins[pin]->SetBool(((value >> n) & 1) != 0);
    ++pin;
  }
}

TM232AInPort::TM232AInPort() {
  Name = ByLanguage("Analogeing\xE4nge", "Analogue inputs", "Entr\xE9" "es analogiques");
  for (int n = 0; n < 6; ++n) {
    std::string tail = " " + std::to_string(n) + "-Pin " + std::to_string(n + 1);
    TPin& p = AddPin(ByLanguage("Analog", "Analogue", "Analogique") + tail, "AN" + std::to_string(n), 0, 5, true);
    p.RawMax = 1024;
  }
  SetIsInput(true);
}

void TM232AInPort::SimStart() {
  TSerialPort::SimStart();
  Channel = 0;
  AwaitingAck = false;
  if (!HasCom(*this)) return;
  auto frame = BuildFrame(kSohCrFraming, {'M', '0'}, {});
  Comm->SendBytes(frame.data(), (int)frame.size());
}

void TM232AInPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TCate& c = *Comm;
  if (!AwaitingAck) {
    AwaitingAck = true;
    auto frame = BuildFrame(kSohCrFraming, {'a', uint8_t('0' + Channel)}, {});
    c.SendBytes(frame.data(), (int)frame.size());
    Answer.clear();
    return;
  }
  if (!TakeAnswerByte(c, Answer)) return;
  AwaitingAck = false;
  int high = 0, low = 0;
  if (HexValue(Answer, 0, 1, high) && HexValue(Answer, 1, 2, low))
    Pins[(size_t)Channel]->SetRaw(Word(256 * high + low));
  Channel = Channel >= 5 ? 0 : Channel + 1;
}

TM232::TM232() : TSerialInterface(Row) {
  LineIsInput.fill(true);
  AddPort<TM232DOutPort>();
  AddPort<TM232DInPort>();
  AddPort<TM232AInPort>();
  PlaceLines(LineIsInput);
  PropagateBaseAddress();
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
      KonfigLineDirection[n] = std::max(0, static_cast<TComboProp&>(r).ItemIndex());
      ApplyLineDirections();
    };
  }
}

void TM232::setKonfigData() {
  // The direction rows set KonfigLineDirection; the pins follow them.
  TSerialInterface::setKonfigData();
  if (!StandaloneMode && !RuntimeMode) {
    std::array<bool, 8> in{};
    for (size_t n = 0; n < 8; ++n) in[n] = KonfigLineDirection[n] == 0;
    // Pins move only when a direction changed, so the others keep their settings.
    if (in != LineIsInput) PlaceLines(in);
  }
  RebuildPinList();
}

void TM232::SimStart() {
  TSerialInterface::SimStart();
  OutPort().LineIsInput = LineIsInput;
  InPort().LineIsInput = LineIsInput;
  ResetPins();
  // The start command is answered with an ACK too: the output exchange, which comes first,
  // takes it, so that every later ACK answers its own command.
  if (HasCom(OutPort())) OutPort().AwaitingAck = true;
}

void TM232::ResetPins() {
  Phase = 0;
  InPort().AwaitingAck = false;
  AnalogPort().AwaitingAck = false;
}

void TM232::MachEsJetzt() {
  if (CommOf().Port() == NoPort) return;
  TIOPort* ports[3] = {&OutPort(), &InPort(), &AnalogPort()};
  ports[Phase]->MachEsJetzt();
  bool awaiting = Phase == 0 ? OutPort().AwaitingAck : Phase == 1 ? InPort().AwaitingAck : AnalogPort().AwaitingAck;
  if (!awaiting) Phase = (Phase + 1) % 3;
}

namespace {
const char* const kLineFields[] = {"LineIsInput 0", "LineIsInput 1", "LineIsInput 2", "LineIsInput 3",
                                   "LineIsInput 4", "LineIsInput 5", "LineIsInput 6", "LineIsInput 7"};
const char* const kLineSuffixes[] = {" 0", " 1", " 2", " 3", " 4", " 5", " 6", " 7"};
}  // namespace

const char* const TM232::kDirectionFields[8] = {"Direction 0", "Direction 1", "Direction 2", "Direction 3",
                                                "Direction 4", "Direction 5", "Direction 6", "Direction 7"};

const TFieldTable<TM232>& TM232::Fields() {
  using F = TFieldOf<TM232>;
  static const TFieldTable<TM232> table = [] {
    std::vector<TField<TM232>> list;
    // The record: each line's direction after the COM number.
    for (size_t n = 0; n < 8; ++n)
      list.push_back(F::Boolean(kLineFields[n], [n](const TM232& m) { return m.LineIsInput[n]; },
                                [n](TM232& m, bool v) { m.LineIsInput[n] = v; }));
    // The dialog: a choice per line, 0 input, 1 output.
    for (size_t n = 0; n < 8; ++n)
      list.push_back(F::None(kDirectionFields[n], [n](const TM232& m) { return m.KonfigLineDirection[n]; },
                             [n](TM232& m, int v) { m.KonfigLineDirection[n] = v; })
                         .ComboRow("Digital", {"Eingang", "Ausgang"}, 90)
                         .Suffix(kLineSuffixes[n]));
    TFieldTable<TM232> t{};
    t.List = std::move(list);
    return t;
  }();
  return table;
}

void TM232::RecordFields(TRecordFields& f) {
  TSerialInterface::RecordFields(f);
  ComByteField(*this, f);
  f.Fields(*this, Fields());
}
