// The CH341 bridge block and the Brixel boards on it against the generated fakes of
// "CH341DLL.dll" and "UOUT9DLL.dll": the clock edge that runs a function, what each call passes
// and how its results reach the outputs, the line sequences of the boards, and the library missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/io_CH341A.h"
#include "drivers/libraries/io_brixel_usb.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"

using Lines = std::vector<std::string>;

namespace {
class Ch341Test : public VendorLibraryMap {
protected:
  FakeLibrary ch{"CH341DLL.dll"};
  FakeLibrary out9{"UOUT9DLL.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"CH341DLL.dll", ch.Path()}, {"UOUT9DLL.dll", out9.Path()}});
  }
};

// Block inputs of the general block: wa, wb, wc, wd, $w, CLK; device inputs ra, rb, rc, rd, $r, ERR.
enum { WA, WB, WC, WD, W1, CLK };
enum { RA, RB, RC, RD, R1, ERR };

TEST_F(Ch341Test, FunctionRunsOnceOnEveryFallingClockEdge) {
  ch.Script("CH341GetStatus = 1 *0x04030201");
  auto h = std::make_unique<DriverHarness>(std::make_unique<TCH341A>());
  auto& d = h->DeviceAs<TCH341A>();
  d.Function = 9;  // GetStatus
  h->Start();
  EXPECT_EQ(ch.Calls("CH341OpenDevice"), Lines{"CH341OpenDevice(0)"});
  h->In[CLK] = 5.0;
  h->Step(3);  // rising and held high: nothing
  EXPECT_EQ(ch.Count("CH341GetStatus"), 0);
  h->In[CLK] = 0.0;
  h->Step(3);  // one fall
  EXPECT_EQ(ch.Calls("CH341GetStatus"), Lines{"CH341GetStatus(0,*)"});
  EXPECT_EQ(h->DeviceInput(RA), 1.0L);
  EXPECT_EQ(h->DeviceInput(RB), 2.0L);
  EXPECT_EQ(h->DeviceInput(RC), 3.0L);
  EXPECT_EQ(h->DeviceInput(RD), 4.0L);
  EXPECT_EQ(d.Port->Pins[TCH341APort::r1]->Text, "04030201");
  EXPECT_EQ(h->DeviceInput(ERR), 0.0L);
  h->In[CLK] = 5.0;
  h->Step();
  h->In[CLK] = 0.0;
  h->Step();
  EXPECT_EQ(ch.Count("CH341GetStatus"), 2);
  h->Stop();
  EXPECT_EQ(ch.Calls("CH341CloseDevice"), Lines{"CH341CloseDevice(0)"});
}

// Each function called directly with the block's pins set: what goes to the library and what
// comes back on the outputs.
TEST_F(Ch341Test, FunctionsPassTheirArgumentsAndTakeTheirResults) {
  TCH341A d;
  d.BaseAddress = 3;
  auto& pins = d.Port->Pins;
  auto run = [&](int function, std::vector<int> args, const std::string& text = {}) {
    for (size_t i = 0; i < args.size(); ++i) pins[i]->SetValue(args[i]);
    pins[TCH341APort::w1]->Text = text;
    d.Function = function;
    ch.ClearLog();
    d.Execute();
    return ch.Log();
  };
  const std::string& r = pins[TCH341APort::r1]->Text;
  auto err = [&] { return pins[TCH341APort::Error]->Value; };

  EXPECT_EQ(run(0, {2}, "AB"), Lines{"CH341MemWriteAddr0(3,\"AB\",&2)"});
  EXPECT_EQ(err(), 5.0L);  // the fake answers 0: failed
  // A write length beyond the text is held to the text.
  EXPECT_EQ(run(5, {9}, "xyz"), Lines{"CH341EppWriteAddr(3,\"xyz\",&3)"});
  ch.Script("CH341MemReadAddr1 = 1 *\"hi!\" *2");
  EXPECT_EQ(run(3, {5}), Lines{"CH341MemReadAddr1(3,*,&5)"});
  EXPECT_EQ(r, "hi");  // the returned count
  EXPECT_EQ(err(), 0.0L);
  EXPECT_EQ(run(6, {0}), Lines{"CH341EppReadData(3,*,&0)"});
  EXPECT_EQ(r, "");                                             // a read of nothing leaves $r empty
  EXPECT_EQ(run(8, {0x1A5}), Lines{"CH341EppSetAddr(3,165)"});  // the low byte
  EXPECT_EQ(run(11, {0xFF, 0x0F, 0x05}), Lines{"CH341SetOutput(3,255,15,5)"});
  EXPECT_EQ(run(12, {0x3F, 0x21}), Lines{"CH341Set_D5_D0(3,63,33)"});
  ch.Script("CH341StreamI2C = 1 *x0a0b0c");
  EXPECT_EQ(run(13, {2, 3}, "\x10\x20"), Lines{"CH341StreamI2C(3,2,<1020>,3,*)"});
  EXPECT_EQ(r, std::string("\x0a\x0b\x0c"));
  // ReadI2C that fails: ERR high and a one-character text of the byte 0.
  EXPECT_EQ(run(14, {0x50, 7}), Lines{"CH341ReadI2C(3,80,7,*)"});
  EXPECT_EQ(err(), 5.0L);
  EXPECT_EQ(r, std::string(1, '\0'));
  ch.Script("CH341ReadI2C = 1 *65");
  run(14, {0x50, 7});
  EXPECT_EQ(r, "A");
  EXPECT_EQ(pins[TCH341APort::ra]->Value, 65.0L);
  EXPECT_EQ(run(15, {0x50, 7, 9}), Lines{"CH341WriteI2C(3,80,7,9)"});
  ch.Script("CH341ReadEEPROM = 1 *x00ff");
  EXPECT_EQ(run(16, {2, 16, 2}), Lines{"CH341ReadEEPROM(3,2,16,2,*)"});
  EXPECT_EQ(r, std::string("\x00\xff", 2));
  EXPECT_EQ(run(17, {2, 16, 1}, "Z"), Lines{"CH341WriteEEPROM(3,2,16,1,<5a>)"});
  EXPECT_EQ(run(18, {2}), Lines{"CH341SetStream(3,2)"});
  // The bit stream sends at most wa bytes of the text and returns what came back.
  ch.Script("CH341BitStreamSPI = 1 *x0102");
  EXPECT_EQ(run(19, {2}, "ABC"), Lines{"CH341BitStreamSPI(3,2,<4142>)"});
  EXPECT_EQ(r, std::string("\x01\x02"));
  // The SPI streams send the zero-filled buffer, whatever the text.
  EXPECT_EQ(run(20, {1, 3}, "ABC"), Lines{"CH341StreamSPI4(3,1,3,<000000>)"});
  EXPECT_EQ(run(21, {0, 2}), Lines{"CH341StreamSPI3(3,0,2,<0000>)"});
  // Lengths are held to the 1001-byte transfer buffer.
  ch.Script("CH341MemReadAddr0 = 1");
  EXPECT_EQ(run(2, {5000}), Lines{"CH341MemReadAddr0(3,*,&1001)"});
  EXPECT_EQ(r.size(), 1001u);
}

TEST_F(Ch341Test, FunctionIsStoredAfterTheRecordAndChosenInTheDialog) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TCH341A>());
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>("Funktion").Items().size(), 22u);
       EXPECT_EQ(s.Row<TComboProp>("Funktion").Items()[13], "StreamI2C");
     })
      .SetIndex("Funktion", 13)
      .SetSpin("Ger\xE4t", 4)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  auto& d = h.DeviceAs<TCH341A>();
  EXPECT_EQ(d.Function, 13);
  EXPECT_EQ(d.BaseAddress, 4);
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  TCH341A back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_EQ(back.Function, 13);
  EXPECT_EQ(back.BaseAddress, 4);
  EXPECT_EQ(back.PinCount(), 12);
  EXPECT_EQ(back.Port->Pins[TCH341APort::Clock]->ShortName, "|CLK");
}

