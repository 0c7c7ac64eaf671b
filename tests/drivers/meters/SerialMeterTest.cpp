#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/DriverHarness.h"
#include "drivers/meters/Io_dmm.h"
#include "drivers/meters/Mm_ascii.h"
#include "drivers/serial/SerialLine.h"
#include "services/Props.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {

using Bytes = std::vector<uint8_t>;
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A 14-character display line: function, number (7), unit (4), CR.
std::string Line14(const std::string& function, const std::string& number,
                   const std::string& unit) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%-2.2s%7.7s%-4.4s\r", function.c_str(), number.c_str(),
                unit.c_str());
  return std::string(buf, 14);
}

std::unique_ptr<TSerialMultimeter> Parser(int type) {
  TDMMInterface d;
  return d.CreateMeterParser(type);
}

}  // namespace

// ---- the helpers every parser uses ----

TEST(Multimeter, UnitPrefixFactorsTrimAndNumberExtraction) {
  TMultimeter m;
  struct {
    const char* unit;
    double factor;
  } units[] = {{"psi", 1},
               {"mV", 1e-3},
               {"", 1},
               {"pF", 1e-12},
               {"nF", 1e-9},
               {"uA", 1e-6},
               {"\xB5"
                "A",
                1e-6},
               {"kOhm", 1e3},
               {"KHz", 1e3},
               {"MOhm", 1e6},
               {"GHz", 1e9},
               {"V", 1},
               {"pa", 1e-12}};
  for (auto u : units) EXPECT_EQ(m.UnitPrefixFactor(u.unit), u.factor) << u.unit;
  EXPECT_EQ(m.TrimText("  a b  "), "a b");
  EXPECT_EQ(m.TrimText("\t a \t"), "\t a \t");  // blanks only
  struct {
    const char* text;
    const char* number;
  } numbers[] = {
      {"T=-12.5C", "-12.5"}, {"abc", ""}, {"x 42", "42"}, {"1.5E3V", "1.5E3"}, {"v+7", "+7"}};
  for (auto n : numbers) EXPECT_EQ(TMultimeter::ExtractNumber(n.text), n.number) << n.text;
  EXPECT_EQ(TMultimeter::DecimalValue(" -1.234 "), -1.234);
  EXPECT_EQ(TMultimeter::DecimalValue("1,5"), 0);  // not a decimal number
  EXPECT_EQ(TMultimeter::DecimalValue(""), 0);
  m.SetKanalAnz(3);
  EXPECT_EQ(m.GetChannelValue(4), 0);
  EXPECT_EQ(m.GetChannelValue(0), 0);
}

TEST(MeterTable, EveryTypeHasARowAndEveryNameAType) {
  ASSERT_EQ(MeterTypeTable().size(), 27u);
  for (size_t i = 0; i < MeterTypeTable().size(); ++i) EXPECT_EQ(MeterTypeTable()[i].Type, (int)i);
  EXPECT_EQ(DmmMeterNames().size(), 42u);
  TDMMInterface d;
  EXPECT_EQ(d.DeviceTypeOfName("VC 820"), 14);
  EXPECT_EQ(d.DeviceTypeOfName("Benning MM10"), 26);
  EXPECT_EQ(d.DeviceTypeOfName("vc 820"), 0);  // case-sensitive; unknown gives type 0
  // Line settings come from the row.
  auto p = Parser(5);
  EXPECT_EQ(p->Port->BaudRate(), TBaudRate::b600);
  EXPECT_EQ(p->Port->Databits(), TDataBits::_7);
  EXPECT_EQ(p->Port->Stopbits(), TStopBits::_2);
  EXPECT_EQ(p->CollectTimer.Interval, 400);
  EXPECT_EQ(Parser(10)->Watchdog.Interval, 3000);
  EXPECT_TRUE(Parser(3)->Port->DuvorERO);
}

// ---- frames of the ASCII meters, no port ----

