/*
 * Samples A/D converter boards wired to the control lines of a serial port: bits are clocked out
 * and in with DTR and RTS, and the answer is read on CTS. Every board has two drivers with the
 * same protocol, one working on the UART's registers and an _API one working through Comm. The
 * multi-channel ports keep the next channel in Index between steps. Some boards send the previous
 * conversion while they take the next address, and their results go one pin back. Where a port has
 * a SimStart, it sets the idle line levels its steps rely on.
 */
#include "drivers/serial/IO_ComLineAdc.h"

#include "drivers/serial/SerialDevice.h"
#include "hardware/HardwareClock.h"
#include "platform/PortIo.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// Modem control bits, line control bits.
constexpr uint8_t kDtr = 0x01, kRts = 0x02, kBreak = 0x40;
// ModemSignal kinds.
constexpr int kCtsSignal = 1, kDsrSignal = 2;

// Cut to 32 bits so that differences taken in uint32_t stay right when the counter wraps.
uint32_t Tick() { return uint32_t(hwclock::TickCount()); }

TPin& AddChannel(TIOPort& port, const std::string& name, const std::string& shortName, Extended lo,
                 Extended hi, Word rawMax, bool editable) {
  TPin& p = port.AddPin(name, shortName, lo, hi, editable);
  p.RawMin = 0;
  p.RawMax = rawMax;
  return p;
}

// Channels "Kanal n" / "Channel n" / "Canal n", n from `first`.
void AddChannels(TIOPort& port, int count, int first, const std::string& shortPrefix, Extended hi,
                 Word rawMax, bool editable) {
  // `first` changes the names only: with 1 the pins are 1 to 8, with 0 they are 0 to 7, but the
  // pin index starts at 0 in both cases.
  for (int i = 0; i < count; ++i) {
    std::string n = std::to_string(first + i);
    AddChannel(port, ByLanguage("Kanal ", "Channel ", "Canal ") + n, shortPrefix + n, 0, hi, rawMax,
               editable);
  }
}

const char* AnalogInputs() {
  return ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
}
const char* AnalogInputsDash() {
  return ByLanguage("Analog-Eing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
}

// The SERAI 6-10's connectors K2..K7 and their ranges.
void AddSerai610Pins(TIOPort& port) {
  // Pin i is connector K(i + 2), so the second entry, 0 to 10 V, belongs to K3. With 1023 steps
  // that is about 9.8 mV per step, the same as half the span of the -10 to 10 V inputs.
  static const Extended lo[6] = {-5, 0, -10, -10, 0, -5}, hi[6] = {5, 10, 10, 10, 10, 5};
  for (int i = 0; i < 6; ++i) {
    std::string n = std::to_string(i + 2);
    AddChannel(port, ByLanguage("Klemme ", "Connector ", "Connecteur ") + n, "K" + n, lo[i], hi[i],
               1023, true);
  }
}

void AddSerai18Pin(TIOPort& port) {
  AddChannel(port,
             ByLanguage("Eingang E1", "Input E1",
                        "Entr\xE9"
                        "e E1"),
             "E1", 0, 5.0L, 255, true);
}

// The dialog of every register driver of these boards: the address of the serial port, as hex,
// with the usual addresses named above it.
const TFieldTable<TIOInterface>& ComAddressFields() {
  static const TFieldTable<TIOInterface> table =
      TFieldTable<TIOInterface>{
          TIOInterface::AddressField<TIOInterface>().HexRow("Adresse").Suffix(" [COM]"),
      }
          .Shown({.Rows = {VerbatimSection("COM1=03F8 COM2=02F8 COM3=03E8 COM4=02E8"), "Address"}});
  return table;
}

// The boards on a UART's registers start at COM1's.
constexpr Word kCom1Registers = 0x3F8;

template <class D>
TDeviceClass BoardRow(const char* name, const char* prefix, TText3 bibo, TText3 label,
                      TText3 device) {
  return TDeviceClass{.Name = name,
                      .TypeName = bibo,
                      .Prefix = prefix,
                      .Label = label,
                      .DeviceName = device,
                      .Create = &ConstructDevice<D>};
}
// A board on the library's COM line: its record keeps the COM number as one byte.
TDeviceClass ApiRow(TDeviceClass row) {
  row.ComField = TComField::Byte;
  return row;
}
}  // namespace

