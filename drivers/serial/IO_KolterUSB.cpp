/*
 * Moves bits to and from the modules by switching the COM port's control lines, with no bytes
 * sent. Two primitives, SendBits and ReceiveBits, do the transfers, and each port class only maps
 * its pins to a bit pattern or back. The interface resets the module at start and then gives each
 * step to the next port in turn. All ports of a module share the same lines, so one transfer must
 * end before another begins. Most output ports remember what they last sent and stay silent until
 * it changes.
 */
#include "drivers/serial/IO_KolterUSB.h"

#include "drivers/serial/SerialDevice.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr int kCts = 1;

// Exactly 2.5 V counts as low.
bool High(const TPin& p) { return p.GetValue() > 2.5L; }

// The numbers in the names begin at first: a count of 4 from 1 gives O1 to O4, while 16 from 0
// gives O0 to O15. Bit positions in a transfer count from 0 in either case.
void AddPins(TIOPort& port, int count, int first, const std::string& name,
             const std::string& shortName) {
  for (int i = first; i < first + count; ++i)
    port.AddPin(name + std::to_string(i), shortName + std::to_string(i), 0, 5.0L, false);
}

// D is the module class that Create constructs. The same text fills all three slots of each
// caption, since these names are not translated.
template <class D>
TDeviceClass KolterRow(const char* name, const char* prefix, const char* caption, const char* label,
                       const char* device) {
  return TDeviceClass{
      .Name = name,
      .TypeName = {caption, caption, caption},
      .Prefix = prefix,
      .Label = {label, label, label},
      .DeviceName = {device, device, device},
      .HelpContext = 38000,
      .Create = &ConstructDevice<D>,
      .ComField = TComField::Byte,
  };
}
}  // namespace

// ---- the transfer ---------------------------------------------------------------------------

TKolterUSBPort::TKolterUSBPort() { SetIsInput(true); }

void TKolterUSBPort::DataHigh() { Comm->SetDTR(true); }
void TKolterUSBPort::DataLow() { Comm->SetDTR(false); }

// The data line must already be set when this is called. The break state is first switched off so
// that switching it on is a real edge even if it was left on, and the line ends with break off,
// ready for the next pulse.
void TKolterUSBPort::ClockPulse() {
  Comm->SetBreak(false);
  Comm->SetBreak(true);
  Delay(6);
  Comm->SetBreak(false);
}

// The loop includes i == count, so callers pass the number of bits less one. SendBits(5, 3) puts
// DTR high, low, high, low, with one clock pulse after each level. RTS stays on for the whole
// transfer, and dropping it ends the frame.
void TKolterUSBPort::SendBits(Word value, uint8_t count) {
  Comm->SetRTS(true);
  Delay(1);
  for (int i = 0; i <= count; ++i) {
    if (value & (1u << i)) DataHigh();
    else DataLow();
    ClockPulse();
  }
  Comm->SetRTS(false);
  Delay(1);
}

// Each bit is read before its clock pulse, because the first one is already on CTS after the load
// pulse. With count 3 and CTS on, off, on, on the result is 1 + 4 + 8 = 13. With count 15 the
// weight wraps to 0 after the last bit, when it is no longer used.
Word TKolterUSBPort::ReceiveBits(uint8_t count) {
  Comm->SetDTR(true);
  Comm->SetDTR(false);
  Word result = 0, weight = 1;
  for (int i = 0; i <= count; ++i) {
    if (Comm->ModemSignal(kCts)) result = Word(result + weight);
    ClockPulse();
    weight = Word(weight * 2);
  }
  return result;
}

// ---- the family -----------------------------------------------------------------------------

TKolterUSBInterface::TKolterUSBInterface(const TDeviceClass& row) : TSerialInterface(row) {}