TEST(AsciiMeters, FramesDecodeAsTheMetersShowThem) {
  struct Case {
    const char* what;
    int type;
    std::string frame;
    std::vector<double> values;  // expected channels (all of them)
    std::string display;         // expected display text (empty: not checked)
  };
  const std::string dc = Line14("DC", "-1.234", "V");
  Case cases[] = {
      {"type 0 volts", 0, dc, {-1.234, 0}, dc},
      {"type 0 millivolts", 0, Line14("DC", "250.0", "mV"), {0.25, 0}, ""},
      {"type 0 overload keeps the value", 0, Line14("DC", " O.L", "V"), {7, 5.0}, ""},
      {"type 0 temperature gets the degree sign",
       0,
       Line14("TE", "21", " C"),
       {21, 0},
       "TE     21\xB0"
       "C  \r"},
      {"type 0 dB display", 0, Line14("DB", "-3.0", "dB"), {-3, 0}, "dB   -3.0dB  \r"},
      {"type 0 wrong length ignored", 0, dc + "x", {7, 0}, ""},
      {"type 1 four displays, the factor carries on",
       1,
       Line14("DC", "1.5", "mV") + Line14("AC", "2", "") + Line14("DC", "3", "V") +
           Line14("FR", "4", "kHz"),
       {1.5e-3, 2e-3, 3, 4000, 0},
       ""},
      {"type 1 with 42 characters ignored", 1, dc + dc + dc, {7, 7, 7, 7, 0}, ""},
      {"VC 630 Hz reads as kHz", 7, Line14("FR", "1.5", " Hz"), {1500}, "FR    1.5kHz \r"},
      {"VC 630 generator stays Hz", 7, Line14("FG", "1.5", "Hz"), {1.5}, ""},
      {"ME-32 like Metex", 5, Line14("DC", "0.5", "A"), {0.5, 0}, ""},
      {"Protek words", 2, "DC -0.123 V\r", {-0.123, 0}, "-0.123 V\r"},
      {"Protek overload", 2, "DC O.L MOhm\r", {7, 5.0}, ""},
      {"Protek short frame ignored", 2, "DC 1", {7, 0}, ""},
      {"VC 350 frame", 6, "  -12.34mV \r", {-0.01234, 0}, "  -12.34mV "},
      {"VC 350 kilohm", 8, "   1.000k\xEA \r\n", {1000, 0}, "   1.000kOhm"},
      {"VC 350 kHz", 6, "   1.500kHz\r", {1500, 0}, ""},
      {"VC 350 bad character 11 ignored", 6, "  -12.34mVx\r", {7, 0}, ""},
      {"VC 350 overload", 6, "   O.L    z\r", {7, 5.0}, ""},
      {"VC 635 line", 13, "DC -12.34 mV\r\n", {-0.01234}, "DC -12.34 mV"},
      {"VC 635 line too long ignored", 13, "DC -12.34567890 mV\r\n", {7}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Parser(c.type);
    ASSERT_EQ(p->Values.size(), c.values.size());
    for (double& v : p->Values) v = 7;  // "unchanged" shows as 7
    if (p->Row().Overrange) p->Values.back() = 0;
    p->Frame = c.frame;
    p->ParseFrame();
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(p->Values[i], c.values[i], 1e-12) << i;
    if (!c.display.empty()) {
      EXPECT_EQ(p->DisplayText, c.display);
    }
  }
}

TEST(AsciiMeters, ChannelNamesAndRequestsFollowTheType) {
  LanguageScope german(0);
  auto metex = Parser(1);
  ASSERT_EQ(metex->KanalAnz(), 5);
  EXPECT_EQ(metex->ChannelNames[0], "Kanal 1");
  EXPECT_EQ(metex->ChannelShortNames[3], "K4");
  EXPECT_EQ(metex->ChannelNames[4], "Overrange");
  EXPECT_EQ(metex->ChannelShortNames[4], "OL");
  EXPECT_EQ(Parser(7)->KanalAnz(), 1);
  EXPECT_EQ(Parser(6)->Row().Request, std::string_view("\xE0\xFF", 2));
  EXPECT_EQ(Parser(8)->Row().Request, std::string_view("\xE0\x0D", 2));
}

// ---- the device ----

TEST(DmmDevice, NewDeviceHasTheFirstMetersPinsAndShowsError) {
  LanguageScope german(0);
  TDMMInterface d;
  EXPECT_EQ(d.Name, "M 3610 D");
  EXPECT_EQ(d.OutputCount, 0);
  EXPECT_EQ(d.HelpContext, 36000);
  EXPECT_EQ(d.Praefix(), "DMM");
  EXPECT_EQ(d.BiboName(), "Multimeter\r(COM)");
  ASSERT_EQ(d.InputPinCount(), 3);
  EXPECT_EQ(d.GetInputShortName(0), "K1");
  EXPECT_EQ(d.Pins[0]->Name, "Kanal 1");
  EXPECT_EQ(d.Pins[1]->Name, "Overrange");
  EXPECT_EQ(d.Pins[2]->Name, "Error");
  EXPECT_EQ(d.GetInputValue(2), 5.0L);  // no data yet

  d.SetMeterType(d.DeviceTypeOfName("VC 820"));
  EXPECT_EQ(d.InputPinCount(), 2);
  d.SetMeterType(d.DeviceTypeOfName("M 4660"));
  EXPECT_EQ(d.InputPinCount(), 6);
  EXPECT_EQ(d.Pins[5]->ShortName, "ERR");
}

TEST(DmmDevice, RecordLoadsTheTypeOfTheNameAndRoundTrips) {
  TDMMInterface d;
  d.Name = "VC 635";
  d.SetMeterType(1);  // a stored type that does not match the name
  d.SelectCom(4);
  d.PropagateBaseAddress();
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
    w.FlushBuffer();
  }
  std::vector<uint8_t> bytes = s.Bytes();
  TDMMInterface back;
  {
    TMemoryStream in(bytes);
    TReader r(in);
    back.readFromStream(in, r);
  }
  EXPECT_EQ(back.Name, "VC 635");
  EXPECT_EQ(back.MeterType, 13);
  EXPECT_EQ(back.ComNumber, 4);
  EXPECT_EQ(back.InputPinCount(), 2);
  // Saved again it keeps its own (now consistent) record.
  TMemoryStream again;
  {
    TWriter w(again);
    back.writeToStream(again, w);
    w.FlushBuffer();
  }
  TDMMInterface third;
  {
    TMemoryStream in(again.Bytes());
    TReader r(in);
    third.readFromStream(in, r);
  }
  TMemoryStream fourth;
  {
    TWriter w(fourth);
    third.writeToStream(fourth, w);
    w.FlushBuffer();
  }
  EXPECT_EQ(fourth.Bytes(), again.Bytes());
}