// ---- the lines -------------------------------------------------------------------------------

void TUartLinePort::SetDtr(bool on, int repeat) const {
  // Reads the modem control register first so that RTS and the other bits keep their state.
  // Writing the same value `repeat` times holds the level for longer, as each port access takes
  // time; a count of 0 writes nothing.
  uint8_t v = In8(4);
  v = on ? uint8_t(v | kDtr) : uint8_t(v & ~kDtr);
  for (int i = 0; i < repeat; ++i) Out8(4, v);
}

void TUartLinePort::SetRts(bool on, int repeat) const {
  uint8_t v = In8(4);
  v = on ? uint8_t(v | kRts) : uint8_t(v & ~kRts);
  for (int i = 0; i < repeat; ++i) Out8(4, v);
}

void TUartLinePort::SetBreak(bool on) const {
  // The mask 0xB0 keeps bits 7, 5 and 4. A register of 0x43 (break, 8 data bits) therefore becomes
  // 0x00, which a UART takes as 5 data bits.
  uint8_t v = In8(3);
  // Clearing the break this way also clears word length, stop and parity bits, as the
  // converters' sequences have always done.
  Out8(3, on ? uint8_t(v | kBreak) : uint8_t(v & 0xB0));
}

// Used as a short delay between line changes; the bytes read are thrown away.
void TUartLinePort::DummyReads(int n) const {
  for (int i = 0; i < n; ++i) In8(0);
}

// Asked by the SimStart methods before they touch the registers; the sampling steps test
// HasAddress() only.
bool TUartLinePort::Reachable() const {
  return HasAddress() && portio::Current().Enabled(BaseAddress);
}

// ---- SERAI 8-12 ------------------------------------------------------------------------------

uint8_t Serai812ControlByte(int index) {
  // Puts the select code in bits 4 to 6 above the constant bits 0x8E: index 0 gives 0xFE, index 1
  // gives 0xBE and index 7 gives 0x8E. The result equals Ads12ControlByte(7 - index), so the
  // inputs are numbered in the opposite direction. The mask keeps the lookup inside the table.
  static const uint8_t select[8] = {7, 3, 6, 2, 5, 1, 4, 0};
  return uint8_t(0x8E + 16 * select[index & 7]);
}

TSerai812AInPort::TSerai812AInPort() {
  Name = AnalogInputs();
  ClearPins();
  AddChannels(*this, 8, 1, "CH", 4.095L, 4095, true);
  SetIsInput(true);
}

void TSerai812AInPort::SimStart() {
  TAInPort::SimStart();
  if (!Reachable()) return;
  Out8(4, 0);
  // Sets the break and clears the rest of the line control register. The steps of this port write
  // only the modem control register, so the break lasts for the whole run.
  Out8(3, kBreak);
}

// Sends and receives one byte at the same time, highest bit first. RTS carries the outgoing bit,
// DTR is the clock, and CTS is read after the clock has fallen again. Each write sets the whole
// modem control register, so the other bits in it are held at 0.
uint8_t TSerai812AInPort::SpiTransferByte(uint8_t out) const {
  uint8_t weight = 0x80, received = 0;
  for (int i = 0; i < 8; ++i) {
    uint8_t d = (out & weight) ? kRts : 0;
    Out8(4, d);
    DummyReads(2);
    Out8(4, uint8_t(d + kDtr));
    DummyReads(2);
    Out8(4, d);
    DummyReads(2);
    if (Cts()) received = uint8_t(received + weight);
    weight >>= 1;
  }
  Out8(4, 0);
  return received;
}

