/*
 * Runs the parallel port device against simulated registers and checks how circuit levels become
 * port bits and back. Block inputs feed the data register at the base address and the control
 * register at base + 2; the status register at base + 1 returns as block outputs. An address must
 * be set and passed on to the ports before the start, and registers change only when a step is
 * run. Further tests cover absent ports, the configuration dialog and an older record layout, and
 * the last one follows a level through a real gate to a register bit.
 */
#include <gtest/gtest.h>

#include "blocks/logic/BT_Gates.h"
#include "drivers/DriverHarness.h"
#include "drivers/port/Io_lpt.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

namespace {
constexpr Word kBase = 0x378;

// Gives each test a fresh device with its inputs wired. PropagateBaseAddress must follow the
// assignment, since the ports hold their own copy of the address.
struct Lpt : ::testing::Test {
  DriverHarness h{std::make_unique<TLPTInterface>()};
  void SetUp() override {
    h.Device().BaseAddress = kBase;
    h.Device().PropagateBaseAddress();
  }
  // Sets block inputs D0..D7 from a byte and AF, IT, SLI from levels.
  void Drive(uint8_t data, long double af, long double it, long double sli) {
    // Input n carries bit n: 0xA5 puts 5 V on D0, D2, D5 and D7 and 0 V on the others.
    for (int n = 0; n < 8; ++n) h.In[(size_t)n] = (data >> n) & 1 ? 5.0L : 0.0L;
    h.In[8] = af;
    h.In[9] = it;
    h.In[10] = sli;
  }
};
}  // namespace

TEST_F(Lpt, ShapeOfTheDevice) {
  TIOInterface& d = h.Device();
  EXPECT_EQ(h.Block->InputCount, 11);
  EXPECT_EQ(h.Block->OutputCount, 5);
  EXPECT_EQ(d.Pins[0]->Name, "Pin 2  - DATA 0");
  EXPECT_EQ(d.Pins[7]->Name, "Pin 9  - DATA 7");
  const char* inputs[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "AF", "IT", "SLI"};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(h.Block->Inputs[(size_t)i].Name, inputs[i]);
  // Device inputs in reverse: the first one at the top of the output side.
  const char* outputs[] = {"BSY", "ACK", "PE", "SLT", "ERR"};
  // Pins the reversal that the status test relies on: device input 4, BSY, is block output 0, and
  // device input 0, ERR, is block output 4.
  for (int j = 0; j < 5; ++j) EXPECT_EQ(h.Block->Outputs[(size_t)j].Name, outputs[j]);
  EXPECT_EQ(h.Block->DesignatorPrefix, "LPT");
  EXPECT_EQ(h.Block->BlockLabel, "LPT-Port");
  EXPECT_EQ(h.Block->HelpContext, 18750);
  EXPECT_EQ(d.Name, "LPT-Port");
}

TEST_F(Lpt, DataAndControlRegistersPerStep) {
  struct Case {
    uint8_t data;
    long double af, it, sli;
    uint8_t controlBefore;
    uint8_t dataReg, controlReg;
  } cases[] = {
      {0x00, 0, 0, 0, 0xFF, 0x00, 0xFA},  // all low: (old & F0) | 0A
      {0x00, 0, 0, 0, 0x00, 0x00, 0x0A},
      {0xA5, 5, 5, 5, 0x3F, 0xA5, 0x34},        // AF, SLI high clear their inverted bits
      {0x01, 2.5, 2.5, 2.5, 0xC1, 0x01, 0xCA},  // exactly 2.5 is low; bit 0 always 0
      {0x80, 0, 5, 0, 0x50, 0x80, 0x5E},
  };
  h.Start();
  for (const Case& c : cases) {
    // The control register is preset because its upper four bits must survive the step, while the
    // lower four are built from the three lines.
    h.Io.SetRegister(kBase + 2, c.controlBefore);
    Drive(c.data, c.af, c.it, c.sli);
    h.Step();
    EXPECT_EQ(h.Io.Register(kBase), c.dataReg) << int(c.data);
    // For 0x3F with all three lines high, the upper 3 stays, bits 1 and 3 are cleared by AF and
    // SLI, bit 2 is set by IT, and the result is 0x34. With only IT high, bits 1, 2 and 3 are all
    // set, so 0x50 becomes 0x5E.
    EXPECT_EQ(h.Io.Register(kBase + 2), c.controlReg) << int(c.data);
  }
}

