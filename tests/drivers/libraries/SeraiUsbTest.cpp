// The SERAI 8/12 USB module against the simulated EZ-USB controller, whose 8051 core runs the
// firmware the device downloads: the start, poll and stop sequences, the converter's results and
// port pins on the channels, port C both ways, the record, the settings keys and the dialog, and
// the machine's own USB back end finding no module.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_Serai812_USB.h"
#include "drivers/libraries/UsbModels.h"
#include "platform/Usb.h"
#include "core/Schaltung.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/TempDir.h"

using Lines = std::vector<std::string>;

namespace {
class SeraiUsbTest : public ::testing::Test {
protected:
  usb::FakeUsb fake;
  usb::ScopedBackend scope{fake};
  std::shared_ptr<TEzUsbSim> sim;

  void SetUp() override { usb::ClearNameOverrides(); }
  void TearDown() override { usb::ClearNameOverrides(); }

  // `count` modules with the EZ-USB's IDs; the last one is `sim`.
  void AddModules(const std::string& params, int count = 1) {
    usb::SimParams p;
    for (size_t at = 0; at < params.size();) {
      size_t comma = params.find(',', at), eq = params.find('=', at);
      if (comma == std::string::npos) comma = params.size();
      p[params.substr(at, eq - at)] = params.substr(eq + 1, comma - eq - 1);
      at = comma + 1;
    }
    for (int i = 0; i < count; ++i) {
      sim = std::make_shared<TEzUsbSim>(p);
      fake.Add(0x0547, 0x2131, sim);
    }
  }
  std::unique_ptr<DriverHarness> Make(Word device, bool portCOutput = false) {
    auto d = std::make_unique<TSerai812_USB>();
    d->SetPortCOutput(portCOutput);
    auto h = std::make_unique<DriverHarness>(std::move(d));
    h->Device().SetAddress(device);
    return h;
  }
  // The trace from the first line `from` on.
  // The host's requests in the trace (without the model's other notes).
  Lines Requests() const {
    Lines out;
    for (const std::string& l : sim->Trace)
      if (l.rfind("R:", 0) == 0 || l.rfind("W:", 0) == 0) out.push_back(l);
    return out;
  }
  Lines TraceFrom(const std::string& from) const {
    Lines out;
    bool on = false;
    for (const std::string& l : sim->Trace) {
      on = on || l == from;
      if (on) out.push_back(l);
    }
    return out;
  }
};
}  // namespace

TEST_F(SeraiUsbTest, PortsPinsAndTexts) {
  ProgramSettings().CurrentLanguage = 1;
  TSerai812_USB d;
  ProgramSettings().CurrentLanguage = 0;
  EXPECT_EQ(d.Praefix(), "SER");
  EXPECT_EQ(d.BiboName(), "SERAI 8/12 USB");
  EXPECT_EQ(d.Beschriftung(), "SERAI 8/12 USB");
  EXPECT_EQ(d.HelpContext, 35500);
  ASSERT_EQ(d.Ports.size(), 4u);
  EXPECT_EQ(d.Ports[0]->Name, "Analogue inputs");
  EXPECT_EQ(d.Ports[0]->Pins[7]->Name, "Analogue 7 (S1-8)");
  EXPECT_EQ(d.Ports[0]->Pins[7]->ShortName, "An7");
  EXPECT_EQ(d.Ports[1]->Pins[1]->Name, "Port A-Bit 5 (S2-12)");
  EXPECT_EQ(d.Ports[2]->Pins[0]->ShortName, "PB5");
  EXPECT_EQ(d.Ports[3]->Pins[7]->Name, "Port C-Bit 7 (S3-8)");
  EXPECT_EQ(d.OutputCount, 0);
  EXPECT_EQ(d.PinCount(), 8 + 2 + 3 + 8);
  EXPECT_DOUBLE_EQ(double(d.Ports[0]->Pins[0]->Resolution()), 0.001);
}

TEST_F(SeraiUsbTest, HexByteAndDevicePath) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"00", 0}, {"7F", 0x7F}, {"A0", 0xA0}, {"FF", 0xFF}, {"1", 16}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(TSerai812_USB::HexByte(c.text), c.value) << c.text;
  EXPECT_EQ(TSerai812_USB::DevicePath(1), "ezusb-0");
  EXPECT_EQ(TSerai812_USB::DevicePath(3), "ezusb-2");
}