Word TSerai812AInPort::ReadAdcChannel(int index) const {
  SpiTransferByte(Serai812ControlByte(index));
  // The declarators are evaluated from left to right, so the high byte is clocked in first;
  // splitting or swapping them must keep that order. The 12 bits are left-aligned in the two
  // bytes: 0x80 and 0x00 give 128 * 16 = 2048, 0xFF and 0xF0 give 4095.
  uint8_t hi = SpiTransferByte(0), lo = SpiTransferByte(0);
  return Word(hi * 16 + (lo >> 4));
}

void TSerai812AInPort::MachEsJetzt() {
  if (!HasAddress() || Pins.size() < 8) return;
  // Keeps the pin access in range. One channel is read per step, so a full round takes eight
  // steps.
  if (Index > 7) Index = 0;
  Pins[Index]->SetRaw(ReadAdcChannel(Index));
  Index = Index >= 7 ? 0 : uint8_t(Index + 1);
}

const TDeviceClass TSerai812::Row = OnLibraryPage(
    BoardRow<TSerai812>("TSerai812", "S812-", {"SERAI 8-12"}, {"SERAI 8-12"}, {"SERAI 8-12"}),
    "HW_Andere.bib", 0);

TSerai812::TSerai812() : TIOInterface(Row) {
  AddPort<TSerai812AInPort>();
  OutputCount = 0;
  // A starting value; the Address row of ComAddressFields makes it adjustable.
  BaseAddress = kCom1Registers;
}
const TDriverFields* TSerai812::ClassFields() const {
  return DriverFields<TSerai812, &ComAddressFields>();
}
int TSerai812::SetPortAccess() { return GrantRegisters(6); }

TSerai812_APIAInPort::TSerai812_APIAInPort() {
  Name = AnalogInputs();
  ClearPins();
  AddChannels(*this, 8, 1, ByLanguage("K", "CH", "C"), 4.095L, 4095, true);
  SetIsInput(true);
}

void TSerai812_APIAInPort::SimStart() {
  TSerialPort::SimStart();
  // Comm is used only after Open() has said yes, here and in the other _API ports.
  if (!Open()) return;
  Comm->SetBreak(true);
  Comm->SetDTR(false);
  Comm->SetRTS(false);
}

void TSerai812_APIAInPort::MachEsJetzt() {
  // Besides a closed port, a set Busy skips the step and leaves Index alone, so the same channel
  // is tried next time.
  if (!Open() || Busy || Pins.size() < 8) return;
  if (Index > 7) Index = 0;
  TCate& c = *Comm;
  uint8_t control = Serai812ControlByte(Index);
  // Sends the control byte from bit 7 down; the loop ends when the shift has pushed the single bit
  // out and `weight` is 0.
  for (uint8_t weight = 0x80; weight; weight >>= 1) {
    c.SetRTS(control & weight);
    Delay(-0.01);
    c.SetDTR(true);
    Delay(-0.01);
    c.SetDTR(false);
    Delay(-0.01);
  }
  c.SetRTS(false);
  Delay(0.01);
  // Asked again after the waits, before the answer is read. Leaving here keeps Index, so the
  // channel is asked for again in the next step.
  if (!Open()) return;
  Word count = 0;
  // Sixteen clocks, like the two zero bytes of the register driver. The first twelve carry the
  // value, from 2048 for k = 0 down to 1 for k = 11, and the last four are clocked but ignored.
  for (int k = 0; k < 16; ++k) {
    c.SetDTR(true);
    Delay(-0.01);
    c.SetDTR(false);
    Delay(-0.01);
    if (k < 12 && c.ModemSignal(kCtsSignal)) count = Word(count + (2048 >> k));
  }
  Pins[Index]->SetRaw(count);
  Index = Index >= 7 ? 0 : uint8_t(Index + 1);
  Delay(1.0);
}

const TDeviceClass TSerai812_API::Row =
    OnLibraryPage(ApiRow(BoardRow<TSerai812_API>("TSerai812_API", "S812-", {"SERAI 8-12"},
                                                 {"SERAI 8-12"}, {"SERAI 8-12"})),
                  "HW_Andere.bib", 0);

TSerai812_API::TSerai812_API() : TSerialInterface(Row) {
  AddPort<TSerai812_APIAInPort>();
  OutputCount = 0;
}

