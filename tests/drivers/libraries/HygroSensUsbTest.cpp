// The HygroSens USB boards against the generated fakes of their three libraries: the board
// search, the calls of a run and their 100 ms rhythm, the converter's modes and byte layout, and
// the libraries missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_EasyBus.h"
#include "drivers/libraries/IO_HygroSens_USB.h"
#include "drivers/libraries/Io_Fischertechnik_RoboInterface.h"
#include "drivers/libraries/Io_Phidgets_IFK.h"
#include "drivers/libraries/Io_USB_Warrior.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
class HygroSensUsbTest : public VendorLibraryMap {
protected:
  FakeLibrary add{"USB8IOADD.DLL"}, io32{"USB32IO.DLL"}, rel{"USB8IO.DLL"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"USB8IOADD.DLL", add.Path()}, {"USB32IO.DLL", io32.Path()}, {"USB8IO.DLL", rel.Path()}});
  }
  // Only device index 2 answers, as board `board` of the library's type.
  static std::string BoardAt2(unsigned base, unsigned board) {
    return "GetDeviceError = 1\nGetDeviceError(2) = 0\nOpenDevice(2) = " +
           std::to_string(base + board) + "\n";
  }
  template <class T>
  std::unique_ptr<DriverHarness> Make(FakeLibrary& lib, const std::string& script, Word board = 0) {
    lib.Script(script);
    auto h = std::make_unique<DriverHarness>(std::make_unique<T>());
    h->Device().BaseAddress = board;
    h->Device().PropagateBaseAddress();
    return h;
  }
  // Lines of the log from the first `name` call on.
  static Lines From(const FakeLibrary& lib, const std::string& name) {
    Lines all = lib.Log(), out;
    bool on = false;
    for (const std::string& l : all) {
      on = on || l.rfind(name + "(", 0) == 0;
      if (on) out.push_back(l);
    }
    return out;
  }
};
}  // namespace

TEST_F(HygroSensUsbTest, ClassesHaveTheirPortsAndTexts) {
  THT_USB_8841 a;
  THT_USB_32In32Out b;
  THT_USB_REL c;
  EXPECT_EQ(a.OutputCount, 9);
  EXPECT_EQ(a.PinCount(), 9 + 8 + 4);
  EXPECT_EQ(b.OutputCount, 32);
  EXPECT_EQ(b.PinCount(), 64);
  EXPECT_EQ(c.OutputCount, 8);
  EXPECT_EQ(c.PinCount(), 16);
  EXPECT_EQ(a.Praefix(), "HSADDA-");
  EXPECT_EQ(a.BiboName(), "HYGROSENS\rOUT8-IN8-AD4-DA");
  EXPECT_EQ(b.Beschriftung(), "HYGROSENS USB IN32-OUT32");
  EXPECT_EQ(c.Praefix(), "USBREL-");
  EXPECT_EQ(c.HelpContext, 37000);
  EXPECT_EQ(a.Ports[0]->Pins[0]->ShortName, "DO1");
  EXPECT_EQ(a.Ports[1]->Pins[0]->ShortName, "DI0");
  EXPECT_EQ(a.Ports[3]->Pins[0]->RangeMax, 2.5L);
  EXPECT_EQ(b.Ports[0]->Pins[31]->Name, "OUT 32");
  EXPECT_EQ(b.Ports[1]->Pins[31]->ShortName, "DI31");
  EXPECT_EQ(c.Ports[0]->Pins[7]->ShortName, "R8");
  EXPECT_EQ(c.Ports[1]->Pins[0]->Name, "Digital IN0");
}

