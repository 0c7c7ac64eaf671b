// The decoders of the devices that only listen, as pure functions of the bytes they received:
// tables of frames and lines against the values the instruments show.
#include <gtest/gtest.h>

#include <cmath>

#include "drivers/serial/IO_HygroSens.h"
#include "drivers/serial/SerialLine.h"
#include "support/SerialResponder.h"
#include "drivers/serial/IO_Wettersensor.h"
#include "drivers/serial/Io_Voltcraft_AN80.h"
#include "drivers/serial/Io_Voltcraft_IR365RF.h"
#include "drivers/serial/Io_Voltcraft_LCR_4080.h"
#include "drivers/serial/io_ELV_SLA1.h"
#include "drivers/serial/io_IBP.h"
#include "drivers/serial/io_User.h"

namespace {
using V = std::vector<Extended>;

void ExpectValues(const V& got, const V& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR((double)got[i], (double)want[i], 1e-9) << what << " pin " << i;
}
}  // namespace

TEST(ListenerFrames, WeatherSensorKindsAndValues) {
  struct Case {
    int code;
    std::array<uint8_t, 5> data;
    V values;
  } cases[] = {
      {5, {0x00, 0x57, 0, 0, 0}, {8.7L}},                     // 0xD7 arrives without its top bit
      {5, {0x7F, 0x7F, 0, 0, 0}, {-0.1L}},                    // bit 6: 13-bit negative
      {17, {0x01, 0x10, 55, 0, 0}, {14.4L, 55}},              // outdoor with humidity
      {33, {0x1F, 0x05, 0, 0, 0}, {15 * 128 + 5}},            // rain counter: low nibble only
      {50, {0x00, 0x64, 0x07, 0x02, 0x0D}, {10.0L, 269, 3}},  // wind: speed, direction, variation
      {66, {0x00, 0xC8, 40, 0x47, 0x7F}, {20.0L, 40, 7 * 128 + 127 - 8192}},  // indoor pressure
      {90, {0x01, 0x10, 2, 0, 0}, {14400}},                                   // luminosity x100
      {105, {0x00, 0x05, 3, 0, 0}, {5000}},                                   // pyranometer x1000
      {127, {0x09, 0x0A, 0x0B, 0x0C, 0x7F}, {1, 2, 3, 4, 7}},  // remote control: low three bits
      {80, {1, 2, 3, 4, 5}, {}},                               // no kind: nothing
  };
  for (const Case& c : cases)
    ExpectValues(DecodeWeatherFrame(c.code, c.data), c.values, std::to_string(c.code));
  for (auto [code, kind] : {std::pair{127, 0},
                            {0, 1},
                            {15, 2},
                            {31, 4},
                            {63, 8},
                            {79, 10},
                            {88, 11},
                            {111, 12},
                            {80, -1},
                            {96, -1},
                            {112, -1},
                            {126, -1}})
    EXPECT_EQ(WeatherSensorKind(code), kind) << code;
}

// The receiver's frames, fed to an outdoor sensor of code 5 one byte a step.
TEST(ListenerFrames, WeatherFrameAssemblyNeedsEtxInPositionEight) {
  struct Case {
    const char* what;
    const char* bytes;
    double temperature;
  } cases[] = {
      {"a telegram, each byte without its top bit", "02 85 00 D7 00 00 00 03", 8.7},
      {"an ETX before position eight completes nothing", "02 05 00 57 03", 0},
      {"an ETX with its top bit set is no ETX", "02 05 00 57 00 00 00 83", 0},
      {"the next STX starts again", "02 05 00 11 02 05 00 57 00 00 00 03", 8.7},
      {"garbage before a frame is overwritten by it", "41 42 02 05 00 57 00 00 00 03", 8.7},
      {"another sensor's telegram", "02 06 00 57 00 00 00 03", 0},
      {"eight bytes after a telegram are a frame of their own, STX or not",
       "02 06 00 00 00 00 00 03 41 05 00 57 00 00 00 03", 8.7},
      {"noise after a telegram that puts the code in position 2 is none",
       "02 06 00 57 00 00 00 03 41 05", 0},
  };
  for (const Case& c : cases) {
    WeatherFrame() = TWeatherFrame{};
    FakeSerialLines lines;
    TWettersensor w;
    w.SelectCom(3);
    w.InPort().SetSensorCode(5);
    w.SimStart();
    responder::Bytes bytes = responder::HexBytes(c.bytes);
    lines.Line(3)->Feed(bytes);
    for (size_t i = 0; i < bytes.size(); ++i) w.InPort().MachEsJetzt();
    EXPECT_NEAR((double)w.InPort().Pins[0]->Value, c.temperature, 1e-12) << c.what;
    w.SimStop();
  }
}

