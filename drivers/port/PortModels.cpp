/*
 * Plays the register side of measuring, counter, DAC and display cards in memory, so that port
 * drivers can run against them. An access reaches a model as an offset from its base: Out8 passes
 * the byte to PortModel and then lets control bits start conversions, move latches or clock the
 * display, and In8 builds its answer from that state or falls back to PortModel. Configure sets
 * inputs from text keys; keys a model does not know go on to PortModel, while a bad value ends
 * with the error filled. RegisterPortModels has to run before these models can be looked up by
 * name.
 */
#include "drivers/port/PortModels.h"

#include <cstdlib>

#include "drivers/port/IO_LCD.h"
#include "hardware/LCD_Screens.h"
#include "platform/UartSim.h"

namespace portsim {

using portio::ParseIndexKey;
using portio::ParseSimNumber;

namespace {
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower is undefined for a negative char, which a byte above 0x7F can be.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

// Both limits are included. On false, v may already hold the out-of-range number, so callers store
// it only after true.
bool Number(std::string_view value, int64_t lo, int64_t hi, int64_t& v, std::string& error) {
  if (!ParseSimNumber(value, v) || v < lo || v > hi) {
    error =
        "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + " is expected";
    return false;
  }
  return true;
}
}  // namespace

// Has three outcomes: true when the key was applied, false with an error for a bad value, and
// false with the error untouched when the key is not an A/D setting. Callers tell the last two
// apart by testing whether the error is empty, so it has to be empty on entry.
bool ConfigureAdc(portio::AdcChip& adc, std::string_view key, std::string_view value,
                  int64_t minCode, int64_t maxCode, std::string& error) {
  int index = 0;
  int64_t v = 0;
  if (ParseIndexKey(key, "AD", (int)adc.Codes.size(), index)) {
    if (!Number(value, minCode, maxCode, v, error)) return false;
    adc.Codes[(size_t)index] = v;
    return true;
  }
  if (SameKey(key, "ReadyAfter")) {
    if (SameKey(value, "never")) {
      // -1 means never; the numeric form cannot produce it, as its range starts at 0.
      adc.ReadyAfter = -1;
      return true;
    }
    if (!Number(value, 0, 1000000, v, error)) return false;
    adc.ReadyAfter = (int)v;
    return true;
  }
  return false;
}

// ---- 8255 ----

uint8_t Card8255::In8(uint16_t offset) { return Chip.Read(offset); }
void Card8255::Out8(uint16_t offset, uint8_t value) {
  PortModel::Out8(offset, value);
  Chip.Write(offset, value);
}

namespace {
// The result alone cannot separate a bad value from a foreign key, so known reports whether the
// key was one of the three ports. Callers try PortModel only when it is false.
bool Configure8255Inputs(portio::Chip8255& chip, std::string_view key, std::string_view value,
                         std::string& error, bool& known) {
  const char* names[] = {"PortA", "PortB", "PortC"};
  for (int i = 0; i < 3; ++i)
    if (SameKey(key, names[i])) {
      known = true;
      int64_t v = 0;
      if (!Number(value, 0, 255, v, error)) return false;
      chip.Inputs[(size_t)i] = uint8_t(v);
      return true;
    }
  known = false;
  return false;
}
}  // namespace

bool Card8255::Configure(std::string_view key, std::string_view value, std::string& error) {
  bool known = false;
  bool ok = Configure8255Inputs(Chip, key, value, error, known);
  return known ? ok : PortModel::Configure(key, value, error);
}

// ---- PCI analog ----

uint8_t PciAnalogCard::In8(uint16_t offset) {
  switch (offset) {
    case 0: {
      // Both halves of the result share register 0. With a result of 0x1234, a read gives 0x34
      // while control bit 1 is set and 0x12 while it is clear.
      uint16_t r = uint16_t(Adc.Result());
      return control_ & 0x02 ? uint8_t(r & 0xFF) : uint8_t(r >> 8);
    }
    case 1: return Adc.StatusRead() ? 0x01 : 0x00;
    case 29:
      DacOutputs = Dac;  // the read after the four codes makes them the outputs
      ++DacUpdates;
      return 0xFF;
    default: return PortModel::In8(offset);
  }
}

// A driver has to select the channel at +4 before the start pulse at +0, because the conversion
// takes the channel selected at that moment.
void PciAnalogCard::Out8(uint16_t offset, uint8_t value) {
  PortModel::Out8(offset, value);
  if (offset == 0) {
    // Compares the old control byte with the new one, so it must come before control_ is
    // overwritten.
    if ((control_ & 1) && !(value & 1)) Adc.Start(Selected);  // 1 then 0 starts
    control_ = value;
  } else if (offset == 4) {
    Selected = value & 0x0F;
  } else if (offset >= 32 && offset < 64 && (offset - 32) % 8 == 0) {
    // Low bytes arrive at 32, 40, 48 and 56 and are only held here; the code changes when the high
    // part is written.
    dacLow_[size_t((offset - 32) / 8)] = value;
  } else if (offset >= 36 && offset < 64 && (offset - 36) % 8 == 0) {
    size_t k = size_t((offset - 36) / 8);
    // Joins the low four bits with the held low byte: 0x34 at +40, then 0x02 at +44, gives channel
    // 1 the code 0x234. Writing the high part first would combine it with the previous low byte.
    Dac.Codes[k] = uint16_t((value & 0x0F) << 8 | dacLow_[k]);
  }
}

bool PciAnalogCard::Configure(std::string_view key, std::string_view value, std::string& error) {
  if (ConfigureAdc(Adc, key, value, 0, 65535, error)) return true;
  // An error here means the key was an A/D setting with a bad value; passing it on to PortModel
  // would lose that message.
  if (!error.empty()) return false;
  return PortModel::Configure(key, value, error);
}

// ---- ADGVT ----

uint8_t AdgvtCard::In8(uint16_t offset) {
  if (offset != 0) return PortModel::In8(offset);
  if (control_ & 0x01) {
    // Readout: the bit presented by the last clock edge, first bit 15.
    int bit = 15 - (edges_ - 2);
    // The first bit shows after the second rising edge: edges_ 2 gives bit 15, 3 gives bit 14 and
    // 17 gives bit 0. Outside that span the line reads low.
    if (edges_ < 2 || bit < 0) return 0x00;
    return shift_ >> bit & 1 ? 0xFF : 0x00;
  }
  // With the readout closed the same register carries the converter status, with the opposite
  // polarity to the PCI analog card.
  return Adc.StatusRead() ? 0x00 : 0x01;
}

// Control bit 1 is the clock and bit 0 opens the readout. The clock has two jobs: rising edges
// count result bits while the readout is open, and a falling edge starts a conversion while it is
// closed.
void AdgvtCard::Out8(uint16_t offset, uint8_t value) {
  PortModel::Out8(offset, value);
  if (offset == 0) {
    Selected = value & 0x0F;
    return;
  }
  if (offset != 1) return;
  uint8_t before = control_;
  control_ = value;
  bool clockFell = (before & 0x02) && !(value & 0x02);
  bool clockRose = !(before & 0x02) && (value & 0x02);
  // The edge count is reset before the clock is looked at, so a write going from 0 to 3 opens the
  // readout and already counts as its first edge.
  if (!(before & 0x01) && (value & 0x01)) {
    edges_ = 0;  // readout opens: the result goes into the shift register
    shift_ = uint16_t(Adc.Result());
  }
  if (value & 0x01) {
    if (clockRose) ++edges_;
  } else if (clockFell) {
    Adc.Start(Selected);
  }
}

bool AdgvtCard::Configure(std::string_view key, std::string_view value, std::string& error) {
  if (ConfigureAdc(Adc, key, value, 0, 65535, error)) return true;
  if (!error.empty()) return false;
  return PortModel::Configure(key, value, error);
}

// ---- AD12LC ----

uint8_t Ad12Card::In8(uint16_t offset) {
  switch (offset) {
    case 0: return Chip.Read(0);
    case 2: return Adc.StatusRead() ? 0x00 : 0x80;
    // The read itself is the start command, for the channel last written to +1; the 0xFF returned
    // carries no data.
    case 4: Adc.Start(Selected); return 0xFF;
    // The 12-bit code is left-aligned over two registers: 0xABC reads as 0xAB at +6 and 0xC0 at
    // +7.
    case 6: return uint8_t(Adc.Result() >> 4);
    case 7: return uint8_t((Adc.Result() & 0x0F) << 4);
    default: return PortModel::In8(offset);
  }
}

void Ad12Card::Out8(uint16_t offset, uint8_t value) {
  PortModel::Out8(offset, value);
  // Only port A and the control register of the 8255 are reachable; +1 belongs to the channel
  // selection instead.
  if (offset == 0 || offset == 3) Chip.Write(offset, value);
  else if (offset == 1) Selected = value & 0x0F;
}

bool Ad12Card::Configure(std::string_view key, std::string_view value, std::string& error) {
  if (ConfigureAdc(Adc, key, value, 0, 4095, error)) return true;
  if (!error.empty()) return false;
  bool known = false;
  bool ok = Configure8255Inputs(Chip, key, value, error, known);
  return known ? ok : PortModel::Configure(key, value, error);
}

// ---- PCI counter ----

uint8_t CounterCard::In8(uint16_t offset) {
  // Each counter owns a block of 32 offsets: offset 40 is counter 1, register 8, its middle byte.
  // Offsets from 96 up belong to no counter.
  int i = offset / 32, reg = offset % 32;
  if (i > 2) return PortModel::In8(offset);
  portio::Counter24& c = Counters[(size_t)i];
  switch (reg) {
    // A driver reads this register first to latch the count, then fetches the three bytes and the
    // sign.
    case 0: c.Latch(); return 0x00;
    case 4: return c.Byte(0);
    case 8: return c.Byte(1);
    case 12: return c.Byte(2);
    case 16: return c.Negative() ? 0x01 : 0x00;
    default: return PortModel::In8(offset);
  }
}

bool CounterCard::Configure(std::string_view key, std::string_view value, std::string& error) {
  int i = 0;
  int64_t v = 0;
  if (ParseIndexKey(key, "Counter", 3, i)) {
    // The sign is read separately from the three bytes, so the magnitude may use all 24 bits.
    if (!Number(value, -0xFFFFFF, 0xFFFFFF, v, error)) return false;
    Counters[(size_t)i].Count = v;
    return true;
  }
  if (ParseIndexKey(key, "Increment", 3, i)) {
    if (!Number(value, -0xFFFFFF, 0xFFFFFF, v, error)) return false;
    Counters[(size_t)i].Increment = v;
    return true;
  }
  return PortModel::Configure(key, value, error);
}

// ---- DAC ----

uint8_t DacCard::In8(uint16_t offset) {
  // With an update offset of 0 this does not collide with channel 0, whose code arrives by a word
  // write to the same address.
  if (updateRead_ && offset == update_) Outputs = Latched;
  return PortModel::In8(offset);
}

void DacCard::Out8(uint16_t offset, uint8_t value) {
  PortModel::Out8(offset, value);
  if (!updateRead_ && offset == update_) Outputs = Latched;
}

void DacCard::Out16(uint16_t offset, uint16_t value) {
  PortModel::Out16(offset, value);
  // Only aligned offsets below the channel count hold codes. With stride 4 and four channels these
  // are 0, 4, 8 and 12; an update offset of 0x38 gives 56 / 4 = 14 and is left out.
  if (offset % stride_ == 0 && offset / stride_ < Latched.Codes.size())
    Latched.Codes[offset / stride_] = value;
}

// ---- ADA16-2 ----

uint8_t Ada162Card::In8(uint16_t offset) {
  int64_t code = Adc.Result();
  uint32_t magnitude = uint32_t(code < 0 ? -code : code);
  switch (offset) {
    case 0: return uint8_t(std::min<uint32_t>(magnitude, 0xFFFF) & 0xFF);
    case 1: return uint8_t(std::min<uint32_t>(magnitude, 0xFFFF) >> 8);
    case 2: {
      uint8_t status = Adc.StatusRead() ? 0x01 : 0x00;
      // Overrange depends on the resolution set by the last start: at 4 the limit is 0xFFFF >> 4 =
      // 4095, so a code of -5000 sets bit 1 and leaves the sign bit 2 clear.
      if (magnitude > (0xFFFFu >> Resolution)) status |= 0x02;
      if (code >= 0) status |= 0x04;
      return status;
    }
    default: return PortModel::In8(offset);
  }
}

void Ada162Card::Out8(uint16_t offset, uint8_t value) {
  PortModel::Out8(offset, value);
  switch (offset) {
    case 0:
      // One byte sets both fields and starts the conversion: 0x43 means resolution 4, channel 3.
      Resolution = (value >> 4) & 7;
      Adc.Start(value & 0x07);
      break;
    case 2:
      dacChannel_ = (value >> 4) & 7;
      dacHigh_ = value & 0x0F;
      break;
    // The write of the low byte completes the code, so +2 has to come first: 0x2A at +2, then 0xBC
    // at +1, sets channel 2 to 0xABC.
    case 1: Dac.Codes[(size_t)dacChannel_] = uint16_t(dacHigh_ << 8 | value); break;
    default: break;
  }
}

bool Ada162Card::Configure(std::string_view key, std::string_view value, std::string& error) {
  if (ConfigureAdc(Adc, key, value, -65535, 65535, error)) return true;
  if (!error.empty()) return false;
  return PortModel::Configure(key, value, error);
}

// ---- ADA8 ----

uint8_t Ada8Card::In8(uint16_t offset) {
  if (offset == 0) return result_;
  return PortModel::In8(offset);
}

void Ada8Card::Out8(uint16_t offset, uint8_t value) {
  PortModel::Out8(offset, value);
  switch (offset) {
    case 3:
      // The byte at +2 must be written before the strobe falls. The channel comes from the new
      // control value, not from the one that raised the strobe.
      if ((control_ & 0x40) && !(value & 0x40)) Dac.Codes[value & 0x07] = data_;  // strobe ends
      control_ = value;
      break;
    case 2: data_ = value; break;
    case 0:
      // The value written is ignored; the write alone converts. The channel sits in control bits 3
      // to 5, so control 0x28 selects channel 5.
      result_ = Codes[(control_ >> 3) & 0x07];
      ++Conversions;
      break;
    default: break;
  }
}

bool Ada8Card::Configure(std::string_view key, std::string_view value, std::string& error) {
  int index = 0;
  int64_t v = 0;
  if (ParseIndexKey(key, "AD", 8, index)) {
    if (!Number(value, 0, 255, v, error)) return false;
    Codes[(size_t)index] = uint8_t(v);
    return true;
  }
  return PortModel::Configure(key, value, error);
}

// ---- the character LCD ----

Hd44780Card::Hd44780Card() { Ddram.fill(' '); }

void Hd44780Card::Out8(uint16_t offset, uint8_t value) {
  PortModel::Out8(offset, value);
  if (offset != 2) return;
  bool e = (value & 0x01) == 0;
  bool read = (value & 0x02) == 0;
  bool rs = (value & 0x04) != 0;
  Backlight = (value & 0x08) == 0;
  // Needs E seen high by an earlier write, so the very first control write cannot cause a
  // transfer.
  bool falling = e_ && !e;
  e_ = e;
  if (!falling || read) return;
  // The data byte was stored by the PortModel::Out8 call of an earlier write to +0, which is why
  // that call comes before the offset test.
  uint8_t data = Written(0);
  if (EightBit) {
    Take(rs, data);
  } else if (nibbleHigh_) {
    high_ = data & 0xF0;
    nibbleHigh_ = false;
  } else {
    nibbleHigh_ = true;
    // The low nibble also arrives on D4..D7 and is shifted down: 0x40 followed by 0x10 makes 0x41.
    Take(rs, uint8_t(high_ | (data >> 4)));
  }
}

void Hd44780Card::Take(bool rs, uint8_t value) {
  if (!rs) {
    ++Commands;
    Command(value);
    return;
  }
  ++Characters;
  if (InCgram) {
    Cgram[Address & 0x3F] = value;
    // Character generator addresses wrap within 64 bytes, and these writes never shift the
    // display.
    Address = uint8_t((Address + (Increment ? 1 : -1)) & 0x3F);
    return;
  }
  Ddram[Address & 0x7F] = value;
  Step(Increment ? 1 : -1);
  if (ShiftOnWrite) Shift += Increment ? 1 : -1;
}

// The address counter moves through the display memory as the controller's does: 80
// characters in one-line mode, 40 from 0x00 and 40 from 0x40 in two-line mode.
void Hd44780Card::Step(int delta) {
  int a = Address;
  // Each line's end leads to the other line: 0x27 steps forward to 0x40, 0x67 to 0x00, and 0x00
  // steps back to 0x67.
  if (TwoLines) {
    int base = a >= 0x40 ? 0x40 : 0;
    int i = a - base + delta;
    if (i >= 40) {
      base ^= 0x40;
      i = 0;
    } else if (i < 0) {
      base ^= 0x40;
      i = 39;
    }
    a = base + i;
  } else {
    a = ((a + delta) % 80 + 80) % 80;
  }
  Address = uint8_t(a);
}

// The highest set bit names the command and the bits below it are its arguments, so the tests must
// run from bit 7 down. For example, 0xC0 sets address 0x40 and 0x28 chooses 4-bit transfers with
// two lines.
void Hd44780Card::Command(uint8_t c) {
  if (c & 0x80) {
    Address = c & 0x7F;
    InCgram = false;
  } else if (c & 0x40) {
    Address = c & 0x3F;
    InCgram = true;
  } else if (c & 0x20) {
    EightBit = (c & 0x10) != 0;
    TwoLines = (c & 0x08) != 0;
    // Restarts the nibble pairing, so the next 4-bit transfer is taken as a high nibble.
    nibbleHigh_ = true;
  } else if (c & 0x10) {
    int d = (c & 0x04) ? 1 : -1;
    if (c & 0x08) Shift += d;
    else Step(d);
  } else if (c & 0x08) {
    DisplayOn = (c & 0x04) != 0;
    CursorOn = (c & 0x02) != 0;
    BlinkOn = (c & 0x01) != 0;
  } else if (c & 0x04) {
    Increment = (c & 0x02) != 0;
    ShiftOnWrite = (c & 0x01) != 0;
  } else if (c & 0x02) {
    Address = 0;
    InCgram = false;
    Shift = 0;
  } else if (c & 0x01) {
    // Clearing also restores incrementing, which the home command above leaves alone.
    Ddram.fill(' ');
    Address = 0;
    InCgram = false;
    Increment = true;
    Shift = 0;
  }
}

std::string Hd44780Card::Line(int line) const {
  int columns = LcdColumns(uint8_t(DisplayType));
  auto at = [&](uint8_t start, int n) {
    std::string s;
    int base = TwoLines ? (start >= 0x40 ? 0x40 : 0) : 0;
    int length = TwoLines ? 40 : 80;
    for (int c = 0; c < n; ++c) {
      // The second modulo is needed because % keeps a negative sign: with two lines, start 0x40
      // and Shift -1, the first column gives -1, then 39, and shows address 0x67.
      int i = ((start - base + Shift + c) % length + length) % length;
      uint8_t ch = Ddram[size_t(base + i)];
      s += ch == 0xFF ? '#' : (ch >= 0x20 && ch < 0x7F) ? char(ch) : '.';
    }
    return s;
  };
  // Type 2 is one visible row made of two 8-character halves with separate start addresses.
  if (DisplayType == 2) return at(TLCD::LineAddress(2, 1), 8) + at(TLCD::LineAddress(2, 2), 8);
  return at(TLCD::LineAddress(uint8_t(DisplayType), line), columns);
}

std::vector<std::string> Hd44780Card::Screen() const {
  std::vector<std::string> s;
  // The status always comes first and the glass lines after it; the log writer relies on this
  // order.
  s.push_back(std::string("display ") + (DisplayOn ? "on" : "off") + ", backlight " +
              (Backlight ? "on" : "off"));
  for (int l = 1; l <= LcdLines(uint8_t(DisplayType)); ++l) s.push_back(Line(l));
  return s;
}

bool Hd44780Card::Configure(std::string_view key, std::string_view value, std::string& error) {
  if (SameKey(key, "Display")) {
    for (int t = 0; t < kLcdDisplayTypes; ++t)
      if (SameKey(value, kLcdDisplayTypeNames[t])) {
        DisplayType = t;
        return true;
      }
    error =
        "a display type is expected: 1x8, 1x16, 8+8, 1x20, 1x40, 2x8, 2x12, 2x16, 2x20, 2x24, "
        "2x40, 4x16 or 4x20";
    return false;
  }
  return PortModel::Configure(key, value, error);
}

}  // namespace portsim

