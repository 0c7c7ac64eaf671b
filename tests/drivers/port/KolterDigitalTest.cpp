// The Kolter PCI digital card (its five types), the Opto-3 and the PCI counter, each in a
// hardware block against the simulated card.
#include <gtest/gtest.h>

#include "drivers/DriverHarness.h"
#include "drivers/port/Io_pci_d.h"
#include "drivers/port/PortModels.h"
#include "drivers/port/PortTestSupport.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

namespace {
constexpr Word kBase = 0xE000;
using A = portio::PortAccess;
using Op = portio::AccessOp;

}  // namespace

TEST(KolterPciDigital, TypesGiveTheirPortsAndPinCounts) {
  struct Case {
    int type;
    int inputs, outputs;
    const char* firstIn;  // first block input
    const char* lastOut;  // last block output (the device's first input)
  } cases[] = {
      {0, 8, 0, "Re1", nullptr}, {1, 16, 0, "R1", nullptr}, {2, 16, 16, "R1", "OI0"},
      {3, 16, 16, "DO0", "DI0"}, {4, 16, 16, "OA0", "OI0"},
  };
  // Device outputs are fed by block inputs, so OutputCount is compared with the block's input
  // count and InputPinCount with its outputs. The block shows device inputs in reverse, which is
  // why the device's first input is the block's last output.
  for (const Case& c : cases) {
    TPCIDigitalkarte d;
    d.BuildPorts(c.type);
    d.RebuildPinList();
    EXPECT_EQ(d.OutputCount, c.inputs) << c.type;
    EXPECT_EQ(d.InputPinCount(), c.outputs) << c.type;
    EXPECT_EQ(d.GetPinShortName(0), c.firstIn) << c.type;
    // Types 0 and 1 have no inputs; their null name must not reach the string comparison.
    if (c.lastOut) {
      EXPECT_EQ(d.GetInputShortName(0), c.lastOut) << c.type;
    }
  }
  // A card built without choosing a type is type 4, with the input port at index 0 and the output
  // port at index 1.
  TPCIDigitalkarte d;
  EXPECT_EQ(d.CardType, 4);
  EXPECT_EQ(d.Ports[0]->Name, "16 Optoeing\xE4nge");
  EXPECT_EQ(d.Ports[1]->Pins[15]->Name, "Optokanal 15");
  EXPECT_EQ(TPCIDigitalkarte::TypeNames()[3], "16 IN  / 16 OUT (TTL)");
}

TEST(KolterPciDigital, OutputsAsAWordAndInputsByType) {
  // Opto inputs are active low, TTL inputs active high.
  for (int type : {3, 4}) {
    auto dev = std::make_unique<TPCIDigitalkarte>();
    // The ports are built before the harness takes the device, so the block is set up with the
    // pins of this type. BuildPorts gets the type as an argument; CardType is set beside it to
    // agree.
    dev->BuildPorts(type);
    dev->CardType = uint8_t(type);
    DriverHarness h(std::move(dev));
    auto card = std::make_shared<portio::RegisterModel>(6);
    // In the first input byte only bit 0 is low, and the second byte is all low. Channels 0, 1 and
    // 8 therefore read low, high and low, which tells the two polarities apart.
    card->SetInput(4, 0xFE);
    card->SetInput(5, 0x00);
    h.Io.Attach(kBase, card);
    SetAddress(h, kBase);
    h.Start();
    // The first and the last output are driven, so the word must be bit 0 plus bit 15, 0x8001;
    // swapped bytes would give 0x0180.
    h.In[0] = 5;
    h.In[15] = 5;
    h.Step();
    // The log is not cleared after the start, so entry 0 being the first input read also shows
    // that starting made no transfer.
    ASSERT_GE(h.Io.Log.size(), 3u);
    // Type 3 has its input port first; type 4 too (inputs, then outputs).
    EXPECT_EQ(h.Io.Log[0], (A{Op::In, kBase + 4, 0xFE}));
    EXPECT_EQ(h.Io.Log[1], (A{Op::In, kBase + 5, 0x00}));
    EXPECT_EQ(h.Io.Log[2], (A{Op::Out, kBase, 0x8001, 16}));
    long double i0 = h.DeviceInput(0), i1 = h.DeviceInput(1), i8 = h.DeviceInput(8);
    // Type 4 inverts: the low bit 0 of 0xFE becomes 5 V and the high bit 1 becomes 0 V. Type 3
    // passes the same levels straight through.
    if (type == 4) {
      EXPECT_EQ(i0, 5.0L);
      EXPECT_EQ(i1, 0.0L);
      EXPECT_EQ(i8, 5.0L);
    } else {
      EXPECT_EQ(i0, 0.0L);
      EXPECT_EQ(i1, 5.0L);
      EXPECT_EQ(i8, 0.0L);
    }
  }
}