TEST(DmmDevice, ConfigurationListsNamesSortedAndMapsTheChoiceBackByName) {
  TScriptedPropDialog shared;
  TDefaultDlgScope use(shared);
  TDMMInterface d;
  d.KonfigDialog = d.CreateKonfigDialog();
  d.getKonfigData();
  ASSERT_TRUE(std::is_sorted(d.SortedNames.begin(), d.SortedNames.end()));
  TPropSheet& sheet = d.KonfigSheet();
  auto& meter = static_cast<TComboProp&>(sheet.Row(0));
  EXPECT_EQ(meter.Items()[(size_t)meter.ItemIndex()], "M 3610 D");
  EXPECT_EQ(sheet.Row(0).Caption(), Translate("Ger\xE4t"));
  EXPECT_NE(sheet.Find("COM"), nullptr);
  EXPECT_FALSE(d.KonfigDialog->PinButtonVisible());
  auto it = std::find(d.SortedNames.begin(), d.SortedNames.end(), "Protek 506");
  // The rows as the user leaves them when pressing OK.
  meter.SetItemIndex((int)(it - d.SortedNames.begin()));
  meter.WriteBack();
  auto& com = static_cast<TComboProp&>(*sheet.Find("COM"));
  com.SetItemIndex(2);
  com.WriteBack();
  d.setKonfigData();
  d.KonfigDialog.reset();
  EXPECT_EQ(d.Name, "Protek 506");
  EXPECT_EQ(d.MeterType, 2);
  EXPECT_EQ(d.ComNumber, 2);
  EXPECT_EQ(d.Parser().Row().ParserName, std::string("TPR506"));
}

// ---- the framework against a scripted meter on a fake line ----

namespace {

struct MeterRig {
  FakeSerialLines lines;
  std::unique_ptr<DriverHarness> h;
  std::string answer = Line14("DC", "-1.234", "V");
  bool silent = false;
  int requests = 0;
  explicit MeterRig(const char* meter = "M 3610 D") {
    auto d = std::make_unique<TDMMInterface>();
    d->Name = meter;
    d->SetMeterType(d->DeviceTypeOfName(meter));
    d->SelectCom(6);
    h = std::make_unique<DriverHarness>(std::move(d));
  }
  // A meter of the table by its type number.
  explicit MeterRig(int type) {
    auto d = std::make_unique<TDMMInterface>();
    d->SetMeterType(type);
    d->SelectCom(6);
    h = std::make_unique<DriverHarness>(std::move(d));
  }
  TDMMInterface& Device() { return h->DeviceAs<TDMMInterface>(); }
  serial::FakeSerialPort& Line() { return *lines.Line(6); }
  void Start() {
    h->Start();
    ASSERT_NE(lines.Line(6), nullptr);
    Line().Peer = [this](const Bytes& w) {
      ++requests;
      return silent ? Bytes{} : B(answer);
    };
  }
  // One frame: the event, the collect interval, the parse.
  void Frame() {
    h->Step();
    h->Clock.AdvanceMs(200);
    h->Step();
  }
  long double Channel(int k) { return h->DeviceInput(k); }
  long double Error() { return h->DeviceInput(Device().Parser().KanalAnz()); }
};

}  // namespace

