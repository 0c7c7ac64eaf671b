// The devices behind FTDI bridges (ELV CSI 8, UAD 8, UIO88, UDA 7) against the generated fakes of
// their D2XX libraries: which bridge is chosen and opened, the frames written byte for byte, the
// answers decoded, and what happens without library or bridge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_ELV_USB.h"
#include "drivers/libraries/io_FTDI_D2XX.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"

using Lines = std::vector<std::string>;

namespace {
constexpr const char* kCount = "FT_ListDevices(_,_,2147483648)";
std::string Desc(int i) { return "FT_ListDevices(" + std::to_string(i) + ",_,1073741826)"; }
std::string Serial(int i) { return "FT_ListDevices(" + std::to_string(i) + ",_,1073741825)"; }

// The bytes of every FT_Write in the log, in hex, one string per call.
Lines Writes(const FakeLibrary& lib) {
  Lines out;
  for (const std::string& l : lib.Calls("FT_Write")) {
    size_t a = l.find('<'), b = l.find('>');
    out.push_back(a == std::string::npos ? "?" : l.substr(a + 1, b - a - 1));
  }
  return out;
}
// Steps with the clock 11 ms further each time, so the paced device acts in every step.
void Tick(DriverHarness& h, int n = 1) {
  for (int i = 0; i < n; ++i) {
    h.Clock.AdvanceMs(11);
    h.Step();
  }
}
std::string Joined(const Lines& l) {
  std::string s;
  for (const std::string& x : l) s += x;
  return s;
}

class FtdiTest : public VendorLibraryMap {
protected:
  FakeLibrary d2xx{"FTD2XX.dll"};
  FakeLibrary uio{"UIO88.DLL"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"FTD2XX.dll", d2xx.Path()}, {"UIO88.DLL", uio.Path()}});
  }
  // A harness whose board moves the clock on by 11 ms a step, so paced devices act every step.
  template <class D>
  std::unique_ptr<DriverHarness> Make() {
    auto h = std::make_unique<DriverHarness>(std::make_unique<D>());
    auto* tick = new TScriptBlock(1);
    DriverHarness* hp = h.get();
    tick->Script = [hp](TScriptBlock&, int) { hp->Clock.AdvanceMs(11); };
    Place(hp->Board, tick, 6000, 6000);
    return h;
  }
  // Bridges at library positions 0..n-1 with these descriptions (and serial numbers S0, S1...).
  void Bridges(FakeLibrary& lib, const Lines& descriptions) {
    std::string s = std::string(kCount) + " = 0 *" + std::to_string(descriptions.size()) + "\n";
    for (size_t i = 0; i < descriptions.size(); ++i) {
      s += Desc(int(i)) + " = 0 *\"" + descriptions[i] + "\"\n";
      s += Serial(int(i)) + " = 0 *\"S" + std::to_string(i) + "\"\n";
    }
    lib.Script(s);
  }
};

// ---- ELV CSI 8 ----

TEST_F(FtdiTest, Csi8ListsMatchingBridgesByLibraryPositionAndOpensTheChosenOne) {
  Bridges(d2xx, {"ELV CSI 8", "FT232R USB UART", "ELV CSI 8"});
  d2xx.Script("FT_ListDevices(2,_,1073741828) = 0 *0x2213\nFT_OpenEx = 0 *7");
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto h = Make<TELV_CSI8>();
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>("Ger\xE4t").Items(),
                 (Lines{"Kein", "ELV CSI 8 #1", "ELV CSI 8 #3"}));
     })
      .SetIndex("Ger\xE4t", 2)
      .Ok();
  ASSERT_EQ(h->Block->EditProperties(), mrOk);
  EXPECT_EQ(dlg.LastShown().Caption, "ELV CSI 8");
  EXPECT_EQ(h->Device().BaseAddress, 2);
  d2xx.ClearLog();
  h->Start();
  Lines log = d2xx.Log();
  auto at = std::find(log.begin(), log.end(), "FT_OpenEx(8723,4,*)");
  ASSERT_NE(at, log.end()) << d2xx.LogText();
  EXPECT_EQ(*(at - 1), "FT_ListDevices(2,*,1073741828)");
  EXPECT_EQ(Lines(at + 1, log.end()),
            (Lines{"FT_ResetDevice(7)", "FT_SetTimeouts(7,100,100)", "FT_SetBaudRate(7,38400)",
                   "FT_SetDataCharacteristics(7,8,2,1)", "FT_Purge(7,2)", "FT_Purge(7,1)"}));
  h->Stop();
  EXPECT_EQ(d2xx.Count("FT_ResetDevice(7)"), 2);
  EXPECT_EQ(d2xx.Log().back(), "FT_Close(7)");
}