// ---- SERAI 6-10 ------------------------------------------------------------------------------

TSerai610AInPort::TSerai610AInPort() {
  Name = AnalogInputs();
  ClearPins();
  AddSerai610Pins(*this);
  SetIsInput(true);
}

void TSerai610AInPort::SimStart() {
  TAInPort::SimStart();
  if (!Reachable()) return;
  // While bit 7 is set, offsets 0 and 1 are the two halves of the divisor. It must be cleared by
  // the write of 0x03 before offset 1 means the interrupt enable register again. The rate follows
  // from 115200 / 12 = 9600.
  Out8(3, 0x80);  // the divisor: 12, 9600 baud
  Out8(0, 12);
  Out8(1, 0);
  Out8(3, 0x03);  // 8 data bits, no parity, 1 stop bit
  Out8(1, 0);     // no interrupts
  Out8(4, 0);
  DummyReads(3);
  SetRts(false);
  SetDtr(false);
  // ORed in so that the format just set survives: 0x03 becomes 0x43.
  Out8(3, uint8_t(In8(3) | kBreak));
}

// Sends the address and receives ten result bits in the same ten clocks. The address sits in the
// top four bits of `shift`, so 5 becomes 0x50 and goes out as 0101 followed by six zeros. The
// answer arrives highest bit first and is doubled before each new bit, which gives 0 to 1023.
Word TSerai610AInPort::Transfer(int address) const {
  SetDtr(false);
  uint8_t shift = uint8_t(address * 16);
  Word result = 0;
  for (int i = 0; i < 10; ++i) {
    SetRts(shift & 0x80);
    result = Word(result * 2);
    SetDtr(true);
    if (Cts()) ++result;
    SetDtr(false);
    shift = uint8_t(shift * 2);
  }
  return result;
}

void TSerai610AInPort::MachEsJetzt() {
  if (!HasAddress() || Pins.size() < 6) return;
  uint32_t now = Tick();
  // At least three ticks lie between two attempts. LastTick is set before DSR is tested, so a
  // converter that is still busy is also asked again only after three ticks.
  if (uint32_t(now - LastTick) < 3) return;
  LastTick = now;
  if (!Dsr()) return;  // converting: the pins keep their values
  if (Index > 5) Index = 0;
  Word result = Transfer(Index);
  // The bits just received belong to the address sent in the transfer before, so they go one pin
  // back: Index 3 fills pin 2, and Index 0 wraps to pin 5.
  Pins[Index == 0 ? 5 : Index - 1u]->SetRaw(result);
  Index = Index >= 5 ? 0 : uint8_t(Index + 1);
}

const TDeviceClass TSerai610::Row = OnLibraryPage(
    BoardRow<TSerai610>("TSerai610", "S610-", {"SERAI 6-10"}, {"SERAI 6-10"}, {"SERAI 6-10"}),
    "HW_Andere.bib", 0);

TSerai610::TSerai610() : TIOInterface(Row) {
  AddPort<TSerai610AInPort>();
  OutputCount = 0;
  BaseAddress = kCom1Registers;
}
const TDriverFields* TSerai610::ClassFields() const {
  return DriverFields<TSerai610, &ComAddressFields>();
}
int TSerai610::SetPortAccess() { return GrantRegisters(6); }

TSerai610_APIAInPort::TSerai610_APIAInPort() {
  Name = AnalogInputs();
  ClearPins();
  AddSerai610Pins(*this);
  SetIsInput(true);
}

void TSerai610_APIAInPort::SimStart() {
  TSerialPort::SimStart();
  if (!Open()) return;
  Comm->SetRTS(false);
  Comm->SetDTR(false);
  Comm->SetBreak(true);
}