TEST_F(Lpt, FourAccessesPerStepInOrder) {
  h.Start();
  h.Io.Log.clear();
  h.Io.SetRegister(kBase + 1, 0x00);
  h.Io.SetRegister(kBase + 2, 0x00);
  Drive(0x03, 5, 0, 5);
  h.Step();
  using A = portio::FakePortIo::Access;
  using Op = portio::FakePortIo::Op;
  // The control register is read before it is written so that its upper bits can be kept. The
  // status is read last, after both outputs have been set.
  EXPECT_EQ(h.Io.Log, (std::vector<A>{{Op::Out, kBase, 0x03},
                                      {Op::In, kBase + 2, 0x00},
                                      {Op::Out, kBase + 2, 0x00},
                                      {Op::In, kBase + 1, 0x00}}));
}

TEST_F(Lpt, StatusLinesPerStep) {
  struct Case {
    uint8_t status;
    long double err, slt, pe, ack, bsy;
  } cases[] = {
      {0x78, 5, 5, 5, 5, 5}, {0x80, 0, 0, 0, 0, 0}, {0x08, 5, 0, 0, 0, 5},
      {0x40, 0, 0, 0, 5, 5}, {0x07, 0, 0, 0, 0, 5},  // the low three bits are no lines
  };
  h.Start();
  for (const Case& c : cases) {
    h.Io.SetRegister(kBase + 1, c.status);
    // Bits 3 to 6 are ERR, SLT, PE and ACK as they stand; bit 7 is BSY inverted. 0x80 therefore
    // gives 0 V on every line, and 0x07 gives 5 V on BSY alone.
    h.Step();
    EXPECT_EQ(h.DeviceInput(0), c.err) << int(c.status);
    EXPECT_EQ(h.DeviceInput(1), c.slt) << int(c.status);
    EXPECT_EQ(h.DeviceInput(2), c.pe) << int(c.status);
    EXPECT_EQ(h.DeviceInput(3), c.ack) << int(c.status);
    EXPECT_EQ(h.DeviceInput(4), c.bsy) << int(c.status);
    EXPECT_EQ(h.Out(0), c.bsy);  // block output 0 is BUSY
  }
}

TEST_F(Lpt, NoAddressTouchesNoPort) {
  // Not zero, but still treated as no address: nothing is read or written and the info line says
  // none.
  h.Device().BaseAddress = 0x00FE;
  h.Device().PropagateBaseAddress();
  h.Start();
  h.Step(3);
  // Run before the emptiness check, so a stray access to the usual port range is reported with its
  // number.
  for (const auto& a : h.Io.Log) EXPECT_NE(a.port & 0xFFF0, 0x370);
  EXPECT_TRUE(h.Io.Log.empty());
  h.Device().UpdateInfo();
  ASSERT_GE(h.Device().Info.size(), 1u);
  EXPECT_EQ(h.Device().Info[0], "LPT-Port: keine");
  EXPECT_TRUE(h.Status.empty());
}

TEST(LptDevice, UnwiredInputsDriveOnes) {
  // Unwired inputs count as high, unlike the 0 V of a wired input that is not driven.
  DriverHarness h(std::make_unique<TLPTInterface>(), /*wired=*/false);
  h.Device().BaseAddress = 0x278;
  h.Device().PropagateBaseAddress();
  // Starting from 0, the register shows only what the lines add: AF and SLI high leave bits 1 and
  // 3 clear, IT high sets bit 2, so 0x04.
  h.Io.SetRegister(0x278 + 2, 0x00);
  h.Start();
  h.Step();
  EXPECT_EQ(h.Io.Register(0x278), 0xFF);
  EXPECT_EQ(h.Io.Register(0x278 + 2), 0x04);  // AF, SLI high: bits clear; INIT set
}