TEST_F(FtdiTest, Csi8StuffsItsOutputFramesAndDecodesAnswers) {
  Bridges(d2xx, {"ELV CSI 8"});
  d2xx.Script(
      "FT_OpenEx = 0 *7\n"
      // answer xx 10 14 04 (IN3), then the acknowledgement of the output frame
      "FT_Read = 0 *x55 *1 | 0 *x10 *1 | 0 *x14 *1 | 0 *x04 *1 | 0 *x04 *1 | 0 *x00 *0");
  auto h = Make<TELV_CSI8>();
  h->Device().BaseAddress = 1;
  h->In[2] = 5.0;  // OUT3: output byte 0x04
  h->Start();
  d2xx.ClearLog();
  Tick(*h);  // read request
  EXPECT_EQ(Joined(Writes(d2xx)), "01444504");
  Tick(*h, 4);  // the four answer bytes
  for (int k = 0; k < 8; ++k) EXPECT_EQ(h->DeviceInput(k), k == 2 ? 5.0L : 0.0L) << k;
  d2xx.ClearLog();
  Tick(*h);  // outputs changed: the output frame, one byte per write
  EXPECT_EQ(Writes(d2xx), (Lines{"01", "41", "10", "14", "44", "04"}));
  Tick(*h);  // the acknowledgement
  d2xx.ClearLog();
  Tick(*h);  // then the inputs again
  EXPECT_EQ(Joined(Writes(d2xx)), "01444504");
  EXPECT_EQ(DecodeCsi8Answer(std::string("\x00\x10\x11\x04", 4)), 0x01);
  EXPECT_EQ(DecodeCsi8Answer(std::string("\x00\x10\x33\x04", 4)), 0x10);
  EXPECT_EQ(DecodeCsi8Answer("\x04"), 0x00);
}

TEST_F(FtdiTest, Csi8OutputByte41GoesOutWithItsStuffedCheckByte) {
  Bridges(d2xx, {"ELV CSI 8"});
  d2xx.Script("FT_OpenEx = 0 *7\nFT_Read = 0 *x04 *1");
  auto h = Make<TELV_CSI8>();
  h->Device().BaseAddress = 1;
  h->In[0] = 5.0;
  h->In[6] = 5.0;  // 0x41
  h->Start();
  Tick(*h, 2);  // request, the answer (04 alone)
  d2xx.ClearLog();
  Tick(*h);
  EXPECT_EQ(Joined(Writes(d2xx)), "014141101104");
}

TEST_F(FtdiTest, Csi8WithOutputsAtZeroOnlyPollsAndKeepsPacing) {
  Bridges(d2xx, {"ELV CSI 8"});
  d2xx.Script("FT_OpenEx = 0 *7\nFT_Read = 0 *x00 *1 | 0 *x00 *1 | 0 *x04 *1");
  DriverHarness h(std::make_unique<TELV_CSI8>());  // the clock stands: no action at all
  h.Device().BaseAddress = 1;
  h.Start();
  d2xx.ClearLog();
  h.Step(3);
  EXPECT_TRUE(Writes(d2xx).empty());
  Tick(h, 2);
  EXPECT_EQ(Joined(Writes(d2xx)), "01444504");
  Tick(h, 6);
  // No frame with command 41 ever: the outputs are 0 as last sent.
  for (const std::string& w : Writes(d2xx)) EXPECT_NE(w, "41");
}