TEST(KolterPciDigital, EightRelaysWriteTheirByteAsAWord) {
  auto dev = std::make_unique<TPCIDigitalkarte>();
  dev->BuildPorts(0);
  dev->CardType = 0;
  DriverHarness h(std::move(dev));
  SetAddress(h, kBase);
  h.Start();
  h.In[0] = 5;
  h.Step();
  // The relay card has no inputs, so this one write is the complete log of a step. Its eight
  // outputs still go out as 16 bits, with the upper byte 0.
  EXPECT_EQ(h.Io.Log, (std::vector<A>{{Op::Out, kBase, 0x0001, 16}}));
}

TEST(KolterPciDigital, TypeRowRebuildsThePortsAndTheRecordKeepsTheType) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TPCIDigitalkarte>());
  // The Do check runs before OK and finds one port, so the type row rebuilds the ports while the
  // dialog is open. The address is then typed in lower case and read as hex.
  dlg.SetIndex(Translate("Typ"), 0)
      .Do([&](TScriptedPropDialog&) { EXPECT_EQ(h.Device().Ports.size(), 1u); })
      .SetText(Translate("Basisadresse") + " [hex]", "e000")
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(h.Block->InputCount, 8);
  EXPECT_EQ(h.Block->OutputCount, 0);
  EXPECT_EQ(h.Device().BaseAddress, 0xE000);
  EXPECT_EQ(dlg.LastShown().Row(Translate("Typ")).Width, 160);
  // Cancel after a preview of type 2 gives the relay card back.
  dlg.SetIndex(Translate("Typ"), 2).Cancel();
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_EQ(h.DeviceAs<TPCIDigitalkarte>().CardType, 0);
  // Type 2 has two ports, so a count of one proves that Cancel rebuilt the ports and did not just
  // restore CardType.
  EXPECT_EQ(h.Device().Ports.size(), 1u);

  // A type other than the default 4 is stored, so the copy can only have its relay and input ports
  // if reading builds them from the recorded type.
  TPCIDigitalkarte d;
  d.CardType = 2;
  d.BuildPorts(2);
  d.RebuildPinList();
  auto e = DeviceRoundTrip(d);
  EXPECT_EQ(e->CardType, 2);
  ASSERT_EQ(e->Ports.size(), 2u);
  EXPECT_EQ(e->Ports[0]->Name, "16 Relaisausg\xE4nge");
  EXPECT_TRUE(e->Ports[1]->IsInput);
}

TEST(KolterPciDigital, RecordStartsWithTheCardTypeAndRejectsAnUnknownOne) {
  TPCIDigitalkarte d;
  TMemoryStream s;
  {
    // The writer lives in its own block, so it is gone before the bytes are taken from the stream.
    TWriter w(s);
    d.writeToStream(s, w);
  }
  std::vector<uint8_t> bytes = s.Bytes();
  // A tagged integer first: the type before the interface's own port record.
  ASSERT_GE(bytes.size(), 2u);
  // Byte 0 is the tag and byte 1 the value, here the default type 4. Overwriting that one byte
  // with 9 leaves the rest of the record as written, so the exception comes from the type alone.
  EXPECT_EQ(bytes[1], 4);
  bytes[1] = 9;
  TMemoryStream bad(bytes);
  TPCIDigitalkarte e;
  TReader r(bad);
  EXPECT_THROW(e.readFromStream(bad, r), EReadError);
}

TEST(KolterOpto3, ZeroBeforeEveryTransferAndInvertedInputs) {
  DriverHarness h(std::make_unique<TOpto3>());
  auto card = std::make_shared<portio::RegisterModel>(7);
  card->SetInput(0, 0xFE);
  card->SetInput(1, 0x7F);
  h.Io.Attach(0x300, card);
  SetAddress(h, 0x300);
  h.Start();
  h.In[0] = 5;
  h.Step();
  // A zero goes to offset 4 before the output word and again before the inputs; the two input
  // bytes share one zero. The inputs are active low: 0xFE has bit 0 low, so input 0 is 5 V, and
  // 0x7F has bit 7 low, so input 15 is 5 V.
  EXPECT_EQ(h.Io.Log, (std::vector<A>{{Op::Out, 0x304, 0x00},
                                      {Op::Out, 0x302, 0x0001, 16},
                                      {Op::Out, 0x304, 0x00},
                                      {Op::In, 0x300, 0xFE},
                                      {Op::In, 0x301, 0x7F}}));
  EXPECT_EQ(h.DeviceInput(0), 5.0L);
  EXPECT_EQ(h.DeviceInput(1), 0.0L);
  EXPECT_EQ(h.DeviceInput(15), 5.0L);
  EXPECT_EQ(h.Device().Ports[0]->Pins[1]->Name, "Pin 30");
  EXPECT_EQ(h.Device().Ports[1]->Pins[15]->Name, "Pin 10");
  EXPECT_EQ(h.Block->InputCount, 16);
}

