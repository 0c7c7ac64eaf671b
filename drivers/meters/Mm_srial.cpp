/*
 * Holds the table of serial meter types with the engine that drives them, and the exchange engine
 * of the request/answer devices. For a meter, receive events, the collect timer or the watchdog
 * lead to a read, the bytes gather in a string, and ParseFrame decodes a whole frame; DataValid,
 * FrameSeen and SilentTicks link those paths. For an exchange port, a step runs from MachEsJetzt
 * through Collect and TakeBytes to TakeFrame, which sets the pins. Both halves move only when they
 * are called regularly, the meters through Service and the ports through MachEsJetzt.
 */
#include "drivers/meters/Mm_srial.h"

#include <algorithm>
#include <array>

#include "drivers/meters/Mm_ascii.h"
#include "drivers/meters/Mm_digit.h"
#include "drivers/meters/Mm_env.h"
#include "drivers/meters/Mm_segment.h"
#include "hardware/HardwareClock.h"
#include "platform/TimeSource.h"

namespace {

using B = TBaudRate;
using D = TDataBits;
using P = TParity;
using S = TStopBits;

// What a row without a reader of its own gets.
constexpr TMeterReader kCollectWindow{.Window = true, .CutAtNul = true};

// Gives each row a function pointer of one signature, whatever parser class it builds. The type
// number is passed on because one class can serve several rows, as TME32 does for 4, 5 and 11.
template <class T>
std::unique_ptr<TSerialMultimeter> Make(int type) {
  return std::make_unique<T>(type);
}

// clang-format off
const std::array<TMeterType, 27> kTypes{{
    {.Type = 0, .ParserName = "TMetex", .Create = &Make<TMetex>, .Baud = B::b1200, .Data = D::_7,
     .Stop = S::_2, .Channels = 2, .Overrange = true, .Request = "D"},
    {.Type = 1, .ParserName = "TMetex", .Create = &Make<TMetex>, .Baud = B::b9600, .Data = D::_7,
     .Stop = S::_2, .Channels = 5, .Overrange = true, .Request = "D"},
    {.Type = 2, .ParserName = "TPR506", .Create = &Make<TPR506>, .Baud = B::b1200, .Data = D::_7,
     .Stop = S::_2, .Channels = 2, .Overrange = true, .Request = "D"},
    {.Type = 3, .ParserName = "TGDM70x", .Create = &Make<TGDM70x>, .Baud = B::b9600, .DuvorERO = true, .Buffers = 2048, .Channels = 2,
     .WatchdogMs = 10, .Reader = &TGDM70x::Reader},
    {.Type = 4, .ParserName = "TME32", .Create = &Make<TME32>, .Baud = B::b2400, .Data = D::_7, .Stop = S::_2,
     .Channels = 2, .Overrange = true, .Request = "D"},
    {.Type = 5, .ParserName = "TME32", .Create = &Make<TME32>, .Baud = B::b600, .Data = D::_7, .Stop = S::_2,
     .Channels = 2, .Overrange = true, .CollectMs = 400, .Request = "D"},
    {.Type = 6, .ParserName = "TVC350", .Create = &Make<TVC350>, .Baud = B::b1200, .Channels = 2,
     .Overrange = true, .Request = std::string_view("\xE0\xFF", 2)},
    {.Type = 7, .ParserName = "TVC6x0", .Create = &Make<TVC6x0>, .Baud = B::b4800, .Data = D::_7,
     .Stop = S::_2, .Channels = 1, .Request = "D"},
    {.Type = 8, .ParserName = "TVC350", .Create = &Make<TVC350>, .Baud = B::b1200, .Channels = 2,
     .Overrange = true, .Request = std::string_view("\xE0\x0D", 2)},
    {.Type = 9, .ParserName = "TAnemometer8903", .Create = &Make<TAnemometer8903>, .Baud = B::b2400, .Channels = 2, .WatchdogMs = 3000},
    {.Type = 10, .ParserName = "THygrometer8711", .Create = &Make<THygrometer8711>, .Baud = B::b1200, .Data = D::_7, .Channels = 2,
     .CollectMs = 300, .WatchdogMs = 3000},
    {.Type = 11, .ParserName = "TME32", .Create = &Make<TME32>, .Baud = B::b600, .Data = D::_7, .Stop = S::_2,
     .Channels = 2, .Overrange = true, .CollectMs = 400, .Request = "D"},
    {.Type = 12, .ParserName = "TSartoriusWaage", .Create = &Make<TSartoriusWaage>, .Baud = B::b1200, .Data = D::_7, .Parity = P::Odd,
     .Channels = 2, .Request = "\x1BP\r\n"},
    {.Type = 13, .ParserName = "TVC6x5", .Create = &Make<TVC6x5>, .Baud = B::b2400, .Channels = 1,
     .Reader = &TVC6x5::Reader},
    {.Type = 14, .ParserName = "TVC8x0", .Create = &Make<TVC8x0>, .Baud = B::b2400, .Channels = 1},
    {.Type = 15, .ParserName = "THC608", .Create = &Make<THC608>, .Baud = B::b9600, .Data = D::_7, .Channels = 1,
     .Reader = &THC608::Reader},
    {.Type = 16, .ParserName = "TThermometer8851", .Create = &Make<TThermometer8851>, .Baud = B::b2400, .Channels = 1},
    {.Type = 17, .ParserName = "TManometer82xxx", .Create = &Make<TManometer82xxx>, .Baud = B::b2400, .Channels = 1},
    {.Type = 18, .ParserName = "TThermometer8851", .Create = &Make<TThermometer8851>, .Baud = B::b2400, .Channels = 2},
    {.Type = 19, .ParserName = "TGDM70x", .Create = &Make<TGDM70x>, .Baud = B::b9600, .Buffers = 2048, .Channels = 2, .WatchdogMs = 10,
     .Reader = &TGDM70x::Reader},
    {.Type = 20, .ParserName = "TDT_4000ZC", .Create = &Make<TDT_4000ZC>, .Baud = B::b2400, .Channels = 1, .WatchdogMs = 3000,
     .Reader = &TDT_4000ZC::Reader},
    {.Type = 21, .ParserName = "TVC9x0", .Create = &Make<TVC9x0>, .Baud = B::b2400, .Channels = 1},
    {.Type = 22, .ParserName = "TLX1108", .Create = &Make<TLX1108>, .Baud = B::b9600, .Buffers = 2048, .Channels = 4},
    {.Type = 23, .ParserName = "TMetexMS1280", .Create = &Make<TMetexMS1280>, .Baud = B::b9600, .Channels = 3, .Overrange = true,
     .Reader = &TMetexMS1280::Reader, .Request = "D"},
    {.Type = 24, .ParserName = "TVA18B", .Create = &Make<TVA18B>, .Baud = B::b2400, .Channels = 1, .WatchdogMs = 300,
     .Reader = &TVA18B::Reader},
    {.Type = 25, .ParserName = "TDPM8xx", .Create = &Make<TDPM8xx>, .Baud = B::b2400, .Data = D::_7, .Parity = P::Odd, .Channels = 1,
     .WatchdogMs = 300, .Reader = &TDPM8xx::Reader},
    {.Type = 26, .ParserName = "TBenningMM10", .Create = &Make<TBenningMM10>, .Baud = B::b19200, .Channels = 1, .WatchdogMs = 300,
     .Reader = &TBenningMM10::Reader},
}};
// clang-format on

}  // namespace