// ---- the table ----

namespace {
using portio::PortModelType;
// The arguments are captured by value because the maker runs long after this call returns. Each
// run builds a new card, so two sections with the same model share no state.
template <class M, class... A>
std::function<std::unique_ptr<portio::PortModel>()> Make(A... a) {
  return [=] { return std::unique_ptr<portio::PortModel>(new M(a...)); };
}
}  // namespace

void RegisterPortModels() {
  // Both the loader and the help text call this, and the flag keeps the rows from being registered
  // twice.
  static bool done = false;
  if (done) return;
  done = true;
  using namespace portsim;
  using portio::RegisterModel;
  const PortModelType rows[] = {
      {"Registers", "a plain window of Span registers (Span=N, default 256); In+N",
       Make<RegisterModel>(uint16_t(256))},
      {"8255", "an 8255 at +0..+3; PortA, PortB, PortC: the lines of input ports",
       Make<Card8255>()},
      {"TLPTInterface", "parallel port +0..+3; In+1: the status lines",
       Make<RegisterModel>(uint16_t(4))},
      {"T8255Interface", "as 8255", Make<Card8255>()},
      {"TPCIDigitalkarte", "Kolter PCI digital, +0..+5; In+4, In+5: the input bytes",
       Make<RegisterModel>(uint16_t(6))},
      {"TOpto3", "Kolter Opto-3, +0..+6; In+0, In+1: the input bytes",
       Make<RegisterModel>(uint16_t(7))},
      {"TCounter1",
       "Kolter PCI counter, +0..+255; Counter0..2: counts (signed, 24 bits), "
       "Increment0..2: added at every latch",
       Make<CounterCard>()},
      {"TPCIAnalogkarte",
       "Kolter PCI analog, +0..+60; AD0..15: codes 0..65535, ReadyAfter; "
       "In+17: digital input (bit 1)",
       Make<PciAnalogCard>()},
      {"TADGVT", "Kolter ADGVT, +0..+1; AD0..15: codes 0..65535 (channels K1..K16), ReadyAfter",
       Make<AdgvtCard>()},
      {"TAD12LC",
       "Kolter AD12LC, +0..+7; AD0..15: codes 0..4095, ReadyAfter; PortA: the "
       "digital port's lines",
       Make<Ad12Card>()},
      {"TDAC416", "Kolter PCI-DAC 416, +0..+80: four word codes at +4k, update at +$38",
       Make<DacCard>(4, uint16_t(4), uint16_t(81), uint16_t(0x38), false)},
      {"TDAC4", "Kolter DAC-4, +0..+8: four word codes at +2k, update by a read of +0",
       Make<DacCard>(4, uint16_t(2), uint16_t(9), uint16_t(0), true)},
      {"TADA162",
       "ELV ADA16-2, +0..+6; AD0..7: signed codes (beyond the resolution: "
       "overrange), ReadyAfter",
       Make<Ada162Card>()},
      {"TADA8", "ELV ADA8, +0..+6; AD0..7: codes 0..255", Make<Ada8Card>()},
      {"TPIO32", "ELV PIO-32, +0..+4; In+0..In+3: the input bytes",
       Make<RegisterModel>(uint16_t(5))},
      {"HD44780",
       "character LCD on a parallel port, +0..+2 (the LCD device's wiring); "
       "Display=4x16 (1x8 .. 4x20, 8+8): the glass; its screen ends the log",
       Make<Hd44780Card>()},
      {"TLCD", "as HD44780", Make<Hd44780Card>()},
  };
  for (const PortModelType& r : rows) portio::RegisterPortModel(r);
  portio::RegisterUartPortModels();  // the converter boards on a serial port's registers
}