TEST(KolterCounter, CountsWithSignLatchedEveryStep) {
  DriverHarness h(std::make_unique<TCounter1>());
  auto card = std::make_shared<portsim::CounterCard>();
  // 197121 is 3 * 65536 + 2 * 256 + 1, so each byte of the count differs and a swapped byte order
  // would show up. The second counter holds the same amount below zero to check the sign.
  card->Counters[0].Count = 197121;  // bytes 01 02 03
  card->Counters[1].Count = -197121;
  card->Counters[2].Increment = 1000;  // events between the readings
  h.Io.Attach(TCounter1::kDefaultAddress, card);
  h.Start();
  // The start selects the oscillator and clears the three counter blocks.
  std::vector<A> start(h.Io.Log.begin(), h.Io.Log.end());
  EXPECT_EQ(
      start,
      (std::vector<A>{
          {Op::Out, 0xC0F8, 3}, {Op::Out, 0xC000, 0}, {Op::Out, 0xC020, 0}, {Op::Out, 0xC040, 0}}));
  // Cleared so that the indexes below count from the first access of the step.
  h.Io.Log.clear();
  // 5 V on the second input sets bit 1, hence the 0x02 written to 0xC0FC after the reads.
  h.In[1] = 5;
  h.Step();
  EXPECT_EQ(h.DeviceInput(0), 197121.0L);
  EXPECT_EQ(h.DeviceInput(1), -197121.0L);
  EXPECT_EQ(h.DeviceInput(2), 1000.0L);
  // Each of the three counters takes five reads, four addresses apart. For the first counter the
  // three middle reads bring 01, 02 and 03, lowest byte first.
  ASSERT_EQ(h.Io.Log.size(), 16u);  // 15 reads and one write
  EXPECT_EQ(h.Io.Log[0], (A{Op::In, 0xC000, 0x00}));
  EXPECT_EQ(h.Io.Log[1], (A{Op::In, 0xC004, 0x01}));
  EXPECT_EQ(h.Io.Log[2], (A{Op::In, 0xC008, 0x02}));
  EXPECT_EQ(h.Io.Log[3], (A{Op::In, 0xC00C, 0x03}));
  EXPECT_EQ(h.Io.Log[4], (A{Op::In, 0xC010, 0x00}));
  EXPECT_EQ(h.Io.Log[15], (A{Op::Out, 0xC0FC, 0x02}));
  h.Step();
  // The card adds 1000 between readings, and the device passes on the total: 1000 after the first
  // step, 2000 after the second, not the difference.
  EXPECT_EQ(h.DeviceInput(2), 2000.0L);
}

TEST(KolterCounter, OscillatorRowAndRecord) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TCounter1>());
  dlg.Do([](TScriptedPropDialog& d) {
       // A new device has choice 2, while the start sequence tested above writes 3 to 0xC0F8. The
       // index is therefore not the register value.
       EXPECT_EQ(d.Row<TComboProp>(Translate("Oszillator")).ItemIndex(), 2);
       EXPECT_EQ(d.Row<TEditProp>(Translate("Basisadresse") + " [hex]").Text(), "C000");
     })
      .SetIndex(Translate("Oszillator"), 0)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  auto& c = h.DeviceAs<TCounter1>();
  EXPECT_EQ(c.Oscillator, 0);
  EXPECT_EQ(DeviceRoundTrip(c)->Oscillator, 0);
  // The choices are shown as they stand, in every language.
  const auto& row = dlg.LastShown().Row(Translate("Oszillator"));
  EXPECT_EQ(row.Items, (std::vector<std::string>{"Ext. via [21]", "4 MHz (Option)", "20MHz"}));
  EXPECT_EQ(row.Width, 100);
  // A stored oscillator beyond the three is a read error, not a fourth choice.
  std::vector<uint8_t> bytes = DeviceRecord(c);
  ASSERT_GE(bytes.size(), 2u);
  // Makes sure the byte about to be overwritten really is the stored choice 0; valid choices run
  // from 0 to 2, so 3 is the first one out of range.
  ASSERT_EQ(bytes[bytes.size() - 1], 0);  // the last field: a one-byte integer 0
  bytes.back() = 3;
  TMemoryStream bad(bytes);
  TCounter1 e;
  TReader r(bad);
  EXPECT_THROW(e.readFromStream(bad, r), EReadError);
  EXPECT_EQ(h.Block->InputCount, 3);
  EXPECT_EQ(h.Block->OutputCount, 3);
  EXPECT_EQ(h.Block->DesignatorPrefix, "CNT");
}
