// The WASCO register block against the generated fake of its vendor library: the board opened
// at start, one register access per falling clock edge, the pins of each access function, the
// register table, the dialog and the library missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_WASCO_PCI.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
class WascoTest : public VendorLibraryMap {
protected:
  FakeLibrary lib{"Wasco.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"Wasco.dll", lib.Path()}});
    // The handles are shared by all devices in the process, so a board opened by an earlier test
    // would otherwise still look open.
    wasco::BoardHandles.fill(0);
    // Two boards; board 1 opens with handle 7.
    lib.Script(
        "wasco_getBoardInfo = 1\nwasco_getBoardInfo(1) = 0 *\"PCI-OPTO\"\n"
        "wasco_getBoardInfo(2) = 0 *\"PCI-TTL\"\nwasco_openBoard = 0 *7\n");
  }
  // The function is set before the pins are rebuilt because it decides their number, and both come
  // before the harness takes the device over. The log is cleared last, so a test sees only the
  // calls that follow.
  std::unique_ptr<DriverHarness> Make(int function = 0, int board = 1) {
    auto d = std::make_unique<TWasco>();
    d->FunctionPort->SetFunction(function);
    d->BaseAddress = Word(board);
    d->RebuildPinList();
    d->PropagateBaseAddress();
    auto h = std::make_unique<DriverHarness>(std::move(d));
    lib.ClearLog();
    return h;
  }
};
}  // namespace

TEST_F(WascoTest, NewDeviceReadsOptoInAWithEightPinsAndTheClock) {
  TWasco d;
  d.Settle();  // what every use of the device does first
  auto& port = *d.FunctionPort;
  EXPECT_EQ(port.RegisterIndex, 15);
  EXPECT_EQ(wasco::RegisterNames()[15], "OPTO_IN_A");
  EXPECT_EQ(TWascoFunctionPort::RegisterOffset(15), 0);
  // Eight data bits and the clock, which is the last pin for each access function.
  ASSERT_EQ(port.Pins.size(), 9u);
  EXPECT_EQ(port.Pins[0]->ShortName, "RB0");
  EXPECT_EQ(port.Pins[7]->Name, "Read Bit7");
  EXPECT_EQ(port.Pins[8]->ShortName, "|CLK");
  // The clock is driven by the block, so it counts as a device output, and it is the only one of a
  // reading function.
  EXPECT_EQ(port.Pins[8]->IsOutput, 1);
  EXPECT_EQ(d.OutputCount, 1);
  EXPECT_EQ(d.Praefix(), "WSCO-");
  EXPECT_EQ(d.HelpContext, 0);
}

TEST_F(WascoTest, StartOpensTheReportedBoardAndEachFallingEdgeAccessesOnce) {
  // A low clock in the first step counts as a falling edge, as if the level before the start had
  // been high. In {5, 0, 0, 5, 0} the second and the fifth step see a fall, which gives 2.
  struct Case {
    std::vector<int> clock;  // level per step
    int accesses;
  } cases[] = {{{0, 0, 0}, 1},        // low at start: one access in the first step
               {{5, 5, 5}, 0},        // high at start: waits for the first falling edge
               {{5, 0, 0, 5, 0}, 2},  // one per high-to-low transition
               {{0, 5, 5, 5}, 1}};    // a rising edge does nothing
  for (const Case& c : cases) {
    auto h = Make();
    h->Start();
    // The board is opened by the name its query returned, so the query has to come first.
    EXPECT_EQ(lib.Log(), (Lines{"wasco_getBoardInfo(1,*)", "wasco_openBoard(*,\"PCI-OPTO\")"}));
    // The handle comes back through the first argument of the open call and is stored under the
    // board number.
    EXPECT_EQ(wasco::BoardHandles[1], 7);
    lib.ClearLog();
    for (int level : c.clock) {
      h->In[0] = level;
      h->Step();
    }
    EXPECT_EQ(lib.Count("wasco_inportB(7,0)"), c.accesses) << c.clock.size();
    // The total equals the reads, so steps without a falling edge call nothing else in the
    // library.
    EXPECT_EQ(lib.Log().size(), size_t(c.accesses));
  }
}

