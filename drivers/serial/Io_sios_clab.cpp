/*
 * Runs two interfaces that answer each request with one byte. In a step, TSchoolInterface picks an
 * output port and lets the input port at Phase do its exchange; that port's request is the output
 * command followed by its own read command. A growing frame count tells the device that an answer
 * was taken, and Phase moves to the other input port. Phase and the port getters are indices into
 * Ports, so the order of the AddPort calls in the constructors is fixed.
 */
#include "drivers/serial/Io_sios_clab.h"

#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

std::string DigitalOutName() {
  return ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
}
std::string AnalogOutName() {
  return ByLanguage("Analogausg\xE4nge", "Analogue outputs", "Sorties analogiques");
}
std::string DigitalInName() {
  // The French text is split after \xE9 because a hex escape takes in every hex digit that
  // follows, and the next letter is an "e".
  return ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                    "Entr\xE9"
                    "es digitales");
}
std::string AnalogInName() {
  return ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
}

void AddBits(TIOPort& port, const char* shortPrefix, bool input) {
  for (int i = 0; i < 8; ++i)
    port.AddPin("Bit " + std::to_string(i), shortPrefix + std::to_string(i), 0, 5, false);
  port.SetIsInput(input);
}

// The braces build a string of exactly two characters, so a data byte of 0 is kept and SendText
// still sends both bytes.
std::string Pair(uint8_t command, uint8_t data) { return {(char)command, (char)data}; }

void SendPair(TCate& c, uint8_t command, uint8_t data) { SendText(c, Pair(command, data)); }

// One answer byte to a request outstanding; a byte nobody asked for is no reading.
constexpr TExchangeRow kSchoolExchange{.BuildsRequest = true,
                                       .Frame = {.Length = 1},
                                       .ReadMax = 1,
                                       .ReadWithRequest = true,
                                       .OnlyAnswers = true,
                                       .SendWhenIdle = true};

}  // namespace

TSchoolInPort::TSchoolInPort() : TExchangePort(kSchoolExchange) {}

std::string TSchoolInPort::BuildRequest() {
  // Without an output port the request is the read command alone. With SIOS digital outputs at 5
  // and the digital inputs asked, it is 0x10, 0x05, 0x20.
  std::string r = Output ? Output->Command() : std::string();
  return r + (char)ReadCommand();
}

// ---- ports --------------------------------------------------------------------------------

TSiosDOutPort::TSiosDOutPort() {
  Name = DigitalOutName();
  AddBits(*this, "DO", false);
}
std::string TSiosDOutPort::Command() { return Pair(0x10, uint8_t(GetPinBits16() & 0xFF)); }
// Sends the zero command directly instead of waiting for the next request to carry it.
void TSiosDOutPort::ResetPins() {
  TSerialPort::ResetPins();
  if (HasCom(*this)) SendPair(*Comm, 0x10, 0);
}

TSiosAOutPort::TSiosAOutPort() {
  Name = AnalogOutName();
  AddPin(ByLanguage("Analog Ausgang A", "Analogue output A", "Sortie analogique A"), "AOA", 0, 5,
         true);
  AddPin(ByLanguage("Analog Ausgang B", "Analogue output B", "Sortie analogique B"), "AOB", 0, 5,
         true);
  SetIsInput(false);
}
// Each call serves one channel and turns to the other, so building a request changes state. After
// a reset the commands are 0x41, 0x40, 0x41 and so on.
std::string TSiosAOutPort::Command() {
  int ch = NextIsA ? 0 : 1;
  NextIsA = !NextIsA;
  return Pair(uint8_t(0x40 + ch), uint8_t(Pins[(size_t)ch]->GetRaw()));
}
void TSiosAOutPort::ResetPins() {
  TSerialPort::ResetPins();
  // Done before the COM test, so the turn is reset even when no port is set.
  NextIsA = false;
  if (!HasCom(*this)) return;
  SendPair(*Comm, 0x40, 0);
  SendPair(*Comm, 0x41, 0);
}

TSiosDInPort::TSiosDInPort() {
  Name = DigitalInName();
  AddBits(*this, "DI", true);
}
TFrameValues TSiosDInPort::Decode(std::string_view a) const {
  // The cast keeps an answer above 127 from becoming negative where char is signed.
  return BitsToPins((uint8_t)a[0], Pins.size());
}

TSiosAInPort::TSiosAInPort() {
  Name = AnalogInName();
  const char* names[3] = {"Analogeingang ", "Analogue input ",
                          "Entr\xE9"
                          "e analogique "};
  // Inputs A and B get a maximum of 5, C and D one of 2.5.
  for (int i = 0; i < 4; ++i) {
    char l = char('A' + i);
    AddPin(ByLanguage(names[0], names[1], names[2]) + std::string(1, l), std::string("AI") + l, 0,
           i < 2 ? 5.0L : 2.5L, true);
  }
  SetIsInput(true);
}
TFrameValues TSiosAInPort::Decode(std::string_view a) const {
  // The answer byte does not name its channel, so Channel must still be the one asked for;
  // FrameTaken moves it on, from 3 back to 0.
  return {{(size_t)Channel, (Extended)(uint8_t)a[0], true}};
}
void TSiosAInPort::ResetPins() {
  TSerialPort::ResetPins();
  Channel = 0;
}

