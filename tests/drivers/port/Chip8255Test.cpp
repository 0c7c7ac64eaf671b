// The 8255 interface against the simulated chip: directions, mode word, the per-pin bit
// set/reset commands of port C, the dialog with its live preview, and the record.
#include <gtest/gtest.h>

#include "drivers/DriverHarness.h"
#include "drivers/port/Io_8255.h"
#include "drivers/port/PortModels.h"
#include "drivers/port/PortTestSupport.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

namespace {
// Ports A, B and C answer at 0x300 to 0x302, the control register at 0x303.
constexpr Word kBase = 0x300;
using A = portio::PortAccess;
using Op = portio::AccessOp;

// The test keeps its own reference to the simulated chip, so it can set the input levels and read
// the latches while the harness routes the device's accesses to it.
struct Chip8255 : ::testing::Test {
  DriverHarness h{std::make_unique<T8255Interface>()};
  std::shared_ptr<portsim::Card8255> chip = std::make_shared<portsim::Card8255>();
  T8255Interface& dev() { return h.DeviceAs<T8255Interface>(); }
  void SetUp() override {
    h.Io.Attach(kBase, chip);
    dev().BaseAddress = kBase;
    // Each port holds an address of its own, so setting BaseAddress alone would not reach them.
    dev().PropagateBaseAddress();
  }
};
}  // namespace

TEST_F(Chip8255, DefaultShapeIsAOutBInClOutChIn) {
  // 0x80 marks a mode word, 0x08 makes C high an input and 0x02 port B: together 0x8A.
  EXPECT_EQ(dev().ControlWord, 0x8A);
  // The block's inputs are the device's outputs: eight pins of A and four of C low. B and C high
  // make up the other twelve.
  EXPECT_EQ(h.Block->InputCount, 12);
  EXPECT_EQ(h.Block->OutputCount, 12);
  EXPECT_EQ(h.Block->Inputs[0].Name, "A0");
  EXPECT_EQ(h.Block->Inputs[8].Name, "C0");
  EXPECT_EQ(dev().Ports[0]->Name, "8255 Port A als Ausgang");
  EXPECT_EQ(dev().Ports[3]->Name, "8255 Port C als Eingang (Bit 4..7)");
  EXPECT_EQ(dev().Ports[1]->Pins[7]->Name, "Port B - Bit 7");
  EXPECT_EQ(h.Block->DesignatorPrefix, "8255-");
  EXPECT_EQ(h.Block->BlockLabel, "8255");
  EXPECT_EQ(h.Block->HelpContext, 18760);
  EXPECT_EQ(dev().Ports[2]->BaseAddress, kBase + 3);  // port C's halves hold the control address
}

TEST_F(Chip8255, ControlWordFollowsTheDirections) {
  // The arguments are A, B, C low and C high, with 1 for output. Each input adds its bit to 0x80:
  // 0x10, 0x02, 0x01 and 0x08, so four inputs give 0x9B.
  EXPECT_EQ(T8255Interface::ControlWordFor(0, 0, 0, 0), 0x9B);
  EXPECT_EQ(T8255Interface::ControlWordFor(1, 1, 1, 1), 0x80);
  EXPECT_EQ(T8255Interface::ControlWordFor(1, 0, 1, 0), 0x8A);
}

TEST_F(Chip8255, StartWritesTheModeWordThenEveryStepMovesThePorts) {
  chip->Chip.Inputs = {0x00, 0xA5, 0x30};
  h.Start();
  ASSERT_FALSE(h.Io.Log.empty());
  // The mode word has to come first, since writing it clears the chip's output latches.
  EXPECT_EQ(h.Io.Log[0], (A{Op::Out, kBase + 3, 0x8A}));
  EXPECT_EQ(chip->Chip.ModeWord(), 0x8A);
  h.Io.Log.clear();
  // A has bits 0, 2 and 7 high: 1 + 4 + 128 = 0x85. A set/reset command is twice the bit number
  // plus the new state, so C3 high is 2 * 3 + 1 = 0x07 and C1 low is 0x02.
  h.In = {5, 0, 5, 0, 0, 0, 0, 5, /*C0..C3*/ 5, 2.5, 0, 5};
  h.Step();
  // A written, B read, C low as four set/reset commands, C high read once.
  EXPECT_EQ(h.Io.Log, (std::vector<A>{{Op::Out, kBase, 0x85},
                                      {Op::In, kBase + 1, 0xA5},
                                      {Op::Out, kBase + 3, 0x01},
                                      {Op::Out, kBase + 3, 0x02},  // exactly 2.5 is reset
                                      {Op::Out, kBase + 3, 0x04},
                                      {Op::Out, kBase + 3, 0x07},
                                      {Op::In, kBase + 2, 0x39}}));
  EXPECT_EQ(chip->Chip.OutputLatch(0), 0x85);
  // C0 and C3 were set, 1 + 8 = 9. Reading port C returns this nibble below the 0x30 from outside,
  // hence the 0x39 in the log.
  EXPECT_EQ(chip->Chip.OutputLatch(2) & 0x0F, 0x09);
  // Device inputs: B0..B7, then C4..C7 (block outputs in reverse).
  for (int n = 0; n < 8; ++n) EXPECT_EQ(h.DeviceInput(n), (0xA5 >> n) & 1 ? 5.0L : 0.0L) << n;
  EXPECT_EQ(h.DeviceInput(8), 5.0L);   // C4 (port C = 0x30 | latch low nibble)
  EXPECT_EQ(h.DeviceInput(9), 5.0L);   // C5
  EXPECT_EQ(h.DeviceInput(10), 0.0L);  // C6
}