// The image decoded from the twelve records: 250 bytes, the port C variant at offsets 0F and
// F1..F2; the download sends exactly those bytes.
TEST_F(SeraiUsbTest, FirmwareVariantsAndTheirDownload) {
  TSerai812_USB d;
  ASSERT_EQ(d.HexLines.size(), 12u);
  EXPECT_EQ(d.HexLines.back(), ":00000001FF");
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(d.HexLines[i].substr(0, 3), ":18") << i;
  EXPECT_EQ(d.HexLines[10].substr(0, 7), ":0A00F0");
  for (bool output : {false, true}) {
    d.SetPortCOutput(output);
    d.Image.fill(0xEE);
    d.DownloadFirmware();  // closed: decodes, sends nothing
    EXPECT_EQ(d.Image[0x0F], output ? 0xFF : 0x00);
    EXPECT_EQ(d.Image[0xF1], output ? 0x7F : 0x02);
    EXPECT_EQ(d.Image[0xF2], output ? 0x98 : 0x10);
    EXPECT_EQ(d.Image[0xF9], 0x00);
    EXPECT_EQ(d.Image[0xFA], 0xEE);  // past the image's end
  }
}

// Records that do not fit the image: bytes past its end are dropped, and a list without an end
// record ends with its last line; the download covers what was written.
TEST_F(SeraiUsbTest, FirmwareRecordsOutsideTheImageAreDropped) {
  AddModules("");
  TSerai812_USB d;
  d.Handle = usb::OpenDriverDevice("ezusb-0", TSerai812_USB::kDefaultIds, nullptr);
  ASSERT_TRUE(d.Open());
  d.HexLines = {":04018E00A1A2A3A4FF", ":02FFFF00B1B2FF"};  // 018E..0191, FFFF..0000
  d.DownloadFirmware();
  EXPECT_EQ(d.Image[0x18E], 0xA1);
  EXPECT_EQ(d.Image[0x190], 0xA3);
  EXPECT_EQ(d.Image[0], 0x00);  // the second record's addresses lie beyond the image
  EXPECT_EQ(sim->Trace, (Lines{"W:0000/64", "W:0040/64", "W:0080/64", "W:00C0/64", "W:0100/64",
                               "W:0140/64", "W:0180/17"}));
}

// Start: reset held, 250 bytes in four pieces, reset released; each poll reads the results and
// the pins; stop holds the 8051 in reset again. Module 3 is the third EZ-USB.
TEST_F(SeraiUsbTest, StartPollAndStopSequencesOnTheThirdModule) {
  AddModules("an0=2042", 3);
  auto h = Make(3);
  h->Clock.AdvanceMs(10);
  h->Start();
  EXPECT_EQ(fake.Opened, Lines{fake.Devices[2].Entry.Path});
  EXPECT_EQ(sim->Trace, (Lines{"W:7F92/1", "RESET:1", "W:0000/64", "W:0040/64", "W:0080/64",
                               "W:00C0/58", "W:7F92/1", "RESET:0"}));
  for (size_t i = 0; i < 0xFA; ++i)
    ASSERT_EQ(sim->Cpu.Xdata[i], h->DeviceAs<TSerai812_USB>().Image[i]);
  sim->Trace.clear();
  h->Clock.AdvanceMs(1);
  h->Step();
  EXPECT_EQ(sim->Trace, (Lines{"R:0200/16", "R:7F99/3"}));
  auto& d = h->DeviceAs<TSerai812_USB>();
  // The firmware stored 2042 as 7F 0A; the channel shows 2.042.
  EXPECT_EQ(d.Reply[0], 0x00);  // the last read was the pins
  EXPECT_NEAR(double(h->DeviceInput(0)), 2.042, 1e-12);
  sim->Trace.clear();
  h->Stop();
  EXPECT_EQ(sim->Trace, (Lines{"W:7F92/1", "RESET:1"}));
  EXPECT_FALSE(d.Open());
}

