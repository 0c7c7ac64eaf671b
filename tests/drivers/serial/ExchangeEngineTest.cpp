// The exchange engine of the request/answer devices on its own: a device that is nothing but a
// row, its frame rules fed byte by byte on a fake line, and one run against the responder on a
// pseudo-terminal for request, split answer, pause and time-out on the time source.
#include <gtest/gtest.h>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialLine.h"
#include "support/SerialOnPty.h"

using namespace responder;

namespace {

// Every frame the engine handed to a decode, in order (a test looks at what the rule cut).
std::vector<std::string>& Frames() {
  static std::vector<std::string> frames;
  return frames;
}

// Pin 0: the frame's length; pin 1: its first byte. A frame beginning with '#' is no reading.
TFrameValues RecordFrame(std::string_view frame, size_t) {
  Frames().emplace_back(frame);
  if (frame.empty() || frame[0] == '#') return {};
  return {{0, (Extended)frame.size()}, {1, (Extended)(uint8_t)frame[0]}};
}

bool EndsHigh(std::string_view f) { return f.size() >= 3 && (uint8_t)f.back() >= 0xE0; }

template <const TExchangeRow& R>
class TRowPort : public TExchangePort {
public:
  TRowPort() : TExchangePort(R) {
    Name = "Data";
    AddPin("Length", "L", 0, 100, false);
    AddPin("First", "F", 0, 255, false);
    SetIsInput(true);
  }
};

template <const TExchangeRow& R>
class TRowDevice : public TSerialInterface {
public:
  static inline const TDeviceClass Row{.Name = "TRowDevice",
                                       .Create = &ConstructDevice<TRowDevice>};
  TRowDevice() : TSerialInterface(Row) {
    AddPort<TRowPort<R>>();
    OutputCount = 0;
    RebuildPinList();
    PropagateBaseAddress();
  }
};

constexpr TExchangeRow kLength{.Frame = {.Length = 4}, .Decode = &RecordFrame};
constexpr TExchangeRow kEnds{.Frame = {.EndBytes = "\r\n"}, .Decode = &RecordFrame};
constexpr TExchangeRow kSkip{.Frame = {.EndBytes = "\n", .Skip = '\r'}, .Decode = &RecordFrame};
constexpr TExchangeRow kRestart{.Frame = {.EndBytes = "\n", .Cap = 4}, .Decode = &RecordFrame};
constexpr TExchangeRow kKeepHead{
    .Frame = {.EndBytes = "\n", .Cap = 4, .Overflow = TFrameOverflow::KeepHead},
    .Decode = &RecordFrame};
constexpr TExchangeRow kDropLine{
    .Frame = {.EndBytes = "\n", .Cap = 4, .Overflow = TFrameOverflow::DropLine},
    .Decode = &RecordFrame};
constexpr TExchangeRow kTest{.Frame = {.Ends = &EndsHigh}, .Decode = &RecordFrame};
constexpr TExchangeRow kEscape{.Frame = {.EndBytes = "\x03", .Escape = 0x10},
                               .Decode = &RecordFrame};
constexpr TExchangeRow kOneByte{.Frame = {.EndBytes = "\n"}, .ReadMax = 1, .Decode = &RecordFrame};
constexpr TExchangeRow kStart{.Frame = {.Length = 4, .StartBytes = "\x02"}, .Decode = &RecordFrame};
constexpr TExchangeRow kWaitWhole{
    .Frame = {.Length = 4}, .ReadMax = 4, .WaitWhole = true, .Decode = &RecordFrame};
constexpr TExchangeRow kDropSurplus{.Frame = {.Length = 2},
                                    .ReadMax = 3,
                                    .WaitWhole = true,
                                    .DropSurplus = true,
                                    .Decode = &RecordFrame};

struct RuleCase {
  const char* what;
  std::vector<std::string> chunks;  // each fed before one step
  std::vector<std::string> frames;  // what the decode got
};

template <const TExchangeRow& R>
void RunRule(const RuleCase& c) {
  SCOPED_TRACE(c.what);
  FakeSerialLines lines;
  TRowDevice<R> d;
  d.SelectCom(4);
  d.SimStart();
  ASSERT_NE(lines.Line(4), nullptr);
  Frames().clear();
  for (const std::string& chunk : c.chunks) {
    lines.Line(4)->Feed(Bytes(chunk.begin(), chunk.end()));
    d.Ports[0]->MachEsJetzt();
  }
  EXPECT_EQ(Frames(), c.frames);
  d.SimStop();
}

}  // namespace

