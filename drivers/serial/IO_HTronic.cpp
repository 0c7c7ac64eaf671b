/*
 * Polls the modules for blocks of eight channels and, on the Bluetooth family, sends output
 * changes. The USB port leaves its exchange to a table row, while each Bluetooth port sends in one
 * step, sets AwaitingAnswer and gathers the answer in later steps. Both Bluetooth ports read from
 * the same line, so the device steps one of them only while the other is not waiting. A port that
 * waits too long sets TimedOut; the device sees this at its next step and reconnects, which
 * restarts the ports and repeats what the device sends on an open line.
 */
#include "drivers/serial/IO_HTronic.h"

#include "hardware/HardwareClock.h"
#include "platform/TimeSource.h"
#include "services/FieldBinding.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

// Eight channels of two bytes fill 16 bytes; the 17th is awaited with them but not decoded.
constexpr int kAnswerBytes = 17;
constexpr int kAckBytes = 6;
constexpr uint64_t kSilenceMs = 5000;

std::string AnalogPortName() {
  return ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
}

// max is the pin value that belongs to the raw value rawMax, so the two must be given as a pair,
// and rawMax must match the mask used in decoding.
void AddChannels(TIOPort& port, const char* shortPrefix, Extended max, Word rawMax) {
  for (int n = 0; n < 8; ++n) {
    TPin& p = port.AddPin(ByLanguage("Kanal ", "Channel ", "Canal ") + std::to_string(n),
                          shortPrefix + std::to_string(n), 0, max, false);
    p.RawMax = rawMax;
  }
  port.SetIsInput(true);
}

// Appends what waits (at most `max` bytes at a time) to the answer; bytes beyond `max` are
// dropped. True once the answer holds `max` bytes.
bool Collect(TCate& c, std::string& answer, size_t max) {
  // Takes no more than already waits, so a step doesn't block on a slow line.
  int n = std::min(c.PendingInput(), (int)max);
  if (n < 1) return false;
  std::string buf((size_t)n, '\0');
  int got = c.ReceiveBytes(buf.data(), n);
  // Appends just what still fits: with 10 of 17 bytes held and 12 waiting, 12 are read, 7 kept and
  // 5 dropped. The inner min keeps the unsigned subtraction from wrapping.
  if (got > 0) answer.append(buf, 0, std::min((size_t)got, max - std::min(max, answer.size())));
  return answer.size() >= max;
}

// The mask 0x03 leaves ten bits, at most 1023, the RawMax of the USB pins.
TFrameValues UsbChannels(std::string_view answer, size_t) { return HTronicChannels(answer, 0x03); }

// Whatever came unasked is dropped before each request, so every answer starts at its first byte.
constexpr TExchangeRow kUsbExchange{.Request = "s9",
                                    .Frame = {.Length = kAnswerBytes},
                                    .ReadMax = kAnswerBytes,
                                    .PurgeBeforeRequest = true,
                                    .PurgeAtStart = true,
                                    .Decode = &UsbChannels};

}  // namespace

TFrameValues HTronicChannels(std::string_view answer, int highMask) {
  TFrameValues v;
  // Stops at the last complete pair, so a short answer yields fewer channels instead of a read
  // past its end.
  for (size_t n = 0; n < 8 && 2 * n + 1 < answer.size(); ++n) {
    // The mask removes the upper bits of the high byte before the two are joined: 07 FF gives 1023
    // with mask 0x03 and 2047 with 0x0F.
    int high = (uint8_t)answer[2 * n] & highMask, low = (uint8_t)answer[2 * n + 1];
    v.push_back({n, (Extended)(high * 256 + low), true});
  }
  return v;
}

// ---- USB module ---------------------------------------------------------------------------

const TDeviceClass THTronic_USB_Modul::Row{
    .Name = "THTronic_USB_Modul",
    .TypeName = {"H-TRONIC USB"},
    .LibraryPage = "Htronic.bib",
    .Prefix = "HTR",
    .Label = {"H-TRONIC USB"},
    .DeviceName = {"H-TRONIC USB"},
    .Create = &ConstructDevice<THTronic_USB_Modul>,
    .ComField = TComField::Byte,
};

THTronic_USB_ModulAInPort::THTronic_USB_ModulAInPort() : TExchangePort(kUsbExchange) {
  Name = AnalogPortName();
  AddChannels(*this, "IN", 2.047L, 1023);
}

THTronic_USB_Modul::THTronic_USB_Modul() : TSerialInterface(Row) {
  AddPort<THTronic_USB_ModulAInPort>();
}

void THTronic_USB_Modul::InitComm() { ApplyLine(CommOf(), {.Baud = TBaudRate::b115200}); }

// ---- Bluetooth family ---------------------------------------------------------------------