TEST_F(WascoTest, AccessFunctionsSpreadAndGatherTheirBits) {
  // Each value has its top and bottom bit set to catch a wrong width. 0x1A5 is wider than a byte:
  // only 0xA5 counts, which is bits 0, 2, 5 and 7.
  lib.Script("wasco_inportB = 0x1A5\nwasco_inportW = 0x8001\nwasco_inportD = 0x80000001");
  struct Case {
    int function;
    size_t dataPins;
    Lines calls;
    // For a write these bits form the logged value: 0 and 7 give 129, 0 and 15 give 32769, and 0
    // and 31 give 2147483649, which has to stay unsigned.
    std::vector<int> high;  // data pins read high, or driven high for a write
  } cases[] = {
      {0, 8, {"wasco_inportB(7,0)"}, {0, 2, 5, 7}},
      {1, 16, {"wasco_inportW(7,0)"}, {0, 15}},
      {2, 32, {"wasco_inportD(7,0)"}, {0, 31}},
      {3, 8, {"wasco_outportB(7,0,129)"}, {0, 7}},
      {4, 16, {"wasco_outportW(7,0,32769)"}, {0, 15}},
      {5, 32, {"wasco_outportD(7,0,2147483649)"}, {0, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    auto h = Make(c.function);
    auto& port = *h->DeviceAs<TWasco>().FunctionPort;
    ASSERT_EQ(port.Pins.size(), c.dataPins + 1);
    // Functions 0 to 2 read 8, 16 and 32 bits; 3 to 5 write the same widths.
    bool write = c.function >= 3;
    EXPECT_EQ(port.Pins[0]->ShortName, write ? "WB0" : "RB0");
    EXPECT_EQ(h->Block->InputCount, int(write ? c.dataPins + 1 : 1));
    // Block inputs of a write: the data pins, then the clock.
    size_t clock = write ? c.dataPins : 0;
    if (write) {
      for (int i : c.high) h->In[(size_t)i] = 5.0;
    }
    // The clock is high through the first step, so that step makes no access and the single call
    // checked below comes from the fall in the second.
    h->In[clock] = 5.0;
    h->Start();
    lib.ClearLog();
    h->Step();
    h->In[clock] = 0.0;
    h->Step();
    EXPECT_EQ(lib.Log(), c.calls);
    if (!write) {
      // Every data pin is compared, so a bit that lands on the wrong pin fails as well as one that
      // is missing.
      for (size_t i = 0; i < c.dataPins; ++i) {
        EXPECT_EQ(h->DeviceInput(int(i)),
                  std::count(c.high.begin(), c.high.end(), int(i)) ? 5.0L : 0.0L)
            << i;
      }
    }
  }
}

// The offset does not follow from the index: it jumps between neighbours, and names can share one,
// as indexes 20 and 22 share 33.
TEST_F(WascoTest, RegisterTableGivesEachNameItsOffset) {
  struct Row {
    int index;
    const char* name;
    int offset;
  } rows[] = {{0, "AD_CON_1", 0},
              {4, "AD_CON_5", 14},
              {20, "OPTO_INT_CTRL", 33},
              {22, "OPT1_INT_RESET", 33},
              {29, "TIMER_INT_CTRL", 34},
              {34, "PIO1_CTRL", 3},
              {35, "PIO2_PORT_A", 4},
              {39, "PIO3_PORT_A", 12},
              {58, "PIO7_CTRL", 31},
              {59, "PIO_RESET", 47},
              {74, "DAOUT4", 38},
              {90, "DAOUT16_16", 30},
              {106, "TIMER_INT_RESET_16", 190},
              {128, "DIGIN_RESET_32", 192}};
  ASSERT_EQ(wasco::RegisterNames().size(), 129u);
  for (const Row& r : rows) {
    EXPECT_EQ(wasco::RegisterNames()[(size_t)r.index], r.name) << r.index;
    EXPECT_EQ(TWascoFunctionPort::RegisterOffset(r.index), r.offset) << r.name;
  }
  // The last index is 128, so 129 is the first one beyond the table and falls back to offset 0.
  EXPECT_EQ(TWascoFunctionPort::RegisterOffset(129), 0);
}

TEST_F(WascoTest, RecordKeepsFunctionAndRegisterAndAnIndexBeyondTheTableReadsOffsetZero) {
  TWasco d;
  d.FunctionPort->SetFunction(4);
  // Deliberately beyond the 129 names. The record has to keep the number as it is; only the offset
  // lookup replaces it with 0.
  d.FunctionPort->RegisterIndex = 200;
  d.RebuildPinList();
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  auto back = std::make_unique<TWasco>();
  {
    TReader r(s);
    back->readFromStream(s, r);
  }
  EXPECT_EQ(back->FunctionPort->AccessFunction, 4);
  EXPECT_EQ(back->FunctionPort->RegisterIndex, 200);
  // Function 4 has 16 data pins and the clock, so reading the record must also have rebuilt the
  // pin list from the default nine.
  EXPECT_EQ(back->FunctionPort->Pins.size(), 17u);
  back->BaseAddress = 1;
  back->PropagateBaseAddress();
  DriverHarness h(std::move(back));
  // Input 16 is the clock, behind data inputs 0 to 15. It starts high so that the next step
  // supplies the falling edge.
  h.In[16] = 5.0;
  h.Start();
  h.Step();
  h.In[16] = 0.0;
  lib.ClearLog();
  h.Step();
  // All data inputs are low, so the value is 0, written at offset 0 through handle 7.
  EXPECT_EQ(lib.Log(), (Lines{"wasco_outportW(7,0,0)"}));
}

TEST_F(WascoTest, DialogListsTheBoardsAndRebuildsThePinsOnlyOnOk) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // Board 0 stands for none, the first row of the board list.
  auto h = Make(0, 0);
  auto& d = h->DeviceAs<TWasco>();
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>("Board").Items(),
                 (Lines{Translate("Kein"), "PCI-OPTO", "PCI-TTL"}));
       EXPECT_EQ(s.Row<TComboProp>("Port").ItemIndex(), 15);
       EXPECT_EQ(s.Row<TComboProp>(Translate("Funktion")).Items().at(2), "Read Port (DWORD)");
     })
      .SetIndex(Translate("Funktion"), 2)
      .Do([&](TScriptedPropDialog&) { EXPECT_EQ(d.FunctionPort->Pins.size(), 9u); })
      .Cancel();
  // The queued script runs inside this call. Choosing function 2 alone leaves the nine pins as
  // they are, and Cancel drops the choice.
  h->Block->EditProperties();
  EXPECT_EQ(d.FunctionPort->Pins.size(), 9u);
  dlg.SetIndex("Board", 2).SetIndex(Translate("Funktion"), 2).SetIndex("Port", 16).Ok();
  ASSERT_EQ(h->Block->EditProperties(), mrOk);
  // Function 2 reads 32 bits, so with the clock there are 33 pins, and the block gets 32 outputs.
  EXPECT_EQ(d.FunctionPort->Pins.size(), 33u);
  EXPECT_EQ(d.FunctionPort->Pins[32]->ShortName, "|CLK");
  EXPECT_EQ(h->Block->OutputCount, 32);
  EXPECT_EQ(d.BaseAddress, 2);
  // The port keeps a board number of its own, which OK has to update together with the device's.
  EXPECT_EQ(d.FunctionPort->BaseAddress, 2);
  EXPECT_EQ(d.FunctionPort->RegisterIndex, 16);
}