std::span<const TMeterType> MeterTypeTable() { return kTypes; }

// Rows are found by position, not by their Type field, so a row's place in kTypes must equal its
// Type. The row lives in static storage, which lets the constructor keep its address. Both -1 and
// 27 give row 0.
const TMeterType& MeterTypeRow(int type) {
  return type >= 0 && (size_t)type < kTypes.size() ? kTypes[(size_t)type] : kTypes[0];
}

const TMeterReader& TSerialMultimeter::Reader() const {
  return row_->Reader ? *row_->Reader : kCollectWindow;
}

// Sets the line up from the row but opens nothing; SetComPort does that later. The watchdog runs
// from here on, while the collect timer is only prepared and is started by RxChar.
TSerialMultimeter::TSerialMultimeter(int type) : row_(&MeterTypeRow(type)) {
  Port = std::make_unique<TCate>();
  TCate& c = *Port;
  c.SetReadBufferSize(row_->Buffers);
  c.SetWriteBufferSize(row_->Buffers);
  c.Multimeter = !row_->DuvorERO;
  c.DuvorERO = row_->DuvorERO;
  c.SetParity(row_->Parity);
  c.SetBaudRate(row_->Baud);
  c.SetDatabits(row_->Data);
  c.SetStopbits(row_->Stop);
  // A polled reader gets no receive handler: its bytes stay queued until the watchdog tick reads
  // them.
  if (!Reader().Polled) c.OnRxChar = [this](TCustomComm&, int) { RxChar(); };
  Watchdog.Interval = row_->WatchdogMs;
  Watchdog.OnTimer = [this] { FrameWatchdog(); };
  Watchdog.SetEnabled(true);
  SetKanalAnz(row_->Channels);
  // The channel count must be set first, because the overrange name goes to the last channel:
  // channel 5 for type 1.
  if (row_->Overrange) NameChannel(KanalAnz(), "Overrange", "OL");
  DataValid = false;
  CollectTimer.Interval = row_->CollectMs;
  CollectTimer.Resolution = 10;
  CollectTimer.OnTimer = [this] { CollectFrame(); };
}