const TDeviceClass THTronic_BT_Modul::Row{
    .Name = "THTronic_BT_Modul",
    .TypeName = {"H-TRONIC Bluetooth"},
    .LibraryPage = "Htronic.bib",
    .Prefix = "HTBT",
    .Label = {"H-TRONIC Bluetooth"},
    .DeviceName = {"H-TRONIC Bluetooth"},
    .Create = &ConstructDevice<THTronic_BT_Modul>,
    .ComField = TComField::Byte,
};
const TDeviceClass THTronic_HB628::Row{
    .Name = "THTronic_HB628",
    .TypeName = {"H-TRONIC HB628"},
    .LibraryPage = "Htronic.bib",
    .Prefix = "HB628",
    .Label = {"H-TRONIC HB628"},
    .DeviceName = {"H-TRONIC HB628"},
    .Create = &ConstructDevice<THTronic_HB628>,
    .ComField = TComField::Byte,
};
const TDeviceClass THTronic_HB627::Row{
    .Name = "THTronic_HB627",
    .TypeName = {"H-TRONIC HB627"},
    .LibraryPage = "Htronic.bib",
    .Prefix = "HB627",
    .Label = {"H-TRONIC HB627"},
    .DeviceName = {"H-TRONIC HB627"},
    .Create = &ConstructDevice<THTronic_HB627>,
    .ComField = TComField::Byte,
};

THTronic_BT_ModulAInPort::THTronic_BT_ModulAInPort() {
  Name = AnalogPortName();
  // Twelve bits, to match the mask 0x0F in MachEsJetzt; one raw count is 0.001.
  AddChannels(*this, "AIN", 4.095L, 4095);
}

void THTronic_BT_ModulAInPort::SimStart() {
  // Reconnect starts the ports through here too, so a half-received answer and the timeout must
  // both go. A TimedOut left set would make the device reconnect at every step.
  Answer.clear();
  AwaitingAnswer = false;
  TimedOut = false;
  RequestTick = hwclock::TickCount();
  TSerialPort::SimStart();
  if (Comm && Comm->IsOpen()) Comm->PurgeInput();
}

void THTronic_BT_ModulAInPort::MachEsJetzt() {
  if (!Running) return;
  bool open = Comm && Comm->IsOpen();
  if (!AwaitingAnswer) {
    // The wait begins even when the line is closed and nothing can be sent. The silence then runs
    // out and leads the device to try the line again.
    AwaitingAnswer = true;
    RequestTick = hwclock::TickCount();
    if (open) {
      // Late bytes of an earlier answer would shift the byte pairs, so they go before the request.
      Comm->PurgeInput();
      SendText(*Comm, "c09");
    }
    return;
  }
  // Measured from the request, not from the last byte received: the whole answer must come within
  // the time. The port just raises the flag and leaves the reconnect to the device.
  if (hwclock::TickCount() - RequestTick > kSilenceMs) TimedOut = true;
  if (!open || !Collect(*Comm, Answer, kAnswerBytes)) return;
  for (const TFrameValue& v : HTronicChannels(Answer, 0x0F)) Pins[v.Pin]->SetRaw((Word)v.Value);
  Answer.clear();
  AwaitingAnswer = false;
}

THTronic_BT_ModulDOutPort::THTronic_BT_ModulDOutPort() {
  Name = ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
  for (int n = 0; n < 8; ++n)
    AddPin(Translate("Kanal") + " " + std::to_string(n), "DO" + std::to_string(n), 0, 5, false);
  SetIsInput(false);
}

void THTronic_BT_ModulDOutPort::SimStart() {
  // The complement differs from the present bits in every position, so the first free step sends
  // the outputs even if no pin has changed. Bits 0x05 give 0xFA here.
  LastBits = uint8_t(~(GetPinBits16() & 0xFF));
  AwaitingAnswer = false;
  TimedOut = false;
  RequestTick = hwclock::TickCount();
  Answer.clear();
  TSerialPort::SimStart();
  if (Comm && Comm->IsOpen()) Comm->PurgeInput();
}

// Starts the time limit and the byte count anew. The caller sends the command itself, which lets
// the HB628 use the same wait for its watchdog command.
void THTronic_BT_ModulDOutPort::AwaitAcknowledgement() {
  AwaitingAnswer = true;
  RequestTick = hwclock::TickCount();
  Answer.clear();
}