void TKolterUSBInterface::InitComm() {
  TCate& c = CommOf();
  // This clears the chosen COM port, so a port has to be selected after this call, not before it.
  c.SetPort(NoPort);
  c.SetBaudRate(TBaudRate::b256000);
  c.SetDatabits(TDataBits::_7);
  c.SetParity(TParity::None);
  c.SetStopbits(TStopBits::_1);
}

// The reset comes after the base start because ResetModule returns without doing anything while
// the line is closed.
void TKolterUSBInterface::SimStart() {
  NextPort = 0;
  TSerialInterface::SimStart();
  ResetModule();
}

void TKolterUSBInterface::ResetModule() {
  TCate& c = CommOf();
  if (!c.IsOpen()) return;
  c.SetBreak(false);
  c.SetDTR(false);
  c.SetRTS(false);
  if (!Ports.empty()) Ports[0]->Delay(-5);
  // Eight RTS pulses with DTR low and no clock pulse between them: the module sees frames that
  // contain no bits.
  for (int i = 0; i < 8; ++i) {
    c.SetDTR(false);
    c.SetRTS(true);
    if (!Ports.empty()) Ports[0]->Delay(-3);
    c.SetDTR(false);
    c.SetRTS(false);
  }
}

// Waits inside a transfer can let further steps in, so a busy port stops the step before another
// port can touch the shared lines. NextPort advances before it is used: after a start with two
// ports, port 1 is served first, then port 0.
void TKolterUSBInterface::MachEsJetzt() {
  for (auto& p : Ports)
    if (p->Busy) return;
  if (Ports.empty()) return;
  NextPort = NextPort + 1 >= (int)Ports.size() ? 0 : NextPort + 1;
  Ports[(size_t)NextPort]->MachEsJetzt();
}

// ---- ports ----------------------------------------------------------------------------------

TOpto4InInPort::TOpto4InInPort() {
  Name = ByLanguage("Eing\xE4nge", "Inputs",
                    "Entr\xE9"
                    "es");
  ClearPins();
  AddPins(*this, 4, 1, "Opto ", "O");
  SetIsInput(true);
}

void TOpto4InInPort::MachEsJetzt() {
  if (!LineOpen()) return;
  Word bits = ReceiveBits(3);
  for (size_t i = 0; i < 4 && i < Pins.size(); ++i)
    Pins[i]->SetValue(bits & (1u << i) ? 5.0L : 0.0L);
}

TOpto4OutOutPort::TOpto4OutOutPort() {
  Name = ByLanguage("Ausg\xE4nge", "Outputs", "Sorties");
  ClearPins();
  AddPins(*this, 4, 1, "Opto ", "O");
  SetIsInput(false);
}

void TOpto4OutOutPort::SimStart() {
  TKolterUSBOutPort::SimStart();
  // Four pins give at most 15, so 0xFFFF can't match and the first step always sends.
  LastBits = 0xFFFF;
}

void TOpto4OutOutPort::MachEsJetzt() {
  if (!LineOpen()) return;
  Word bits = 0;
  for (size_t i = 0; i < 4 && i < Pins.size(); ++i)
    if (High(*Pins[i])) bits |= Word(1u << i);
  if (bits == LastBits) return;
  // Recorded before the transfer, which contains waits, so the new pattern already counts as sent
  // while those run.
  LastBits = bits;
  SendBits(bits, 3);
}

TMini_ProtoOutPort::TMini_ProtoOutPort() {
  Name = ByLanguage("TTL-Ausg\xE4nge", "TTL outputs", "Sorties TTL");
  ClearPins();
  AddPins(*this, 16, 0, ByLanguage("TTL-Ausgang ", "TTL output ", "Sortie TTL "), "O");
  SetIsInput(false);
}

void TMini_ProtoOutPort::SimStart() {
  TKolterUSBOutPort::SimStart();
  LastBits = 0xFFFF;
}

void TMini_ProtoOutPort::MachEsJetzt() {
  if (!LineOpen()) return;
  Word bits = GetPinBits16();
  if (bits == LastBits) return;
  LastBits = bits;
  SendBits(bits, 15);
}

