// Multimeters on USB human-interface devices: the decoding of each meter's frames as the meters
// send them, the reports of the HID cable, and the meter device against the HID fake with
// scripted report sequences (short reports, garbage, a device that goes away).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/DriverHarness.h"
#include "drivers/meters/Io_HID_dmm.h"
#include "platform/Hid.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"

namespace {
using Report = std::vector<uint8_t>;

// The VC 820 frame showing DC -1.234 V (the serial meter's layout).
std::string Vc820Frame() {
  const uint8_t b[14] = {0x14, 0x28, 0x35, 0x4D, 0x5B, 0x61, 0x7F,
                         0x82, 0x97, 0xA0, 0xB0, 0xC0, 0xD4, 0xE8};
  return std::string(reinterpret_cast<const char*>(b), 14);
}
// Cable reports carrying `bytes`, at most `per` of them in each.
std::vector<Report> CableReports(const std::string& bytes, size_t per = 7) {
  std::vector<Report> out;
  for (size_t i = 0; i < bytes.size(); i += per) {
    size_t n = std::min(per, bytes.size() - i);
    Report r(9, 0);
    r[1] = uint8_t(n);
    for (size_t k = 0; k < n; ++k) r[2 + k] = uint8_t(bytes[i + k]);
    out.push_back(r);
  }
  return out;
}
void Feed(THIDCableMeter& m, const std::vector<Report>& reports) {
  for (const Report& r : reports) m.TakeReport(r.data(), r.size());
}
// A VC1008 frame: 20 characters, the number field (6), the unit (3), the end byte.
std::string Vc1008Frame(const std::string& number, const std::string& unit) {
  return std::string(20, ' ') + number + unit + "Z";
}

TEST(HidMeters, Vc820FrameSpreadOverReportsDecodesOnItsLastByte) {
  TVC8x0USB m(2);
  std::vector<Report> reports = CableReports(Vc820Frame(), 4);
  Report none(9, 0);
  none[1] = 0xF0;  // no data
  none[2] = 0xE8;
  reports.insert(reports.begin() + 1, none);
  Feed(m, std::vector<Report>(reports.begin(), reports.end() - 1));
  EXPECT_EQ(m.DisplayText, "");
  EXPECT_EQ(m.Frame.size(), 12u);  // the report without data added nothing
  Feed(m, {reports.back()});
  EXPECT_EQ(m.DisplayText, "DC -1.234 V");
  EXPECT_DOUBLE_EQ(m.Values[0], -1.234);
  EXPECT_TRUE(m.Frame.empty());
  // Garbage before a frame: the frame is the fourteen bytes that end with the end byte.
  Feed(m, CableReports(std::string("\x11\x22\x33", 3) + Vc820Frame()));
  EXPECT_EQ(m.DisplayText, "DC -1.234 V");
  // A report claiming more bytes than it holds gives only what it holds.
  Report shortReport = {0x00, 0x07, 0x14, 0x28};
  m.TakeReport(shortReport.data(), shortReport.size());
  EXPECT_EQ(m.Frame, std::string("\x14\x28"));
}

TEST(HidMeters, Vc9x0FramesStartWithTheirMarkByte) {
  TVC9x0USB m(1);
  Feed(m, CableReports("\x8A"
                       "123451300\r"));
  EXPECT_DOUBLE_EQ(m.Values[0], 1.2345);
  EXPECT_EQ(m.DisplayText, " 1234.5 mV");
  // Without the mark byte, or too short, the frame is dropped at its CR.
  m.Values[0] = 7;
  Feed(m, CableReports("X123451300\r"));
  Feed(m, CableReports("\x8A"
                       "1234\r"));
  EXPECT_EQ(m.Values[0], 7.0);
  EXPECT_TRUE(m.Frame.empty());
}

TEST(HidMeters, Vc1008IgnoresShortOverloadsAndSettlesAfterARangeChange) {
  TVC1008 m(3);
  auto frame = [&](const std::string& n, const std::string& u) {
    Feed(m, CableReports(Vc1008Frame(n, u)));
  };
  frame(" 1.234", "V  ");  // the point is new: this frame and the next five settle
  for (int i = 0; i < 5; ++i) frame(" 1.234", "V  ");
  EXPECT_EQ(m.DisplayText, "");
  frame(" 1.234", "V  ");
  EXPECT_DOUBLE_EQ(m.Values[0], 1.234);
  EXPECT_EQ(m.DisplayText, " 1.234 V  ");
  for (int i = 0; i < 3; ++i) frame("  0.L ", "V  ");
  EXPECT_DOUBLE_EQ(m.Values[0], 1.234);  // three overload frames: unchanged
  frame("  0.L ", "V  ");
  EXPECT_EQ(m.DisplayText, " O.L V  ");
  // The point moved: the next five frames leave the value, the sixth updates it.
  frame(" 12.34", "uA ");
  for (int i = 0; i < 5; ++i) {
    frame(" 12.34", "uA ");
    EXPECT_EQ(m.DisplayText, " O.L V  ") << i;
  }
  frame(" 12.34", "uA ");
  EXPECT_DOUBLE_EQ(m.Values[0], 12.34e-6);  // micro-ampere
  EXPECT_EQ(m.DisplayText,
            " 12.34 \xB5"
            "A ");
  frame(" 12.34", "?  ");
  EXPECT_EQ(m.DisplayText, " 12.34 Ohm  ");
  // A frame too short for its fields is dropped.
  m.Frame = "12Z";
  m.ParseFrame();
  EXPECT_EQ(m.DisplayText, " 12.34 Ohm  ");
}

// Two reports of the M-3890D: display 1 with its digits in bytes 3 and 4, display 2 in 7 and 8,
// display 3 in 12 and 13, the unit code in byte 6, the second report ending in 0xFA.
std::string MetexFrame(uint8_t flags1, uint8_t d1hi, uint8_t d1lo, uint8_t unit) {
  uint8_t f[18] = {0, flags1, 0, d1hi, d1lo, 0x04, unit, 0x00, 0x25,
                   0, 0x02,   0, 0x98, 0x76, 0,    0,    0,    0xFA};
  return std::string(reinterpret_cast<const char*>(f), 18);
}

TEST(HidMeters, MetexDecodesThreeDisplaysAndShowsOverrange) {
  TMetexHID m(0);
  ASSERT_EQ(m.KanalAnz(), 4);
  EXPECT_EQ(m.ChannelShortNames[3], "OL");
  struct Case {
    uint8_t flags, hi, lo, unit;
    std::string text;
    double v1, overrange;
  } cases[] = {
      {0x04 | 0x02, 0x12, 0x34, 1, "1.234 V", 1.234, 0},  // point after digit 1
      {0x01 | 0x04, 0x12, 0x34, 0, "-12.34 mV", -0.01234, 0},
      {0x02, 0x12, 0x34, 33, "123.4 kOhm", 123400, 0},
      {0x00, 0x12, 0x34, 99, "1234 ", 1234, 0},  // a code not in the table: no unit
      {0x00, 0x1F, 0x34, 1, "1?34 V", 0, 5.0},   // nibble 15: "?" and overrange
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    m.Frame = MetexFrame(c.flags, c.hi, c.lo, c.unit);
    m.ParseFrame();
    EXPECT_EQ(m.DisplayText, c.text);
    EXPECT_DOUBLE_EQ(m.Values[0], c.v1);
    EXPECT_EQ(m.Values[3], c.overrange);
    EXPECT_TRUE(m.DataValid);
  }
  // Display 2 ("0025", point after digit 3 by byte 5's flag) and display 3 ("9876", point after 3).
  m.Frame = MetexFrame(0, 0x12, 0x34, 96);
  m.ParseFrame();
  EXPECT_DOUBLE_EQ(m.Values[1], 0.25e-6);  // "00.25" uA
  EXPECT_DOUBLE_EQ(m.Values[2], 987.6e3);  // kHz
  m.Frame.resize(17);
  m.Values[0] = 7;
  m.ParseFrame();  // 17 bytes: nothing
  EXPECT_EQ(m.Values[0], 7.0);
}

class HidMeterDevice : public ::testing::Test {
protected:
  hid::FakeHid Fake;
  hid::ScopedBackend scope{Fake};
  // The harness with a block that moves the clock on by 50 ms a step: a poll every fourth step.
  std::unique_ptr<DriverHarness> Make(const std::string& meter, Word vendor = 0x1A86,
                                      Word product = 0xE008) {
    auto d = std::make_unique<THID_DMM>();
    d->Name = meter;
    d->SetMeterType(d->DeviceTypeOfName(meter));
    d->Device.VendorID = vendor;
    d->Device.ProductID = product;
    d->Device.Index = 1;
    auto h = std::make_unique<DriverHarness>(std::move(d));
    auto* tick = new TScriptBlock(1);
    DriverHarness* hp = h.get();
    tick->Script = [hp](TScriptBlock&, int) { hp->Clock.AdvanceMs(50); };
    Place(hp->Board, tick, 6000, 6000);
    return h;
  }
};

TEST_F(HidMeterDevice, NamesChooseTheParserAndItsPins) {
  THID_DMM d;
  EXPECT_EQ(d.PinCount(), 5);  // the M-3890D: three displays, overrange, error
  EXPECT_EQ(d.Praefix(), "DMM");
  EXPECT_EQ(d.HelpContext, 36000);
  d.SetMeterType(d.DeviceTypeOfName("VC820 (@USB via Voltcraft 121598)"));
  EXPECT_NE(dynamic_cast<TVC8x0USB*>(&d.Parser()), nullptr);
  EXPECT_EQ(d.PinCount(), 2);
  EXPECT_EQ(d.Ports[0]->Pins.back()->ShortName, "ERR");
  EXPECT_EQ(d.DeviceTypeOfName("VC1008"), 3);
  EXPECT_EQ(d.DeviceTypeOfName("vc1008"), 0);  // case matters
}

TEST_F(HidMeterDevice, CableMeterRunsOnTheFakeAndGoesStaleWhenTheDeviceVanishes) {
  auto& dev = Fake.Add(0x1A86, 0xE008, "USB-Eingabeger\xE4t", "USB to Serial");
  auto h = Make("VC820 (@USB via Voltcraft 121598)");
  h->Start();
  auto& d = h->DeviceAs<THID_DMM>();
  ASSERT_EQ(dev.Features.size(), 1u);
  EXPECT_EQ(dev.Features[0], (Report{0x00, 0x18, 0x09, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}));
  h->Step();
  EXPECT_EQ(h->DeviceInput(1), 5.0L);  // Error: no frame yet
  for (const Report& r : CableReports(Vc820Frame())) dev.Input.push_back(r);
  h->Step(9);  // the poll that decodes the frame, and the next, which counts it as valid
  EXPECT_NEAR((double)h->DeviceInput(0), -1.234, 1e-12);
  EXPECT_EQ(h->DeviceInput(1), 0.0L);
  // Garbage and short reports in between change nothing and break nothing.
  dev.Input.push_back({0x00});
  dev.Input.push_back({0x00, 0x0F, 0xFF, 0xFF});
  dev.Input.push_back(Report(64, 0xAB));
  h->Step(8);
  EXPECT_NEAR((double)h->DeviceInput(0), -1.234, 1e-12);
  // The device goes away: twenty polls later the data is stale and the value 0.
  Fake.Close(d.Handle);
  h->Step(4 * 21);
  EXPECT_EQ(h->DeviceInput(1), 5.0L);
  EXPECT_EQ(h->DeviceInput(0), 0.0L);
  h->Stop();
}

TEST_F(HidMeterDevice, MetexIsAskedEveryPollAndTheVc1008Too) {
  auto& dev = Fake.Add(0x0925, 0x1234, "USB", "");
  auto h = Make("Multimeter M-3890D USB", 0x0925, 0x1234);
  h->Start();
  std::string f = MetexFrame(0x06, 0x12, 0x34, 1);
  dev.Input.push_back(Report(f.begin(), f.begin() + 9));
  dev.Input.push_back(Report(f.begin() + 9, f.end()));
  h->Step(12);  // two polls, one report each
  EXPECT_GE(dev.Written.size(), 2u);
  EXPECT_EQ(dev.Written.back(), (Report{0x00, 0x41, 0x41}));
  EXPECT_NEAR((double)h->DeviceInput(0), 1.234, 1e-12);
  EXPECT_EQ(h->DeviceInput(4), 0.0L);  // Error
  h->Stop();

  TVC1008 v(3);
  v.Handle = -1;
  v.SendRequest();  // no handle: nothing written, the data not valid
  EXPECT_FALSE(v.DataValid);
}

TEST_F(HidMeterDevice, WithoutTheDeviceTheErrorPinIsHigh) {
  auto h = Make("VC940 (@USB via Voltcraft 121598)");
  h->Start();
  h->Step(12);
  EXPECT_EQ(h->DeviceInput(1), 5.0L);  // Error
  EXPECT_EQ(h->DeviceInput(0), 0.0L);
}

TEST_F(HidMeterDevice, DialogChoosesMeterAndDeviceAndTheRecordKeepsTheIds) {
  Fake.Add(0x1A86, 0xE008, "HID", "Cable A");
  Fake.Add(0x046D, 0xC077, "HID", "Mouse");
  Fake.Add(0x1A86, 0xE008, "HID", "Cable B");
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<THID_DMM>());
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>("Treiber [HID]").Items().size(), 4u);
     })
      .SetIndex("Ger\xE4t", 3)
      .SetIndex("Treiber [HID]", 3)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(dlg.LastShown().Caption, "DMM (USB)");
  auto& d = h.DeviceAs<THID_DMM>();
  EXPECT_EQ(d.Name, "VC820 (@USB via Voltcraft 121598)");
  EXPECT_EQ(d.Device.Index, 2);  // the second cable
  EXPECT_EQ(d.Device.VendorID, 0x1A86);
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  THID_DMM back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_EQ(back.Name, "VC820 (@USB via Voltcraft 121598)");
  EXPECT_NE(dynamic_cast<TVC8x0USB*>(&back.Parser()), nullptr);
  EXPECT_EQ(back.Device.VendorID, 0x1A86);
  EXPECT_EQ(back.Device.ProductID, 0xE008);
  EXPECT_EQ(back.Device.Index, 2);
  // The ids are two raw little-endian bytes each at the record's end.
  const auto& bytes = s.Bytes();
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()),
            (std::vector<uint8_t>{0x86, 0x1A, 0x08, 0xE0}));
}
}  // namespace