TEST(ExchangeEngine, FrameRulesCutTheBytesIntoFrames) {
  RunRule<kLength>(
      {"length: a read's surplus stays in its frame", {"ab", "cdef", "ghi"}, {"abcdef"}});
  RunRule<kEnds>(
      {"end bytes: each ends a frame and stays in it", {"12\r\n3", "4\r"}, {"12\r", "\n", "34\r"}});
  RunRule<kSkip>({"a skipped byte never enters a frame", {"1\r2\r\n"}, {"12\n"}});
  RunRule<kRestart>({"beyond the cap the frame starts again", {"abcdefg\n"}, {"efg\n"}});
  RunRule<kKeepHead>({"beyond the cap the head stays", {"abcdefg\n"}, {"abcd"}});
  RunRule<kDropLine>({"beyond the cap the line goes", {"abcdefg\nxy\n"}, {"xy\n"}});
  RunRule<kEscape>({"an escaped byte is taken as it is and ends nothing; the escape goes",
                    {"a\x10\x03"
                     "b\x10",
                     "\x10\x03"},
                    {"a\x03"
                     "b\x10\x03"}});
  RunRule<kTest>({"an end test after every byte",
                  {"a\xF0",
                   "b\xF1"
                   "c"},
                  {"a\xF0"
                   "b\xF1"}});
  RunRule<kStart>({"a start byte drops what came before it and begins a frame",
                   {"ab\x02x",
                    "y\x02"
                    "123"},
                   {"\x02"
                    "123"}});
  RunRule<kWaitWhole>({"nothing is read until a whole frame waits, then only the frame",
                       {"ab", "cd", "efg", "h"},
                       {"abcd", "efgh"}});
  RunRule<kDropSurplus>(
      {"what waits after a whole frame goes with it", {"a", "bcdefgh", "ij"}, {"abc", "ij"}});
}

TEST(ExchangeEngine, OneByteAStepTakesAsManyStepsAsBytes) {
  FakeSerialLines lines;
  TRowDevice<kOneByte> d;
  d.SelectCom(4);
  d.SimStart();
  Frames().clear();
  lines.Line(4)->Feed(Bytes{'a', 'b', '\n'});
  d.Ports[0]->MachEsJetzt();
  d.Ports[0]->MachEsJetzt();
  EXPECT_TRUE(Frames().empty());
  d.Ports[0]->MachEsJetzt();
  EXPECT_EQ(Frames(), (std::vector<std::string>{"ab\n"}));
  EXPECT_EQ(d.Ports[0]->Pins[0]->GetValue(), 3);
  d.SimStop();
}

namespace {
constexpr TExchangeRow kAsking{.Request = "?\r",
                               .Frame = {.EndBytes = "\n"},
                               .PurgeBeforeRequest = true,
                               .TimeoutMs = 1000,
                               .PauseMs = 50,
                               .Decode = &RecordFrame};
constexpr TExchangeRow kPeriodic{
    .Request = "A", .Frame = {.EndBytes = "\n"}, .RequestEveryMs = 1000, .Decode = &RecordFrame};
constexpr int kCom = 26;
}  // namespace

TEST(ExchangeEngine, AsksCollectsAcrossStepsPausesAndAsksAgainAfterTheTimeOut) {
  SerialOnPty<TRowDevice<kAsking>> m(kCom);
  m.Peer.On("?\r", Answer().Send("xy").Hold().Send("z\n"), 1);
  m.Peer.On("?\r", Answer().Send("#bad\n"), 1);
  m.Peer.On("?\r", Answer::Silence());
  ASSERT_TRUE(m.Start());
  Frames().clear();
  m.Step();  // asks
  EXPECT_EQ(m.Peer.RequestLog().size(), 1u);
  m.Step();  // the first part: no frame yet, no new request
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(m.Peer.RequestLog().size(), 1u);
  m.Peer.Release();
  m.Run.Settle();
  uint64_t before = m.H->Clock.TickCount();
  m.Step();  // the rest: the frame, then the pause on the time source
  EXPECT_EQ(Frames(), (std::vector<std::string>{"xyz\n"}));
  EXPECT_EQ(m.In(0), 4);
  EXPECT_EQ(m.In(1), 'x');
  EXPECT_GE(m.H->Clock.TickCount() - before, 50u);
  // A frame that is no reading ends the exchange and sets nothing.
  m.Step(2);
  EXPECT_EQ(Frames().size(), 2u);
  EXPECT_EQ(m.In(0), 4);
  // Silence: asked once more, then again only after the time-out.
  m.Step();
  size_t asked = m.Peer.RequestLog().size();
  EXPECT_EQ(asked, 3u);
  m.Advance(900);
  m.Step(2);
  EXPECT_EQ(m.Peer.RequestLog().size(), asked);
  m.Advance(200);
  m.Step(2);
  EXPECT_EQ(m.Peer.RequestLog().size(), asked + 1);
}