TMini_ProtoInPort::TMini_ProtoInPort() {
  Name = ByLanguage("TTL-Eing\xE4nge", "TTL inputs",
                    "Entr\xE9"
                    "es TTL");
  ClearPins();
  AddPins(*this, 16, 0,
          ByLanguage("TTL-Eingang ", "TTL input ",
                     "Entr\xE9"
                     "e TTL "),
          "I");
  SetIsInput(true);
}

void TMini_ProtoInPort::MachEsJetzt() {
  if (!LineOpen()) return;
  SetPinsFromBits16(ReceiveBits(15));
}

TMini_IOOutPort::TMini_IOOutPort() {
  Name = ByLanguage("Relaisausg\xE4nge", "Relay outputs", "Sorties relais");
  ClearPins();
  AddPins(*this, 2, 1, "Relais ", "R");
  SetIsInput(false);
}

void TMini_IOOutPort::SimStart() {
  TKolterUSBOutPort::SimStart();
  // Two relays give at most 3, so this value forces a first send.
  LastBits = 0xFFFF;
}

void TMini_IOOutPort::MachEsJetzt() {
  if (!LineOpen() || Pins.size() < 2) return;
  Word bits = Word((High(*Pins[0]) ? 1 : 0) + (High(*Pins[1]) ? 2 : 0));
  if (bits == LastBits) return;
  LastBits = bits;
  SendBits(bits, 1);
}

TMini_IOInPort::TMini_IOInPort() {
  Name = ByLanguage("Optoeing\xE4nge", "Opto inputs",
                    "Entr\xE9"
                    "es Opto");
  ClearPins();
  AddPins(*this, 2, 1, "Opto ", "O");
  SetIsInput(true);
}

void TMini_IOInPort::MachEsJetzt() {
  if (!LineOpen() || Pins.size() < 2) return;
  Word bits = ReceiveBits(1);
  Pins[0]->SetValue(bits & 1 ? 5.0L : 0.0L);
  Pins[1]->SetValue(bits & 2 ? 5.0L : 0.0L);
}

TMini_DACOutPort::TMini_DACOutPort() {
  Name = ByLanguage("DAC-Ausgang", "DAC output", "Sortie DAC");
  ClearPins();
  TPin& p = AddPin("DAC", "DAC", -10.0L, 10.0L, false);
  p.RawMax = 65535;
  SetIsInput(false);
}

// The scale is set again in each step, so a range changed elsewhere has no effect on the output.
// The converter word runs against the raw value: raw 0 goes out as 65535, raw 65535 as 0, and raw
// 40000 as 25535.
void TMini_DACOutPort::MachEsJetzt() {
  if (!LineOpen() || Pins.empty()) return;
  TPin& p = *Pins[0];
  p.RangeMin = -10.0L;
  p.RangeMax = 10.0L;
  p.RawMin = 0;
  p.RawMax = 65535;
  Word word = Word(65535 - p.GetRaw());
  if (word == LastBits) return;
  LastBits = word;
  SendBits(word, 15);
}

TMini_CounterInPort::TMini_CounterInPort() {
  Name = ByLanguage("Z\xE4hler", "Counter", "Compteur");
  ClearPins();
  AddPin(ByLanguage("Z\xE4hlerstand", "Count", "Compteur"), "Z", 0, 5.0L, false);
  SetIsInput(true);
}

// The 32-bit count is fetched in two halves. The word written before each read picks the half:
// 0x0000 the low one, 0x8000 the high one. A high half of 2 and a low half of 5 give 2 * 65536 + 5
// = 131077.
uint32_t TMini_CounterInPort::ReadCount() {
  SendBits(0x0000, 15);
  uint32_t low = ReceiveBits(15);
  SendBits(0x8000, 15);
  uint32_t high = ReceiveBits(15);
  return high * 65536u + low;
}