// The firmware's scan seen on the channels: every converter channel by its select code, the
// result bytes at 0200, and the port pins through 7F99..7F9B.
TEST_F(SeraiUsbTest, FirmwareDeliversEveryChannelAndThePortPins) {
  AddModules(
      "an0=0,an1=1,an2=2042,an3=4095,an4=1234,an5=2048,an6=7,an7=3000,"
      "pa=0x30,pb=0xA0,pc=0x5A");
  auto h = Make(1);
  h->Clock.AdvanceMs(10);
  h->Start();
  h->Clock.AdvanceMs(1);
  h->Step();
  const int counts[8] = {0, 1, 2042, 4095, 1234, 2048, 7, 3000};
  // The device's inputs: An0..An7, PA4, PA5, PB5..PB7, PC0..PC7.
  for (int k = 0; k < 8; ++k)
    EXPECT_NEAR(double(h->DeviceInput(k)), counts[k] * 0.001, 1e-12) << "An" << k;
  EXPECT_EQ(sim->Cpu.Xdata[0x0204], 0x7F);
  EXPECT_EQ(sim->Cpu.Xdata[0x0205], 0x0A);
  EXPECT_EQ(h->DeviceInput(8), 5.0L);   // PA4
  EXPECT_EQ(h->DeviceInput(9), 5.0L);   // PA5
  EXPECT_EQ(h->DeviceInput(10), 5.0L);  // PB5
  EXPECT_EQ(h->DeviceInput(11), 0.0L);  // PB6
  EXPECT_EQ(h->DeviceInput(12), 5.0L);  // PB7
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h->DeviceInput(13 + i), (0x5A >> i & 1) ? 5.0L : 0.0L) << i;
  // The converter took the control bytes of channels 0..7 in turn.
  ASSERT_GE(sim->Commands.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(sim->Commands.begin(), sim->Commands.begin() + 8),
            (std::vector<uint8_t>{0x8F, 0xCF, 0x9F, 0xDF, 0xAF, 0xEF, 0xBF, 0xFF}));
  EXPECT_EQ(sim->OeC, 0x00);
  EXPECT_EQ(sim->OeB, 0x07);
  EXPECT_TRUE(std::none_of(sim->Trace.begin(), sim->Trace.end(),
                           [](const std::string& l) { return l.rfind("HALT", 0) == 0; }));
}

TEST_F(SeraiUsbTest, TwoStepsWithinOneTickPollOnce) {
  AddModules("an1=100");
  auto h = Make(1);
  h->Clock.AdvanceMs(10);
  h->Start();
  sim->Trace.clear();
  h->Clock.AdvanceMs(1);
  h->Step(3);
  EXPECT_EQ(sim->Trace.size(), 2u);
  h->Clock.AdvanceMs(1);
  h->Step();
  EXPECT_EQ(sim->Trace.size(), 4u);
}

// Port C as outputs: the first poll writes the byte, later polls only when it changed; the
// output firmware puts it on the pins.
TEST_F(SeraiUsbTest, PortCOutputsWriteOnChangeAndTheFirmwareDrivesThem) {
  AddModules("");
  auto h = Make(1, true);
  EXPECT_EQ(h->Block->InputCount, 8);
  h->In[0] = 5.0;
  h->In[2] = 5.0;
  h->Clock.AdvanceMs(10);
  h->Start();
  sim->Trace.clear();
  h->Clock.AdvanceMs(1);
  h->Step();
  EXPECT_EQ(Requests(), (Lines{"R:0200/16", "R:7F99/3", "W:0210/1"}));
  EXPECT_EQ(sim->Cpu.Xdata[0x0210], 0x05);
  h->Clock.AdvanceMs(1);
  h->Step();
  EXPECT_EQ(sim->OeC, 0xFF);
  EXPECT_EQ(sim->OutC, 0x05);
  EXPECT_EQ(std::count(sim->Trace.begin(), sim->Trace.end(), "W:0210/1"), 1);
  h->In[0] = 0;
  h->Clock.AdvanceMs(1);
  h->Step();
  EXPECT_EQ(std::count(sim->Trace.begin(), sim->Trace.end(), "W:0210/1"), 2);
  h->Clock.AdvanceMs(1);
  h->Step();
  EXPECT_EQ(sim->OutC, 0x04);
  EXPECT_EQ(TraceFrom("OUTC:05").size() > 0, true);
  EXPECT_EQ(TraceFrom("OUTC:04").size() > 0, true);
}

TEST_F(SeraiUsbTest, PortCOutputMovesItsPinsToTheHead) {
  TSerai812_USB d;
  d.SetPortCOutput(true);
  EXPECT_EQ(d.OutputCount, 8);
  EXPECT_EQ(d.PinCount(), 21);
  EXPECT_EQ(d.GetPinShortName(0), "PC0");
  EXPECT_EQ(d.GetPinShortName(8), "An0");
  EXPECT_EQ(d.HexLines[0].substr(39, 2), "FF");
  d.SetPortCOutput(false);
  EXPECT_EQ(d.OutputCount, 0);
  EXPECT_EQ(d.GetPinShortName(0), "An0");
  EXPECT_EQ(d.HexLines[0].substr(39, 2), "00");
}