// The timer and port handlers capture this, so the timers are stopped and the line is closed
// before the members are destroyed.
TSerialMultimeter::~TSerialMultimeter() {
  Watchdog.SetEnabled(false);
  CollectTimer.SetEnabled(false);
  if (Port) Port->SetPort(NoPort);
}

void TSerialMultimeter::SetComPort(int n) {
  openProblem_.clear();
  Port->SetPort((uint8_t)n);
  // Port 0 is closed on purpose, so a line that is not open is a problem only for other numbers.
  if (n != 0 && !Port->IsOpen()) openProblem_ = Port->OpenProblem();
  ComNumber = n;
  // This request starts the cycle; later ones come from CollectFrame or from a silent watchdog
  // tick.
  SendRequest();
}

bool TSerialMultimeter::ParseFrame() {
  if (!Values.empty()) Values[0] = 0;
  return false;
}

void TSerialMultimeter::SendRequest() {
  const auto& r = row_->Request;
  if (!r.empty()) Port->SendBytes(r.data(), (int)r.size());
}

std::string TSerialMultimeter::ReadPort(int max) {
  std::string bytes((size_t)max, '\0');
  int n = Port->ReceiveBytes(bytes.data(), max);
  // A result of zero or less gives an empty string, which ReadLine takes as the end of the waiting
  // bytes.
  bytes.resize((size_t)(n > 0 ? n : 0));
  return bytes;
}

std::string TSerialMultimeter::ReadLine(const TMeterReader& r, bool& came) {
  std::string got;
  for (;;) {
    std::string part = ReadPort(r.ReadMax);
    if (part.empty()) break;
    // Set before the NUL cut, so a read that begins with NUL still counts as a sign of the meter
    // although it adds nothing.
    came = true;
    // Without a NUL, find returns npos and min keeps the full length. The bytes "A", "B", NUL, "C"
    // become "AB".
    if (r.CutAtNul) part.resize(std::min(part.size(), part.find('\0')));
    // Masking follows the cut, so a byte that becomes zero only through the mask, such as 0x80
    // under 0x7F, does not end the read.
    if (r.Mask != 0xFF)
      for (char& ch : part) ch = (char)(ch & r.Mask);
    got += part;
    if (!r.ReadAll) break;
  }
  return got;
}

void TSerialMultimeter::RxChar() {
  const TMeterReader& r = Reader();
  if (!r.Window) return Receive(r);
  // Bytes came: the meter is there. Whether they decode decides the values only.
  DataValid = true;
  // While the timer runs, later events leave their bytes in the port's queue for CollectFrame to
  // fetch.
  if (CollectTimer.Enabled()) return;
  // The assignment also discards the previous frame. Without ReadsFirst nothing in this path
  // clears Frame, and CollectFrame appends to what it holds.
  if (r.ReadsFirst) {
    bool came = false;
    Frame = ReadLine(r, came);
  }
  CollectTimer.SetEnabled(true);
}