// The register driver's exchange with the same pacing, DSR test and one-pin shift, but with the
// transfer written out here. A change to the protocol has to be made in both.
void TSerai610_APIAInPort::MachEsJetzt() {
  if (!Open() || Pins.size() < 6) return;
  uint32_t now = Tick();
  if (uint32_t(now - LastTick) < 3) return;
  LastTick = now;
  TCate& c = *Comm;
  if (!c.ModemSignal(kDsrSignal)) return;
  if (Index > 5) Index = 0;
  c.SetDTR(false);
  uint8_t shift = uint8_t(Index * 16);
  Word result = 0;
  for (int i = 0; i < 10; ++i) {
    c.SetRTS(shift & 0x80);
    result = Word(result * 2);
    c.SetDTR(true);
    if (c.ModemSignal(kCtsSignal)) ++result;
    c.SetDTR(false);
    shift = uint8_t(shift * 2);
  }
  // One pin back, because the answer belongs to the address of the previous transfer.
  Pins[Index == 0 ? 5 : Index - 1u]->SetRaw(result);
  Index = Index >= 5 ? 0 : uint8_t(Index + 1);
}

const TDeviceClass TSerai610_API::Row =
    OnLibraryPage(ApiRow(BoardRow<TSerai610_API>("TSerai610_API", "S610-", {"SERAI 6-10"},
                                                 {"SERAI 6-10"}, {"SERAI 6-10"})),
                  "HW_Andere.bib", 0);

TSerai610_API::TSerai610_API() : TSerialInterface(Row) {
  AddPort<TSerai610_APIAInPort>();
  OutputCount = 0;
}

// ---- SERAI 1-8 -------------------------------------------------------------------------------

TSerai18AInPort::TSerai18AInPort() {
  Name = AnalogInputsDash();
  ClearPins();
  AddSerai18Pin(*this);
  SetIsInput(true);
}

void TSerai18AInPort::SimStart() {
  TAInPort::SimStart();
  if (!Reachable()) return;
  // The steps below leave this register alone, so the break stays on during the run.
  Out8(3, kBreak);
}

void TSerai18AInPort::MachEsJetzt() {
  if (!HasAddress() || Pins.empty()) return;
  // One RTS pulse comes before the eight bits; no command is sent, as there is only one input.
  Out8(4, kRts);
  DummyReads(2);
  Out8(4, 0);
  DummyReads(2);
  uint8_t weight = 0x80, value = 0;
  for (int i = 0; i < 8; ++i) {
    // CTS is read before the clock pulse, unlike in the SERAI 8-12 driver: the first bit is
    // already there after the RTS pulse. If only that bit is set, the value is 128, or 5 V * 128 /
    // 255 = about 2.51 V.
    bool cts = Cts();
    Out8(4, kDtr);
    DummyReads(2);
    Out8(4, 0);
    DummyReads(2);
    if (cts) value = uint8_t(value + weight);
    weight = uint8_t(weight / 2);
  }
  Pins[0]->SetRaw(value);
}

const TDeviceClass TSerai18::Row = OnLibraryPage(
    BoardRow<TSerai18>("TSerai18", "SE-", {"SERAI 1-8"}, {}, {"SERAI 1-8"}), "HW_Andere.bib", 0);

TSerai18::TSerai18() : TIOInterface(Row) {
  AddPort<TSerai18AInPort>();
  OutputCount = 0;
  BaseAddress = kCom1Registers;
}
const TDriverFields* TSerai18::ClassFields() const {
  return DriverFields<TSerai18, &ComAddressFields>();
}
int TSerai18::SetPortAccess() { return GrantRegisters(6); }

TSerai18_APIAInPort::TSerai18_APIAInPort() {
  Name = AnalogInputs();
  ClearPins();
  AddSerai18Pin(*this);
  SetIsInput(true);
}

void TSerai18_APIAInPort::SimStart() {
  TSerialPort::SimStart();
  if (Open()) Comm->SetBreak(true);
}

