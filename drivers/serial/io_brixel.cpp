/*
 * Drives two USB modules over a virtual COM port. The relay port looks at one pin per step and
 * sends a byte only on a change. The frequency counter's device lets its counter port run the
 * exchange: that port fetches the request from the device, which gathers gate code, digital
 * outputs and PWM pins, and gives the 37-byte answer back to it to be spread over the counter, A/D
 * and digital input pins. Both sides rely on the order in which ports and pins are added.
 */
#include "drivers/serial/io_brixel.h"

#include <cmath>

#include "core/Geometry.h"  // RoundHalfEven
#include "hardware/HardwareClock.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// ---- relay card ---------------------------------------------------------------------------

const TDeviceClass TBrixelRelais::Row{
    .Name = "TBrixelRelais",
    .TypeName = {"BRIXEL\rUSB-Relaiskarte", "BRIXEL\rUSB relay card", "BRIXEL\rCarte relais USB"},
    .LibraryPage = "Brixel.bib",
    .Prefix = "UREL1-",
    .Label = {"USB-Relaiskarte", "USB relay card", "Carte relais USB"},
    .DeviceName = {"BRIXEL USB-Relaiskarte", "BRIXEL USB relay card", "Carte relais USB BRIXEL"},
    .HelpContext = 37000,
    .Create = &ConstructDevice<TBrixelRelais>,
    .ComField = TComField::Integer,
};

TBrixelRelaisOutPort::TBrixelRelaisOutPort() {
  Name = Translate("Relais");
  for (int n = 1; n <= 8; ++n)
    AddPin(ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(n), "RL" + std::to_string(n),
           0, 5, false);
  SetIsInput(false);
}

void TBrixelRelaisOutPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TPin& p = *Pins[(size_t)NextRelay - 1];
  uint8_t state = p.GetBool() ? 1 : 0;
  if (state != p.LastState) {
    // Relay 3 is switched on with 0x83 and off with 0x03.
    SendByte(*Comm, uint8_t(state ? 0x80 + NextRelay : NextRelay));
    // Stored only after the byte went out: if sending throws, the change still counts as unsent
    // and NextRelay stays on this relay.
    p.LastState = state;
  }
  NextRelay = NextRelay >= 8 ? 1 : NextRelay + 1;
  Delay(10);
}

TBrixelRelais::TBrixelRelais() : TSerialInterface(Row) { AddPort<TBrixelRelaisOutPort>(); }

void TBrixelRelais::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b9600, .ClosePortFirst = true});
}

// ---- frequency counter --------------------------------------------------------------------

const TDeviceClass TBrixelFreq::Row{
    .Name = "TBrixelFreq",
    .TypeName = {"BRIXEL\rFrequenzz\xE4hler", "BRIXEL\rfrequency counter",
                 "BRIXEL\rCompteur de fr\xE9quence"},
    .LibraryPage = "Brixel.bib",
    .Prefix = "BFREQ-",
    .Label = {"Frequenzz\xE4hler", "frequency counter", "Compteur de fr\xE9quence"},
    .DeviceName = {"Frequenzz\xE4hler", "Frequency counter", "Compteur de fr\xE9quence"},
    .HelpContext = 37000,
    .Create = &ConstructDevice<TBrixelFreq>,
    .ComField = TComField::Integer,
};

namespace {
// No time-out: the counter waits for its answer.
constexpr TExchangeRow kCounterExchange{
    .BuildsRequest = true, .Frame = {.Length = 37}, .ReadMax = 37, .WaitWhole = true};
}  // namespace

TCounterPort::TCounterPort(TBrixelFreq& counter)
    : TExchangePort(kCounterExchange), counter_(counter) {
  Name = Translate("Z\xE4hler");
  AddPin(Translate("Z\xE4hler"), "Z", 0, 5, false).IsOutput = 0;
  // The pin order is fixed: Answer sets pin 0 with the frequency, MachEsJetzt reads the gate code
  // from pin 1.
  AddPin(Translate("Torzeit"), "GT", 0, 5, false).IsOutput = 1;
}