// A sensor with no line takes none of the telegrams another one's line brought.
TEST(ListenerFrames, AWeatherSensorWithoutALineTakesNoTelegram) {
  WeatherFrame() = TWeatherFrame{};
  FakeSerialLines lines;
  TWettersensor on, off;
  on.SelectCom(3);
  on.InPort().SetSensorCode(5);
  off.InPort().SetSensorCode(5);
  on.SimStart();
  off.SimStart();
  lines.Line(3)->Feed(responder::HexBytes("02 05 00 57 00 00 00 03"));
  for (int i = 0; i < 8; ++i) {
    on.InPort().MachEsJetzt();
    off.InPort().MachEsJetzt();
  }
  EXPECT_NEAR((double)on.InPort().Pins[0]->Value, 8.7, 1e-12);
  EXPECT_EQ(off.InPort().Pins[0]->Value, 0);
  on.SimStop();
  off.SimStop();
}

TEST(ListenerFrames, FieldLinesOfTheUserDeviceAndTheIbp) {
  struct Case {
    const char* line;
    size_t channels;
    V values;
  } user[] = {
      {"1.5\\2,25\\ 7", 3, {1.5L, 2.25L, 7}}, {"12", 3, {12, 0, 0}},
      {"ab\\cd\\ef\\gh", 2, {0, 0}},          {"3.3", 1, {3.3L}},
      {"$1F\\TRUE\\FALSE", 3, {31, 5, 0}},    {"\\\\4", 3, {0, 0, 4}},
  };
  for (const Case& c : user) ExpectValues(ParseUserLine(c.line, c.channels), c.values, c.line);
  ExpectValues(ParseIbpLine("1.2/3,4/5\r\n", 3), {1.2L, 3.4L, 5}, "ibp");
  ExpectValues(ParseIbpLine("9.5\r\n", 3), {9.5L, 0, 0}, "ibp one value");
}

TEST(ListenerFrames, HygroSensHexFields) {
  EXPECT_EQ(HygroHex("V01FF9C", 4, 7), 0xFF9Cu);
  EXPECT_EQ(HygroHex("V01FF9C", 2, 3), 1u);
  EXPECT_EQ(HygroHex("VxyFF9C", 2, 3), 0u);  // no hex digits count 0
  EXPECT_EQ(HygroHex("V01", 4, 7), 0u);      // past the end
}

