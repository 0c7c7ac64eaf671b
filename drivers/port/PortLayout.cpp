/*
 * Holds the shared step logic of the card ports. Table-driven ports have their rows run strictly
 * in order, so a latch or select row must precede the access it prepares. Converter cards instead
 * move through a small state machine kept in two flags, one phase per step.
 */
#include "drivers/port/PortLayout.h"

void RunRegisterAccesses(TIOPort& port, std::span<const TRegisterAccess> rows) {
  for (const TRegisterAccess& r : rows) {
    switch (r.Kind) {
      case TRegisterAccess::WriteBits: {
        uint32_t bits = 0;
        // Pins beyond the port's list are skipped and leave their bits 0.
        for (int k = 0; k < r.Pins && r.FirstPin + k < (int)port.Pins.size(); ++k)
          if (port.Pins[size_t(r.FirstPin + k)]->GetValue() > 2.5L) bits |= 1u << (r.FirstBit + k);
        // Inverts the whole register, bits without a pin included: pins 0 and 2 high give 0x05,
        // written as 0xFA in 8 bits.
        if (r.Inverted) bits = ~bits;
        if (r.Width == 16) port.Out16(r.Offset, uint16_t(bits));
        else port.Out8(r.Offset, uint8_t(bits));
        break;
      }
      case TRegisterAccess::ReadBits: {
        uint32_t bits = r.Width == 16 ? port.In16(r.Offset) : port.In8(r.Offset);
        if (r.Inverted) bits = ~bits;
        for (int k = 0; k < r.Pins && r.FirstPin + k < (int)port.Pins.size(); ++k)
          port.Pins[size_t(r.FirstPin + k)]->SetValue(bits >> (r.FirstBit + k) & 1 ? 5.0L : 0.0L);
        break;
      }
      case TRegisterAccess::WriteValue:
        if (r.Width == 16) port.Out16(r.Offset, r.Value);
        else port.Out8(r.Offset, uint8_t(r.Value));
        break;
      case TRegisterAccess::ReadDiscard:
        if (r.Width == 16) port.In16(r.Offset);
        else port.In8(r.Offset);
        break;
    }
  }
}

void SetChannelRange(TIOPort& port, Extended rangeMin, Extended rangeMax, Word rawMax) {
  for (auto& p : port.Pins) {
    p->RangeMin = rangeMin;
    p->RangeMax = rangeMax;
    p->RawMin = 0;
    p->RawMax = rawMax;
  }
}

void TScanInPort::MachEsJetzt() {
  if (!HasAddress() || Pins.empty()) return;
  // The ready test comes first in every step, as the card is polled.
  if (ConverterReady() && ChannelSelected && ConversionStarted) {
    ChannelSelected = ConversionStarted = false;
    Word raw = ReadResult();
    if (ScanChannel < Pins.size()) Pins[ScanChannel]->SetRaw(raw);
  } else if (!ChannelSelected) {
    ScanChannel = uint8_t(ScanChannel + 1);
    // With four channels the scan runs 1, 2, 3, 0.
    if (ScanChannel >= Channels()) ScanChannel = 0;
    ChannelSelected = true;
    SelectChannel(ScanChannel);
  } else if (!ConversionStarted) {
    ConversionStarted = true;
    StartConversion();
  }
}
