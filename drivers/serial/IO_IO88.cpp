/*
 * Gives each step to one of two ports in turn, outputs or inputs, over one shared COM line. The
 * output port builds its own frame and sends it when the pin pattern differs from the last one
 * sent. The input port runs from a table row that holds its request and frame end, and passes
 * received frames to a decoder.
 */
#include "drivers/serial/IO_IO88.h"

#include "drivers/serial/Framing.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// Restores the earlier NoMessages value instead of clearing it, so a caller that had already
// turned messages off keeps them off.
void QuietDelay(TIOPort& port, double ms) {
  uint8_t old = port.NoMessages;
  port.NoMessages = 1;
  port.Delay(ms);
  port.NoMessages = old;
}

const TDeviceClass TIO88::Row{
    .Name = "TIO88",
    .TypeName = {"ELV - IO88"},
    .LibraryPage = "elv.bib",
    .Prefix = "IO88-",
    .Label = {"ELV - IO88"},
    .DeviceName = {"ELV-IO88"},
    .Create = &ConstructDevice<TIO88>,
    .ComField = TComField::Byte,
};

TIO88DOutPort::TIO88DOutPort() {
  ClearPins();
  Name = ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
  for (int n = 0; n < 8; ++n)
    AddPin(Translate("Ausgang") + " " + std::to_string(n), "DO" + std::to_string(n), 0, 5, false);
  SetIsInput(false);
}

void TIO88DOutPort::SimStart() {
  TSerialDOutPort::SimStart();
  // -1 lies outside the 0 to 255 of a pattern, so the first output turn of a run sends even when
  // all pins are low.
  LastPattern = -1;
}

void TIO88DOutPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  int pattern = GetPinBits16() & 0xFF;
  if (pattern != LastPattern) {
    auto frame = BuildFrame(kStxEtxFraming, {'o'}, {(uint8_t)pattern});
    Comm->SendBytes(frame.data(), (int)frame.size());
    LastPattern = pattern;
  }
  QuietDelay(*this, 10);
}

namespace {
constexpr TExchangeRow kInputExchange{
    .Request = "\x02I\x03",
    .Frame = {.EndBytes = "\x03", .Cap = 64, .Overflow = TFrameOverflow::KeepHead},
    .ReadMax = 1 << 20,
    .ReadWithRequest = true,
    .AnswerWaitMs = 10,
    .Decode = &Io88InputPins};
}  // namespace

TIO88DInPort::TIO88DInPort() : TExchangePort(kInputExchange) {
  Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                    "Entr\xE9"
                    "es digitales");
  for (int n = 0; n < 8; ++n)
    AddPin(Translate("Eingang") + " " + std::to_string(n), "DI" + std::to_string(n), 0, 5, false);
  SetIsInput(true);
}

TFrameValues Io88InputPins(std::string_view frame, size_t pins) {
  // Anything but STX "I" data ETX is dropped.
  std::span<const uint8_t> bytes((const uint8_t*)frame.data(), frame.size());
  auto f = ParseFrame(kStxEtxFraming, bytes, 1);
  // The body must be exactly 'I' and one data byte; an empty result carries no pin values.
  if (!f || f->Body.size() != 2 || f->Body[0] != 'I') return {};
  return BitsToPins(f->Body[1], pins);
}

TIO88::TIO88() : TSerialInterface(Row) {
  AddPort<TIO88DOutPort>();
  AddPort<TIO88DInPort>();
}

void TIO88::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b9600, .Parity = TParity::Even, .Multimeter = true});
}

void TIO88::SimStart() {
  TSerialInterface::SimStart();
  InitComm();
}

// Relies on the constructor's port order, outputs at 0 and inputs at 1. A busy port ends the step
// before OutputTurn changes, so the turn is kept for a later step.
void TIO88::MachEsJetzt() {
  for (const auto& p : Ports)
    if (p->Busy) return;
  if (OutputTurn) {
    Ports[0]->MachEsJetzt();
    OutputTurn = false;
  } else {
    Ports[1]->MachEsJetzt();
    OutputTurn = true;
  }
}
