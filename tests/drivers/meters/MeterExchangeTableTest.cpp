// Every row of the meter table through the exchange on a fake line: two frames of each meter as
// its line brings them, and the byte streams every reader must survive (whole, split, garbage,
// silence, frames back to back). The table says what the first frame reads; the trace of every
// stream (pin values, "Error", display and requests by time) must stay as recorded in
// tests/data/meters/exchange-trace.txt, so a change to the exchange shows as a changed line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "drivers/DriverHarness.h"
#include "drivers/meters/Io_dmm.h"
#include "drivers/serial/SerialLine.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Line14(const char* function, const char* number, const char* unit) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%-2.2s%7.7s%-4.4s\r", function, number, unit);
  return std::string(buf, 14);
}
std::string Segment(uint8_t byte10, uint8_t last) {
  uint8_t b[14] = {0x14, 0x28, 0x35, 0x4D, 0x5B, 0x61, 0x7F,
                   0x82, 0x97, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8};
  b[10] |= byte10;
  b[13] = last;
  return std::string((const char*)b, 14);
}
std::string Raw(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back((char)b);
  return s;
}
// A literal with its NUL bytes.
template <size_t N>
std::string Bin(const char (&s)[N]) {
  return std::string(s, N - 1);
}
// As a line with 8 data bits brings a 7-bit meter's bytes.
std::string HighBit(std::string s) {
  for (char& c : s) c = (char)(c | 0x80);
  return s;
}
std::string Garbage(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(char((i * 37 + 5) & 0xFF));
  return s;
}

struct Row {
  int type;
  std::string first, second;  // as the line brings them
  double value;               // channel 1 after the first frame
};

const std::string kVc608A = "[0=0=0=0=0=0==:367=0=0=24;30=2=]";
const std::string kVc608B = "[0=0=0=0=0=0<>05<7=0=0=;4?20=2=]";
const std::string kGdmA =
    "\x02"
    "DC 1.234KOHM    50.0Hz  \x02";
const std::string kGdmB =
    "\x02"
    "DC 5.678V       60.0Hz  \x02";

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {0, Line14("DC", "-1.234", "V"), Line14("DC", "2.5", "V"), -1.234},
      {1,
       Line14("DC", "1.5", "mV") + Line14("AC", "2", "") + Line14("DC", "3", "V") +
           Line14("FR", "4", "kHz"),
       Line14("DC", "1", "V") + Line14("DC", "2", "V") + Line14("DC", "3", "V") +
           Line14("DC", "4", "V"),
       1.5e-3},
      {2, "DC -0.123 V\r", "DC 0.456 V\r", -0.123},
      {3, kGdmA, kGdmB, 1234},
      {4, Line14("DC", "-1.234", "V"), Line14("DC", "2.5", "V"), -1.234},
      {5, Line14("DC", "0.5", "A"), Line14("DC", "2.5", "V"), 0.5},
      {6, "  -12.34mV \r", "   1.500kHz\r", -0.01234},
      {7, Line14("DC", "2.5", "V"), Line14("DC", "-1", "V"), 2.5},
      {8, "   1.000k\xEA \r\n", "  -12.34mV \r", 1000},
      {9, "  1.23k   4.56  \r", " 12.34    7.89  \r", 4.56},
      {10, "T23.4 C 45.6%\r", "T74.1 F 12.5%\r", 45.6},
      {11, Line14("DC", "-1.234", "V"), Line14("DC", "2.5", "V"), -1.234},
      {12, "-   12.345 g \r\n", "    12.345   \r\n", -12.345},
      {13, "DC -12.34 mV\r\n", "DC 1.5 V\r\n", -0.01234},
      {14, Segment(0, 0xE8), Segment(0x08, 0xE8), -1.234},
      // VC 608: 1.2345 V and 6.7890 V; the first frame after a new point position only sets it.
      {15, kVc608A + kVc608A, kVc608B, 1.2345},
      {16, " 21.5 C  \r", " 22.5 C  \r", 21.5},
      {17, "P= 1013.2 hPa\r", "P= 999.5 hPa\r", 1013.2},
      {18, " 21.5 C     -3.2 C     \r", " 20.0 C      1.0 C     \r", 21.5},
      {19, kGdmA, kGdmB, 1234},
      {20, Segment(0, 0xE0), Segment(0x08, 0xE0), -1.234},
      {21, "123451400", "123452400", 123.4},
      {22,
       "00005010000"
       "1234\r",
       "00000080000"
       "0012\r",
       123.4},
      {23, Raw({0, 0xB0, 0, 0, 0x99, 0, 0, 0, 0}), Raw({1, 0x01, 0, 0x12, 0x34, 0, 0, 0, 0}), 1000},
      {24, Segment(0, 0xE0), Segment(0x08, 0xE0), -1.234},
      {25,
       Bin("21234;\x00"
           "00\r\n"),
       Bin("61234?\x00"
           "00\r\n"),
       12.34},
      {26,
       Bin("41234;\x00"
           "0000"),
       HighBit(Bin("21234"
                   "3\x00"
                   "0000")),
       0.1234},
  };
  return rows;
}