TEST_F(FtdiTest, Csi8WithoutBridgeOrLibraryDoesNotRun) {
  // A project saved with device number 3 where one matching bridge is attached.
  Bridges(d2xx, {"ELV CSI 8"});
  {
    auto h = Make<TELV_CSI8>();
    h->Device().BaseAddress = 3;
    h->Start();
    h->Step(5);
    EXPECT_EQ(d2xx.Count("FT_OpenEx"), 0);
    EXPECT_TRUE(Writes(d2xx).empty());
    EXPECT_FALSE(h->Device().Running);
    // The dialog puts the choice back to "none".
    TScriptedPropDialog dlg;
    TDefaultDlgScope use(dlg);
    dlg.Do([](TScriptedPropDialog& s) { EXPECT_EQ(s.Row<TComboProp>("Ger\xE4t").ItemIndex(), 0); })
        .Ok();
    h->Stop();
    h->Block->EditProperties();
    EXPECT_EQ(h->Device().BaseAddress, 0);
  }
  Map({});
  UnloadAll();
  auto h = Make<TELV_CSI8>();
  h->Device().BaseAddress = 1;
  Lines warned;
  h->Desk.OnWarning = [&](const std::string& title, const std::string&) {
    warned.push_back(title);
  };
  h->Start();
  h->Step(3);
  EXPECT_EQ(warned, Lines{"ELV-CSI 8"});
  for (int k = 0; k < 8; ++k) EXPECT_EQ(h->DeviceInput(k), 0.0L);
}

TEST_F(FtdiTest, FailedListingShowsTheStatusText) {
  d2xx.Script(std::string(kCount) + " = 2");
  TELV_CSI8 d;
  TScriptedDesktop desk;
  Lines texts;
  desk.OnWarning = [&](const std::string&, const std::string& text) { texts.push_back(text); };
  d.BaseAddress = 1;
  EXPECT_EQ(d.FindDeviceIndex(), -1);
  EXPECT_EQ(texts, Lines{"GetFTDeviceCount - Device not found..."});
  EXPECT_EQ(FTStatusText(8), " Device not opened for erase...");
  EXPECT_EQ(FTStatusText(17), " - Other error ...");
  EXPECT_EQ(FTStatusText(18), "");
}

// ---- ELV UAD 8 ----

TEST_F(FtdiTest, Uad8AsksChannelByChannelAndScalesTheAnswers) {
  Bridges(d2xx, {"FT232R", "ELV USB-AD-Wandler"});
  d2xx.Script(
      "FT_Open(1) = 0 *9\nFT_GetQueueStatus = 0 *6\n"
      "FT_Read = 0 *x023132333403 *6 | 0 *x0230303332 *5 | 0 *x03 *1 | 0 *x024142434403 *6");
  auto h = Make<TUAD8>();
  h->Device().BaseAddress = 1;
  h->Start();
  EXPECT_EQ(Writes(d2xx), Lines{"026b2f03"});
  EXPECT_EQ(d2xx.Count("FT_SetBaudRate(9,38400)"), 1);
  EXPECT_EQ(d2xx.Count("FT_SetDataCharacteristics(9,8,0,2)"), 1);
  d2xx.ClearLog();
  h->Step(2);  // request channel 1, collect "1234"
  EXPECT_EQ(Writes(d2xx), Lines{"023103"});
  EXPECT_EQ(h->DeviceInput(0), 1.234L);
  // Channel 2: an answer in two parts; after the first part the request goes out again and the
  // second part completes the answer.
  h->Step(4);
  EXPECT_EQ(Writes(d2xx), (Lines{"023103", "023203", "023203"}));
  EXPECT_NEAR((double)h->DeviceInput(1), 0.032, 1e-12);
  h->Step(2);  // channel 3: a field that is no number is dropped, the next channel comes
  EXPECT_EQ(h->DeviceInput(2), 0.0L);
  d2xx.ClearLog();
  h->Step();
  EXPECT_EQ(Writes(d2xx), Lines{"023403"});
  h->Stop();
  EXPECT_EQ(d2xx.Count("FT_Close(9)"), 1);
}

TEST_F(FtdiTest, Uad8ChannelEightIsFollowedByOneAndAnEmptyReadAsksAgain) {
  Bridges(d2xx, {"ELV USB-AD-Wandler"});
  d2xx.Script("FT_Open = 0 *9\nFT_GetQueueStatus = 0 *6\nFT_Read = 0 *x023030303103 *6");
  auto h = Make<TUAD8>();
  h->Device().BaseAddress = 1;
  h->Start();
  h->Step(16);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(h->DeviceInput(k), 0.001L) << k;
  d2xx.ClearLog();
  h->Step();
  EXPECT_EQ(Writes(d2xx), Lines{"023103"});
  // Nothing waiting: the request stays outstanding, nothing new is written.
  d2xx.Reset();
  h->Step(3);
  EXPECT_TRUE(Writes(d2xx).empty());
}

// ---- ELV UIO88 ----

