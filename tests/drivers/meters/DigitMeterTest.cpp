// The digit-code meters: frame tables without a port, the polled readers on a fake line, and
// the panel meter on a pseudo-terminal with the scripted responder.
#include <gtest/gtest.h>

#include "drivers/DriverHarness.h"
#include "drivers/meters/Io_dmm.h"
#include "drivers/meters/Mm_digit.h"
#include "drivers/serial/SerialDeviceFixture.h"
#include "drivers/serial/SerialLine.h"
#include "support/SerialOnPty.h"

namespace {

// The device is a local that is gone once the function returns, while the parser it made lives on
// with the caller. The frame tables therefore read only what can be reached from the parser
// itself.
std::unique_ptr<TSerialMultimeter> Parser(int type) {
  TDMMInterface d;
  return d.CreateMeterParser(type);
}

// Benning: range, four digits, function, status, four more bytes.
std::string Benning(char range, const char* digits, char function, uint8_t status = 0) {
  // The status goes in as a single character, so a status of 0 stays in the string as a NUL
  // instead of ending it. The frame is then always 1 + 4 + 1 + 1 + 4 = 11 bytes, provided the
  // caller passes four digits.
  return std::string(1, range) + digits + function + (char)status + "0000";
}
// DPM: range, four digits, function, status, two more bytes, CR LF.
std::string Dpm(char range, const char* digits, char function, uint8_t status = 0) {
  // This is also 1 + 4 + 1 + 1 + 2 + 2 = 11 bytes, the length of a Benning frame. That is why the
  // tests can use a Benning frame as a DPM frame that lacks only its line end.
  return std::string(1, range) + digits + function + (char)status + "00\r\n";
}
// LX 1108: 16 bytes; character 5 the lux flag, 7 the range, 12..15 the digits.
std::string Lx(char luxFlag, char range, const std::string& digits) {
  std::string f =
      "0000" + std::string(1, luxFlag) + "0" + std::string(1, range) + "0000" + digits + "\r";
  return f;
}
// GDM: number 1 in 3..8, unit 1 in 9..12, number 2 in 15..20, unit 2 in 21..24.
const std::string kGdm = "DC 1.234KOHM    50.0Hz  ";

}  // namespace