void TSerialMultimeter::CollectFrame() {
  // Neither the NUL cut nor the mask applies to this second read. With ReadMax 99 the two reads
  // together give at most 198 bytes.
  Frame += ReadPort(Reader().ReadMax);
  // Set whatever ParseFrame returns, so a frame that does not decode still counts as a sign of
  // life for the watchdog.
  FrameSeen = true;
  ParseFrame();
  // Makes the timer a one-shot: RxChar starts a new frame only once it is disabled.
  CollectTimer.SetEnabled(false);
  SendRequest();
}

void TSerialMultimeter::Receive(const TMeterReader& r) {
  bool came = false;
  std::string got = ReadLine(r, came);
  if (came && r.ValidOnBytes) DataValid = true;
  if (came && r.SeenOnBytes) FrameSeen = true;
  std::string& collected = Collected();
  collected += got;
  if (r.Trim && r.TrimFirst) r.Trim(collected);
  for (;;) {
    if (r.Sync) r.Sync(collected);
    // A reader without Split never gets a frame out of this loop; its bytes just collect, bounded
    // by Trim if it has one.
    size_t n = r.Split ? r.Split(collected) : 0;
    if (!n) break;
    // Without Unwrap the parser sees everything collected: the n bytes of the frame at the head
    // and any bytes behind them.
    if (r.Unwrap) Frame = r.Unwrap(std::string_view(collected).substr(0, n));
    DataValid = true;
    FrameSeen = true;
    ParseFrame();
    // The parser may have dropped what was collected (a frame that breaks the line's rhythm).
    collected.erase(0, std::min(n, collected.size()));
  }
  if (r.Trim && !r.TrimFirst) r.Trim(collected);
}

// The count stops at the larger threshold, so it cannot overflow. With the defaults 1 and 2, the
// first silent tick marks the data invalid, the second zeroes the values, and further ticks stay
// at 2 and zero them again.
void TSerialMultimeter::CountSilence(const TMeterReader& r) {
  if (SilentTicks < std::max(r.InvalidAfter, r.ZeroAfter)) ++SilentTicks;
  if (r.ZeroAfter && SilentTicks == r.ZeroAfter) ZeroValues();
  if (SilentTicks >= r.InvalidAfter) DataValid = false;
}

void TSerialMultimeter::FrameWatchdog() {
  const TMeterReader& r = Reader();
  if (r.Polled) {
    // Counts this tick as silent in advance; a frame found by Receive then makes the data valid
    // again and the block below resets the count. Because this precedes the port test, silence is
    // counted on a closed line too.
    if (r.SilenceFirst) CountSilence(r);
    if (!Port->IsOpen()) return;
    Receive(r);
  }
  // FrameSeen is a latch set by whichever path took something since the last tick. Clearing it
  // here makes every tick judge its own interval.
  if (FrameSeen) {
    FrameSeen = false;
    SilentTicks = 0;
    return;
  }
  // Such a reader has already counted this tick; going on would count it twice and send a request.
  if (r.SilenceFirst) return;
  SendRequest();
  CountSilence(r);
}

// The order matters: port events come first and a due collect second, so a frame finished in this
// call sets FrameSeen before the watchdog judges the interval.
void TSerialMultimeter::Service() {
  Port->DispatchPending();
  uint64_t now = hwclock::TickCount();
  CollectTimer.Service(now);
  Watchdog.Service(now);
  ServiceOwnTimers(now);
}

// ---- exchanges of the request/answer devices -------------------------------------------------

namespace {
bool HasCom(const TSerialPort& port) { return port.Comm && port.Comm->Port() != NoPort; }
}  // namespace

TFrameValues InPinOrder(std::span<const Extended> values) {
  TFrameValues out;
  out.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) out.push_back({i, values[i]});
  return out;
}

TFrameValues BitsToPins(uint32_t bits, size_t pins, TIOPort* port) {
  TFrameValues out;
  // Bits 0x5 for 4 pins give 5, 0, 5 and 0 V. The remainder keeps the shift below 32, as a shift
  // by the full width is undefined; pin 32 repeats bit 0.
  for (size_t i = 0; i < pins; ++i)
    out.push_back({i, (bits >> (i % 32)) & 1 ? 5.0L : 0.0L, false, port});
  return out;
}