TEST_F(Chip8255, PortCHighAsOutputWritesItsFourCommands) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetIndex("Port CH", 1).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(dev().ControlWord, 0x82);
  h.Start();
  // The mode word goes to the same address as the bit commands and would otherwise be collected
  // with them.
  h.Io.Log.clear();
  for (auto& v : h.In) v = 5.0L;
  h.Step();
  std::vector<uint16_t> commands;
  for (const A& a : h.Io.Log)
    if (a.op == Op::Out && a.port == kBase + 3) commands.push_back(a.value);
  // With C high turned to output, bits 4 to 7 follow the lower four: C4 set is 2 * 4 + 1 = 0x09,
  // C7 set is 0x0F.
  EXPECT_EQ(commands, (std::vector<uint16_t>{0x01, 0x03, 0x05, 0x07, 0x09, 0x0B, 0x0D, 0x0F}));
}

TEST_F(Chip8255, DialogPreviewMovesPinsAndOkSetsTheControlWord) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The script is only queued here; it plays when EditProperties opens the dialog. Index 1 stands
  // for output, 0 for input.
  dlg.Do([&](TScriptedPropDialog& d) {
       EXPECT_EQ(d.Row<TComboProp>("Port A").ItemIndex(), 1);
       EXPECT_EQ(d.Row<TComboProp>("Port B").ItemIndex(), 0);
     })
      .SetIndex("Port A", 0)
      .Do([&](TScriptedPropDialog&) {
        // The preview renamed the port at once.
        EXPECT_EQ(dev().Ports[0]->Name, "8255 Port A als Eingang");
      })
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  // Port A as input adds 0x10 to the default 0x8A.
  EXPECT_EQ(dev().ControlWord, 0x9A);
  EXPECT_EQ(dev().OutputCount, 4);  // only C low is still an output
  EXPECT_EQ(h.Block->InputCount, 4);
  // A and B bring eight pins each and C high four.
  EXPECT_EQ(h.Block->OutputCount, 20);

  // Cancel after a preview restores the directions.
  dlg.SetIndex("Port B", 1).Cancel();
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_TRUE(dev().Ports[1]->IsInput);
  EXPECT_EQ(dev().ControlWord, 0x9A);
}

TEST_F(Chip8255, WhileRunningOnlyTheAddressIsTaken) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  std::string address = Translate("Basisadresse") + " [hex]";
  dlg.SetText(address, "310").Ok();
  h.Start();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  // During a run the direction rows are not even shown, so the control word and the pin counts
  // keep matching the mode the chip was started with.
  EXPECT_FALSE(dlg.LastShown().Has("Port A"));
  EXPECT_FALSE(dlg.LastShown().Has(Translate("Richtung")));
  EXPECT_EQ(dev().BaseAddress, 0x310);
  EXPECT_EQ(dev().ControlWord, 0x8A);
  EXPECT_EQ(dev().OutputCount, 12);
}

TEST_F(Chip8255, RecordKeepsDirectionsAndControlWordButNotNames) {
  T8255Interface d;
  // Direction, control word and pin list are brought into line by hand here, as no dialog does it.
  d.Ports[0]->SetIsInput(true);
  d.ControlWord = 0x9A;
  d.RebuildPinList();
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  T8255Interface e;
  {
    TReader r(s);
    e.readFromStream(s, r);
  }
  EXPECT_EQ(e.ControlWord, 0x9A);
  EXPECT_TRUE(e.Ports[0]->IsInput);
  EXPECT_EQ(e.OutputCount, 4);
  EXPECT_EQ(e.Ports[0]->Name, "8255 Port A als Ausgang");  // names come from the dialog only
}

TEST_F(Chip8255, NoAddressNoAccessNotEvenTheModeWord) {
  // Address 0 means none. It has to be passed on as well, or the ports would keep the addresses
  // given in SetUp.
  dev().BaseAddress = 0;
  dev().PropagateBaseAddress();
  h.Start();
  h.Step(3);
  EXPECT_TRUE(h.Io.Log.empty());
  dev().UpdateInfo();
  // One line for each port; the size is asserted first because the next line indexes the list.
  ASSERT_EQ(dev().Info.size(), 4u);
  EXPECT_EQ(dev().Info[0], "8255 Port A als Ausgang: keine");
}