// What the line brings when (ms after the start).
struct Arrival {
  int at;
  std::string bytes;
};
struct Stream {
  const char* name;
  std::vector<Arrival> (*make)(const Row&);
};
std::string Half(const std::string& s, bool second) {
  return second ? s.substr(s.size() / 2) : s.substr(0, s.size() / 2);
}
const Stream kStreams[] = {
    {"whole",
     [](const Row& r) {
       return std::vector<Arrival>{{100, r.first}, {1000, r.second}};
     }},
    {"split",
     [](const Row& r) {
       return std::vector<Arrival>{{100, Half(r.first, false)},
                                   {150, Half(r.first, true)},
                                   {1000, r.second.substr(0, 3)},
                                   {1350, r.second.substr(3)}};
     }},
    {"garbage",
     [](const Row& r) {
       return std::vector<Arrival>{
           {100, Garbage(40)}, {1000, Garbage(300)}, {3000, r.first}, {3500, Garbage(7)}};
     }},
    {"silence",
     [](const Row& r) {
       return std::vector<Arrival>{{8000, r.first}};
     }},
    {"back to back",
     [](const Row& r) {
       return std::vector<Arrival>{{100, r.first + r.second},
                                   {1000, r.second + r.first + r.second}};
     }},
};

constexpr int kStepMs = 50;
constexpr int kRunMs = 12000;

std::string Hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t c : b) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    s += buf;
  }
  return s;
}

// A meter of the table by its type on COM 6, running.
struct MeterRig {
  FakeSerialLines lines;
  DriverHarness h;
  explicit MeterRig(int type)
      : h([type] {
          auto d = std::make_unique<TDMMInterface>();
          d->SetMeterType(type);
          d->SelectCom(6);
          return d;
        }()) {
    h.Start();
  }
  TSerialMultimeter& Parser() { return h.DeviceAs<TDMMInterface>().Parser(); }
};

// One stream through one row's meter: a line each time what the block shows or the meter was
// sent changes.
std::string Trace(const Row& row, const Stream& stream) {
  MeterRig rig(row.type);
  DriverHarness& h = rig.h;
  serial::FakeSerialPort* line = rig.lines.Line(6);
  if (!line) return "no line\n";
  std::vector<Arrival> arrivals = stream.make(row);
  TSerialMultimeter& p = rig.Parser();
  const int pins = p.KanalAnz() + 1;
  std::ostringstream out;
  std::string last;
  size_t next = 0;
  for (int t = 0; t <= kRunMs; t += kStepMs) {
    while (next < arrivals.size() && arrivals[next].at <= t) {
      const std::string& s = arrivals[next++].bytes;
      line->Feed(Bytes(s.begin(), s.end()));
    }
    h.Step();
    std::ostringstream state;
    for (int k = 0; k < pins; ++k) {
      char buf[40];
      std::snprintf(buf, sizeof buf, " %.9g", (double)h.DeviceInput(k));
      state << buf;
    }
    state << " |" << Hex(Bytes(p.DisplayText.begin(), p.DisplayText.end())) << "|";
    std::string sent = Hex(line->Written);
    line->Written.clear();
    std::string now = state.str();
    if (now != last || !sent.empty())
      out << t << now << (sent.empty() ? "" : " sent " + sent) << "\n";
    last = now;
    h.Clock.AdvanceMs(kStepMs);
  }
  return out.str();
}

std::string AllTraces() {
  std::ostringstream out;
  for (const Row& r : Rows())
    for (const Stream& s : kStreams)
      out << "== type " << r.type << " " << s.name << "\n" << Trace(r, s);
  return out.str();
}

std::string TracePath() {
  const char* data = std::getenv("QD_TEST_DATA");
  return std::string(data ? data : "tests/data") + "/meters/exchange-trace.txt";
}

}  // namespace

TEST(MeterExchangeTable, EveryRowReadsItsFirstFrame) {
  ASSERT_EQ(Rows().size(), MeterTypeTable().size());
  for (const Row& r : Rows()) {
    SCOPED_TRACE("type " + std::to_string(r.type));
    MeterRig rig(r.type);
    DriverHarness& h = rig.h;
    ASSERT_NE(rig.lines.Line(6), nullptr);
    rig.lines.Line(6)->Feed(Bytes(r.first.begin(), r.first.end()));
    // Within the slowest reader's time (the collect interval, the longest poll), and with the
    // data marked valid.
    auto reads = [&] {
      return std::abs((double)h.DeviceInput(0) - r.value) <= std::abs(r.value) * 1e-9;
    };
    for (int t = 0; t < 1000 && !reads(); t += kStepMs) {
      h.Step();
      h.Clock.AdvanceMs(kStepMs);
    }
    EXPECT_NEAR((double)h.DeviceInput(0), r.value, std::abs(r.value) * 1e-9);
    EXPECT_EQ(h.DeviceInput(rig.Parser().KanalAnz()), 0) << "Error";
  }
}

TEST(MeterExchangeTable, EveryStreamTracesAsRecorded) {
  std::string actual = AllTraces();
  std::ifstream in(TracePath(), std::ios::binary);
  ASSERT_TRUE(in) << TracePath();
  std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (actual == expected) return;
  std::string written = ::testing::TempDir() + "exchange-trace.actual.txt";
  std::ofstream(written, std::ios::binary) << actual;
  // The first line that differs, with its stream.
  std::istringstream a(actual), e(expected);
  std::string la, le, stream;
  for (int n = 1;; ++n) {
    bool moreA = (bool)std::getline(a, la), moreE = (bool)std::getline(e, le);
    if (!moreA && !moreE) break;
    if (!moreA) la = "(end)";
    if (!moreE) le = "(end)";
    if (la.rfind("==", 0) == 0) stream = la;
    if (la != le) {
      ADD_FAILURE() << stream << "\nline " << n << "\n  now:      " << la << "\n  recorded: " << le
                    << "\nall of it: " << written;
      return;
    }
  }
  ADD_FAILURE() << "differs; all of it: " << written;
}