TEST(LptDevice, InfoLinesNameThePortAndItsAccess) {
  DriverHarness h(std::make_unique<TLPTInterface>());
  struct Case {
    Word base;
    const char* line;
  } cases[] = {{0x378, "LPT-Port: LPT 1"}, {0x278, "LPT-Port: LPT 2"}, {0x3BC, nullptr}};
  // Only addresses with a known name give a line before the start; 0x3BC leaves the list empty, so
  // UpdateInfo also has to drop the line of the case before.
  for (const Case& c : cases) {
    h.Device().BaseAddress = c.base;
    h.Device().UpdateInfo();
    if (c.line) {
      ASSERT_EQ(h.Device().Info.size(), 1u);
      EXPECT_EQ(h.Device().Info[0], c.line);
    } else {
      EXPECT_TRUE(h.Device().Info.empty());
    }
  }
  // After a start the back end serving the ports is named.
  h.Device().PropagateBaseAddress();
  h.Start();
  h.Device().UpdateInfo();
  ASSERT_EQ(h.Device().Info.size(), 1u);
  // The device is still at 0x3BC, which has no name line, so the access line is the first and only
  // one.
  EXPECT_EQ(h.Device().Info[0], "Portzugriff: Testregister");
}

TEST(LptDevice, MissingPortsLeaveTheDeviceInertWithOneMessage) {
  DriverHarness h(std::make_unique<TLPTInterface>());
  h.Device().BaseAddress = 0x378;
  h.Device().PropagateBaseAddress();
  h.Io.MarkMissing(0x378, 0x37B);
  // The status value would put 5 V on ERR if it were read; the 0 checked below shows that the
  // inert device does not read it.
  h.Io.SetRegister(0x379, 0x78);
  h.Start();
  // Five steps in a row must not repeat the message given for this run.
  h.Step(5);
  EXPECT_TRUE(h.Device().Inert());
  ASSERT_EQ(h.Status.size(), 1u);
  EXPECT_NE(h.Status[0].find("LPT1 (LPT-Port): Kein Zugriff auf die Ports 0378h-037Bh"),
            std::string::npos)
      << h.Status[0];
  EXPECT_EQ(h.DeviceInput(0), 0);  // no new values
  h.Device().UpdateInfo();
  ASSERT_EQ(h.Device().Info.size(), 2u);
  // Only the first 19 characters are compared, which leaves the rest of the line open.
  EXPECT_EQ(h.Device().Info[1].substr(0, 19), "Portzugriff: keiner");
  // The next run reports again.
  h.Stop();
  // A new start tries the ports again, so the single message is per run and not per device.
  h.Start();
  EXPECT_EQ(h.Status.size(), 2u);
}

TEST(LptDevice, ConfigurationRowsAndAddress) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TLPTInterface>());
  std::string address = Translate("Adresse") + " [LPT]";
  dlg.Do([&](TScriptedPropDialog& d) {
       auto& row = d.Row<TEditProp>(address);
       EXPECT_EQ(row.MaxLength(), 4);
       EXPECT_EQ(row.Text(), "0000");
     })
      .SetText(address, "378")
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(h.Device().BaseAddress, 0x378);
  // OK has to pass the address on to the port too, as PropagateBaseAddress does in the other
  // tests.
  EXPECT_EQ(h.Device().Ports[0]->BaseAddress, 0x378);
  const auto& shown = dlg.LastShown();
  EXPECT_EQ(shown.Caption, "LPT-Port");
  EXPECT_EQ(shown.HelpContext, 18750);
  EXPECT_TRUE(shown.PinButton);
  // Keeps the row indexes below within the list.
  ASSERT_GE(shown.Rows.size(), 3u);
  EXPECT_EQ(shown.Rows[0].Caption, "LPT1=0378 LPT2=0278 LPT3=03BC");
  EXPECT_EQ(shown.Rows[1].Caption, address);
  EXPECT_EQ(shown.Rows[2].Caption, Translate("Zur Laufzeit einstellbar"));

  // Five characters cannot be typed; Cancel leaves the address.
  dlg.SetText(address, "03BC7").Cancel();
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_EQ(h.Device().BaseAddress, 0x378);
}

