/*
 * Checks how a TPin filters, scales, copies and stores its value, and then the rounding, checksum
 * and driver-warning helpers. Values go in through SetValue, SetBool or SetRaw and are compared
 * with what the getters and the public fields give. The record tests send a pin through Record
 * into bytes and through ReadBack into another pin, or write the bytes by hand to get older or
 * malformed records. Clock, desktop and language are replaced by local objects within the tests
 * that need them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hardware/Io_ports.h"
#include "platform/TimeSource.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"
#include "support/StateScope.h"

namespace {

// Takes the pin by non-const reference because writing can change its name. The inner block ends
// the writer before the bytes are taken.
std::vector<uint8_t> Record(TPin& pin) {
  TMemoryStream s;
  {
    TWriter w(s);
    pin.Write(s, w);
  }
  return s.Bytes();
}

// `start` is a copy that supplies whatever the read leaves alone, such as the names when `full` is
// false.
TPin ReadBack(const std::vector<uint8_t>& bytes, bool full = true, TPin start = TPin()) {
  TMemoryStream s(bytes);
  TReader r(s);
  start.Read(s, r, full);
  return start;
}

}  // namespace

TEST(Channel, MedianOfThreeKeepsOutliersAway) {
  TPin p;
  p.HistoryLength = 3;
  p.SetValue(1);
  p.SetValue(100);
  // The first write fills the history with 1, 1, 1; then it holds 100, 1, 1 and now 2, 100, 1. The
  // median is 2, where a mean would be above 34.
  p.SetValue(2);
  EXPECT_EQ(p.GetValue(), 2);
  p.SetValue(3);  // 100, 2, 3
  EXPECT_EQ(p.GetValue(), 3);
  EXPECT_EQ(p.Value, 3);
  ASSERT_EQ(p.History.size(), 3u);
  EXPECT_EQ(p.History[0], 3);  // newest first
  EXPECT_EQ(p.History[1], 2);
  EXPECT_EQ(p.History[2], 100);

  // A shorter history takes effect at the next write.
  p.HistoryLength = 0;
  EXPECT_EQ(p.GetValue(), 3);
  p.SetValue(7);
  EXPECT_TRUE(p.History.empty());
  EXPECT_EQ(p.GetValue(), 7);
}

// If the other places started at zero, the median of 4, 0, 0 would be 0 and the first value would
// be lost.
TEST(Channel, FirstWriteOfAHistoryFillsIt) {
  TPin p;
  p.HistoryLength = 3;
  p.SetValue(4);
  EXPECT_EQ(p.History, (std::vector<Extended>{4, 4, 4}));
  EXPECT_EQ(p.GetValue(), 4);
}

TEST(Channel, BoolsAndStamps) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  TPin p;
  // The threshold itself still reads as false; only a value above 2.5 is true.
  p.SetValue(2.5L);
  EXPECT_FALSE(p.GetBool());
  p.SetValue(2.5000001L);
  EXPECT_TRUE(p.GetBool());
  // The clock moves before each of the next two writes, so a stamp left from an earlier write
  // cannot match.
  clock.AdvanceMs(2);
  p.SetBool(true);
  EXPECT_EQ(p.Value, 5.0L);
  EXPECT_EQ(p.Stamp, clock.Counter());
  clock.AdvanceMs(1);
  p.SetRaw(10);
  EXPECT_EQ(p.Stamp, clock.Counter());
}

TEST(Channel, RawScaleClampsAndRoundsHalfToEven) {
  TPin p;
  p.RangeMin = 0;
  p.RangeMax = 255;
  p.RawMin = 0;
  p.RawMax = 255;
  // With equal ranges the raw number is the rounded value: both halves go to the even neighbour,
  // and 300 and -4 stop at the ends.
  struct Case {
    Extended value;
    Word raw;
  } cases[] = {{127.5L, 128}, {126.5L, 126}, {300, 255}, {-4, 0}, {12.4L, 12}};
  for (const Case& c : cases) {
    p.SetValue(c.value);
    EXPECT_EQ(p.GetRaw(), c.raw) << (double)c.value;
  }
  // NaN fails every ordered comparison, so a clamp alone would not catch it; it has to come out as
  // 0.
  p.SetValue(std::numeric_limits<Extended>::quiet_NaN());
  EXPECT_EQ(p.GetRaw(), 0);

  // 0..10 V over a 12-bit converter.
  p.RangeMax = 10;
  p.RawMax = 4095;
  p.SetRaw(4095);
  EXPECT_EQ(p.Value, 10);
  p.SetRaw(0);
  EXPECT_EQ(p.Value, 0);
  p.SetValue(5);
  EXPECT_EQ(p.GetRaw(), 2048);  // 2047.5 rounds to even
  EXPECT_EQ(p.GetRounded(), 5);
}

TEST(Channel, AssignCopiesDescriptionNotState) {
  TPin a;
  a.Name = "Bit 3";
  a.ShortName = "DO3";
  a.RangeMax = 5;
  a.RangeEditable = true;
  a.RawMax = 1023;
  a.Factor = 2;
  a.Offset = 1;
  a.IsOutput = 1;
  a.Options = {1, 2, 3};
  a.Settings[10] = 77;
  // From here on, apart from the assignment of b, the fields are state. Each gets a value other
  // than its default, so that a copied one would show.
  a.Value = 4;
  a.Text = "x";
  a.Used = true;
  a.HistoryLength = 3;
  a.PortIndex = 2;
  a.LastValue = 9;
  TPin b;
  b.Assign(a);
  EXPECT_EQ(b.Name, "Bit 3");
  EXPECT_EQ(b.RawMax, 1023);
  EXPECT_EQ(b.Factor, 2);
  EXPECT_EQ(b.Options[2], 3);
  EXPECT_EQ(b.Settings[10], 77);
  EXPECT_EQ(b.IsOutput, 1);
  EXPECT_EQ(b.Value, 0);
  EXPECT_EQ(b.Text, "");
  EXPECT_FALSE(b.Used);
  EXPECT_EQ(b.HistoryLength, 0);
  EXPECT_EQ(b.PortIndex, 0);
  EXPECT_EQ(b.LastValue, 0);
}

TEST(Channel, RecordBytesAndRoundTrip) {
  TPin p;
  p.Name = "Bit 0";
  p.ShortName = "DO0";
  p.RangeMax = 5;
  p.RawMax = 255;
  p.IsOutput = 1;
  // 300 does not fit in one byte and takes three with its tag, as RawMax 255 does because the
  // short form is signed. The sum below comes to 110 bytes.
  p.Settings[0] = 300;
  p.SetValue(5);
  std::vector<uint8_t> bytes = Record(p);
  // String "Bit 0^1", String "DO0", Integer 0, Integer 0 ...
  std::vector<uint8_t> head = {6, 7, 'B', 'i', 't', ' ', '0', '^', '1',
                               6, 3, 'D', 'O', '0', 2,   0,   2,   0};
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + (long)head.size()), head);
  // 27 tagged values: 2 strings, 4 floats of 11 bytes + RangeMin/Max/Value/Factor/Offset...
  // The 12 integers after Offset: IsOutput, 3 options, 11 settings (one of them 300 in 2 bytes).
  EXPECT_EQ(bytes.size(),
            9u + 5 + 2 + 2 + 11 + 11 + 1 + 11 + 2 + 3 + 11 + 11 + 2 + 3 * 2 + 10 * 2 + 3);

  TPin q = ReadBack(bytes);
  EXPECT_EQ(q.Name, "Bit 0");
  EXPECT_EQ(q.ShortName, "DO0");
  EXPECT_EQ(q.Value, 5);
  EXPECT_EQ(q.RawMax, 255);
  EXPECT_EQ(q.IsOutput, 1);
  EXPECT_EQ(q.Settings[0], 300);
  // Writing the pin again also covers the fields not compared one by one.
  EXPECT_EQ(Record(q), bytes);

  // Without full the channel keeps its own names.
  TPin named;
  named.Name = "Mein Kanal";
  named.ShortName = "K1";
  TPin kept = ReadBack(bytes, false, named);
  EXPECT_EQ(kept.Name, "Mein Kanal");
  EXPECT_EQ(kept.ShortName, "K1");
  EXPECT_EQ(kept.Value, 5);
}

// The caret separates the name from the version in the record, so it cannot stay in a name.
// Writing changes the pin itself, not just the stored text.
TEST(Channel, CaretInANameBecomesABlank) {
  TPin p;
  p.Name = "A^B";
  std::vector<uint8_t> bytes = Record(p);
  EXPECT_EQ(p.Name, "A B");
  EXPECT_EQ(ReadBack(bytes).Name, "A B");
}

TEST(Channel, VersionZeroRecordHasNoCalibrationFields) {
  TMemoryStream s;
  {
    TWriter w(s);
    // A name without a caret and number marks version 0.
    w.WriteString("Alt");
    w.WriteString("A0");
    w.WriteInteger(1);
    w.WriteInteger(2);
    w.WriteFloat(0);
    w.WriteFloat(10);
    w.WriteBoolean(true);
    w.WriteFloat(3.5L);
    w.WriteInteger(0);
    w.WriteInteger(1023);
    w.WriteString("next");  // what follows the record
  }
  s.Seek(0);
  TReader r(s);
  TPin p;
  // Set to other values first, to show that the read puts back 1 and 0 for fields the record
  // lacks.
  p.Factor = 9;
  p.Settings[3] = 4;
  p.Read(s, r, true);
  EXPECT_EQ(p.Name, "Alt");
  EXPECT_EQ(p.RawMax, 1023);
  EXPECT_EQ(p.Factor, 1.0L);
  EXPECT_EQ(p.Settings[3], 0);
  // Reading the following string proves that the read stopped exactly at the end of the old
  // record.
  EXPECT_EQ(r.ReadString(), "next");
}

TEST(Channel, MalformedVersionIsAReadError) {
  // What follows the caret must be a whole number: a letter, nothing at all and a fraction are
  // each refused.
  for (const char* field : {"Bit 0^x", "Bit 0^", "Bit 0^1.5"}) {
    TMemoryStream s;
    {
      TWriter w(s);
      w.WriteString(field);
      w.WriteString("DO0");
    }
    s.Seek(0);
    TReader r(s);
    TPin p;
    EXPECT_THROW(p.Read(s, r, true), EReadError) << field;
  }
}

TEST(HardwareUtilities, RoundSignificant) {
  EXPECT_NEAR((double)RoundSignificant(3, 0.0012345L), 0.00123, 1e-15);
  EXPECT_NEAR((double)RoundSignificant(2, 12345.0L), 12000.0, 1e-9);
  // Three digits of -2.345 mean rounding -234.5, which goes to the even -234.
  EXPECT_NEAR((double)RoundSignificant(3, -2.345L), -2.34, 1e-12);  // halves to even
  EXPECT_EQ(RoundSignificant(12, 0.0012345L), 0.0012345L);
  // Zero digits leave the value unrounded.
  EXPECT_EQ(RoundSignificant(0, 5.5L), 5.5L);
  EXPECT_EQ(RoundSignificant(3, 0), 0);
}

TEST(HardwareUtilities, Crc16OfModbusCheckString) {
  Word crc = 0xFFFF;
  for (char c : std::string("123456789")) Crc16Update((uint8_t)c, crc);
  // 0x4B37 is the published check value of CRC-16/MODBUS for these nine digits with the start
  // value 0xFFFF.
  EXPECT_EQ(crc, 0x4B37);
}

TEST(HardwareUtilities, DriverMissingWarningInEveryLanguage) {
  std::vector<std::pair<std::string, std::string>> shown;
  TScriptedDesktop old;
  old.OnWarning = [&](const std::string& t, const std::string& x) { shown.emplace_back(t, x); };
  // The language scope lasts for one pass, so each warning is built in its own language: German,
  // English, French.
  for (uint8_t l : {0, 1, 2}) {
    LanguageScope language(l);
    ShowDriverMissing("K8055");
  }
  old.OnWarning = nullptr;
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].first, "K8055");
  EXPECT_EQ(
      shown[0].second,
      "F\xFCr dieses Ger\xE4t ist der Treiber des Herstellers erforderlich.\rInstallieren Sie "
      "die Software des Ger\xE4teherstellers");
  EXPECT_EQ(shown[1].second,
            "This device needs a device driver.\rInstall the software delivered from the device "
            "manufacturer.");
  EXPECT_EQ(shown[2].second, "Installez le logiciel depuis le CD livr\xE9 avec le module.");
}