TEST_F(WascoTest, NoBoardsOrNoLibraryOpensNothing) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  lib.Reset();
  // A result of 1 means no such board, and 0 means that one was found. With this line alone no
  // board is reported, so the list holds only the entry for none.
  lib.Script("wasco_getBoardInfo = 1");
  {
    auto h = Make(0, 1);
    dlg.Do([](TScriptedPropDialog& s) {
         EXPECT_EQ(s.Row<TComboProp>("Board").Items(), (Lines{Translate("Kein")}));
       })
        .Cancel();
    h->Block->EditProperties();
    h->Start();
    h->Step(3);
    // Board 1 is chosen but not reported, so the start opens nothing and the steps have no handle
    // to read through.
    EXPECT_EQ(lib.Count("wasco_openBoard"), 0);
    EXPECT_EQ(lib.Count("wasco_inportB"), 0);
  }
  Map({});
  // The library stays loaded until it is unloaded, whatever the map says.
  UnloadAll();
  auto h = Make(0, 1);
  Lines titles;
  h->Desk.OnWarning = [&](const std::string& title, const std::string&) {
    titles.push_back(title);
  };
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>("Board").Items(), (Lines{Translate("Kein")}));
     })
      .Cancel();
  h->Block->EditProperties();  // the warning, then the dialog all the same
  EXPECT_EQ(titles, (Lines{"Wasco"}));
  lib.ClearLog();
  h->Start();
  h->Step(3);
  // The start warns a second time, after the dialog's warning, and the three steps add none.
  EXPECT_EQ(titles, (Lines{"Wasco", "Wasco"}));
  EXPECT_EQ(lib.LogText(), "");
}