TEST(DigitMeters, FramesDecodeAsTheMetersShowThem) {
  struct Case {
    const char* what;
    int type;
    std::string frame;
    std::vector<double> values;  // all channels; 7 = unchanged
    std::string display;         // "" = unchanged
    // The result expected from ParseFrame. An unknown function or an overload still counts as
    // decoded; unreadable digits, a wrong length or a missing line end do not.
    bool decodes;
  };
  // The range character places the decimal point and the function gives the unit. Benning range
  // '4' with digits 1234 and function ';' yields 0.1234 V, shown as 123.400 mV, while range '3'
  // yields 1234 V. Status 0x04 turns the sign negative.
  Case cases[] = {
      {"Benning millivolts", 26, Benning('4', "1234", ';'), {0.1234}, "123.400 mV", true},
      {"Benning volts negative",
       26,
       Benning('3', "1234", ';', 0x04),
       {-1234},
       "-1,234.000 V",
       true},
      {"Benning kilohm", 26, Benning('2', "1234", '3'), {12340}, "12.340 KOhm", true},
      {"Benning microamps",
       26,
       Benning('1', "0500", '='),
       {5e-4},
       "500.000 \xB5"
       "A",
       true},
      {"Benning microfarad",
       26,
       Benning('4', "1000", '6'),
       {1e-5},
       "10.000 \xB5"
       "F",
       true},
      {"Benning continuity", 26, Benning('1', "0001", '5'), {0}, "0.000 Cont", true},
      {"Benning unknown function", 26, Benning('1', "0001", 'x'), {0}, "0.000 ??", true},
      {"Benning digits unreadable", 26, Benning('1', "12a4", ';'), {7}, "", false},
      {"DPM amps range 6", 25, Dpm('6', "1234", '?'), {123400000}, " 1234 A", true},
      {"DPM volts negative", 25, Dpm('2', "1234", ';', 0x04), {-12.34}, "-1234 V", true},
      {"DPM other function", 25, Dpm('2', "0012", 'x'), {12}, " 0012 ", true},
      {"DPM without CR LF", 25, Benning('2', "1234", ';'), {7}, "", false},
      {"VC 9x0 ohms use four digits", 21, "123451400", {123.4}, " 123.4 Ohm", true},
      {"VC 9x0 millivolts", 21, "123451300", {1.2345}, " 1234.5 mV", true},
      {"VC 9x0 negative", 21, "12345130\x34", {-1.2345}, "-1234.5 mV", true},
      {"VC 9x0 kilohm", 21, "123452400", {1234}, " 1.234 kOhm", true},
      {"VC 9x0 overload", 21, "1:3451300", {0}, " O.L mV", true},
      {"VC 9x0 degrees",
       21,
       "021500600",
       {215},
       " 0215.0 \xB0"
       "C",
       true},
      {"VC 9x0 too short", 21, "12345130", {7}, "", false},
      {"VC 9x0 not nibble characters",
       21,
       "1234\x85"
       "1300",
       {7},
       "",
       false},
      {"LX 1108 lux", 22, Lx('5', '1', "1234"), {123.4, 0, 0, 5.0}, "123.4 Lux", true},
      {"LX 1108 foot-candles x100", 22, Lx('0', '8', "0012"), {1200, 0, 0, 0}, "001200 Fc", true},
      {"LX 1108 overrange",
       22,
       Lx('5', '2',
          "1\x18"
          "34"),
       {0, 5.0, 0, 5.0},
       "00.00 Lux",
       true},
      {"LX 1108 underrange",
       22,
       Lx('5', '0',
          "\x19"
          "234"),
       {0, 0, 5.0, 5.0},
       "0000 Lux",
       true},
      {"LX 1108 other range code", 22, Lx('5', '9', "0042"), {42, 0, 0, 5.0}, "0042 Lux", true},
      {"LX 1108 wrong length", 22, Lx('5', '1', "1234") + "x", {7, 7, 7, 7}, "", false},
      {"GDM kilohm and hertz", 3, kGdm, {1234, 50}, "1.234 KOhm", true},
      {"GDM not a number", 19, "DC 1.2x4V       50.0Hz  ", {7, 7}, "", false},
  };
  // Each row gets a new parser, so no value or text carries over and the rows can be reordered
  // freely.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Parser(c.type);
    // This must stop the test on a mismatch, because the loop below indexes the parser's values by
    // the size of the expected list.
    ASSERT_EQ(p->Values.size(), c.values.size());
    // No row expects 7 as a decoded value, so a channel left alone can be told from one that was
    // set to 0, as continuity and overload do.
    for (double& v : p->Values) v = 7;
    p->Frame = c.frame;
    EXPECT_EQ(p->ParseFrame(), c.decodes);
    // The tolerance is absolute. For the row expecting 123400000, neighbouring doubles lie further
    // apart than 1e-9, so that row demands an exact match.
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(p->Values[i], c.values[i], 1e-9) << i;
    EXPECT_EQ(p->DisplayText, c.display);
  }
  // These names fix the column order of the LX 1108 rows: reading, overrange, underrange, unit
  // flag. The last is 5.0 for lux and 0 for foot-candles.
  auto lx = Parser(22);
  EXPECT_EQ(lx->ChannelNames[1], "Overrange");
  EXPECT_EQ(lx->ChannelShortNames[2], "U");
  EXPECT_EQ(lx->ChannelNames[3], "Lux/Fc");
  EXPECT_TRUE(Parser(3)->Port->DuvorERO);
  EXPECT_FALSE(Parser(19)->Port->DuvorERO);
}

namespace {

template <class Device = TDMMInterface>
struct PollRig {
  // Declared before the harness, so the fake lines exist when the device opens its port and are
  // destroyed only after the device.
  FakeSerialLines lines;
  std::unique_ptr<DriverHarness> h;
  // With a null meter name the device keeps the type it was constructed with, which is what a
  // device class for one fixed meter needs.
  explicit PollRig(const char* meter) {
    auto d = std::make_unique<Device>();
    if (meter) {
      d->Name = meter;
      d->SetMeterType(d->DeviceTypeOfName(meter));
    }
    // The port has to be chosen before Start, and its number must match the Line(6) that Feed
    // writes to.
    d->SelectCom(6);
    h = std::make_unique<DriverHarness>(std::move(d));
    h->Start();
  }
  TSerialMultimeter& P() { return h->DeviceAs<Device>().Parser(); }
  // Copying by iterators keeps NUL bytes, which the status byte of most test frames is.
  void Feed(const std::string& s) { lines.Line(6)->Feed(Bytes(s.begin(), s.end())); }
  void Poll(int ms) {
    // The clock moves first, so the step that follows sees the full interval as elapsed.
    h->Clock.AdvanceMs(ms);
    h->Step();
  }
  long double Value() { return h->DeviceInput(0); }
  // The error input comes directly after the value channels, so its index equals their number.
  long double Error() { return h->DeviceInput(P().KanalAnz()); }
};

}  // namespace