// Board 5 of the relay card is the device answering 0x105: it is opened and enabled at start,
// exchanges its byte every 100 ms, and is closed at stop.
TEST_F(HygroSensUsbTest, RelayCardFindsItsBoardAndExchangesEveryHundredMs) {
  auto h = Make<THT_USB_REL>(rel, BoardAt2(0x100, 5) + "PB_ReadByte = 0x81", 5);
  h->In[1] = 5.0;  // R2
  h->Clock.AdvanceMs(1000);
  h->Start();
  EXPECT_EQ(h->DeviceAs<THT_USB_REL>().DeviceIndex, 2);
  Lines run = From(rel, "SetDeviceEnabled");
  ASSERT_GE(run.size(), 1u);
  Lines log = rel.Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "OpenDevice(2,\"EZUSB\",0,0)");
  EXPECT_EQ(log.back(), "SetDeviceEnabled(2,1)");
  rel.ClearLog();
  h->Clock.AdvanceMs(101);
  h->Step();
  EXPECT_EQ(rel.Log(), (Lines{"PB_ReadByte(2,2)"}));
  EXPECT_EQ(h->DeviceInput(0), 5.0L);  // DI0
  EXPECT_EQ(h->DeviceInput(7), 5.0L);  // DI7
  EXPECT_EQ(h->DeviceInput(1), 0.0L);
  h->Step(3);
  EXPECT_EQ(rel.Count("PB_ReadByte"), 1);  // not yet 100 ms later
  h->Clock.AdvanceMs(101);
  h->Step();
  EXPECT_EQ(rel.Count("PB_ReadByte"), 2);
  h->Stop();
  EXPECT_EQ(rel.Count("CloseDevice(2)"), 1);
}

TEST_F(HygroSensUsbTest, BoardNotFoundOrLibraryMissingKeepsTheDeviceSilent) {
  // No index answers as board 3: nothing is opened, no port acts, nothing is closed.
  auto h = Make<THT_USB_32In32Out>(io32, BoardAt2(0x200, 1), 3);
  h->Start();
  EXPECT_EQ(h->DeviceAs<THT_USB_32In32Out>().DeviceIndex, 255);
  io32.ClearLog();
  h->Clock.AdvanceMs(500);
  h->Step(4);
  h->Stop();
  EXPECT_EQ(io32.LogText(), "");

  Map({});
  UnloadAll();
  for (auto make : {&ConstructDevice<THT_USB_8841>, &ConstructDevice<THT_USB_32In32Out>,
                    &ConstructDevice<THT_USB_REL>}) {
    DriverHarness d(make());
    Lines warnings;
    d.Desk.OnWarning = [&](const std::string& t, const std::string&) { warnings.push_back(t); };
    d.Start();
    d.Clock.AdvanceMs(500);
    d.Step(3);
    d.Stop();
    EXPECT_TRUE(warnings.empty());
    for (int j = 0; j < d.Block->OutputCount; ++j) EXPECT_EQ(d.Out(j), 0.0L) << j;
  }
  EXPECT_EQ(add.LogText() + io32.LogText() + rel.LogText(), "");
}

// IN32-OUT32: first acts 100 ms after start, with the outputs; then one port per step.
TEST_F(HygroSensUsbTest, In32Out32AlternatesItsPortsOneCallAStep) {
  auto h = Make<THT_USB_32In32Out>(io32, BoardAt2(0x200, 0) + "PB_ReadBlockInc = 0 *x01800002");
  h->In[0] = 5.0;   // OUT 1
  h->In[17] = 5.0;  // OUT 18
  h->In[31] = 5.0;  // OUT 32
  h->Start();
  io32.ClearLog();
  h->Step(2);
  EXPECT_EQ(io32.LogText(), "");
  h->Clock.AdvanceMs(101);
  h->Step();
  EXPECT_EQ(io32.Log(), (Lines{"PB_WriteBlockInc(2,0,<010002800000>,6)"}));
  h->Step();
  EXPECT_EQ(io32.Calls("PB_ReadBlockInc"), (Lines{"PB_ReadBlockInc(2,0,*,4)"}));
  // IN 0 from bit 0 of byte 0, IN 15 from bit 7 of byte 1, IN 17 from bit 1 of byte 3.
  EXPECT_EQ(h->DeviceInput(0), 5.0L);
  EXPECT_EQ(h->DeviceInput(15), 5.0L);
  EXPECT_EQ(h->DeviceInput(25), 5.0L);
  EXPECT_EQ(h->DeviceInput(1), 0.0L);
  EXPECT_EQ(h->DeviceInput(16), 0.0L);
  h->Stop();
  EXPECT_EQ(io32.Count("CloseDevice(2)"), 1);
}