void THTronic_BT_ModulDOutPort::MachEsJetzt() {
  if (!Running) return;
  bool open = Comm && Comm->IsOpen();
  if (AwaitingAnswer) {
    if (hwclock::TickCount() - RequestTick > kSilenceMs) TimedOut = true;
    // The acknowledgement is recognised by its length alone; its bytes are thrown away.
    if (open && Collect(*Comm, Answer, kAckBytes)) {
      Answer.clear();
      AwaitingAnswer = false;
    }
    // Pin changes during the wait are not queued: after the acknowledgement the state of that
    // moment is sent, and states in between are skipped.
    return;
  }
  uint8_t bits = uint8_t(GetPinBits16() & 0xFF);
  if (bits == LastBits) return;
  AwaitAcknowledgement();
  LastBits = bits;
  if (open) {
    // Three characters, the output bits and their complement: bits 0x05 go out as "c19" followed
    // by 05 FA.
    uint8_t command[5] = {'c', '1', '9', bits, uint8_t(~bits)};
    Comm->SendBytes(command, 5);
  }
}

THTronic_BT_Modul::THTronic_BT_Modul() : THTronic_BT_Modul(Row) {}

THTronic_BT_Modul::THTronic_BT_Modul(const TDeviceClass& row) : TSerialInterface(row) {
  // The order matters: AnalogPort casts Ports[0], OutPort casts Ports[1], and the HB627 removes
  // the last port.
  AddPort<THTronic_BT_ModulAInPort>();
  AddPort<THTronic_BT_ModulDOutPort>();
}

THTronic_BT_ModulDOutPort* THTronic_BT_Modul::OutPort() {
  return Ports.size() > 1 ? static_cast<THTronic_BT_ModulDOutPort*>(Ports[1].get()) : nullptr;
}

void THTronic_BT_Modul::InitComm() {
  TCate& c = CommOf();
  ApplyLine(c, {.Baud = TBaudRate::b9600});
  c.ReadTimeout = 3000;
  c.WriteTimeout = 3000;
}

void THTronic_BT_Modul::SimStart() {
  TSerialInterface::SimStart();
  // Comes after the ports have started, because their SimStart clears AwaitingAnswer and purges
  // the input, which would undo the wait that LineOpened may set up.
  if (CommOf().IsOpen()) LineOpened();
}

void THTronic_BT_Modul::Reconnect() {
  ++Reconnects;
  for (auto& p : Ports) p->SimStop();
  TCate& c = CommOf();
  c.PurgeInput();
  c.PurgeOutput();
  if (c.Port() != NoPort) c.SetPort(NoPort);
  timing::Time().Sleep(std::chrono::milliseconds(100));
  // With no COM number the line stays closed. A failed opening is reported and does not end the
  // method, so the ports still start and their next timeout brings another attempt.
  if (ComNumber > 0) {
    try {
      c.SetPort((uint8_t)ComNumber);
      if (!c.IsOpen()) ReportFault(c.OpenProblem());
    } catch (const ECommError& e) {
      ReportFault(e.what());
    }
  }
  PropagateBaseAddress();
  // Clears both TimedOut flags and makes the output port send its state again, so the module gets
  // the current outputs after a break.
  for (auto& p : Ports) p->SimStart();
  if (c.IsOpen()) LineOpened();
}

void THTronic_BT_Modul::MachEsJetzt() {
  THTronic_BT_ModulAInPort& in = AnalogPort();
  THTronic_BT_ModulDOutPort* out = OutPort();
  if (in.TimedOut || (out && out->TimedOut)) {
    Reconnect();
    return;
  }
  try {
    // Outputs come first, so a pin change goes out before the next measurement. If this call
    // sends, AwaitingAnswer is set and the analog port is held back; if it completes an
    // acknowledgement, the analog port may send in the same step.
    if (out && !in.AwaitingAnswer) out->MachEsJetzt();
    if (!out || !out->AwaitingAnswer) in.MachEsJetzt();
  } catch (const std::exception& e) {
    ReportFault(e.what());
    Reconnect();
  }
}

THTronic_HB628::THTronic_HB628() : THTronic_BT_Modul(Row) {}

void THTronic_HB628::LineOpened() {
  // The off state is sent as well, so the module follows the setting after each opening. Until the
  // acknowledgement is in, both measurements and outputs wait.
  SendText(CommOf(), Watchdog ? "c101" : "c100");
  if (THTronic_BT_ModulDOutPort* out = OutPort()) out->AwaitAcknowledgement();
}

const TFieldTable<THTronic_HB628>& THTronic_HB628::Fields() {
  using F = TFieldOf<THTronic_HB628>;
  static const TFieldTable<THTronic_HB628> table{
      {F::Boolean("Watchdog", &THTronic_HB628::Watchdog).CheckRow("Watchdog [3s]").Verbatim()}};
  return table;
}

const TDriverFields* THTronic_HB628::ClassFields() const { return DriverFields<THTronic_HB628>(); }

// Without the output port OutPort returns null, and the inherited step then runs the analog port
// alone.
THTronic_HB627::THTronic_HB627() : THTronic_BT_Modul(Row) { Ports.pop_back(); }
