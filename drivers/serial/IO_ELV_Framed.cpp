/*
 * Runs two modules through the same alternating exchange: first the outputs are sent if they
 * changed, then the inputs are asked for. TElvFramedDevice steps one port at a time and moves to
 * the other only when no request is pending. The ports build their frames from a TElvFramedModule,
 * which holds the framing, the command letters and the number of data bytes. LastWord,
 * RequestPending and Phase carry the state between steps and have to be reset together at a start,
 * or an old exchange would run on into the new one.
 */
#include "drivers/serial/IO_ELV_Framed.h"

#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// The same byte as EndBytes in the two exchange rows below; Decode checks for it again.
constexpr uint8_t kEot = 0x04;
// The ports keep references to these two objects, so they must live as long as any port; as
// namespace constants they do.
const TElvFramedModule kCsi{&kElvCsiFraming, 'A', 'D', 1};
const TElvFramedModule kPcIo{&kElvPcIoFraming, 'C', 'F', 2};

// Every exchange ends with EOT, taken one byte per step (ten bytes kept).
constexpr TExchangeRow kOutExchange{
    .BuildsRequest = true,
    .Frame = {.EndBytes = "\x04", .Cap = 10, .Overflow = TFrameOverflow::KeepHead},
    .ReadMax = 1};
constexpr TExchangeRow kInExchange{
    .BuildsRequest = true,
    .Frame = {.EndBytes = "\x04", .Cap = 10, .Overflow = TFrameOverflow::KeepHead},
    .ReadMax = 1};

// Copies by range, not as a C string, so that data bytes of value 0 stay in the frame.
std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
}  // namespace

TElvFramedOutPort::TElvFramedOutPort(const TElvFramedModule& module)
    : TExchangePort(kOutExchange), module_(module) {}
TElvFramedInPort::TElvFramedInPort(const TElvFramedModule& module)
    : TExchangePort(kInExchange), module_(module) {}

std::vector<uint8_t> TElvFramedOutPort::Frame(int word) const {
  if (module_.OutputBytes == 1)
    return BuildFrame(*module_.Framing, {module_.SetLetter}, {uint8_t(word)});
  // Low byte first: the word 0x1234 gives the data bytes 0x34, 0x12. Decode puts the inputs
  // together in the same order.
  return BuildFrame(*module_.Framing, {module_.SetLetter}, {uint8_t(word), uint8_t(word >> 8)});
}

std::string TElvFramedOutPort::BuildRequest() {
  int w = GetPinBits32() & (module_.OutputBytes == 1 ? 0xFF : 0xFFFF);
  // LastWord starts at -1, which no masked word (0 to 0xFFFF) can equal, so the first request
  // after a reset goes out even when all outputs are low. An empty string means there is nothing
  // to send.
  if (w == LastWord) return {};
  LastWord = w;
  return Text(Frame(w));
}

TFrameValues TElvFramedInPort::Decode(std::string_view answer) const {
  std::span<const uint8_t> bytes((const uint8_t*)answer.data(), answer.size());
  // The shortest answer is a start byte, one data byte and EOT.
  if (bytes.size() < 3 || bytes.back() != kEot) return {};
  // Character 1 is the module's start byte; the data follow, stuffed.
  size_t pos = 1;
  const TByteStuffing& st = module_.Framing->Stuffing;
  // EOT is cut off so that it cannot be taken as data when the answer is too short.
  auto body = bytes.subspan(0, bytes.size() - 1);
  auto first = TakeUnstuffed(st, body, pos);
  if (!first) return {};
  int word = *first;
  if (module_.OutputBytes == 2) {
    // pos has moved past the first data byte and its stuffing, so the second is found wherever it
    // starts. Bytes 0x34 and 0x12 give the word 0x1234.
    auto second = TakeUnstuffed(st, body, pos);
    if (!second) return {};
    word |= *second << 8;
  }
  return BitsToPins((uint32_t)word, Pins.size());
}

// Unlike the outputs, the inputs are asked for in every input phase; the command carries no data.
std::string TElvFramedInPort::BuildRequest() {
  return Text(BuildFrame(*module_.Framing, {module_.ReadLetter}, {}));
}

TCSI7002DOutPort::TCSI7002DOutPort() : TElvFramedOutPort(kCsi) {
  ClearPins();
  Name = Translate("Relais") + " 1-8";
  for (int n = 1; n <= 8; ++n)
    AddPin(Translate("Relais") + " " + std::to_string(n), "R" + std::to_string(n), 0, 5, false);
  SetIsInput(false);
}

TCSI7002DInPort::TCSI7002DInPort() : TElvFramedInPort(kCsi) {
  ClearPins();
  Name = Translate("Eingang") + " 1-8";
  for (int n = 1; n <= 8; ++n)
    AddPin(Translate("Eingang") + " " + std::to_string(n), "IN" + std::to_string(n), 0, 5, false);
  SetIsInput(true);
}