TEST(LptDevice, OldLayoutWithStrobeLoadsElevenOutputs) {
  TLPTInterface d;
  // Builds the former layout by hand: one more pin on the output port and a rebuilt pin list give
  // 12 outputs.
  d.Ports[0]->AddPin("Pin 1  - STROBE", "STR", 0, 5.0L, false);
  d.Ports[0]->SetIsInput(false);
  d.RebuildPinList();
  // Confirms that the record about to be written really holds the extra pin; otherwise the load
  // below would prove nothing.
  ASSERT_EQ(d.OutputCount, 12);
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  TLPTInterface e;
  {
    TReader r(s);
    e.readFromStream(s, r);
  }
  // Checked on the device and on the port's own pins, since both lists have to end up without the
  // twelfth output.
  EXPECT_EQ(e.OutputCount, 11);
  EXPECT_EQ(e.InputPinCount(), 5);
  EXPECT_EQ(e.Ports[0]->Pins.size(), 11u);
}

// The road of one event: a level on the circuit, through an AND gate and the hardware block,
// to a bit of the port's data register.
TEST(LptDevice, RoadOfOneEventThroughAGate) {
  DriverHarness h(std::make_unique<TLPTInterface>(), /*wired=*/false);
  h.Device().BaseAddress = 0x378;
  h.Device().PropagateBaseAddress();
  // Source -> AND -> hardware input D0; the other AND input stays open (reads high).
  auto* src = new TScriptBlock(1);
  long double level = 0;
  // The script captures the level by reference, so assigning to it between steps changes the
  // circuit's input.
  src->Script = [&](TScriptBlock& b, int) { b.SetAnalogOutput(0, level); };
  auto* gate = new TBTAnd();
  TBauteilPin& d0 = h.Block->Inputs[0];
  // Gate output tip level with D0, source output level with the gate's first input.
  gate->X = 1200;
  gate->Y = 0;
  // Pin positions are worked out with the block at Y = 0, so the output's Y is its offset from the
  // block. Subtracting it from the target's Y puts the two pins level.
  gate->UpdateGeometry();
  Place(h.Board, gate, 1200, d0.Y - gate->Outputs[0].Y);
  src->X = 400;
  src->Y = 0;
  src->UpdateGeometry();
  Place(h.Board, src, 400, gate->Inputs[0].Y - src->Outputs[0].Y);
  // Evaluation order: source, gate, hardware block.
  auto front = [&](TBauteil* b) {
    auto it = std::find(h.Board.Items.begin(), h.Board.Items.end(), b);
    // Moves one block to the front and keeps the order of the rest. Moving the gate first and the
    // source second gives source, gate, hardware block, so a new level reaches the register within
    // a single step.
    std::rotate(h.Board.Items.begin(), it, it + 1);
  };
  front(gate);
  front(src);
  auto wire = [&](TBauteilPin& a, TBauteilPin& b) {
    h.Board.AddSegment(TPoint{a.X, a.Y}, TPoint{b.X, b.Y});
    // The ends are marked connected by hand. An input left open reads high, so without this the
    // low level would never reach the gate or D0.
    a.Connected = b.Connected = 1;
  };
  wire(src->Outputs[0], gate->Inputs[0]);
  wire(gate->Outputs[0], d0);
  h.Start();
  h.Step();
  EXPECT_EQ(h.Io.Register(0x378) & 1, 0);
  level = 5.0;
  h.Step();
  EXPECT_EQ(h.Io.Register(0x378) & 1, 1);
  EXPECT_EQ(h.Io.Register(0x378), 0xFF);  // the other data inputs are open
  level = 0;
  h.Step();
  // Only bit 0 follows the source; D1 to D7 are open and stay high, giving 0xFE.
  EXPECT_EQ(h.Io.Register(0x378), 0xFE);
}