void TSerai18_APIAInPort::MachEsJetzt() {
  if (!Open() || Pins.empty()) return;
  TCate& c = *Comm;
  c.SetRTS(true);
  c.SetRTS(false);
  uint8_t weight = 0x80, value = 0;
  for (int i = 0; i < 8; ++i) {
    // Read before DTR rises, in the same order as in the register driver; moving it behind the
    // pulse would shift the value by one bit.
    if (c.ModemSignal(kCtsSignal)) value = uint8_t(value + weight);
    c.SetDTR(true);
    Delay(2.0);
    c.SetDTR(false);
    weight = uint8_t(weight / 2);
  }
  Pins[0]->SetRaw(value);
  Delay(5.0);
}

const TDeviceClass TSerai18_API::Row = OnLibraryPage(
    ApiRow(BoardRow<TSerai18_API>("TSerai18_API", "SE-", {"SERAI 1-8"}, {}, {"SERAI 1-8"})),
    "HW_Andere.bib", 0);

TSerai18_API::TSerai18_API() : TSerialInterface(Row) {
  AddPort<TSerai18_APIAInPort>();
  OutputCount = 0;
}

// ---- ADS12 -----------------------------------------------------------------------------------

uint8_t Ads12ControlByte(int channel) {
  // Bit 0 of the channel moves to bit 6, and bits 1 and 2 move to bits 4 and 5. Channel 5 gives
  // 0x80 + 0x40 + 0x20 + 0x0E = 0xEE.
  return uint8_t(0x80 + (channel & 1) * 64 + (channel & 6) * 8 + 0x0E);
}

TADS12AInPort::TADS12AInPort() {
  Name = AnalogInputs();
  ClearPins();
  AddChannels(*this, 8, 0, "IN", 4.095L, 4095, false);
  SetIsInput(true);
}

// Here DTR carries the data and RTS is the clock, the reverse of the SERAI 8-12 and 6-10. The
// break is off only while the control byte is clocked out, and it is on again during the wait for
// the conversion.
void TADS12AInPort::StartConversion(int channel) const {
  uint8_t control = Ads12ControlByte(channel);
  SetBreak(true);
  SetRts(false);
  SetDtr(false);
  SetBreak(false);
  for (uint8_t weight = 0x80; weight; weight >>= 1) {
    SetDtr(control & weight);
    SetRts(true);
    SetRts(false);
  }
  SetDtr(false);
  SetBreak(true);
}

// Clocks in 16 bits, with an inactive CTS meaning 1. The first twelve are the value: k = 15 sets
// bit 11 (2048) and k = 4 sets bit 0. The last four must be 0, and a 1 among them replaces the
// whole result by kAds12FrameError. A CTS line that stays inactive therefore ends as a frame error
// and not as full scale.
Word TADS12AInPort::ReadResult() {
  SetDtr(false);
  SetBreak(false);
  Word count = 0;
  bool frameError = false;
  for (int k = 15; k >= 0; --k) {
    SetRts(true);
    Delay(-0.001);
    SetRts(false);
    Delay(-0.001);
    if (!Cts()) {
      if (k >= 4) count = Word(count | (1u << (k - 4)));
      else frameError = true;
    }
  }
  SetBreak(true);
  SetRts(false);
  return frameError ? kAds12FrameError : count;
}

void TADS12AInPort::MachEsJetzt() {
  if (!HasAddress() || Pins.size() < 8) return;
  // Reads all eight channels in one step, so the step lasts at least eight of the waits below.
  // After eight advances Index is back where it began.
  for (int n = 0; n < 8; ++n) {
    if (Index > 7) Index = 0;
    StartConversion(Index);
    Delay(2.0);
    // Start, wait and read belong to the same channel here, so the result goes to Pins[Index]
    // without a shift.
    Pins[Index]->SetRaw(ReadResult());
    Index = Index >= 7 ? 0 : uint8_t(Index + 1);
  }
}

const TDeviceClass TADS12::Row = OnLibraryPage(
    BoardRow<TADS12>("TADS12", "ADS", {"ELV - ADS12"}, {"ELV - ADS12"},
                     {"ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12"}),
    "elv.bib", 0);

TADS12::TADS12() : TIOInterface(Row) {
  AddPort<TADS12AInPort>();
  OutputCount = 0;
  BaseAddress = kCom1Registers;
}
const TDriverFields* TADS12::ClassFields() const {
  return DriverFields<TADS12, &ComAddressFields>();
}
int TADS12::SetPortAccess() { return GrantRegisters(8); }