TEST(DigitMeters, BenningPollMasksSevenBitsSplitsFramesAndZeroesAfterSixSeconds) {
  PollRig<> rig("Benning MM10");
  ASSERT_NE(rig.lines.Line(6), nullptr);
  std::string f = Benning('4', "1234", ';');
  std::string high = f;
  for (char& c : high) c = (char)(c | 0x80);
  // One whole frame and the first four bytes of the next, those four with bit 7 set. The poll must
  // decode the first 11 bytes and hold back the remaining four.
  rig.Feed(f + high.substr(0, 4));
  rig.Poll(300);
  EXPECT_NEAR((double)rig.Value(), 0.1234, 1e-12);
  // The held bytes are '4', '1', '2', '3' once masked, so these seven complete a frame of range
  // '4' with digits 1234. The '3' of this frame is cut off and never sent.
  rig.Feed(Benning('3', "1234", ';').substr(4) + "");  // the rest of a frame of the other range
  rig.Poll(300);
  EXPECT_EQ(rig.Error(), 0);
  // Nothing is fed from here on. Tick 19 is 5700 ms after the last data and still without error;
  // tick 20 reaches 6000 ms.
  for (int tick = 1; tick <= 20; ++tick) {
    rig.Poll(300);
    EXPECT_EQ(rig.Error(), tick < 20 ? 0 : 5.0L) << tick;
  }
  EXPECT_EQ(rig.Value(), 0);
}

TEST(DigitMeters, DpmDropsAFrameWithoutLineEndAndGdmWaitsForTheSecondStx) {
  PollRig<TTrumeter> dpm(nullptr);
  ASSERT_EQ(dpm.P().Row().Type, 25);
  // Bytes of a frame's length are data, but a frame without its line end decodes nothing.
  dpm.Feed(Benning('2', "1234", ';'));
  dpm.Poll(300);
  EXPECT_EQ(dpm.Value(), 0);
  EXPECT_EQ(dpm.Error(), 0);
  dpm.Feed(Dpm('2', "1234", ';'));
  dpm.Poll(300);
  EXPECT_NEAR((double)dpm.Value(), 12.34, 1e-12);
  EXPECT_EQ(dpm.Error(), 0);

  PollRig<> gdm("GDM 704");
  gdm.Feed("\x02" + kGdm);
  gdm.Poll(10);
  EXPECT_EQ(gdm.Value(), 0);
  EXPECT_EQ(gdm.Error(), 5.0L);
  // The second STX closes the frame before it, so the 24 characters fed earlier are decoded now.
  // The five characters after it belong to the next frame and stay in Received.
  gdm.Feed("\x02" + kGdm.substr(0, 5));
  gdm.Poll(10);
  EXPECT_EQ(gdm.Value(), 1234);
  EXPECT_EQ(gdm.P().DisplayText, "1.234 KOhm");
  EXPECT_EQ(gdm.Error(), 0);
  EXPECT_EQ(static_cast<TGDM70x&>(gdm.P()).Received, "\x02" + kGdm.substr(0, 5));
  // 100 empty polls drop the valid flag; the values stay.
  for (int i = 0; i < 101; ++i) gdm.Poll(10);
  EXPECT_EQ(gdm.Error(), 5.0L);
  EXPECT_EQ(gdm.Value(), 1234);
  // An endless line without STX is capped.
  for (int i = 0; i < 5; ++i) {
    // Five rounds bring 9995 characters, well beyond the 4096 that may be kept.
    gdm.Feed(std::string(1999, 'x'));
    gdm.Poll(10);
  }
  EXPECT_LE(static_cast<TGDM70x&>(gdm.P()).Received.size(), 4096u);
}

TEST(DigitMetersOnPty, BenningFramesSplitGarbageAndSilence) {
  SerialOnPty<TDMMInterface> m(14);
  m.UseMeter("Benning MM10");
  ASSERT_TRUE(m.Start());
  // Bytes are sent first, then the clock and the device move on, so each call amounts to one poll
  // with fresh data.
  auto send = [&](const std::string& s) {
    m.Send(s);
    m.Advance(300);
    m.Step();
  };
  std::string f = Benning('4', "1234", ';');
  send(f);
  EXPECT_NEAR((double)m.In(0), 0.1234, 1e-12);
  EXPECT_EQ(m.In(1), 0);
  // The cut falls after the function character: six bytes now, then the status and the four
  // trailing bytes. The value is checked only after the second part.
  send(Benning('2', "1234", '3').substr(0, 6));
  send(Benning('2', "1234", '3').substr(6));
  EXPECT_EQ(m.In(0), 12340);
  // Garbage in whole frames: nothing decodes, the value stays, and the frames are data all the
  // same (no silence, no "Error").
  for (int i = 0; i < 20; ++i) send("xxxxxxxxxxx");
  // The twenty garbage frames span 6000 ms, the time after which silence would have raised the
  // error and cleared the value.
  EXPECT_EQ(m.In(0), 12340);
  EXPECT_EQ(m.In(1), 0);
  // The garbage came in multiples of 11 bytes, so nothing is left over and this frame starts on a
  // frame boundary.
  send(f);
  EXPECT_NEAR((double)m.In(0), 0.1234, 1e-12);
  EXPECT_EQ(m.In(1), 0);
}