TADPort::TADPort() {
  Name = Translate("ADC");
  for (int n = 1; n <= 8; ++n)
    AddPin(Translate("ADC") + " " + std::to_string(n), "ADC" + std::to_string(n), 0, 1.1L, false);
  SetIsInput(true);
}

TDIPort::TDIPort() {
  Name = "Digital IN";
  for (int n = 1; n <= 4; ++n)
    AddPin("Digital IN " + std::to_string(n), "DI" + std::to_string(n), 0, 5, false);
  SetIsInput(true);
}

TDOPort::TDOPort() {
  Name = "Digital OUT";
  for (int n = 1; n <= 5; ++n)
    AddPin("Digital OUT " + std::to_string(n), "DO" + std::to_string(n), 0, 5, false);
  SetIsInput(false);
}

TPWMPort::TPWMPort() {
  Name = "PWM";
  // Request sends these nine pins in this order as bytes 1 to 9, so the list must not be
  // reordered.
  for (const char* n : {"OCR0A", "OCR2A", "SRC", "TH_L", "TH_H", "TL_L", "TL_H", "CNF", "RES"})
    AddPin(n, n, 0, 255, false);
  SetIsInput(false);
}

int BrixelDigits(Extended f, int h) {
  static const int kCodes[] = {3, 7, 15, 31, 63, 127, 255};
  // Rows by f (below 0.1, 0.1.., 1.., 10.., 100.., 1000.., 10000.., 100000.., 1000000..),
  // columns h = 0, {3, 7}, 15, 31, 63, 127, 255, other.
  static const int kTable[9][8] = {
      {7, 7, 7, 7, 7, 7, 7, 7}, {0, 5, 5, 5, 5, 5, 5, 7}, {0, 4, 4, 4, 4, 4, 4, 7},
      {0, 3, 3, 3, 3, 3, 3, 7}, {0, 2, 2, 2, 3, 3, 3, 7}, {0, 2, 2, 2, 3, 3, 4, 7},
      {0, 3, 3, 4, 4, 4, 5, 7}, {0, 3, 4, 4, 5, 5, 6, 7}, {0, 3, 4, 4, 4, 5, 7, 7}};
  // A gate code outside the list keeps column 7, which means seven digits at every size.
  int col = 7;
  if (h == 0) col = 0;
  else
    for (int i = 0; i < 7; ++i)
      if (kCodes[i] == h) col = i < 2 ? 1 : i;
  int row = 0;
  if (f >= 0.1L) {
    row = 1;
    // Each power of ten moves one row down, ending at row 8. For f = 5000 and h = 255 this stops
    // at row 5, column 6: four digits. A negative f stays in row 0.
    for (Extended limit = 1; row < 8 && f >= limit; limit *= 10) ++row;
  }
  return kTable[row][col];
}

std::string TCounterPort::BuildRequest() {
  auto r = counter_.Request();
  // Built from iterators because the request may hold zero bytes, at which a C string would end.
  return std::string(r.begin(), r.end());
}

TFrameValues TCounterPort::Decode(std::string_view a) const {
  // Although this method is const, Answer moves the device's FrequencySkip on, so an answer should
  // be decoded just once.
  return counter_.Answer((const uint8_t*)a.data());
}

TBrixelFreq::TBrixelFreq() : TSerialInterface(Row) {
  // The accessors Counter(), AD(), DI(), DO() and PWM() use fixed indexes 0 to 4 and cast or
  // return by them, so this order must stay.
  AddPort<TCounterPort>(*this);
  AddPort<TADPort>();
  AddPort<TDIPort>();
  AddPort<TDOPort>();
  AddPort<TPWMPort>();
}

void TBrixelFreq::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b115200, .ClosePortFirst = true});
}