TEST_F(FtdiTest, Uio88EscapesOutputBytesAndDecodesEscapedInputs) {
  EXPECT_EQ(Uda7Frame(4, 1.0L), std::string("\x02\x34\x64\x03"));
  Bridges(uio, {"ELV USB-I/O-Interface"});
  uio.Script(
      "FT_OpenEx = 0 *5\n"
      "FT_Read = 0 *x02 *1 | 0 *x49 *1 | 0 *x05 *1 | 0 *x15 *1 | 0 *x03 *1 | 0 *x00 *0");
  auto h = Make<TUIO88>();
  auto& d = h->DeviceAs<TUIO88>();
  d.BaseAddress = 1;
  d.PreferredSerial = "S0";
  h->In[0] = 5.0;
  h->In[1] = 5.0;  // 0x03
  h->Start();
  EXPECT_EQ(uio.Count("FT_OpenEx(\"S0\",1,*)"), 1);
  for (const char* call :
       {"FT_SetBaudRate(5,9600)", "FT_SetDataCharacteristics(5,8,0,2)",
        "FT_SetFlowControl(5,0,17,19)", "FT_SetChars(5,0,0,0,0)", "FT_SetTimeouts(5,1,0)"})
    EXPECT_EQ(uio.Count(call), 1) << call;
  uio.ClearLog();
  h->Step();  // the input port first: purge, request
  EXPECT_EQ(Writes(uio), Lines{"024903"});
  EXPECT_EQ(uio.Count("FT_Purge(5,1)"), 1);
  // The 10 ms wait steps the board; the nested steps leave the device alone.
  uio.ClearLog();
  d.NextIsOutput = true;
  d.OutPort->MachEsJetzt();
  EXPECT_EQ(Writes(uio), Lines{"026f051303"});
  uio.ClearLog();
  d.OutPort->MachEsJetzt();  // unchanged: not written again
  EXPECT_TRUE(Writes(uio).empty());
  for (int i = 0; i < 5; ++i) d.InPort->MachEsJetzt();
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(d.InPort->Pins[(size_t)k]->Value, (k == 0 || k == 2) ? 5.0L : 0.0L) << k;
  EXPECT_FALSE(d.InPort->RequestPending);
  std::string f;
  AppendElvEscaped(f, 0x41);
  EXPECT_EQ(f, "A");
  uint8_t bits = 0;
  EXPECT_FALSE(DecodeUio88Answer(std::string("\x02\x4F\x01\x03"), bits));
  h->Stop();
  EXPECT_EQ(uio.Count("FT_Close(5)"), 1);
}

TEST_F(FtdiTest, Uio88WrongFrameKeepsTheRequestPending) {
  Bridges(uio, {"ELV USB-I/O-Interface"});
  uio.Script(
      "FT_OpenEx = 0 *5\nFT_Read = 0 *x02 *1 | 0 *x4F *1 | 0 *x01 *1 | 0 *x03 *1 | 0 *x00 *0");
  auto h = Make<TUIO88>();
  auto& d = h->DeviceAs<TUIO88>();
  d.BaseAddress = 1;
  h->Start();
  d.InPort->MachEsJetzt();
  for (int i = 0; i < 4; ++i) d.InPort->MachEsJetzt();
  EXPECT_TRUE(d.InPort->RequestPending);
  EXPECT_TRUE(d.InPort->Received.empty());
}

TEST_F(FtdiTest, Uio88FallsBackToTheListedBridgeAndRemembersItsSerial) {
  Bridges(uio, {"FT232R", "ELV USB-I/O-Interface", "ELV USB-I/O-Interface"});
  uio.Script("FT_OpenEx(\"GONE\") = 2\nFT_OpenEx(\"S2\") = 0 *6");
  auto h = Make<TUIO88>();
  auto& d = h->DeviceAs<TUIO88>();
  d.BaseAddress = 2;
  d.PreferredSerial = "GONE";
  h->Start();
  EXPECT_EQ(uio.Calls("FT_OpenEx"), (Lines{"FT_OpenEx(\"GONE\",1,*)", "FT_OpenEx(\"S2\",1,*)"}));
  EXPECT_EQ(d.PreferredSerial, "S2");
  h->Stop();
  // The serial number travels in the record and the settings file.
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  d.WriteIni(ini, "MAIN.UIO88-1");
  EXPECT_EQ(ini.ReadString("MAIN.UIO88-1", "Prefered_SerialNo", ""), "S2");
  EXPECT_EQ(ini.ReadString("MAIN.UIO88-1", "Device", ""), "0002");
  TUIO88 other;
  other.ReadIni(ini, "MAIN.UIO88-1");
  EXPECT_EQ(other.PreferredSerial, "S2");
  EXPECT_EQ(other.BaseAddress, 2);
}