TEST_F(Ch341Test, WithoutTheLibraryEveryBoardWarnsAndStaysIdle) {
  Map({});
  UnloadAll();
  using Make_ = std::unique_ptr<TIOInterface> (*)();
  struct Case {
    Make_ make;
    const char* caption;
  } cases[] = {{&ConstructDevice<TCH341A>, "CH341A"},
               {&ConstructDevice<TBRIXEL_LRB>, "USB LRB"},
               {&ConstructDevice<TBRIXEL_ADC>, "USB ADC"},
               {&ConstructDevice<TBRIXEL_DAC>, "USB DAC"},
               {&ConstructDevice<TUSBOUT9>, "USB-OUT9"}};
  for (const Case& c : cases) {
    Lines warned;
    DriverHarness h(c.make());
    h.Desk.OnWarning = [&](const std::string& title, const std::string&) {
      warned.push_back(title);
    };
    h.Start();
    h.Step(3);
    h.Stop();
    EXPECT_EQ(warned, Lines{c.caption});
    EXPECT_FALSE(h.Device().Running) << c.caption;
    EXPECT_EQ(h.Block->OutputCount > 0 ? h.Out(0) : 0.0L, 0.0L);
  }
}

// ---- Brixel boards ----

// The data words of the CH341SetOutput calls in the log.
std::vector<int> OutputLines(const FakeLibrary& lib) {
  std::vector<int> out;
  for (const std::string& l : lib.Calls("CH341SetOutput"))
    out.push_back(std::stoi(l.substr(l.rfind(',') + 1)));
  return out;
}