TCompuLabDOutPort::TCompuLabDOutPort() {
  Name = DigitalOutName();
  AddBits(*this, "DO", false);
}
std::string TCompuLabDOutPort::Command() { return Pair(0x48, uint8_t(GetPinBits16() & 0xFF)); }

TCompuLabDInPort::TCompuLabDInPort() {
  Name = DigitalInName();
  AddBits(*this, "DI", true);
}
TFrameValues TCompuLabDInPort::Decode(std::string_view a) const {
  return BitsToPins((uint8_t)a[0], Pins.size());
}

TCompuLabAInPort::TCompuLabAInPort() {
  Name = AnalogInName();
  AddPin(ByLanguage("Analog A", "Analogue A", "Analogique A"), "AIA", 0, 5, true);
  AddPin(ByLanguage("Analog B", "Analogue B", "Analogique B"), "AIB", 0, 5, true);
  SetIsInput(true);
}
TFrameValues TCompuLabAInPort::Decode(std::string_view a) const {
  // AskB still tells which command was sent: ":" belongs to pin 1 and "<" to pin 0.
  return {{AskB ? 1u : 0u, (Extended)(uint8_t)a[0], true}};
}

// ---- devices ------------------------------------------------------------------------------

void TSchoolInterface::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b19200, .Stop = TStopBits::_2});
}

void TSchoolInterface::SimStart() {
  // The turn and the pending requests are cleared before the base class starts, so a run does not
  // begin with the state of the last one.
  ResetPins();
  TSerialInterface::SimStart();
}

void TSchoolInterface::ResetPins() {
  Phase = DigitalInPort();
  Selector = 0;
  // Only input ports have a request to forget; the cast gives null for output ports, which are
  // passed over.
  for (auto& p : Ports)
    if (auto* in = dynamic_cast<TSchoolInPort*>(p.get())) in->RequestPending = false;
  // The cast succeeds only for CompuLAB. Its analog port has no ResetPins of its own, whereas the
  // SIOS port sets its channel back itself.
  if (auto* a = dynamic_cast<TCompuLabAInPort*>(Ports[(size_t)AnalogInPort()].get()))
    a->AskB = true;
  TSerialInterface::ResetPins();
}

void TSchoolInterface::MachEsJetzt() {
  TCate& c = CommOf();
  if (c.Port() == NoPort) return;
  // The unchecked cast relies on Phase holding only the index of an input port.
  auto& in = static_cast<TSchoolInPort&>(*Ports[(size_t)Phase]);
  // The output port turns in every step the line is idle, asked or not.
  if (c.PendingOutput() == 0)
    in.Output = &static_cast<TSchoolOutPort&>(*Ports[(size_t)OutputPortOfStep()]);
  // Without an answer the count is unchanged and the same input port goes on in the next step.
  // With one, SIOS turns from port 2 to 3 or back.
  uint32_t frames = in.Frames;
  in.MachEsJetzt();
  if (in.Frames != frames) Phase = Phase == DigitalInPort() ? AnalogInPort() : DigitalInPort();
}

const TDeviceClass TSios::Row{
    .Name = "TSios",
    .TypeName = {"SIOS"},
    .LibraryPage = "modulbus.bib",
    .Prefix = "SIOS",
    .Label = {"SIOS"},
    .DeviceName = {"SIOS-Interface"},
    .Create = &ConstructDevice<TSios>,
    .ComField = TComField::Byte,
};

TSios::TSios() : TSchoolInterface(Row) {
  AddPort<TSiosDOutPort>();
  AddPort<TSiosAOutPort>();
  AddPort<TSiosDInPort>();
  AddPort<TSiosAInPort>();
  // Set here and not in the base constructor, where DigitalInPort is still pure virtual.
  Phase = DigitalInPort();
}

// Returns 0, 1, 0, 1 from a selector of 0, matching the digital and analog output ports added
// first.
int TSios::OutputPortOfStep() {
  int port = Selector;
  Selector = 1 - Selector;
  return port;
}

const TDeviceClass TCompuLab::Row{
    .Name = "TCompuLab",
    .TypeName = {"CompuLAB\r(RS232)"},
    .LibraryPage = "modulbus.bib",
    .Prefix = "CLAB",
    .Label = {"CompuLAB (RS232)"},
    .DeviceName = {"CompuLAB-Interface"},
    .Create = &ConstructDevice<TCompuLab>,
    .ComField = TComField::Byte,
};

// The outputs must come first, since OutputPortOfStep returns 0 here, followed by the digital and
// the analog inputs.
TCompuLab::TCompuLab() : TSchoolInterface(Row) {
  AddPort<TCompuLabDOutPort>();
  AddPort<TCompuLabDInPort>();
  AddPort<TCompuLabAInPort>();
  Phase = DigitalInPort();
}