TEST(DmmDevice, ReadsFramesOnRequestAndTheWatchdogRaisesErrorThenZeroes) {
  MeterRig rig;
  rig.Start();
  EXPECT_EQ(rig.Line().Settings.Baud, 1200);
  EXPECT_EQ(rig.Line().Settings.DataBits, 7);
  EXPECT_TRUE(rig.Line().Dtr);            // the meter's interface is powered from DTR
  EXPECT_EQ(rig.Line().Written, B("D"));  // the first request goes out at start
  // The request was already answered: the frame waits.
  rig.Line().Feed(B(rig.answer));
  rig.Frame();
  EXPECT_EQ(rig.Channel(0), (long double)-1.234);
  EXPECT_EQ(rig.Error(), 0);
  EXPECT_EQ(rig.Line().Written, B("DD"));  // the next request after the frame
  rig.Frame();
  EXPECT_EQ(rig.Channel(0), (long double)-1.234);

  // The meter goes silent: after one silent watchdog interval "Error", after two the zeros.
  rig.silent = true;
  rig.Frame();  // the frame answered before the silence
  rig.h->Step(3);
  rig.h->Clock.AdvanceMs(2000);
  rig.h->Step();  // this tick saw the last frame
  EXPECT_EQ(rig.Error(), 0);
  rig.h->Clock.AdvanceMs(2000);
  rig.h->Step();
  EXPECT_EQ(rig.Error(), 5.0L);
  EXPECT_EQ(rig.Channel(0), (long double)-1.234);
  rig.h->Clock.AdvanceMs(2000);
  rig.h->Step();
  EXPECT_EQ(rig.Channel(0), 0);
  EXPECT_EQ(rig.Error(), 5.0L);
  // It comes back with the next frame (the watchdog keeps asking).
  rig.silent = false;
  rig.h->Clock.AdvanceMs(2000);
  rig.h->Step();  // the request of this tick is answered
  rig.Frame();
  EXPECT_EQ(rig.Channel(0), (long double)-1.234);
  EXPECT_EQ(rig.Error(), 0);
}

TEST(DmmDevice, SplitFramesGarbageAndOverload) {
  MeterRig rig;
  rig.Start();
  rig.Line().Peer = nullptr;
  rig.Line().Feed(B(rig.answer.substr(0, 5)));
  rig.h->Step();
  rig.Line().Feed(B(rig.answer.substr(5)));
  rig.h->Step();  // still collecting
  EXPECT_EQ(rig.Channel(0), 0);
  rig.h->Clock.AdvanceMs(200);
  rig.h->Step();
  EXPECT_EQ(rig.Channel(0), (long double)-1.234);

  // Garbage of any length: no crash, the values stay.
  for (size_t n : {1u, 13u, 15u, 99u, 300u}) {
    std::string junk;
    for (size_t i = 0; i < n; ++i) junk.push_back(char((i * 37 + 5) & 0xFF));
    rig.Line().Feed(B(junk));
    rig.Frame();
    rig.Frame();
    rig.Frame();
    EXPECT_EQ(rig.Channel(0), (long double)-1.234) << n;
  }
  // Garbage is bytes from the meter all the same: "Error" stays low, the values stay.
  rig.h->Clock.AdvanceMs(2000);
  rig.h->Step();
  EXPECT_EQ(rig.Error(), 0);
  EXPECT_EQ(rig.Channel(0), (long double)-1.234);
  // Bytes beyond one frame wait for the next; frames after the garbage are read again.
  rig.Line().Feed(B(Line14("DC", "1", "V")));
  rig.Frame();
  rig.Line().Feed(B(Line14("DC", "2", "V")));
  rig.Frame();
  EXPECT_EQ(rig.Channel(0), 2.0L);
  // An overload display keeps "Error" high while frames arrive.
  rig.Line().Feed(B(Line14("DC", " O.L", "V")));
  rig.Frame();
  EXPECT_EQ(rig.Channel(1), 5.0L);
  EXPECT_EQ(rig.Error(), 5.0L);
  rig.Line().Feed(B(Line14("DC", " O.L", "V")));
  rig.Frame();
  EXPECT_EQ(rig.Channel(1), 5.0L);
  EXPECT_EQ(rig.Error(), 5.0L);
  EXPECT_EQ(rig.Channel(0), 2.0L);
}