TEST(ExchangeEngine, APeriodicRequestGoesOutOnTheClockAnsweredOrNot) {
  SerialOnPty<TRowDevice<kPeriodic>> m(kCom);
  m.Peer.On("A", Answer().Send("7\n"), 1);
  m.Peer.On("A", Answer::Silence());
  ASSERT_TRUE(m.Start());
  Frames().clear();
  m.Step(3);
  EXPECT_TRUE(m.Peer.RequestLog().empty());
  m.Advance(1000);
  m.Step(2);
  EXPECT_EQ(m.Peer.RequestLog().size(), 1u);
  EXPECT_EQ(Frames(), (std::vector<std::string>{"7\n"}));
  m.Advance(999);
  m.Step();
  EXPECT_EQ(m.Peer.RequestLog().size(), 1u);
  m.Advance(1);
  m.Step();
  m.Advance(1000);
  m.Step();
  EXPECT_EQ(m.Peer.RequestLog().size(), 3u);
}

namespace {
TSharedReceiver& TestReceiver() {
  static TSharedReceiver r;
  return r;
}
constexpr TExchangeRow kShared{
    .Frame = {.EndBytes = "\n"}, .ReadMax = 1, .Receiver = &TestReceiver, .Decode = &RecordFrame};
}  // namespace

// Two listeners on one line: one frame assembler; the last whole frame is each one's until the
// line's next byte, whoever read it.
TEST(ExchangeEngine, ListenersOfASharedLineTakeItsLastWholeFrameUntilTheNextByte) {
  TestReceiver() = {};
  FakeSerialLines lines;
  TRowDevice<kShared> a, b;
  a.SelectCom(4);
  b.SelectCom(4);
  a.SimStart();
  b.SimStart();
  ASSERT_EQ(&a.CommOf(), &b.CommOf());
  Frames().clear();
  lines.Line(4)->Feed(Bytes{'x', 'y', '\n', 'q', '\n'});
  a.Ports[0]->MachEsJetzt();  // x
  b.Ports[0]->MachEsJetzt();  // y
  a.Ports[0]->MachEsJetzt();  // \n: a frame whole, a takes it
  EXPECT_EQ(Frames(), (std::vector<std::string>{"xy\n"}));
  EXPECT_EQ(a.Ports[0]->Pins[0]->GetValue(), 3);
  b.Ports[0]->MachEsJetzt();  // q: the frame is gone before b saw it
  EXPECT_EQ(b.Ports[0]->Pins[0]->GetValue(), 0);
  a.Ports[0]->MachEsJetzt();  // \n: "q\n" whole
  b.Ports[0]->MachEsJetzt();  // nothing read: b takes it too
  EXPECT_EQ(Frames(), (std::vector<std::string>{"xy\n", "q\n", "q\n"}));
  EXPECT_EQ(b.Ports[0]->Pins[0]->GetValue(), 2);
  // A new run keeps the line's receiver as it is: half a frame stays half a frame.
  lines.Line(4)->Feed(Bytes{'z'});
  a.Ports[0]->MachEsJetzt();
  a.SimStop();
  a.SimStart();
  lines.Line(4)->Feed(Bytes{'\n'});
  a.Ports[0]->MachEsJetzt();
  EXPECT_EQ(Frames().back(), "z\n");
  a.SimStop();
  b.SimStop();
}