TEST_F(Ch341Test, RelayBoardShiftsTheByteMostSignificantBitFirstThenLatches) {
  auto h = std::make_unique<DriverHarness>(std::make_unique<TBRIXEL_LRB>());
  h->In[0] = 5.0;
  h->In[7] = 5.0;  // 0x81
  h->Start();
  ch.ClearLog();
  h->Step();
  std::vector<int> expected{0x00, 0x00};
  for (int bit = 7; bit >= 0; --bit) {
    int d = (0x81 >> bit & 1) ? 0x20 : 0x00;
    expected.insert(expected.end(), {d, d | 0x08, d});
  }
  expected.insert(expected.end(), {0x00, 0x01, 0x00});
  EXPECT_EQ(OutputLines(ch), expected);
  for (const std::string& l : ch.Calls("CH341SetOutput"))
    EXPECT_EQ(l.rfind("CH341SetOutput(0,63,63,", 0), 0u);
  ch.ClearLog();
  h->Step(2);  // unchanged: nothing
  EXPECT_TRUE(ch.Log().empty());
  h->Stop();
  // The byte last sent survives the run: the same relays are not shifted out again.
  ch.ClearLog();
  h->Start();
  h->Step();
  EXPECT_EQ(ch.Count("CH341SetOutput"), 0);
}