void TExchangePort::SimStart() {
  TSerialPort::SimStart();
  Frame.clear();
  dropping_ = false;
  escaped_ = false;
  RequestPending = false;
  uint64_t now = hwclock::TickCount();
  Mark = now;
  // Zero lets the first timed read through once the tick count has reached ReadEveryMs, while
  // LastRequest = now makes the first periodic request wait a full interval unless firstDue_ is
  // set.
  LastRead = 0;
  LastRequest = now;
  Requesting = HasCom(*this);
  firstDue_ = row_->RequestAtStart;
  if (row_->PurgeAtStart && HasCom(*this)) Comm->PurgeInput();
}

void TExchangePort::SimStop() {
  Requesting = false;
  TSerialPort::SimStop();
}

void TExchangePort::SendRequest(TCate& c, uint64_t now, const std::string& request) {
  // A request begins its answer's frame: what was left of an earlier one is not part of it
  // (a device reading lines on with its requests keeps them).
  if (!row_->ReadWithRequest) Frame.clear();
  // The purge has to precede the send, or it could discard the first bytes of the answer.
  if (row_->PurgeBeforeRequest) c.PurgeInput();
  Mark = now;
  c.SendBytes(request.data(), (int)request.size());
  RequestPending = true;
}

bool TExchangePort::TakeFrame(std::string_view frame) {
  const TFrameRule& rule = row_->Frame;
  // A line of another length is none of the answers: the exchange goes on.
  if (rule.AnswerLength && frame.size() != rule.AnswerLength) return false;
  if (row_->OnlyAnswers && !RequestPending) return false;
  // Cleared before decoding, so a frame that yields no values still ends the exchange and the next
  // step may ask again.
  RequestPending = false;
  ++Frames;
  TFrameValues values = Decode(frame);
  int64_t stamp = hwclock::Counter();
  for (const TFrameValue& v : values) {
    TIOPort& port = v.Port ? *v.Port : *this;
    // A value for a pin the port does not have is skipped, so a decoder may return more values
    // than there are pins.
    if (v.Pin >= port.Pins.size()) continue;
    TPin& p = *port.Pins[v.Pin];
    if (v.Raw) p.SetRaw((Word)v.Value);
    else p.SetValue(v.Value);
    p.Stamp = stamp;
  }
  FrameTaken();
  if (row_->PauseMs) Delay(row_->PauseMs);
  return !values.empty();
}

bool TExchangePort::TakeBytes(std::string_view bytes) {
  const TFrameRule& rule = row_->Frame;
  // A shared line's frame is assembled in its receiver; a whole one waits there for every
  // listener's step.
  TSharedReceiver* shared = row_->Receiver ? &row_->Receiver() : nullptr;
  std::string& frame = shared ? shared->Frame : Frame;
  bool& dropping = shared ? shared->Dropping : dropping_;
  bool& escaped = shared ? shared->Escaped : escaped_;
  bool set = false;
  // Empties the buffer before TakeFrame runs, so it is ready for the next frame. On a shared line
  // the frame is only stored; Collect passes it to TakeFrame, and TakeBytes returns false.
  auto whole = [&] {
    std::string f = std::move(frame);
    frame.clear();
    if (shared) shared->Whole = std::move(f);
    else set = TakeFrame(f) || set;
  };
  for (char ch : bytes) {
    uint8_t b = (uint8_t)ch;
    // Stands before the Skip test, so even a byte that is never kept ends the life of the last
    // whole frame.
    if (shared) shared->Whole.clear();
    if (rule.Skip >= 0 && b == (uint8_t)rule.Skip) continue;
    // The escape covers one byte: with Escape 0x10, the bytes 10 10 put a single 0x10 into the
    // frame. A skipped byte does not use it up.
    bool literal = escaped;
    escaped = false;
    if (!literal && rule.Escape >= 0 && b == (uint8_t)rule.Escape) {
      escaped = true;
      continue;
    }
    // A start byte also ends DropLine's dropping, so the line recovers without an end byte. The
    // byte itself is still appended below.
    if (!literal && rule.StartBytes.find(ch) != std::string_view::npos) {
      frame.clear();
      dropping = false;
    }
    bool end = !literal && rule.EndBytes.find(ch) != std::string_view::npos;
    if (dropping) {
      // The rest of a line that outgrew the cap goes with it, its end too.
      if (end) dropping = false;
      continue;
    }
    // With Cap 4 and a newline as end byte, "ABCDEF" and the newline give the frame "ABCD".
    if (rule.Cap && frame.size() >= rule.Cap && rule.Overflow == TFrameOverflow::KeepHead) {
      // The head stays as it is: the end byte ends it without joining it.
      if (end) whole();
      continue;
    }
    // An end byte may still join a frame at its cap, so a finished one can be Cap + 1 bytes long.
    // With Cap 4 and Restart, the fifth byte of "ABCDE" empties the frame and "E" begins the new
    // one.
    if (rule.Cap && frame.size() >= rule.Cap && !end) {
      frame.clear();
      if (rule.Overflow == TFrameOverflow::DropLine) {
        dropping = true;
        continue;
      }
    }
    frame += ch;
    if (end || (rule.Ends && rule.Ends(frame))) whole();
  }
  size_t length = FrameLength();
  if (length && frame.size() >= length) whole();
  return set;
}