void TMini_CounterInPort::MachEsJetzt() {
  if (!LineOpen() || Pins.empty()) return;
  Pins[0]->SetValue((Extended)ReadCount());
}

TMini_CounterOutPort::TMini_CounterOutPort() {
  Name = "Reset";
  ClearPins();
  AddPin("Reset", "RST", 0, 5.0L, false);
  SetIsInput(false);
}

void TMini_CounterOutPort::SimStart() {
  TKolterUSBPort::SimStart();
  LastReset = false;
}

// Acts on the falling edge: a rising pin is only remembered, and the reset words go out when it
// drops again. As LastReset starts false, a pin that is low at the start sends nothing.
void TMini_CounterOutPort::MachEsJetzt() {
  if (!LineOpen() || Pins.empty()) return;
  bool state = High(*Pins[0]);
  if (state == LastReset) return;
  LastReset = state;
  if (state) return;
  // The first word sets the reset bits and the second takes them away again.
  SendBits(0x6000, 15);
  SendBits(0x0000, 15);
}

// ---- modules --------------------------------------------------------------------------------

const TDeviceClass TOpto4In::Row =
    OnLibraryPage(KolterRow<TOpto4In>("TOpto4In", "INP", "Kolter mini\rUSB OPTO-4 INP", "OPTO-4",
                                      "Kolter USB Opto-4 In"),
                  "kolter.bib", 0);
const TDeviceClass TOpto4Out::Row =
    OnLibraryPage(KolterRow<TOpto4Out>("TOpto4Out", "OUT", "Kolter mini\rUSB OPTO-4 OUT", "OPTO-4",
                                       "Kolter USB Opto-4 Out"),
                  "kolter.bib", 0);
const TDeviceClass TMini_Proto::Row =
    OnLibraryPage(KolterRow<TMini_Proto>("TMini_Proto", "I/O", "Kolter mini\rVModul-Proto-USB",
                                         "USB-PROTO", "Kolter USB-Proto"),
                  "kolter.bib", 0);
const TDeviceClass TMini_IO::Row = OnLibraryPage(
    KolterRow<TMini_IO>("TMini_IO", "I/O", "Kolter mini\rVModul-I/O-USB", "I/O", "Kolter USB-IO"),
    "kolter.bib", 0);
const TDeviceClass TMini_DAC::Row =
    OnLibraryPage(KolterRow<TMini_DAC>("TMini_DAC", "DAC", "Kolter mini\rVModul-D/A-USB", "DAC",
                                       "Kolter USB-DAC1"),
                  "kolter.bib", 0);
const TDeviceClass TMini_Counter::Row =
    OnLibraryPage(KolterRow<TMini_Counter>("TMini_Counter", "CNT", "Kolter mini\rUSB-Counter ",
                                           "CNT", "Kolter USB-Counter"),
                  "kolter.bib", 0);

TOpto4In::TOpto4In() : TKolterUSBInterface(Row) { AddPort<TOpto4InInPort>(); }
TOpto4Out::TOpto4Out() : TKolterUSBInterface(Row) { AddPort<TOpto4OutOutPort>(); }
TMini_Proto::TMini_Proto() : TKolterUSBInterface(Row) {
  AddPort<TMini_ProtoOutPort>();
  AddPort<TMini_ProtoInPort>();
}
TMini_IO::TMini_IO() : TKolterUSBInterface(Row) {
  AddPort<TMini_IOOutPort>();
  AddPort<TMini_IOInPort>();
}
TMini_DAC::TMini_DAC() : TKolterUSBInterface(Row) { AddPort<TMini_DACOutPort>(); }
// The input port is port 0 here, unlike in the modules above, so after a start the reset port gets
// the first step.
TMini_Counter::TMini_Counter() : TKolterUSBInterface(Row) {
  AddPort<TMini_CounterInPort>();
  AddPort<TMini_CounterOutPort>();
}