TEST_F(Ch341Test, AdcRequestBytesAndCountDecoding) {
  TBRIXEL_ADC d;
  EXPECT_EQ(d.RequestByte(3), 0xD0);  // single-ended 3, signed range
  d.Port->Range[9] = 8;
  d.Port->Polarity[1] = 0x40;
  EXPECT_EQ(d.RequestByte(9), 0x58);  // differential 9, inputs swapped, unsigned range
  struct Case {
    int channel, range, polarity, count;
    int raw, rangeAfter, polarityAfter;
  } cases[] = {
      {0, 0, 0, 0xFFF, 0, 0, 0},  // bit 11: 2047 - 2047
      {0, 0, 0, 0x800, -2047, 0, 0},
      {1, 0, 0, 1600, 1600, 8, 0},             // beyond 1500: the unsigned range
      {1, 8, 0, 400, 400, 0, 0},               // below 500: back to the signed range
      {2, 8, 0, 0, 77, 0, 0},                  // a zero count keeps the last one
      {2, 0, 0, 2047, 77, 8, 0},               // 2047 is no reading (but beyond 1500)
      {8, 0, 0, 0x800 | 500, -1547, 8, 0x40},  // a large negative difference: inputs swapped
      {8, 8, 0x40, 1000, -1000, 8, 0x40},      // the sign comes back for swapped inputs
      {8, 8, 0x40, 300, -300, 0, 0},
      {10, 0, 0, 0x800 | 1, 77, 8, 0x40},  // -2046 is no reading
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    d.Port->Range[(size_t)c.channel] = uint8_t(c.range);
    if (c.channel >= 8) d.Port->Polarity[size_t(c.channel - 8)] = uint8_t(c.polarity);
    d.Port->Raw[(size_t)c.channel] = 77;
    d.Decode(c.channel, c.count);
    EXPECT_EQ(d.Port->Raw[(size_t)c.channel], c.raw);
    EXPECT_EQ(d.Port->Range[(size_t)c.channel], c.rangeAfter);
    if (c.channel >= 8) {
      EXPECT_EQ(d.Port->Polarity[size_t(c.channel - 8)], c.polarityAfter);
    }
  }
}

TEST_F(Ch341Test, AdcReadsEnabledChannelsInTurnWithTheAnswerOfTheRequestBefore) {
  // Each answer belongs to the request before: the first is stale, then CH0 1000, CH1 2000,
  // CH0 1000 (the counts stand left by 4 in the two answer bytes).
  ch.Script("CH341StreamI2C = 1 *x0000 | 1 *x3e80 | 1 *x7d00 | 1 *x3e80");
  auto h = std::make_unique<DriverHarness>(std::make_unique<TBRIXEL_ADC>());
  auto& d = h->DeviceAs<TBRIXEL_ADC>();
  for (int i = 2; i < 12; ++i) d.Port->Pins[(size_t)i]->Settings[8] = 1;  // only CH0 and CH1
  h->Start();
  EXPECT_EQ(ch.Calls("CH341SetStream"), Lines{"CH341SetStream(0,2)"});
  ch.ClearLog();
  h->Step(5);  // CH0, CH1, a step that finds no channel after CH1 and wraps, CH0, CH1
  EXPECT_EQ(ch.Calls("CH341StreamI2C"),
            (Lines{"CH341StreamI2C(0,2,<1080>,2,*)", "CH341StreamI2C(0,2,<10c0>,2,*)",
                   "CH341StreamI2C(0,2,<1080>,2,*)", "CH341StreamI2C(0,2,<10c8>,2,*)"}));
  // CH0 took the count 1000 (1 mV each with REFCMP 4095), CH1 2000, and CH1 is asked for in the
  // unsigned range now.
  EXPECT_NEAR((double)h->DeviceInput(0), 1.0, 1e-12);
  EXPECT_NEAR((double)h->DeviceInput(1), 2.0, 1e-12);
  EXPECT_EQ(d.Port->Range[1], 8);
  // Every channel disabled: no request at all.
  for (int i = 0; i < 2; ++i) d.Port->Pins[(size_t)i]->Settings[8] = 1;
  ch.ClearLog();
  h->Step(5);
  EXPECT_EQ(ch.Count("CH341StreamI2C"), 0);
}