// One rule for every meter: bytes that came are data ("Error" low) whether they decode or not,
// only a frame that decodes changes the values, and only silence raises "Error".
TEST(DmmDevice, ReceivedBytesAreDataForEveryMeterAlike) {
  std::string garbage;
  for (int i = 0; i < 14; ++i) garbage.push_back(char((i * 37 + 5) & 0xFF));
  struct Case {
    const char* what;
    int type;
    std::string answer;
    double value;  // channel 1 afterwards (0 before)
  } cases[] = {
      {"Metex frame", 0, Line14("DC", "-1.234", "V"), -1.234},
      {"Metex answer of 11 characters", 0, "DC -1.23 V\r", 0},
      {"Metex answer a byte long", 0, Line14("DC", "-1.234", "V") + "\n", 0},
      {"Metex garbage of the frame's length", 0, garbage, 0},
      {"VC 630 frame", 7, Line14("DC", "2.5", "V"), 2.5},
      {"VC 630 garbage", 7, garbage, 0},
      {"hygrometer frame", 10, "T23.4 C 45.6%\r", 45.6},
      {"hygrometer frame without %", 10, "T23.4 C 45.6 \r", 0},
      {"hygrometer line noise", 10,
       std::string("T23.4 C\x01"
                   "45.6%\r",
                   14),
       0},
      {"VC 635 line (own receive handler)", 13, "DC -1.234V\r\n", -1.234},
      {"VC 635 line that does not decode", 13, "\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TMeterType& row = MeterTypeRow(c.type);
    MeterRig rig(c.type);
    rig.silent = true;
    rig.Start();
    rig.h->Step();
    EXPECT_EQ(rig.Error(), 5.0L);  // nothing came yet
    rig.Line().Feed(B(c.answer));
    rig.h->Step();
    rig.h->Clock.AdvanceMs(row.CollectMs);
    rig.h->Step();
    EXPECT_EQ(rig.Error(), 0);
    EXPECT_NEAR((double)rig.Channel(0), c.value, 1e-9);
    // Silence: the tick after the frame keeps it, the next one raises "Error".
    rig.h->Clock.AdvanceMs(row.WatchdogMs);
    rig.h->Step();
    EXPECT_EQ(rig.Error(), 0);
    rig.h->Clock.AdvanceMs(row.WatchdogMs);
    rig.h->Step();
    EXPECT_EQ(rig.Error(), 5.0L);
  }
}

TEST(DmmDevice, DelayedRequestAndOwnReceiveHandler) {
  MeterRig me("ME-32");
  me.Start();
  me.Line().Peer = nullptr;
  me.Line().Written.clear();
  me.Line().Feed(B(Line14("DC", "2", "V")));
  me.h->Step();
  me.h->Clock.AdvanceMs(400);  // collect interval of this type
  me.h->Step();
  EXPECT_EQ(me.Channel(0), 2.0L);
  EXPECT_TRUE(me.Line().Written.empty());  // the request waits 400 ms
  me.h->Clock.AdvanceMs(400);
  me.h->Step();
  EXPECT_EQ(me.Line().Written, B("D"));

  MeterRig vc("VC 655");
  vc.Start();
  EXPECT_TRUE(vc.Line().Written.empty());  // this meter sends on its own
  vc.Line().Feed(B("DC -12"));
  vc.h->Step();
  vc.Line().Feed(B(".34 mV\r\n"));
  vc.h->Step();
  EXPECT_NEAR((double)vc.Channel(0), -0.01234, 1e-12);
  EXPECT_EQ(vc.Error(), 0);
}

TEST(DmmDevice, UnopenablePortIsReportedOnceAndErrorStaysHigh) {
  FakeSerialLines lines;
  auto fakes = serial::SetSerialPortFactory({});  // the real back end: the path does not exist
  serial::SetComPathOverride(7, "/nonexistent/ttyACM3");
  {
    auto d = std::make_unique<TDMMInterface>();
    d->SelectCom(7);
    DriverHarness h(std::move(d));
    h.Start();
    h.Step(3);
    h.Clock.AdvanceMs(5000);
    h.Step(3);
    ASSERT_EQ(h.Status.size(), 1u);
    EXPECT_NE(h.Status[0].find("COM7"), std::string::npos) << h.Status[0];
    EXPECT_NE(h.Status[0].find("/nonexistent/ttyACM3"), std::string::npos);
    EXPECT_EQ(h.DeviceInput(2), 5.0L);
  }
  serial::SetSerialPortFactory(std::move(fakes));
}
