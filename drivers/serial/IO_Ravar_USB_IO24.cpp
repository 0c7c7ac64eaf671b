/*
 * Exchanges the bits of three eight-bit ports with the module by short byte commands. A device
 * step first sends the byte of each output port whose bits changed, then serves the one port that
 * CurrentPort points at. An input port keeps that turn until its answer has been taken, so a slow
 * answer holds up the polling but not the outputs. The directions set in the dialog reach the
 * module when the ports start.
 */
#include "drivers/serial/IO_Ravar_USB_IO24.h"

#include "services/FieldBinding.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

const TDeviceClass TRavar_USB_IO24::Row{
    .Name = "TRavar_USB_IO24",
    .TypeName = {"Ravar/Elexol\rUSB I/O 24 II"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "USB-IO",
    .Label = {"USB I/O 24 II"},
    .DeviceName = {"USB I/O 24 II"},
    .Create = &ConstructDevice<TRavar_USB_IO24>,
    .ComField = TComField::Byte,
};

namespace {
constexpr TLineSettings kLine{.Baud = TBaudRate::b9600};

// Only the last of several waiting bytes counts.
TFrameValues LastByteBits(std::string_view bytes, size_t pins) {
  // Needs at least one byte, since back() on an empty view is undefined.
  return BitsToPins((uint8_t)bytes.back(), pins);
}
// An answer is one byte long, yet a read may take up to 1048576, so a backlog is emptied in one go
// and cannot delay later polls.
constexpr TExchangeRow kInputExchange{
    .BuildsRequest = true, .Frame = {.Length = 1}, .ReadMax = 1 << 20, .Decode = &LastByteBits};
}  // namespace

TRavar_USB_IO24_Port::TRavar_USB_IO24_Port(char letter)
    : TExchangePort(kInputExchange), PortLetter(letter) {
  Name = std::string("Port ") + letter;
  for (int n = 0; n < 8; ++n)
    AddPin("Port " + std::string(1, letter) + "; Bit " + std::to_string(n),
           std::string(1, letter) + std::to_string(n), 0, 5, false);
  SetIsInput(true);
}

void TRavar_USB_IO24_Port::SimStart() {
  TExchangePort::SimStart();
  if (!HasCom(*this)) return;
  ApplyLine(*Comm, kLine);
  // The mask covers the whole port, ones for input and zeros for output: port B as an output sends
  // '!', 'B', 0x00.
  uint8_t command[3] = {'!', (uint8_t)PortLetter, uint8_t(IsInput ? 0xFF : 0x00)};
  Comm->SendBytes(command, 3);
}

void TRavar_USB_IO24_Port::ResetPins() {
  TExchangePort::ResetPins();
  // Any output pattern other than all ones differs from this and is sent on the next step.
  LastBits = 0xFF;
  RequestPending = false;
}

TRavar_USB_IO24::TRavar_USB_IO24() : TSerialInterface(Row) {
  for (char l : {'A', 'B', 'C'}) AddPort<TRavar_USB_IO24_Port>(l);
}

void TRavar_USB_IO24::InitComm() { ApplyLine(CommOf(), kLine); }

const TFieldTable<TRavar_USB_IO24>& TRavar_USB_IO24::Fields() {
  using F = TFieldOf<TRavar_USB_IO24>;
  // The directions live in the ports' records; these rows only edit them (0 input, 1 output).
  auto direction = [](const char* caption, int i) {
    // The index is captured by value because the table is static and its functions outlive this
    // call.
    return F::DialogOnly(
               caption,
               [i](const TRavar_USB_IO24& d) { return d.Ports[(size_t)i]->IsInput ? 0 : 1; },
               [i](TRavar_USB_IO24& d, int v) { d.Ports[(size_t)i]->SetIsInput(v == 0); })
        .ComboRow(caption, {"Eingang", "Ausgang"}, 90)
        .Verbatim();
  };
  static const TFieldTable<TRavar_USB_IO24> table{
      {direction("Port A", 0), direction("Port B", 1), direction("Port C", 2)}};
  return table;
}

void TRavar_USB_IO24::getKonfigData() {
  TSerialInterface::getKonfigData();
  TPropSheet& sheet = KonfigSheet();
  sheet.AddCaptionProp(ByLanguage("Digital", "Digital", "Digitale"));
  for (const char* port : {"Port A", "Port B", "Port C"}) AddKonfigRow(Fields(), port);
}

void TRavar_USB_IO24::SimStart() {
  TSerialInterface::SimStart();
  TSerialInterface::ResetPins();
}

void TRavar_USB_IO24::MachEsJetzt() {
  for (int i = 0; i < 3; ++i) {
    TRavar_USB_IO24_Port& p = Port(i);
    if (p.IsInput || !HasCom(p)) continue;
    uint8_t bits = uint8_t(p.GetPinBits16() & 0xFF);
    if (bits == p.LastBits) continue;
    // The upper-case letter writes, while the lower-case one from BuildRequest asks: port A with
    // bits 0 and 2 set sends 'A', 0x05.
    uint8_t command[2] = {(uint8_t)p.PortLetter, bits};
    p.Comm->SendBytes(command, 2);
    p.LastBits = bits;
  }
  TRavar_USB_IO24_Port& p = Port(CurrentPort);
  if (p.IsInput) {
    if (!HasCom(p) && !p.RequestPending) return;
    p.MachEsJetzt();
    // The turn moves on only when the answer is in; until then later steps come back to this same
    // port.
    if (p.RequestPending) return;
  }
  CurrentPort = CurrentPort >= 2 ? 0 : CurrentPort + 1;
}

void TRavar_USB_IO24::RecordFields(TRecordFields& f) {
  // Brings the pin list up to date before the base class writes the record.
  if (f.Writing()) RebuildPinList();
  TSerialInterface::RecordFields(f);
}