TADS12_APIAInPort::TADS12_APIAInPort() {
  Name = AnalogInputs();
  ClearPins();
  AddChannels(*this, 8, 0, "IN", 4.095L, 4095, false);
  SetIsInput(true);
}

void TADS12_APIAInPort::MachEsJetzt() {
  if (!Open() || Pins.size() < 8) return;
  for (int n = 0; n < 8; ++n) {
    // The port is tested on every pass and again after the wait, and `c` is taken anew each time.
    // Leaving early keeps the pins already read, and the next step resumes at the channel that was
    // cut off.
    if (!Open()) return;
    TCate& c = *Comm;
    if (Index > 7) Index = 0;
    uint8_t control = Ads12ControlByte(Index);
    c.SetBreak(true);
    c.SetRTS(false);
    c.SetDTR(false);
    c.SetBreak(false);
    for (uint8_t weight = 0x80; weight; weight >>= 1) {
      c.SetDTR(control & weight);
      c.SetRTS(true);
      c.SetRTS(false);
    }
    c.SetDTR(false);
    c.SetBreak(true);
    Delay(2.0);
    if (!Open()) return;
    c.SetDTR(false);
    c.SetBreak(false);
    Word count = 0;
    bool frameError = false;
    for (int k = 15; k >= 0; --k) {
      c.SetRTS(true);
      Delay(-0.001);
      c.SetRTS(false);
      Delay(-0.001);
      // Inactive CTS counts as 1, and the four trailing bits are checked for 0, as in
      // TADS12AInPort::ReadResult.
      if (!c.ModemSignal(kCtsSignal)) {
        if (k >= 4) count = Word(count | (1u << (k - 4)));
        else frameError = true;
      }
    }
    c.SetBreak(true);
    c.SetRTS(false);
    Pins[Index]->SetRaw(frameError ? kAds12FrameError : count);
    Index = Index >= 7 ? 0 : uint8_t(Index + 1);
  }
}

const TDeviceClass TADS12_API::Row =
    OnLibraryPage(ApiRow(BoardRow<TADS12_API>(
                      "TADS12_API", "ADS", {"ELV - ADS12"}, {"ELV - ADS12"},
                      {"ADS 12 AD-Wandler", "ADS 12 AD-Converter", "Convertisseur A/N ADS12"})),
                  "elv.bib", 0);

TADS12_API::TADS12_API() : TSerialInterface(Row) {
  AddPort<TADS12_APIAInPort>();
  OutputCount = 0;
}

// ---- Conrad 8-channel interface --------------------------------------------------------------

const char* Conrad8Command(int channel) {
  // Twelve characters per channel, which both drivers send from the last to the first. The strings
  // differ only in characters 8 to 10, counted from 0.
  static const char* const commands[8] = {"111101110001", "111101110011", "111101111001",
                                          "111101111011", "111101110101", "111101110111",
                                          "111101111101", "111101111111"};
  return commands[channel & 7];
}

T8KanalInterfaceAInPort::T8KanalInterfaceAInPort() {
  Name = AnalogInputs();
  ClearPins();
  // The scale ends at 4096, one above the largest 12-bit result. A step is 5 V / 4096 = about 1.22
  // mV, and 4095 shows as about 4.9988 V.
  AddChannels(*this, 8, 0, "K", 5.0L, 4096, true);
  SetIsInput(true);
}

Word T8KanalInterfaceAInPort::Transfer(int channel) const {
  // Every write ten times: the repetition is the bit time.
  constexpr int kRepeat = 10;
  const char* command = Conrad8Command(channel);
  Word result = 0;
  // Each round puts a command bit on RTS while DTR is low, raises DTR and reads one result bit.
  // For i = 1 that is command[11] going out and bit 11 (2048) coming in, for i = 12 command[0] and
  // bit 0. An inactive CTS means 1.
  for (int i = 1; i <= 12; ++i) {
    SetDtr(false, kRepeat);
    SetRts(command[12 - i] != '0', kRepeat);
    SetDtr(true, kRepeat);
    if (!Cts()) result = Word(result | (1u << (12 - i)));
  }
  // DTR is still high from the last bit during this final RTS low and high, which sets it apart
  // from the data bits, where RTS changes while DTR is low.
  SetRts(false, kRepeat);
  SetRts(true, kRepeat);
  return result;
}