namespace {
// A frame's bytes go to a second port: its first byte as bits, its length to the own port.
class TSplitPort : public TRowPort<kLength> {
public:
  TIOPort* Bits = nullptr;
  TFrameValues Decode(std::string_view frame) const override {
    TFrameValues v = BitsToPins((uint8_t)frame[0], Bits->Pins.size(), Bits);
    v.push_back({0, (Extended)frame.size()});
    return v;
  }
};
class TSplitDevice : public TSerialInterface {
public:
  static inline const TDeviceClass Row{.Name = "TSplitDevice",
                                       .Create = &ConstructDevice<TSplitDevice>};
  TSplitDevice() : TSerialInterface(Row) {
    auto& bits = AddPort<TSerialDInPort>();
    AddPort<TSplitPort>().Bits = &bits;
    OutputCount = 0;
    RebuildPinList();
  }
};
}  // namespace

TEST(ExchangeEngine, ADecodeMaySetThePinsOfAnotherPort) {
  FakeSerialLines lines;
  TSplitDevice d;
  d.SelectCom(4);
  d.SimStart();
  lines.Line(4)->Feed(Bytes{0x05, 0, 0, 0});
  d.Ports[1]->MachEsJetzt();
  EXPECT_EQ(d.Ports[0]->Pins[0]->GetValue(), 5.0L);
  EXPECT_EQ(d.Ports[0]->Pins[1]->GetValue(), 0.0L);
  EXPECT_EQ(d.Ports[0]->Pins[2]->GetValue(), 5.0L);
  EXPECT_EQ(d.Ports[1]->Pins[0]->GetValue(), 4);
  EXPECT_EQ(static_cast<TExchangePort&>(*d.Ports[1]).Frames, 1u);
  d.SimStop();
}

namespace {
// A line whose output queue the test fills and empties.
struct TBusyLine : serial::FakeSerialPort {
  static inline int Queued = 0;
  int PendingOutput() override { return Queued; }
};
constexpr TExchangeRow kIdleAsking{.Request = "?",
                                   .Frame = {.Length = 1},
                                   .ReadWithRequest = true,
                                   .SendWhenIdle = true,
                                   .Decode = &RecordFrame};
constexpr TExchangeRow kAtStart{.Request = "P",
                                .Frame = {.Length = 1},
                                .RequestEveryMs = 21,
                                .SendWhenIdle = true,
                                .RequestAtStart = true,
                                .Decode = &RecordFrame};
}  // namespace

TEST(ExchangeEngine, RequestsWaitWhileTheLineSendsAndAPeriodicOneMayGoOutAtOnce) {
  std::vector<TBusyLine*> opened;
  auto old = serial::SetSerialPortFactory([&opened] {
    auto p = std::make_unique<TBusyLine>();
    opened.push_back(p.get());
    return p;
  });
  serial::SetComPathOverride(4, "busy4");
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource scope(clock);
  TBusyLine::Queued = 1;
  {
    TRowDevice<kIdleAsking> d;
    d.SelectCom(4);
    d.SimStart();
    TBusyLine& line = *opened.back();
    Frames().clear();
    line.Feed(Bytes{'u'});
    d.Ports[0]->MachEsJetzt();  // busy: no request, but the byte is read
    EXPECT_TRUE(line.Written.empty());
    EXPECT_EQ(Frames(), (std::vector<std::string>{"u"}));
    TBusyLine::Queued = 0;
    d.Ports[0]->MachEsJetzt();
    EXPECT_EQ(line.Written, (Bytes{'?'}));
    d.SimStop();
  }
  {
    TRowDevice<kAtStart> d;
    d.SelectCom(4);
    d.SimStart();
    TBusyLine& line = *opened.back();
    d.Ports[0]->MachEsJetzt();  // the first step asks at once
    EXPECT_EQ(line.Written, (Bytes{'P'}));
    clock.AdvanceMs(20);
    d.Ports[0]->MachEsJetzt();
    EXPECT_EQ(line.Written.size(), 1u);
    TBusyLine::Queued = 1;
    clock.AdvanceMs(1);
    d.Ports[0]->MachEsJetzt();  // due, but the line sends: this period passes unasked
    EXPECT_EQ(line.Written.size(), 1u);
    TBusyLine::Queued = 0;
    clock.AdvanceMs(20);
    d.Ports[0]->MachEsJetzt();
    EXPECT_EQ(line.Written.size(), 1u);
    clock.AdvanceMs(1);
    d.Ports[0]->MachEsJetzt();
    EXPECT_EQ(line.Written.size(), 2u);
    d.SimStop();
  }
  serial::SetSerialPortFactory(std::move(old));
  serial::ClearComPathOverrides();
}