TEST(ListenerFrames, Sla1FramesAndTheirChannel) {
  auto frame = [](std::initializer_list<uint8_t> b) { return std::string(b.begin(), b.end()); };
  auto r = DecodeSla1Frame(frame({0x02, 0x01, 0x55, 0x55, 0xE8, 0x03, 0x00, 0x00, 0x03}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Channel, 1);
  EXPECT_EQ(r->Value, 10.0L);
  r = DecodeSla1Frame(frame({0x02, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x03}));
  ASSERT_TRUE(r);
  EXPECT_NEAR((double)r->Value, -0.01, 1e-12);
  EXPECT_FALSE(DecodeSla1Frame(frame({0x01, 0x01, 0, 0, 1, 0, 0, 0, 0x03})));  // no STX
  EXPECT_FALSE(DecodeSla1Frame(frame({0x02, 0x04, 0, 0, 1, 0, 0, 0, 0x03})));  // no such channel
  EXPECT_FALSE(DecodeSla1Frame(frame({0x02, 0x01, 0, 0x03})));                 // too short

  // DLE escapes, byte by byte as they arrive.
  TELV_SLA1DInPort port;
  auto feed = [&](std::initializer_list<uint8_t> bytes) {
    bool set = false;
    for (uint8_t b : bytes) set = port.TakeBytes(std::string(1, (char)b)) || set;
    return set;
  };
  // A value byte 03 travels as 10 03 and ends nothing; 10 travels as 10 10.
  EXPECT_TRUE(feed({0x02, 0x00, 0, 0, 0x10, 0x03, 0x10, 0x10, 0x00, 0x00, 0x03}));
  EXPECT_NEAR((double)port.Pins[0]->Value, 40.99, 1e-12);  // 0x1003
  // An escaped DLE as the last value byte still lets the ETX end the frame.
  EXPECT_TRUE(feed({0x02, 0x02, 0, 0, 0x00, 0x00, 0x00, 0x10, 0x10, 0x03}));
  EXPECT_NEAR((double)port.Pins[2]->Value, 2684354.56, 1e-6);  // 0x10000000
  // Bytes without an end are dropped once they cannot be a frame.
  for (int i = 0; i < 200; ++i) port.TakeBytes("A");
  EXPECT_LE(port.Frame.size(), kSla1FrameCap + 1);
}

TEST(ListenerFrames, An80Frames) {
  struct Case {
    const char* frame;
    bool speed;
    Extended value, unit;
  } cases[] = {
      {"xxx08010000012300", true, 0, 0},  // 17 characters: not a frame
      {"xxx0801000001230", true, 12.3L, 0},       {"xxx0212000010500", false, -10.5L, 0},
      {"xxx0103000123450", false, 12.345L, 5.0L}, {"xxx0904000123450", true, 1.2345L, 3},
      {"xxx1000000000420", true, 42, 4},          {"xxx1109000000420", true, 42, 2},
      {"xxx1201000000420", true, 4.2L, 1},
  };
  EXPECT_FALSE(DecodeAn80Frame(cases[0].frame));
  for (size_t i = 1; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    auto r = DecodeAn80Frame(c.frame);
    ASSERT_TRUE(r) << c.frame;
    EXPECT_EQ(r->IsSpeed, c.speed) << c.frame;
    EXPECT_NEAR((double)r->Value, (double)c.value, 1e-12) << c.frame;
    EXPECT_EQ(r->Unit, c.unit) << c.frame;
  }
  EXPECT_FALSE(DecodeAn80Frame("xxx0501000012300"));  // a code of neither kind
  EXPECT_FALSE(DecodeAn80Frame("xxx08010000x2300"));  // digits that are no number
}

TEST(ListenerFrames, Ir365Nibbles) {
  // Nibbles 1..14: mode in 2, temperature low byte in 5-6, high byte in 7-8, flags in 10.
  auto frame = [](int mode, int n5, int n6, int n7, int n8, int n10) {
    std::string s(14, '\0');
    s[1] = (char)mode, s[4] = (char)n5, s[5] = (char)n6, s[6] = (char)n7, s[7] = (char)n8,
    s[9] = (char)n10;
    return s;
  };
  auto r = DecodeIr365Frame(frame(3, 2, 1, 0, 0, 4));
  ASSERT_TRUE(r);
  EXPECT_NEAR((double)r->Temperature, 3.3, 1e-12);
  EXPECT_TRUE(r->Fahrenheit);
  EXPECT_EQ(r->Mode, 3);
  r = DecodeIr365Frame(frame(0, 0xE, 8, 0, 1, 1));  // 0x01E8 = 488, negative
  ASSERT_TRUE(r);
  EXPECT_NEAR((double)r->Temperature, -48.8, 1e-12);
  EXPECT_FALSE(r->Fahrenheit);
  EXPECT_FALSE(DecodeIr365Frame(std::string(13, '\0')));
}

TEST(ListenerFrames, Lcr4080Display) {
  // Positions 0..36 (and two more to 39): functions, frequency, P/A, main digits and range,
  // secondary, unused, D, Q, flags.
  auto frame = [](const char* head, const char* main, char range, const char* sub, char subRange,
                  const char* d = "0000", char dRange = '1', const char* q = "0000",
                  char qRange = '1', const char* flags = "SFHARLTBAB") {
    return std::string(head) + main + range + sub + subRange + "0" + d + dRange + q + qRange +
           flags + "\r\n";
  };
  struct Case {
    std::string frame;
    int pin;
    Extended value;
  } cases[] = {
      {frame("CDAPA", "01000", '2', "1234", '1'), 0, 1.0e-8L},    // 010.00 nF
      {frame("RQBPA", "12345", '4', "1234", '1'), 0, 123.45e3L},  // 123.45 kohm
      {frame("LQBPA", "12345", '6', "1234", '1'), 0, 12345},      // no point
      {frame("LQAPA", "12345", '0', "1234", '1'), 0, 1234.5e-6L},
      {frame("CDBPA", "12345", '6', "1234", '1'), 0, 12.345e-3L},
      {frame("CDAPA", "12345", '7', "1234", '1'), 0, 0.12345L},
      {frame("CDAPA", "01000", '2', "1234", '1'), 5, 123.4L},  // range 1: the point 4th
      {frame("CDAPA", "01000", '2', "1234", '3'), 5, 1.234L},  // range 3: the point 2nd
      {frame("CRAPA", "01000", '2', "1234", '4'), 5, 123.4L},  // .1234, R in range 4: x1000
      {frame("CDAPA", "01000", '2', "1234", '2', "0567", '3', "0890", '2'), 12, 0.567L},
      {frame("CDAPA", "01000", '2', "1234", '2', "0567", '3', "0890", '2'), 10, 8.9L},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Lcr4080FrameValid(c.frame)) << c.frame;
    auto v = DecodeLcr4080Frame(c.frame);
    EXPECT_NEAR((double)v[(size_t)c.pin], (double)c.value, std::fabs((double)c.value) * 1e-12)
        << c.frame;
  }
  auto v = DecodeLcr4080Frame(frame("CDAPA", "91000", '2', "1234", '9', "0000", '9', "0000", '1'));
  EXPECT_EQ(v[1], 5.0L);   // main overflow
  EXPECT_EQ(v[6], 5.0L);   // sub overflow
  EXPECT_EQ(v[13], 5.0L);  // D overflow
  EXPECT_EQ(v[11], 0);
  EXPECT_EQ(v[3], 5.0L);   // C mode
  EXPECT_EQ(v[8], 5.0L);   // D mode
  EXPECT_EQ(v[14], 5.0L);  // 1 kHz
  EXPECT_EQ(v[15], 5.0L);  // parallel
  EXPECT_EQ(v[16], 5.0L);  // auto
  EXPECT_EQ(v[17], 5.0L);  // SET
  EXPECT_EQ(v[20], 'A');   // value type: the character
  EXPECT_EQ(v[22], 5.0L);  // LIMITS
  EXPECT_EQ(v[23], 'T');   // TOL: the character
  EXPECT_EQ(v[26], 5.0L);  // LOW BAT
  EXPECT_FALSE(Lcr4080FrameValid(std::string(39, 'x')));
  EXPECT_FALSE(Lcr4080FrameValid(frame("CDAPA", "01x00", '2', "1234", '1')));
}
