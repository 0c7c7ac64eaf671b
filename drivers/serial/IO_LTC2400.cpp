/*
 * Polls the converter once per step and, when a conversion is done, shifts its 32-bit result in
 * over the control lines. The port does the signalling, and a separate function turns the word
 * into a voltage from its sign bit, range bit and 28 data bits. A step that finds the converter
 * busy leaves the pin as it was.
 */
#include "drivers/serial/IO_LTC2400.h"

#include "drivers/serial/SerialDevice.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr long double kFullScale = 268435455.0L;  // 2^28 - 1
constexpr int kCts = 1;
}  // namespace

// Bit 29 set means a positive reading. Data 0x8000000 with rangeMax 5 then gives about 2.5; with
// bit 28 also set, full scale is added, giving about 7.5. With bit 29 clear, 2^28 is subtracted,
// so data 0x0FFFFFFF becomes -1, just below zero.
long double Ltc2400Value(uint32_t word, long double rangeMax) {
  long long n = word & 0x0FFFFFFF;
  bool sign = word & (1u << 29), range = word & (1u << 28);
  if (!sign) n -= 1LL << 28;
  else if (range) n += 268435455;
  return (long double)n / kFullScale * rangeMax;
}

TLTC2400AInPort::TLTC2400AInPort() {
  Name = ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
  ClearPins();
  AddPin(ByLanguage("Eingang E1", "Input E1",
                    "Entr\xE9"
                    "e E1"),
         "E1", 0, 5.0L, true);
  SetIsInput(true);
}

void TLTC2400AInPort::SimStart() {
  TSerialPort::SimStart();
  if (!Comm || !Comm->IsOpen()) return;
  Comm->SetBreak(true);
  Comm->SetBreak(false);
  Comm->SetBreak(true);
  Delay(-10);
  Comm->SetRTS(true);
  Comm->SetRTS(false);
}

void TLTC2400AInPort::MachEsJetzt() {
  if (!Comm || !Comm->IsOpen() || Pins.empty()) return;
  TCate& c = *Comm;
  if (c.ModemSignal(kCts)) return;  // still converting
  c.SetRTS(true);
  c.SetRTS(false);
  uint32_t word = 0;
  for (int i = 0; i < 32; ++i) {
    // CTS is read before the DTR pulse, since the RTS pulse has already brought out the first bit.
    word = (word << 1) | (c.ModemSignal(kCts) ? 1u : 0u);
    c.SetDTR(true);
    c.SetDTR(false);
  }
  Pins[0]->SetValue(Ltc2400Value(word, Pins[0]->RangeMax));
}

const TDeviceClass TLTC2400::Row{
    .Name = "TLTC2400",
    .TypeName = {"ELV-24Bit-AD\r(LTC 2400)", "ELV-24Bit-AD\r(LTC 2400)",
                 "ELV-24Bit-AD\r(LTC 2400)"},
    .LibraryPage = "elv.bib",
    .Prefix = "LTC-",
    .Label = {"", "", ""},
    .DeviceName = {"LTC2400", "LTC2400", "LTC2400"},
    .Create = &ConstructDevice<TLTC2400>,
    .ComField = TComField::Byte,
};

TLTC2400::TLTC2400() : TSerialInterface(Row) {
  AddPort<TLTC2400AInPort>();
  OutputCount = 0;
}