namespace {
// Adds the eight A pins before the eight B pins. The connector numbers in the names follow from n:
// A0 to A7 are pins 2 to 9, B0 to B7 are pins 15 to 22.
void AddPcIoPins(TIOPort& port, const std::string& word, const char* a, const char* b) {
  for (int n = 0; n < 8; ++n)
    port.AddPin(word + " A" + std::to_string(n) + " - Pin " + std::to_string(n + 2),
                a + std::to_string(n), 0, 5, false);
  for (int n = 0; n < 8; ++n)
    port.AddPin(word + " B" + std::to_string(n) + " - Pin " + std::to_string(n + 15),
                b + std::to_string(n), 0, 5, false);
}
}  // namespace

TELVInterfaceDOutPort::TELVInterfaceDOutPort() : TElvFramedOutPort(kPcIo) {
  ClearPins();
  Name = ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
  AddPcIoPins(*this, Translate("Ausgang"), "OA", "OB");
  SetIsInput(false);
}

// Sends an 'S' command directly, outside BuildRequest. Marking it as pending keeps the device in
// the output phase until that exchange has ended, so the inputs are not asked for in between.
void TELVInterfaceDOutPort::SimStart() {
  TElvFramedOutPort::SimStart();
  if (!HasCom(*this)) return;
  auto f = BuildFrame(*module_.Framing, {'S'}, {});
  Comm->SendBytes(f.data(), (int)f.size());
  RequestPending = true;
}

TELVInterfaceDInPort::TELVInterfaceDInPort() : TElvFramedInPort(kPcIo) {
  ClearPins();
  Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                    "Entr\xE9"
                    "es digitales");
  AddPcIoPins(*this, Translate("Eingang"), "IA", "IB");
  SetIsInput(true);
}

void TElvFramedDevice::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b38400, .Parity = TParity::Odd, .Stop = TStopBits::_2});
}

void TElvFramedDevice::MachEsJetzt() {
  // The cast gives both branches a common type; the two port classes are related only through
  // TExchangePort.
  TExchangePort& port = Phase == 0 ? (TExchangePort&)OutPort() : InPort();
  port.MachEsJetzt();
  // With unchanged outputs nothing is pending and the next step goes to the inputs. There Phase
  // stays 1 over as many steps as the answer needs, one byte each.
  if (!port.RequestPending) Phase = 1 - Phase;
}

const TDeviceClass TCSI7002::Row{
    .Name = "TCSI7002",
    .TypeName = {"ELV-CSI-7002"},
    .LibraryPage = "elv.bib",
    .Prefix = "CSI",
    .Label = {"ELV-CSI-7002"},
    .DeviceName = {"ELV-CSI 7002"},
    .Create = &ConstructDevice<TCSI7002>,
    .ComField = TComField::Byte,
};

TCSI7002::TCSI7002() : TElvFramedDevice(Row) {
  AddPort<TCSI7002DOutPort>();
  AddPort<TCSI7002DInPort>();
}

void TCSI7002::SimStart() {
  TSerialInterface::SimStart();
  ResetPins();
}

// Forgets the last word so that the relays are sent again, and drops a half-received answer so
// that its bytes do not lead the next one.
void TCSI7002::ResetPins() {
  OutPort().LastWord = -1;
  OutPort().RequestPending = false;
  InPort().RequestPending = false;
  // In the input port Frame is the receive buffer; in the output port the same name is the method
  // that builds a frame.
  InPort().Frame.clear();
  Phase = 0;
}

const TDeviceClass TELVInterface::Row{
    .Name = "TELVInterface",
    .TypeName = {"ELV PC-IO 16"},
    .LibraryPage = "elv.bib",
    .Prefix = "PC-IO-",
    .Label = {"ELV PC-IO 16"},
    .DeviceName = {"ELV PC-IO Interface"},
    .Create = &ConstructDevice<TELVInterface>,
    .ComField = TComField::Byte,
};

TELVInterface::TELVInterface() : TElvFramedDevice(Row) {
  AddPort<TELVInterfaceDOutPort>();
  AddPort<TELVInterfaceDInPort>();
}

// The state is reset before the base start, and the output port's RequestPending is left alone:
// that port's own start sets it for the 'S' command, and clearing it afterwards would end the wait
// for the answer.
void TELVInterface::SimStart() {
  Phase = 0;
  InPort().RequestPending = false;
  InPort().Frame.clear();
  OutPort().LastWord = -1;
  TSerialInterface::SimStart();
}

void TELVInterface::MachEsJetzt() {
  // Without a COM port the phases stand still, so no exchange is begun.
  if (CommOf().Port() == NoPort) return;
  TElvFramedDevice::MachEsJetzt();
}