// The converter: pins, ranges and control byte by mode; the read asks for one byte more than
// there are pins and skips the first; differential bytes are signed.
TEST_F(HygroSensUsbTest, ConverterModesGiveTheirPinsControlByteAndByteLayout) {
  struct Case {
    int mode;
    Lines names;
    Extended lo0, hi0;
    const char* config;
  } cases[] = {
      {0, {"AD0", "AD1", "AD2", "AD3"}, 0, 255, "44"},
      {1, {"AD03", "AD13", "AD23"}, -128, 127, "54"},
      {2, {"AD0", "AD1", "AD23"}, 0, 255, "64"},
      {3, {"AD01", "AD23"}, -127, 128, "74"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    add.Reset();
    auto h = Make<THT_USB_8841>(add, BoardAt2(0x400, 0) + "I2C_ReadBlock = 0 *x0580007f10");
    auto& dev = h->DeviceAs<THT_USB_8841>();
    dev.AInPort().SetMode(c.mode);
    dev.RebuildPinList();
    Lines names;
    for (auto& p : dev.AInPort().Pins) names.push_back(p->ShortName);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(dev.AInPort().Pins[0]->RangeMin, c.lo0);
    EXPECT_EQ(dev.AInPort().Pins[0]->RangeMax, c.hi0);
    h->Clock.AdvanceMs(1000);
    h->Start();
    add.ClearLog();
    h->Clock.AdvanceMs(101);
    h->Step();
    int k = int(c.names.size());
    EXPECT_EQ(add.Calls("I2C_ReadBlock"),
              (Lines{"I2C_ReadBlock(2,144,*," + std::to_string(k + 1) + ")"}));
    Lines writes = add.Calls("I2C_WriteBlock");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], std::string("I2C_WriteBlock(2,144,<") + c.config + "00>,2)");
    h->Stop();
    EXPECT_EQ(add.Count("CloseDevice"), 0);  // this board stays open
  }
}

TEST_F(HygroSensUsbTest, DifferentialBytesAreOffsetIntoTheRange) {
  // Mode 1: three differential pins, -128..127. Bytes after the skipped one: 80, 7f, 00.
  auto h = Make<THT_USB_8841>(add, BoardAt2(0x400, 0) + "I2C_ReadBlock = 0 *x99807f00");
  auto& dev = h->DeviceAs<THT_USB_8841>();
  dev.AInPort().SetMode(1);
  dev.RebuildPinList();
  h->Start();
  h->Clock.AdvanceMs(101);
  h->Step();
  // Device inputs: DI0..DI7, then the analogue pins.
  EXPECT_EQ(h->DeviceInput(8), -128.0L);  // 0x80: raw 0
  EXPECT_EQ(h->DeviceInput(9), 127.0L);   // 0x7F: raw 255
  EXPECT_EQ(h->DeviceInput(10), 0.0L);    // 0x00: raw 128
}

TEST_F(HygroSensUsbTest, ConverterOutputAndDigitalByteOfTheAdBoard) {
  auto h = Make<THT_USB_8841>(add, BoardAt2(0x400, 0) + "PB_ReadByte = 0x02");
  h->In[0] = 5.0;    // DO1
  h->In[8] = 1.25L;  // DA: half of 0..2.5
  h->Clock.AdvanceMs(1000);
  h->Start();
  add.ClearLog();
  h->Clock.AdvanceMs(101);
  h->Step();
  EXPECT_EQ(add.Calls("PB_ReadByte"), (Lines{"PB_ReadByte(2,1)"}));
  EXPECT_EQ(add.Calls("I2C_WriteBlock"), (Lines{"I2C_WriteBlock(2,144,<4480>,2)"}));
  EXPECT_EQ(h->DeviceInput(1), 5.0L);  // DI1
  h->In[8] = 9.0L;                     // beyond the range: 255
  h->Clock.AdvanceMs(101);
  h->Step();
  EXPECT_EQ(add.Calls("I2C_WriteBlock").back(), "I2C_WriteBlock(2,144,<44ff>,2)");
}