TEST_F(Ch341Test, AdcDisableCheckboxOfTheChannelDialogAndTheRecord) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBRIXEL_ADC d;
  dlg.SetChecked("Kanal deaktivieren", true).Ok();
  d.ConfigureChannel(*d.Port->Pins[4]);
  EXPECT_EQ(dlg.LastShown().Caption, "Single ended CH4");
  EXPECT_EQ(d.Port->Pins[4]->Settings[8], 1);
  dlg.SetChecked("Kanal deaktivieren", false).Cancel();
  d.ConfigureChannel(*d.Port->Pins[4]);
  EXPECT_EQ(d.Port->Pins[4]->Settings[8], 1);
  d.RefCmp = 5000;
  d.RequestDelay = 20;
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  TBRIXEL_ADC back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_EQ(back.RefCmp, 5000);
  EXPECT_EQ(back.RequestDelay, 20);
  EXPECT_EQ(back.Port->Pins[4]->Settings[8], 1);
}

// The two 24-bit words a D/A line stream carries, read as the converter reads them: a word
// starts when select goes low and each rising clock takes the data line.
std::vector<uint32_t> DacWords(const std::string& hex) {
  std::vector<uint32_t> words;
  uint32_t w = 0;
  bool clock = false, selected = false;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    int b = std::stoi(hex.substr(i, 2), nullptr, 16);
    if (!(b & 0x01) && !selected) {
      selected = true;
      w = 0;
    }
    if ((b & 0x01) && selected) {
      selected = false;
      words.push_back(w);
    }
    bool c = b & 0x04;
    if (selected && c && !clock) w = (w << 1) | ((b & 0x10) ? 1 : 0);
    clock = c;
  }
  return words;
}

TEST_F(Ch341Test, DacClocksOutBothWordsOnChangeOnly) {
  auto h = std::make_unique<DriverHarness>(std::make_unique<TBRIXEL_DAC>());
  h->In[0] = 1.0;  // raw 1000
  h->In[1] = 4.095;
  h->Start();
  EXPECT_EQ(ch.Calls("CH341Set_D5_D0"), Lines{"CH341Set_D5_D0(0,63,1)"});
  ch.ClearLog();
  h->Step();
  Lines calls = ch.Calls("CH341BitStreamSPI");
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].rfind("CH341BitStreamSPI(0,100,<", 0), 0u) << calls[0];
  std::string hex = calls[0].substr(calls[0].find('<') + 1, 200);
  EXPECT_EQ(DacWords(hex), (std::vector<uint32_t>{0x003E80, 0x210000 + 4095 * 16 % 65536}));
  ch.ClearLog();
  h->Step(3);
  EXPECT_EQ(ch.Count("CH341BitStreamSPI"), 0);
}

TEST_F(Ch341Test, UsbOut9MapsItsOutputsOntoTheDataWord) {
  EXPECT_EQ(UsbOut9Word(1 << 8), 0x20000u);
  EXPECT_EQ(UsbOut9Word(1 << 0), 1u << 10);
  EXPECT_EQ(UsbOut9Word(0x1FF), 0x3EF00u);  // bits 8..17 but 12
  auto h = std::make_unique<DriverHarness>(std::make_unique<TUSBOUT9>());
  h->Device().BaseAddress = 2;
  h->Device().PropagateBaseAddress();
  h->Start();
  EXPECT_EQ(out9.Calls("CH341OpenDevice"), Lines{"CH341OpenDevice(2)"});
  h->Step();  // the first step writes even all low
  EXPECT_EQ(out9.Calls("CH341SetOutput"), Lines{"CH341SetOutput(2,4294967295,4294967295,0)"});
  out9.ClearLog();
  h->In[8] = 5.0;
  h->Step();
  EXPECT_EQ(out9.Calls("CH341SetOutput"), Lines{"CH341SetOutput(2,4294967295,4294967295,131072)"});
  EXPECT_EQ(ch.Count("CH341SetOutput"), 0);  // its own library only
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  h->Device().WriteIni(ini, "S");
  EXPECT_EQ(ini.ReadString("S", "Device", ""), "0002");
  EXPECT_EQ(ini.ReadString("S", "Name", ""), "USB-OUT9");
}
}  // namespace
