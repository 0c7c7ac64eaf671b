/*
 * Pins the byte format that TWriter produces and TReader takes back: a tag byte, followed where
 * needed by a length and the value, with numbers stored low byte first. Written runs a writer on a
 * memory stream and returns the bytes, which are compared with literal ones or fed to a reader.
 * Both sides buffer, so a writer must be destroyed before its stream is complete, and a reader's
 * position can differ from that of the stream behind it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/ValueStream.h"

namespace {
using Bytes = std::vector<uint8_t>;

// The inner block destroys the writer, which passes its remaining bytes to the stream. Without it,
// the returned bytes could lack whatever was still in the buffer.
template <typename F>
Bytes Written(F f) {
  TMemoryStream m;
  {
    TWriter w(m, 16);
    f(w);
  }
  return m.Bytes();
}

// Integers take the smallest form that holds them: 127 fits one signed byte (tag 2), 128 needs two
// (tag 3), 100000 four (tag 4) and 2^40 eight (tag 0x13). The value decides, not the C++ type, so
// an int64_t 5 still takes one byte. Text with a character above 0x7F goes out as UTF-8, whose
// length counts bytes: Z\xE4hler has 6 characters but length 7.
TEST(ValueStream, IntegerBooleanFloatStringBytes) {
  struct Case {
    const char* what;
    Bytes got;
    Bytes want;
  };
  // 300 is too large for the one-byte length of tag 6, so tag 0x0C follows with a four-byte one:
  // 0x012C is stored as 2C 01 00 00.
  Bytes s300 = {0x0C, 0x2C, 0x01, 0x00, 0x00};
  s300.insert(s300.end(), 300, 'x');
  const Case cases[] = {
      {"127", Written([](TWriter& w) { w.WriteInteger(127); }), {0x02, 0x7F}},
      {"128", Written([](TWriter& w) { w.WriteInteger(128); }), {0x03, 0x80, 0x00}},
      {"-129", Written([](TWriter& w) { w.WriteInteger(-129); }), {0x03, 0x7F, 0xFF}},
      {"100000",
       Written([](TWriter& w) { w.WriteInteger(100000); }),
       {0x04, 0xA0, 0x86, 0x01, 0x00}},
      {"-128", Written([](TWriter& w) { w.WriteInteger(-128); }), {0x02, 0x80}},
      {"int64 small", Written([](TWriter& w) { w.WriteInteger(int64_t(5)); }), {0x02, 0x05}},
      {"int64 big",
       Written([](TWriter& w) { w.WriteInteger(int64_t(1) << 40); }),
       {0x13, 0, 0, 0, 0, 0, 0x01, 0, 0}},
      {"true", Written([](TWriter& w) { w.WriteBoolean(true); }), {0x09}},
      {"false", Written([](TWriter& w) { w.WriteBoolean(false); }), {0x08}},
      {"5.0",
       Written([](TWriter& w) { w.WriteFloat(5.0L); }),
       {0x05, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40}},
      {"abc", Written([](TWriter& w) { w.WriteString("abc"); }), {0x06, 0x03, 'a', 'b', 'c'}},
      {"empty", Written([](TWriter& w) { w.WriteString(""); }), {0x06, 0x00}},
      {"300", Written([](TWriter& w) { w.WriteString(std::string(300, 'x')); }), s300},
      {"Zaehler",
       Written([](TWriter& w) { w.WriteString("Z\xE4hler"); }),
       {0x14, 0x07, 0, 0, 0, 'Z', 0xC3, 0xA4, 'h', 'l', 'e', 'r'}},
      {"char", Written([](TWriter& w) { w.WriteChar('Q'); }), {0x06, 0x01, 'Q'}},
      {"raw",
       Written([](TWriter& w) {
         w.WriteInteger(1);
         // Write adds neither tag nor length, so these bytes sit bare between the tagged values.
         w.Write("\x01\x02", 2);
         w.WriteBoolean(true);
       }),
       {0x02, 0x01, 0x01, 0x02, 0x09}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(ValueStream, ReadsBackWhatWasWritten) {
  TMemoryStream m;
  {
    TWriter w(m, 7);  // a small buffer must not change the bytes
    w.WriteInteger(-5);
    w.WriteInteger(40000);
    w.WriteInteger(-2000000000);
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    w.WriteString("Z\xE4hler \x80");
    w.WriteString(std::string(1000, 'a'));
    w.WriteChar('z');
    w.WriteFloat(-0.1L);
  }
  m.Seek(0);
  // A ten-byte float cannot fit a 5-byte buffer at once, so refilling in the middle of a value is
  // covered too.
  TReader r(m, 5);
  EXPECT_EQ(r.ReadInteger(), -5);
  EXPECT_EQ(r.ReadInteger(), 40000);
  EXPECT_EQ(r.ReadInteger(), -2000000000);
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_FALSE(r.ReadBoolean());
  EXPECT_EQ(r.ReadString(), "Z\xE4hler \x80");
  EXPECT_EQ(r.ReadString(), std::string(1000, 'a'));
  EXPECT_EQ(r.ReadChar(), 'z');
  EXPECT_EQ(r.ReadFloat(), -0.1L);
  EXPECT_EQ(r.BytesLeft(), 0);
}

// Compares bytes because == would treat -0.0 and 0.0 as equal and would fail for NaN even when its
// bits survived.
TEST(ValueStream, ExtendedRoundTripIsBitExact) {
  const Extended values[] = {0.0L,
                             -0.0L,
                             1.0L,
                             -1.0L / 3.0L,
                             5.0L,
                             std::numeric_limits<Extended>::denorm_min(),
                             std::numeric_limits<Extended>::min() / 4,
                             std::numeric_limits<Extended>::max(),
                             std::numeric_limits<Extended>::infinity(),
                             -std::numeric_limits<Extended>::infinity(),
                             std::numeric_limits<Extended>::quiet_NaN()};
  for (Extended x : values) {
    Bytes b = Written([x](TWriter& w) { w.WriteFloat(x); });
    ASSERT_EQ(b.size(), 11u);
    uint8_t raw[10];
    ExtendedToBytes(x, raw);
    EXPECT_EQ(Bytes(b.begin() + 1, b.end()), Bytes(raw, raw + 10));
    TMemoryStream m(b);
    TReader r(m);
    Extended y = r.ReadFloat();
    uint8_t back[10];
    ExtendedToBytes(y, back);
    EXPECT_EQ(Bytes(back, back + 10), Bytes(raw, raw + 10));
    if (!std::isnan(x)) {
      EXPECT_EQ(std::signbit(x), std::signbit(y));
    }
  }
}

// ReadChar must count characters after conversion: \x80 takes three bytes in UTF-8 yet is read as
// one character.
TEST(ValueStream, EveryCodePageCharacterSurvivesTheUtf8Tag) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back((char)c);
  TMemoryStream m(Written([&](TWriter& w) {
    w.WriteString(all);
    for (int c = 0x80; c < 256; ++c) w.WriteChar((char)c);
  }));
  ASSERT_EQ(m.Bytes()[0], 0x14);
  TReader r(m);
  EXPECT_EQ(r.ReadString(), all);
  // char may be signed; without the cast, \x80 could compare as -128 instead of 128.
  for (int c = 0x80; c < 256; ++c) EXPECT_EQ((unsigned char)r.ReadChar(), c);
  EXPECT_EQ(r.BytesLeft(), 0);
}

// Spelled out as bytes because WriteFloat uses tag 5. FE is -2, 10 27 is 0x2710 = 10000, the 1 in
// the sixth of eight bytes is 2^40, and tag 0x15 holds a double.
TEST(ValueStream, ReadFloatAcceptsIntegersAndDoubles) {
  TMemoryStream m(Bytes{0x02, 0xFE, 0x03, 0x10, 0x27, 0x13, 0, 0, 0, 0,    0,   1,
                        0,    0,    0x15, 0,    0,    0,    0, 0, 0, 0xF8, 0x3F});
  TReader r(m);
  EXPECT_EQ(r.ReadFloat(), -2.0L);
  EXPECT_EQ(r.ReadFloat(), 10000.0L);
  EXPECT_EQ(r.ReadFloat(), (Extended)(int64_t(1) << 40));
  EXPECT_EQ(r.ReadFloat(), 1.5L);
}

// The wide string's length counts 16-bit units (2 units, 4 bytes), while the UTF-8 length counts
// bytes (3 for the euro sign).
TEST(ValueStream, ReadsWideAndUtf8StringsToCodePage) {
  // tag 18: "ä€" as UTF-16; tag 20: "€" as UTF-8.
  TMemoryStream m(
      Bytes{0x12, 0x02, 0, 0, 0, 0xE4, 0x00, 0xAC, 0x20, 0x14, 0x03, 0, 0, 0, 0xE2, 0x82, 0xAC});
  TReader r(m);
  EXPECT_EQ(r.ReadString(), "\xE4\x80");
  EXPECT_EQ(r.ReadString(), "\x80");
}

TEST(ValueStream, Errors) {
  {  // ReadInteger on a float: invalid value, and the stream stays broken.
    TMemoryStream m(Written([](TWriter& w) {
      w.WriteFloat(1.0L);
      w.WriteInteger(3);
    }));
    TReader r(m);
    try {
      r.ReadInteger();
      FAIL();
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), kInvalidValueMsg);
    }
    // After the failure the reader does not move on to the next value, so the 3 written behind the
    // float is not reached.
    EXPECT_THROW(r.ReadInteger(), EReadError);
  }
  {  // ReadBoolean takes any tag without complaint.
    // One byte is consumed per call: 2 reads as false, and its missing payload is not looked for,
    // so the next call sees 9 and gives true.
    TMemoryStream m(Bytes{0x02, 0x09});
    TReader r(m);
    EXPECT_FALSE(r.ReadBoolean());
    EXPECT_TRUE(r.ReadBoolean());
  }
  {  // End of stream in the middle of a value, and a length beyond the end.
    // In order: one of two integer bytes, three of ten float bytes, one of five characters, two
    // huge lengths with no text behind them, and no tag at all. The huge lengths must end in the
    // same read error, not in a failed allocation.
    const Bytes truncated[] = {{0x03, 0x01},
                               {0x05, 0, 0, 0},
                               {0x06, 0x05, 'a'},
                               {0x0C, 0xFF, 0xFF, 0xFF, 0x7F},
                               {0x14, 0xFF, 0xFF, 0xFF, 0xFF},
                               {}};
    for (const auto& b : truncated) {
      TMemoryStream m(b);
      TReader r(m);
      try {
        // The empty check comes first because b[0] needs an element. Integer input can go to
        // ReadFloat, which accepts integer tags.
        if (!b.empty() && (b[0] == 0x06 || b[0] == 0x0C || b[0] == 0x14)) r.ReadString();
        else r.ReadFloat();
        FAIL();
      } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), kStreamReadMsg);
      }
    }
  }
  {  // ReadChar needs exactly one character.
    TMemoryStream m(Written([](TWriter& w) { w.WriteString("ab"); }));
    TReader r(m);
    EXPECT_THROW(r.ReadChar(), EReadError);
  }
}

TEST(ValueStream, Buffering) {
  TMemoryStream m;
  // Created with new so that the test can free it at a chosen point and compare the stream's size
  // before and after.
  auto* w = new TWriter(m, 2000);
  w->WriteInteger(1);
  w->WriteString("abc");
  EXPECT_EQ(m.Size(), 0);  // not yet passed to the stream
  delete w;
  EXPECT_EQ(m.Size(), 7);
  {  // A full buffer goes to the stream at once; the rest waits for the writer to be freed.
    TMemoryStream full;
    TWriter small(full, 16);
    small.Write(std::string(20, 'x').data(), 20);
    EXPECT_EQ(full.Size(), 16);
  }

  // A freed reader leaves the stream right behind the last value it handed out.
  m.Seek(0);
  {
    TReader r(m, 2000);
    EXPECT_EQ(r.ReadInteger(), 1);
    EXPECT_EQ(m.Position(), 7);  // read ahead
    EXPECT_EQ(r.Position(), 2);
  }
  // Destroying the reader moves the stream back from 7 to 2, giving up the 5 bytes read ahead; the
  // next byte is then the string's tag, 6.
  EXPECT_EQ(m.Position(), 2);
  uint8_t tag;
  m.Read(&tag, 1);
  EXPECT_EQ(tag, 6);
}
}  // namespace
