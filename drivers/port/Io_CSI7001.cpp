/*
 * Serves two devices that squeeze more lines through a parallel port than it has, by strobing its
 * control register. The relay card writes its outputs directly and shifts its inputs in one at a
 * time. The analyser sends and selects over the same data lines, so its device step runs either
 * the input port or the output port, not both.
 */
#include "drivers/port/Io_CSI7001.h"

#include <algorithm>

#include "services/RecordFields.h"
#include "services/Translate.h"

// ---- CSI 7001 ----

TCSI7001DOutPort::TCSI7001DOutPort() {
  Name = ByLanguage("Relaisaug\xE4nge", "Relay outputs", "Sorties relais");
  ClearPins();
  for (int n = 1; n <= 8; ++n)
    AddPin(ByLanguage("Relais", "Relay", "Relais") + std::string(" ") + std::to_string(n),
           "R" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

void TCSI7001DOutPort::MachEsJetzt() {
  if (HasAddress()) Out8(0, uint8_t(GetPinBits16() & 0xFF));
}

void TCSI7001DOutPort::RecordFields(TRecordFields& f) {
  TDOutPort::RecordFields(f);
  // Matches by short name after the base class has handled the record, so the position of the
  // stored pin does not matter.
  if (f.Reading())
    std::erase_if(Pins, [](const std::unique_ptr<TPin>& p) { return p->ShortName == "STR"; });
}

TCSI7001DInPort::TCSI7001DInPort() {
  Name = ByLanguage("Optoeing\xE4nge", "Opto inputs",
                    "Entr\xE9"
                    "es opto");
  ClearPins();
  for (int n = 1; n <= 8; ++n)
    AddPin(ByLanguage("Optoeingang ", "Input ",
                      "Entr\xE9"
                      "e ") +
               std::to_string(n),
           "IN" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

// One read-modify-write of the control register.
void TCSI7001DInPort::Control(uint8_t orMask, uint8_t andMask) {
  // The AND comes last, so a bit cleared in andMask ends up 0 even if orMask sets it.
  Out8(2, uint8_t((In8(2) | orMask) & andMask));
}

void TCSI7001DInPort::MachEsJetzt() {
  if (!HasAddress()) return;
  // Pulses bit 1 once before the shifting starts. The masks 0x0D and 0x0E also clear the upper
  // four bits of the register.
  Control(0x02, 0xFF);
  Control(0x00, 0x0D);
  Word value = 0;
  for (int i = 0; i < 8; ++i) {
    // Each bit is sampled before the clock pulse on bit 0 that follows it. The first sample is
    // doubled seven more times and lands in bit 7, so IN8 arrives first and IN1 last.
    value = Word(value * 2);
    if ((In8(1) & 0x40) == 0) value = Word(value + 1);
    Control(0x01, 0xFF);
    Control(0x00, 0x0E);
  }
  SetPinsFromBits16(value);
}

const TDeviceClass TCSI7001::Row{
    .Name = "TCSI7001",
    .TypeName = {"ELV-CSI-7001"},
    .LibraryPage = "elv.bib",
    .Prefix = "CSI",
    .DeviceName = {"ELV-CSI 7001"},
    .HelpContext = 18750,
    .Create = &ConstructDevice<TCSI7001>,
    .LibraryOrder = 4,
};

TCSI7001::TCSI7001() : TLPTInterface(Row) {
  AddPort<TCSI7001DOutPort>();
  AddPort<TCSI7001DInPort>();
  OutputCount = 8;
}

// ---- ELV analyser ----

TELVAnalyserDOutPort::TELVAnalyserDOutPort() {
  ClearPins();
  for (int n = 1; n <= 12; ++n)
    AddPin(Translate("Ausgang") + " A" + std::to_string(n), "A" + std::to_string(n), 0, 5.0L,
           false);
  SetIsInput(false);
}

void TELVAnalyserDOutPort::MachEsJetzt() {
  if (!Running || !HasAddress()) return;
  Word bits = GetPinBits16();
  // The twelve outputs go out as two bytes, each put on the data lines before its strobe. A1 and
  // A10 on make 0x0201: first 0x01, then 0x02.
  Out8(0, uint8_t(bits & 0xFF));
  Out8(2, 0);
  Out8(2, 6);
  Out8(0, uint8_t(bits / 256));
  Out8(2, 5);
  Out8(2, 6);
  Delay(1);
  Out8(0, 0);
}

TELVAnalyserDInPort::TELVAnalyserDInPort() {
  ClearPins();
  for (int n = 1; n <= 12; ++n)
    AddPin(Translate("Eingang") + " E" + std::to_string(n), "E" + std::to_string(n), 0, 5.0L,
           false);
  SetIsInput(true);
}

void TELVAnalyserDInPort::MachEsJetzt() {
  if (!Running || !HasAddress()) return;
  Word value = 0;
  // Counts down so that input 0, read last, ends in bit 0. Each pass waits twelve times in Delay.
  for (int n = 11; n >= 0; --n) {
    Out8(0, SelectByte(n));
    Out8(2, 0);
    Out8(2, 6);
    Delay(1);
    value = Word(value * 2 + ((In8(1) & 0x40) == 0 ? 1 : 0));
    Out8(0, 0);
  }
  SetPinsFromBits16(value);
}

const TDeviceClass TELVAnalyser::Row{
    .Name = "TELVAnalyser",
    .TypeName = {"ELV-Analyzer"},
    .LibraryPage = "elv.bib",
    .Prefix = "Analyzer",
    .HelpContext = 18750,
    .Create = &ConstructDevice<TELVAnalyser>,
    .LibraryOrder = 5,
};

TELVAnalyser::TELVAnalyser() : TLPTInterface(Row) {
  AddPort<TELVAnalyserDOutPort>();
  AddPort<TELVAnalyserDInPort>();
  OutputCount = 12;
}

void TELVAnalyser::MachEsJetzt() {
  TIOPort& out = *Ports[0];
  TIOPort& in = *Ports[1];
  if (Phase == 0) {
    // A busy port leaves Phase as it is, so the same half is tried again in the next step.
    if (in.Busy) return;
    in.MachEsJetzt();
    Phase = 1;
  } else {
    if (out.Busy) return;
    out.MachEsJetzt();
    Phase = 0;
  }
}

void TELVAnalyser::SimStop() {
  if (!Running) return;
  // The strobes' rest state, written while the ports are still granted.
  if (BaseAddress >= 255) Out8(2, 4);
  TLPTInterface::SimStop();
}

void TELVAnalyser::ResetPins() {
  // The ports do nothing unless Running is set, so an idle device is started for the reset and
  // stopped again after it.
  if (Running) {
    TLPTInterface::ResetPins();
    return;
  }
  SimStart();
  TLPTInterface::ResetPins();
  SimStop();
}