void TExchangePort::Collect(TCate& c) {
  if (row_->WaitWhole && c.PendingInput() < (int)FrameLength()) return;
  char buf[4096];
  // ReadMax bounds one step, not the backlog: with 100, a queue of 250 bytes takes three reading
  // steps.
  for (int taken = 0; taken < row_->ReadMax;) {
    int n = std::min({c.PendingInput(), row_->ReadMax - taken, (int)sizeof buf});
    if (n <= 0) break;
    int got = c.ReceiveBytes(buf, n);
    if (got <= 0) break;
    taken += got;
    Mark = hwclock::TickCount();
    uint32_t frames = Frames;
    TakeBytes(std::string_view(buf, (size_t)got));
    // Comparing the counter also notices a frame that set no pins, which the result of TakeBytes
    // would not show.
    if (row_->DropSurplus && Frames != frames) {
      while (c.PendingInput() > 0 && c.ReceiveBytes(buf, (int)sizeof buf) > 0) {}
      break;
    }
  }
  // A shared line's last whole frame is this listener's too until the line's next byte.
  if (row_->Receiver) {
    // The copy keeps TakeFrame's view valid should the shared string change while it runs.
    std::string whole = row_->Receiver().Whole;
    if (!whole.empty()) TakeFrame(whole);
  }
}

void TExchangePort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TCate& c = *Comm;
  uint64_t now = hwclock::TickCount();
  // A line still sending holds a request back (the step reads all the same).
  bool busy = row_->SendWhenIdle && c.PendingOutput() != 0;
  // Periodic requests go straight to the port and never set RequestPending, so the time-out below
  // plays no part for them.
  if (row_->RequestEveryMs) {
    if (Requesting && (firstDue_ || now - LastRequest >= row_->RequestEveryMs)) {
      firstDue_ = false;
      // Moved on even when the line is busy: a request held back is left out for this interval,
      // not sent late.
      LastRequest = now;
      if (!busy) {
        std::string r = BuildRequest();
        c.SendBytes(r.data(), (int)r.size());
      }
    }
  } else if (Asks() && !RequestPending && !busy) {
    std::string r = BuildRequest();
    if (r.empty()) return;  // nothing to ask this step
    SendRequest(c, now, r);
    if (row_->AnswerWaitMs) {
      // The earlier value is put back instead of 0, so messages that were already off stay off.
      uint8_t quiet = NoMessages;
      NoMessages = 1;
      Delay(row_->AnswerWaitMs);
      NoMessages = quiet;
    }
    if (!row_->ReadWithRequest) return;
  }
  if (row_->ReadEveryMs) {
    // Leaves before the time-out test as well, so a time-out is noticed only in a step that reads.
    if (now - LastRead < row_->ReadEveryMs) return;
    LastRead = now;
  }
  Collect(c);
  if (row_->AnswerWaitMs) RequestPending = false;
  if (row_->TimeoutMs && RequestPending) {
    // The clock is read again because Collect may have moved Mark past the old value. Subtracting
    // the smaller from the larger keeps the unsigned difference from wrapping.
    now = hwclock::TickCount();
    uint64_t since = now >= Mark ? now - Mark : Mark - now;
    if (since > row_->TimeoutMs) RequestPending = false;
  }
}