TEST_F(HygroSensUsbTest, DialogSetsBoardAndModeAndTheSettingsFileKeepsTheBoard) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto h = Make<THT_USB_8841>(add, "");
  const std::string board = Translate("Karte") + " # [0..31]", mode = Translate("Modus");
  // The pins follow the combo while the dialog is open; Cancel brings the old ones back.
  dlg.SetIndex(mode, 3)
      .Do([&](TScriptedPropDialog&) {
        EXPECT_EQ(h->DeviceAs<THT_USB_8841>().AInPort().Pins.size(), 2u);
      })
      .Cancel();
  h->Block->EditProperties();
  EXPECT_EQ(h->DeviceAs<THT_USB_8841>().AInPort().Pins.size(), 4u);
  dlg.SetSpin(board, 7).SetIndex(mode, 2).Ok();
  ASSERT_EQ(h->Block->EditProperties(), mrOk);
  auto& dev = h->DeviceAs<THT_USB_8841>();
  EXPECT_EQ(dev.BaseAddress, 7);
  EXPECT_EQ(dev.AInPort().Mode, 2);
  EXPECT_EQ(dev.AInPort().Pins.size(), 3u);
  EXPECT_EQ(h->Block->OutputCount, 8 + 3);

  TIniFile ini((dir_ / "HARDWARE.INI").string());
  dev.WriteIni(ini, "1.HSADDA-1");
  EXPECT_EQ(ini.ReadString("1.HSADDA-1", "Device", ""), "0007");
  EXPECT_EQ(ini.ReadString("1.HSADDA-1", "Name", ""), "OUT8-IN8-AD4-DA");
  ini.WriteString("1.HSADDA-1", "Device", "001F");
  THT_USB_REL other;
  other.ReadIni(ini, "1.HSADDA-1");
  EXPECT_EQ(other.BaseAddress, 31);
}

// The mode fills two bits of the converter's control byte; a record with any other mode is refused
// and the device keeps its own.
TEST_F(HygroSensUsbTest, AStoredModeBeyondTheFourIsAReadError) {
  for (int mode : {0, 3, 4, 7, 255}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    THT_USB_8841 d;
    d.AInPort().Mode = uint8_t(mode);
    TMemoryStream s;
    {
      TWriter w(s);
      d.writeToStream(s, w);
    }
    s.Seek(0);
    THT_USB_8841 back;
    back.AInPort().SetMode(1);
    TReader r(s);
    if (mode <= 3) {
      back.readFromStream(s, r);
      EXPECT_EQ(back.AInPort().Mode, mode);
    } else {
      EXPECT_THROW(back.readFromStream(s, r), EReadError);
      EXPECT_EQ(back.AInPort().Mode, 1);
    }
  }
}

// What the standalone program builder copies beside a program for each of these devices.
TEST(UsbDriverFiles, StandaloneProgramsGetTheDriverLibraries) {
  using Files = std::vector<std::string>;
  auto files = [](const TDeviceClass& row) {
    return Files(row.DriverFiles.begin(), row.DriverFiles.end());
  };
  EXPECT_EQ(files(THT_USB_8841::Row), (Files{"USB8IOADD.DLL", "BORLNDMM.DLL"}));
  EXPECT_EQ(files(THT_USB_32In32Out::Row), (Files{"USB32IO.DLL", "BORLNDMM.DLL"}));
  EXPECT_EQ(files(THT_USB_REL::Row), (Files{"USB8IO.DLL", "BORLNDMM.DLL"}));
  EXPECT_EQ(files(TWarrior::Row), (Files{"IOWKIT.DLL"}));
  EXPECT_EQ(files(TWarrior56::Row), (Files{"IOWKIT.DLL"}));
  EXPECT_EQ(files(TEasyBus::Row), (Files{"B32E.drv"}));
  EXPECT_EQ(files(TRoboInterface::Row), (Files{"FTLIB.DLL"}));
  EXPECT_TRUE(files(TPhidgets_IFK::Row).empty());
}
