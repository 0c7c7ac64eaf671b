// The LCD-image meters: frame tables without a port, the polled and own-receive readers on a
// fake line, and one meter on a pseudo-terminal with the scripted responder.
#include <gtest/gtest.h>

#include "drivers/DriverHarness.h"
#include "drivers/meters/Io_dmm.h"
#include "drivers/meters/Mm_segment.h"
#include "drivers/serial/SerialDeviceFixture.h"
#include "drivers/serial/SerialLine.h"
#include "support/SerialOnPty.h"

namespace {

std::unique_ptr<TSerialMultimeter> Parser(int type) {
  TDMMInterface d;
  return d.CreateMeterParser(type);
}

// The 14 bytes of the VC 820 / VA18B layout showing -1.234 (sign, point after digit 1, DC);
// byte 12 carries the V bit; every byte holds its position + 1 in the high nibble.
std::string SegmentFrame(uint8_t byte9 = 0, uint8_t byte10 = 0, uint8_t byte12 = 0x04,
                         uint8_t byte13 = 0x08, bool blankDigit4 = false) {
  uint8_t b[14] = {0x14, 0x28, 0x35, 0x4D, 0x5B, 0x61, 0x7F,
                   0x82, 0x97, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0};
  b[9] |= byte9;
  b[10] |= byte10;
  b[12] |= byte12;
  b[13] |= byte13;
  if (blankDigit4) b[7] = 0x80, b[8] = 0x90;
  return std::string((const char*)b, 14);
}

// A VC 608 frame of 15 bytes with the given bits (counted from 1) set, written as the meter
// sends it: "[" pairs of characters "]", each pair (first, second) = (16 * second + first) mod 256.
std::string Hc608Text(const std::vector<int>& bits) {
  uint8_t bytes[15] = {};
  for (int n : bits) bytes[(n - 1) / 8] |= (uint8_t)(1 << ((n - 1) % 8));
  std::string s = "[";
  for (uint8_t v : bytes) {
    s += (char)(0x30 + (v & 0x0F));
    s += (char)(0x30 + (((v >> 4) - 3) & 0x0F));
  }
  return s + "]";
}

// Segment bits of a VC 608 digit in its order a, f, e, d, b, g, c from `first` on.
std::vector<int> Hc608Digit(int first, int digit) {
  static constexpr int kCodes[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x27, 0x7F, 0x6F};
  static constexpr int kSegment[7] = {0, 5, 4, 3, 1, 6, 2};
  std::vector<int> out;
  for (int i = 0; i < 7; ++i)
    if (kCodes[digit] & (1 << kSegment[i])) out.push_back(first + i);
  return out;
}

std::string Ms1280(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(SegmentMeters, FramesDecodeAsTheMetersShowThem) {
  struct Case {
    const char* what;
    int type;
    std::string frame;
    std::vector<double> values;  // all channels; 7 = unchanged
    std::string display;         // "" = unchanged
    bool decodes;
  };
  const std::string degC =
      "\xB0"
      "C";
  Case cases[] = {
      {"VC 820 volts DC", 14, SegmentFrame(), {-1.234}, "DC -1.234 V", true},
      {"VC 820 millivolts", 14, SegmentFrame(0, 0x08), {-0.001234}, "DC -1.234 mV", true},
      {"VC 820 kilohm", 14, SegmentFrame(0x02, 0, 0), {-1234}, "DC -1.234 K", true},
      {"VC 820 AC and DC both",
       14,
       [] {
         auto f = SegmentFrame();
         f[0] = 0x1C;
         return f;
       }(),
       {-1.234},
       "DC AC -1.234 V",
       true},
      {"VC 820 percent replaces the unit",
       14,
       SegmentFrame(0, 0x08 | 0x04),
       {-1.234},
       "DC -1.234 %",
       true},
      {"VC 820 degrees carry no AC/DC",
       14,
       SegmentFrame(0, 0, 0x04, 0x01),
       {-1.234},
       "-1.234 " + degC,
       true},
      {"VC 820 unreadable digit",
       14,
       SegmentFrame(0, 0, 0x04, 0x08, true),
       {0},
       "DC   O.L V",
       true},
      {"VC 820 wrong end byte", 14, SegmentFrame(0, 0, 0x04, 0x09), {7}, "", false},
      {"VC 820 short frame", 14, SegmentFrame().substr(0, 13), {7}, "", false},
      {"VA18B volts",
       24,
       [] {
         auto f = SegmentFrame();
         f[13] = (char)0xE0;
         return f;
       }(),
       {-1.234},
       "-1.234 V",
       true},
      {"VA18B millivolts",
       24,
       [] {
         auto f = SegmentFrame(0, 0x08);
         f[13] = (char)0xE0;
         return f;
       }(),
       {-0.001234},
       "-1.234 mV",
       true},
      {"VA18B degrees",
       24,
       [] {
         auto f = SegmentFrame(0, 0, 0);
         f[13] = (char)0xE2;
         return f;
       }(),
       {-1.234},
       "-1.234 " + degC,
       true},
      {"DT 4000 ZC hFE",
       20,
       [] {
         auto f = SegmentFrame(0, 0, 0);
         f[13] = (char)0xE2;
         return f;
       }(),
       {-1.234},
       "-1.234 hFE",
       true},
      {"DT 4000 ZC degrees",
       20,
       [] {
         auto f = SegmentFrame(0, 0, 0);
         f[13] = (char)0xE4;
         return f;
       }(),
       {-1.234},
       "-1.234 " + degC,
       true},
      {"MS-1280 fixed text 1000 Hz",
       23,
       Ms1280({0, 0xB0, 0, 0, 0x99, 0, 0x12, 0x34, 0}),
       {1000, 1234, 0},
       "1000 Hz",
       true},
      {"MS-1280 digits, sign and point",
       23,
       Ms1280({0, 1, 0x12, 0x12, 0x34, 0x04, 0x05, 0x00, 0}),
       {-123.4, 5, 0},
       "-123.4 V",
       true},
      {"MS-1280 kilohm",
       23,
       Ms1280({0, 33, 0x08, 0x12, 0x34, 0, 0, 0, 0}),
       {1234, 0, 0},
       "1.234 KOhm",
       true},
      {"MS-1280 overload keeps channel 1",
       23,
       Ms1280({0, 1, 0x20, 0, 0, 0x20, 0, 0, 0}),
       {7, 7, 5.0},
       "O.L V",
       true},
      {"MS-1280 short frame", 23, Ms1280({0, 1, 0, 0x12}), {7, 7, 7}, "", false},
      {"MS-1280 long frame", 23, std::string(10, '\x01'), {7, 7, 7}, "----", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Parser(c.type);
    ASSERT_EQ(p->Values.size(), c.values.size());
    for (double& v : p->Values) v = 7;
    p->Frame = c.frame;
    EXPECT_EQ(p->ParseFrame(), c.decodes);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(p->Values[i], c.values[i], 1e-9) << i;
    EXPECT_EQ(p->DisplayText, c.display);
  }
}

TEST(SegmentMeters, ThousandsTextGroupsTheDigits) {
  EXPECT_EQ(MeterThousandsText(1234567.5), "1,234,567.500");
  EXPECT_EQ(MeterThousandsText(-0.5), "-0.500");
  EXPECT_EQ(MeterThousandsText(999), "999.000");
  EXPECT_EQ(MeterThousandsText(-0.0001), "0.000");
}

TEST(SegmentMeters, Vc608SkipsTheFirstFrameAfterTheRangeMoves) {
  auto p = Parser(15);
  auto& m = static_cast<THC608&>(*p);
  // 1.2345 V: digits 1 2 3 4 5, point after digit 1 (bit 52), V (bit 114).
  auto frame = [](int pointBit, std::initializer_list<int> more) {
    std::vector<int> bits{pointBit};
    int firsts[5] = {45, 53, 61, 89, 97};
    for (int k = 0; k < 5; ++k)
      for (int b : Hc608Digit(firsts[k], k + 1)) bits.push_back(b);
    bits.insert(bits.end(), more);
    uint8_t bytes[15] = {};
    for (int n : bits) bytes[(n - 1) / 8] |= (uint8_t)(1 << ((n - 1) % 8));
    return std::string((const char*)bytes, 15);
  };
  m.Frame = frame(52, {114});
  EXPECT_TRUE(m.ParseFrame());
  EXPECT_EQ(m.Values[0], 0);  // the point moved from "none" to 1: not used
  EXPECT_EQ(m.ParseFrame(), true);
  EXPECT_DOUBLE_EQ(m.Values[0], 1.2345);
  EXPECT_EQ(m.DisplayText, "1.2345 V");
  m.Frame = frame(60, {114, 119, 43});  // -12.345 mV, the point moved
  m.ParseFrame();
  EXPECT_DOUBLE_EQ(m.Values[0], 1.2345);
  m.ParseFrame();
  EXPECT_DOUBLE_EQ(m.Values[0], -0.012345);
  EXPECT_EQ(m.DisplayText, "-12.345 mV");
  // An unreadable digit (the old 7 pattern 0x07 is none on this meter).
  m.Frame = frame(60, {114});
  m.Frame[11] = 0;  // digit 4 off reads 0; clear digit 5's bits 97..103 partly
  m.Frame[12] = 0x01;
  m.ParseFrame();
  EXPECT_EQ(m.DisplayText, " O.L V");
  EXPECT_EQ(m.Values[0], 0);
}

// ---- on a fake line, through the device ----

namespace {

struct SegmentRig {
  FakeSerialLines lines;
  std::unique_ptr<DriverHarness> h;
  explicit SegmentRig(const char* meter) {
    auto d = std::make_unique<TDMMInterface>();
    d->Name = meter;
    d->SetMeterType(d->DeviceTypeOfName(meter));
    d->SelectCom(6);
    h = std::make_unique<DriverHarness>(std::move(d));
    h->Start();
  }
  TSerialMultimeter& P() { return h->DeviceAs<TDMMInterface>().Parser(); }
  serial::FakeSerialPort& Line() { return *lines.Line(6); }
  void Feed(const std::string& s) { Line().Feed(Bytes(s.begin(), s.end())); }
  long double Value() { return h->DeviceInput(0); }
  long double Error() { return h->DeviceInput(P().KanalAnz()); }
};

}  // namespace

TEST(SegmentMeters, Va18bPollSyncsTakesBothFramesAndZeroesAfterThreeSilentSeconds) {
  SegmentRig rig("VA18B");
  ASSERT_NE(rig.lines.Line(6), nullptr);
  std::string first = SegmentFrame(), second = SegmentFrame(0, 0x08);
  first[13] = second[13] = (char)0xE0;
  rig.Feed(std::string("\x01\x55\xE0", 3) + first + second);
  rig.h->Clock.AdvanceMs(300);
  rig.h->Step();
  EXPECT_NEAR((double)rig.Value(), -0.001234, 1e-12);  // the second frame's value stands
  EXPECT_EQ(rig.Error(), 0);
  // A frame split between two polls.
  rig.Feed(first.substr(0, 6));
  rig.h->Clock.AdvanceMs(300);
  rig.h->Step();
  rig.Feed(first.substr(6));
  rig.h->Clock.AdvanceMs(300);
  rig.h->Step();
  EXPECT_NEAR((double)rig.Value(), -1.234, 1e-12);
  // Garbage frames nothing; an endless run of it is not kept.
  std::string junk;
  for (int i = 0; i < 5000; ++i) junk.push_back(char((i * 37 + 5) & 0xFF));
  for (int tick = 1; tick <= 10; ++tick) {
    rig.Feed(junk);
    rig.h->Clock.AdvanceMs(300);
    rig.h->Step();
    EXPECT_LE(rig.P().Frame.size(), 2048u);
    EXPECT_EQ(rig.Error(), tick < 10 ? 0 : 5.0L) << tick;
  }
  EXPECT_EQ(rig.Value(), 0);  // ten silent polls zero the value
}

TEST(SegmentMeters, Dt4000zcAndVc608ReadAsBytesArrive) {
  SegmentRig dt("DT 4000 ZC");
  std::string f = SegmentFrame();
  f[13] = (char)0xE0;
  dt.Feed("\x02" + f.substr(0, 9));
  dt.h->Step();
  EXPECT_EQ(dt.Error(), 5.0L);
  dt.Feed(f.substr(9));
  dt.h->Step();
  EXPECT_NEAR((double)dt.Value(), -1.234, 1e-12);
  EXPECT_EQ(dt.Error(), 0);

  SegmentRig vc("VC 608");
  std::vector<int> bits{52, 114};
  int firsts[5] = {45, 53, 61, 89, 97};
  for (int k = 0; k < 5; ++k)
    for (int b : Hc608Digit(firsts[k], (k + 6) % 10)) bits.push_back(b);
  std::string text = Hc608Text(bits);
  vc.Feed("noise" + text.substr(0, 10));
  vc.h->Step();
  vc.Feed(text.substr(10) + text);  // the first frame sets the point, the second reads
  vc.h->Step();
  EXPECT_DOUBLE_EQ((double)vc.Value(), 6.7890);
  EXPECT_EQ(vc.P().DisplayText, "6.7890 V");
  EXPECT_EQ(vc.Error(), 0);
  // Characters without an end are capped.
  vc.Feed(std::string(5000, '0'));
  vc.h->Step();
  EXPECT_LE(static_cast<THC608&>(vc.P()).RawText.size(), 2048u);
}

TEST(SegmentMeters, Ms1280AsksAfterEachFrameAndAnOversizedOneRaisesError) {
  SegmentRig rig("MS-1280");
  std::string good = Ms1280({0, 0xB0, 0, 0, 0x99, 0, 0, 0, 0});
  rig.Feed(good);
  rig.h->Step();
  rig.h->Clock.AdvanceMs(200);
  rig.h->Step();
  EXPECT_EQ(rig.Value(), 1000);
  EXPECT_EQ(rig.Error(), 0);
  EXPECT_EQ(rig.Line().Written.back(), 'D');
  rig.Feed(good + "x");
  rig.h->Step();
  rig.h->Clock.AdvanceMs(200);
  rig.h->Step();
  EXPECT_EQ(rig.P().DisplayText, "----");
  EXPECT_EQ(rig.Error(), 5.0L);
  EXPECT_EQ(rig.Value(), 1000);
  rig.Feed(good);
  rig.h->Step();
  rig.h->Clock.AdvanceMs(200);
  rig.h->Step();
  EXPECT_EQ(rig.Error(), 0);
}

// ---- against the scripted responder on a pseudo-terminal ----

TEST(SegmentMetersOnPty, Vc820FramesSplitGarbageAndSilence) {
  SerialOnPty<TDMMInterface> m(12);
  m.UseMeter("VC 820");
  ASSERT_TRUE(m.Start());
  auto frameCycle = [&](const responder::Bytes& bytes) {
    m.Send(bytes);
    m.Step();  // the first bytes start the collect interval
    m.Advance(200);
    m.Step();
  };
  std::string f = SegmentFrame();
  responder::Bytes frame(f.begin(), f.end());
  frameCycle(frame);
  EXPECT_EQ(m.In(0), (long double)-1.234);
  EXPECT_EQ(m.In(1), 0);
  EXPECT_EQ(m.D().Parser().DisplayText, "DC -1.234 V");
  // Split in two writes inside one collect interval.
  std::string s = SegmentFrame(0, 0x08);
  m.Send(s.substr(0, 5));
  m.Step();
  m.Send(s.substr(5));
  m.Step();
  m.Advance(200);
  m.Step();
  EXPECT_NEAR((double)m.In(0), -0.001234, 1e-12);
  // Garbage: no value passes, and the watchdog raises "Error".
  responder::Bytes junk;
  for (int i = 0; i < 40; ++i) junk.push_back((uint8_t)((i * 37 + 5) & 0xFF));
  frameCycle(junk);
  EXPECT_NEAR((double)m.In(0), -0.001234, 1e-12);
  m.Advance(2000);
  m.Step();
  m.Advance(2000);
  m.Step();
  EXPECT_EQ(m.In(1), 5.0L);
  // Silence zeroes the value after the second interval.
  m.Advance(2000);
  m.Step();
  EXPECT_EQ(m.In(0), 0);
  frameCycle(frame);
  EXPECT_EQ(m.In(1), 0);
  EXPECT_EQ(m.In(0), (long double)-1.234);
}