TEST_F(SeraiUsbTest, NoDeviceNumberTouchesNothing) {
  AddModules("an0=5");
  auto h = Make(0);
  h->Clock.AdvanceMs(10);
  h->Start();
  h->Clock.AdvanceMs(5);
  h->Step(3);
  h->Stop();
  EXPECT_TRUE(fake.Opened.empty());
  EXPECT_TRUE(sim->Trace.empty());
}

// [USB] names the module by its own IDs; without a module the inputs keep their values.
TEST_F(SeraiUsbTest, SettingsNameTheModuleAndAMissingOneLeavesTheInputs) {
  AddModules("an0=1000");
  usb::SetNameOverride("ezusb-0", "1234:0001");
  auto h = Make(1);
  h->Clock.AdvanceMs(10);
  h->Start();
  h->Clock.AdvanceMs(1);
  h->Step();
  h->Stop();
  EXPECT_TRUE(fake.Opened.empty());
  EXPECT_EQ(h->DeviceInput(0), 0.0L);
  auto other = std::make_shared<TEzUsbSim>(usb::SimParams{{"an0", "1000"}});
  fake.Add(0x1234, 0x0001, other);
  sim = other;
  h->Clock.AdvanceMs(10);
  h->Start();
  h->Clock.AdvanceMs(1);
  h->Step();
  EXPECT_EQ(fake.Opened, Lines{fake.Devices[1].Entry.Path});
  EXPECT_NEAR(double(h->DeviceInput(0)), 1.0, 1e-12);
}

// The machine's own libusb back end: a module that is not there leaves the device idle.
TEST(SeraiUsbRealBackend, AbsentModuleLeavesTheDeviceIdle) {
  usb::ClearNameOverrides();
  usb::SetNameOverride("ezusb", "0001:0001");  // IDs no device has
  DriverHarness h(std::make_unique<TSerai812_USB>());
  h.Device().SetAddress(1);
  h.Clock.AdvanceMs(10);
  h.Start();
  EXPECT_FALSE(h.DeviceAs<TSerai812_USB>().Open());
  h.Clock.AdvanceMs(1);
  h.Step(2);
  h.Stop();
  EXPECT_EQ(h.DeviceInput(0), 0.0L);
  EXPECT_TRUE(h.Status.empty());
  usb::ClearNameOverrides();
}

TEST_F(SeraiUsbTest, RecordSettingsAndDialog) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TSerai812_USB>());
  Lines devices;
  dlg.Do([&](TScriptedPropDialog& s) { devices = s.Row<TComboProp>("Ger\xE4t").Items(); })
      .SetIndex("Ger\xE4t", 4)
      .SetIndex("Port C", 1)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  ASSERT_EQ(devices.size(), 10u);
  EXPECT_EQ(devices[0], Translate("Kein"));
  EXPECT_EQ(devices[9], "SERAI USB #9");
  EXPECT_EQ(dlg.LastShown().Row("Port C").Items,
            (Lines{Translate("Eingang"), Translate("Ausgang")}));
  auto& d = h.DeviceAs<TSerai812_USB>();
  EXPECT_EQ(d.BaseAddress, 4);
  EXPECT_TRUE(d.PortCOutput);
  EXPECT_EQ(h.Block->InputCount, 8);

  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  TSerai812_USB back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_TRUE(back.PortCOutput);
  EXPECT_EQ(back.OutputCount, 8);
  EXPECT_EQ(back.BaseAddress, 4);
  EXPECT_EQ(back.HexLines[10], d.HexLines[10]);

  TempDir dir;
  TIniFile ini(dir.File("HARDWARE.INI"));
  d.WriteIni(ini, "MAIN.SER1");
  EXPECT_EQ(ini.ReadString("MAIN.SER1", "Device", ""), "0004");
  ini.WriteString("MAIN.SER1", "Device", "0007");
  back.ReadIni(ini, "MAIN.SER1");
  EXPECT_EQ(back.BaseAddress, 7);
  EXPECT_EQ(back.Ports[3]->BaseAddress, 7);
  ini.EraseSection("MAIN.SER1");
  back.ReadIni(ini, "MAIN.SER1");
  EXPECT_EQ(back.BaseAddress, 0);

  // While running the direction cannot change.
  RunState().SimRunning = true;
  dlg.Do([&](TScriptedPropDialog& s) { EXPECT_THROW(s.Row("Port C"), std::logic_error); }).Cancel();
  h.Block->EditProperties();
  RunState().SimRunning = false;
  EXPECT_TRUE(d.PortCOutput);
}