std::array<uint8_t, 10> TBrixelFreq::Request() {
  std::array<uint8_t, 10> r{};
  int control = GateCode;
  // The five outputs add bits 3 to 7 above the gate code: code 3 with outputs 1 and 3 on gives 3 +
  // 8 + 32 = 0x2B.
  for (int i = 0; i < 5; ++i)
    if (DO().Pins[(size_t)i]->GetBool()) control += 0x08 << i;
  r[0] = uint8_t(control);
  for (size_t i = 0; i < 9; ++i) {
    int64_t v = PWM().Pins[i]->GetRounded();
    // Clamped before narrowing: 300 becomes 255, where the bare cast would give 44.
    r[i + 1] = uint8_t(std::clamp<int64_t>(v, 0, 255));
  }
  return r;
}

void TBrixelFreq::TakeAnswer(const uint8_t* a) {
  Counter().TakeFrame(std::string_view((const char*)a, 37));
}

TFrameValues TBrixelFreq::Answer(const uint8_t* a) {
  TFrameValues values;
  auto u40 = [&](int at) {
    int64_t v = 0;
    // Five bytes, least significant first, so the loop starts at the highest one.
    for (int i = 4; i >= 0; --i) v = (v << 8) | a[at + i];
    return v;
  };
  int64_t t1 = u40(0), t2 = u40(5);
  int32_t n = (int32_t)(uint32_t)(a[10] | (a[11] << 8) | (a[12] << 16) | ((uint32_t)a[13] << 24));
  int h = a[17];
  if (FrequencySkip == 0) {
    // The frequency pin rests for the next h / 2 answers: with h = 100 it is set on one answer in
    // 51, with h = 0 on every one. The other inputs are set each time.
    FrequencySkip = uint8_t(h / 2);
    Extended gate = h == 0 ? 1.0L : h / 100.0L;
    Extended f = (Extended)RoundHalfEven((Extended)n / gate);
    // Up to 100 the whole-number count is too coarse, so f comes from the time between the two
    // stamps: a difference of 368640 gives 50. Without a positive difference f is -1.
    if (f <= 100 && h != 0) {
      int64_t d = t2 - t1;
      f = d > 0 ? 18432000.0L / (Extended)d : -1.0L;
    }
    int digits = BrixelDigits(f, h);
    values.push_back({0, digits ? RoundSignificant(digits, f) : f});
  } else {
    --FrequencySkip;
  }
  for (size_t k = 0; k < 8; ++k) {
    // Here the high byte comes first, unlike the stamps and the count; a raw value of 1023 reads
    // as 1.1.
    int raw = a[18 + 2 * k] * 256 + a[19 + 2 * k];
    values.push_back({k, raw * 1.1L / 1023.0L, false, &AD()});
  }
  const int di[4] = {14, 15, 16, 34};
  for (size_t k = 0; k < 4; ++k) values.push_back({k, (Extended)a[di[k]], false, &DI()});
  return values;
}

void TBrixelFreq::MachEsJetzt() {
  for (const auto& p : Ports)
    if (p->Busy) return;
  TCate& c = CommOf();
  if (c.Port() == NoPort) return;
  // Refreshed before the counter port runs, because building the request reads GateCode.
  GateCode = uint8_t(std::clamp<int64_t>(Counter().Pins[1]->GetRounded(), 0, 255));
  if (Counter().RequestPending) {
    // The answer is looked for at most every 15 ms (on the counter, not in whole ms).
    int64_t now = hwclock::Counter();
    // A mark ahead of the counter would hold back polling until the counter caught up with it.
    if (PollMark > now) PollMark = now;
    // Multiplied out to stay in integers: at 10,000,000 counts per second the wait is 150,000
    // counts. A new request is not held back, as this applies only while one is pending.
    if ((now - PollMark) * 1000 < 15 * hwclock::Frequency()) return;
    PollMark = now;
  }
  Counter().MachEsJetzt();
}