void T8KanalInterfaceAInPort::MachEsJetzt() {
  if (!HasAddress() || Pins.size() < 8) return;
  uint32_t now = Tick();
  if (uint32_t(now - LastTick) < 3) return;
  LastTick = now;
  if (Index > 7) Index = 0;
  Word result = Transfer(Index);
  // The result was converted for the command of the previous transfer: Index 0 fills pin 7, Index
  // 1 fills pin 0.
  Pins[Index == 0 ? 7 : Index - 1u]->SetRaw(result);
  Index = Index >= 7 ? 0 : uint8_t(Index + 1);
}

const TDeviceClass T8KanalInterface::Row = OnLibraryPage(
    BoardRow<T8KanalInterface>(
        "T8KanalInterface", "C8K", {"CONRAD\r8-Kanal", "CONRAD\r8-Channel", "CONRAD\r8 Canaux"},
        {"Conrad-8"},
        {"Conrad 8-Kanal-Interface", "Conrad 8-Channel-Interface", "Interface Conrad 8 Canaux"}),
    "Conrad.bib", 0);

T8KanalInterface::T8KanalInterface() : TIOInterface(Row) {
  AddPort<T8KanalInterfaceAInPort>();
  OutputCount = 0;
  BaseAddress = kCom1Registers;
}
const TDriverFields* T8KanalInterface::ClassFields() const {
  return DriverFields<T8KanalInterface, &ComAddressFields>();
}
int T8KanalInterface::SetPortAccess() { return GrantRegisters(6); }

T8KanalInterface_APIAInPort::T8KanalInterface_APIAInPort() {
  Name = AnalogInputsDash();
  ClearPins();
  AddChannels(*this, 8, 0, "K", 5.0L, 4096, true);
  SetIsInput(true);
}

void T8KanalInterface_APIAInPort::MachEsJetzt() {
  if (!Open() || Pins.size() < 8) return;
  uint32_t now = Tick();
  // Waits two ticks between transfers, where the register driver waits three.
  if (uint32_t(now - LastTick) < 2) return;
  LastTick = now;
  if (Index > 7) Index = 0;
  TCate& c = *Comm;
  const char* command = Conrad8Command(Index);
  Word result = 0;
  // Same bit order and inverted CTS as T8KanalInterfaceAInPort::Transfer, but each line is set
  // once, without the tenfold writes.
  for (int i = 1; i <= 12; ++i) {
    c.SetDTR(false);
    c.SetRTS(command[12 - i] != '0');
    c.SetDTR(true);
    if (!c.ModemSignal(kCtsSignal)) result = Word(result | (1u << (12 - i)));
  }
  c.SetRTS(false);
  c.SetRTS(true);
  // Stored one pin back for the same reason as in the register driver, so this line and the
  // advance of Index must stay in step.
  Pins[Index == 0 ? 7 : Index - 1u]->SetRaw(result);
  Index = Index >= 7 ? 0 : uint8_t(Index + 1);
}

const TDeviceClass T8KanalInterface_API::Row = OnLibraryPage(
    ApiRow(BoardRow<T8KanalInterface_API>(
        "T8KanalInterface_API", "C8K", {"CONRAD\r8-Kanal", "CONRAD\r8-Channel", "8 Canaux\rCONRAD"},
        {"Conrad-8"}, {"Conrad 8-Kanal", "Conrad 8 Channel", "8 canaux Conrad"})),
    "Conrad.bib", 0);

T8KanalInterface_API::T8KanalInterface_API() : TSerialInterface(Row) {
  AddPort<T8KanalInterface_APIAInPort>();
  OutputCount = 0;
}
