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