TEST_F(FtdiTest, Uio88WithDeviceNumberZeroDoesNothing) {
  auto h = Make<TUIO88>();
  h->Start();
  uio.ClearLog();
  h->Step(4);
  EXPECT_TRUE(uio.Log().empty()) << uio.LogText();
}

// ---- ELV UDA 7 ----

TEST_F(FtdiTest, Uda7FramesTable) {
  struct Case {
    int channel;
    Extended volts;
    std::string frame;
  } cases[] = {{4, 1.0L, "\x02\x34\x64\x03"},
               {1, 0.02L, "\x02\x31\x05\x12\x03"},
               {8, 0.0L, std::string("\x02\x38\x00\x03", 4)},
               {8, -1.0L, std::string("\x02\x38\x00\x03", 4)},
               {2, 3.0L, "\x02\x32\xFF\x03"},
               {3, 0.05L, "\x02\x33\x05\x15\x03"}};
  for (const Case& c : cases) EXPECT_EQ(Uda7Frame(c.channel, c.volts), c.frame) << c.channel;
}

TEST_F(FtdiTest, Uda7SendsEachChannelOnceThenOnlyChanges) {
  Bridges(d2xx, {"ELV USB-DA-Wandler"});
  d2xx.Script("FT_Open = 0 *4");
  auto h = Make<TUDA7>();
  h->Device().BaseAddress = 1;
  h->In[3] = 1.0;  // DA3
  h->Start();
  EXPECT_EQ(d2xx.Count("FT_SetBaudRate(4,19200)"), 1);
  d2xx.ClearLog();
  h->Step(8);  // channels 2..8, then 1
  EXPECT_EQ(Writes(d2xx), (Lines{"02320003", "02330003", "02346403", "02350003", "02360003",
                                 "02370003", "02380003", "02310003"}));
  d2xx.ClearLog();
  h->Step(8);
  EXPECT_TRUE(Writes(d2xx).empty());
  h->In[5] = 2.0;  // channel 6
  h->Step(8);
  EXPECT_EQ(Writes(d2xx), Lines{"0236c803"});
  h->Stop();
  EXPECT_EQ(d2xx.Count("FT_Close(4)"), 1);
}

TEST_F(FtdiTest, ElvModulesWithoutLibraryWarnAndStayIdle) {
  Map({});
  UnloadAll();
  // The UAD 8 warns at start, the UDA 7 at start and at stop.
  for (auto [make, warnings] :
       {std::pair{&ConstructDevice<TUAD8>, 1}, {&ConstructDevice<TUDA7>, 2}}) {
    Lines warned;
    DriverHarness h(make());
    h.Device().BaseAddress = 1;
    h.Desk.OnWarning = [&](const std::string& title, const std::string&) {
      warned.push_back(title);
    };
    h.Start();
    h.Step(3);
    h.Stop();
    EXPECT_EQ(warned, Lines(size_t(warnings), h.Device().Name));
  }
  // The UIO88 only finds nothing: its calls fail quietly.
  DriverHarness h(std::make_unique<TUIO88>());
  h.Device().BaseAddress = 1;
  h.Start();
  h.Step(3);
  EXPECT_EQ(h.DeviceInput(0), 0.0L);
}

TEST_F(FtdiTest, RecordsAndSettingsKeys) {
  TUIO88 d;
  d.PreferredSerial = "ABC123";
  d.BaseAddress = 1;
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  TUIO88 back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_EQ(back.PreferredSerial, "ABC123");
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  TUDA7 u;
  u.BaseAddress = 0x12;
  u.WriteIni(ini, "S");
  EXPECT_EQ(ini.ReadString("S", "Device", ""), "0012");
  EXPECT_EQ(ini.ReadString("S", "Name", ""), "ELV-UDA 7");
  TUAD8 a;
  a.ReadIni(ini, "S");
  EXPECT_EQ(a.BaseAddress, 0x12);
  ini.EraseSection("S");
  a.ReadIni(ini, "S");
  EXPECT_EQ(a.BaseAddress, 0);
}
}  // namespace
