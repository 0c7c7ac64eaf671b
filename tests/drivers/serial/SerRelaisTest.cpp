// The relay-card chain: frames on the scripted responder, the card count, the record.
#include "drivers/serial/Io_relse.h"

#include <gtest/gtest.h>

#include "drivers/serial/SerialDeviceFixture.h"
#include "drivers/serial/IO_Com_D.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

using namespace responder;

namespace {
constexpr int kCom = 22;
}

TEST(SerRelais, FramesXorTheirBytes) {
  EXPECT_EQ(SerRelaisFrame(3, 2, 0x05), (std::array<uint8_t, 4>{3, 2, 0x05, 0x04}));
  EXPECT_EQ(SerRelaisFrame(3, 1, 0xFF), (std::array<uint8_t, 4>{3, 1, 0xFF, 0xFD}));
  EXPECT_EQ(SerRelaisFrame(1, 1, 0), (std::array<uint8_t, 4>{1, 1, 0, 0}));
}

// Start sends the chain's first frame; then only a card whose relays changed gets one, each
// followed by a 10 ms wait in which the board does not step.
TEST(SerRelais, ChangedCardsGetOneFrameEachOnTheResponder) {
  SerialResponder peer{kCom};
  ASSERT_TRUE(peer.Ok());
  peer.On(Hex("?? ?? ?? ??"), Answer::Silence());
  auto d = std::make_unique<TSerRelais>();
  d->SetKartenAnz(3);
  d->SelectCom(kCom);
  DriverHarness h(std::move(d));
  PtyRun run(peer, h);
  ASSERT_EQ(h.Block->InputCount, 24);
  auto& dev = h.DeviceAs<TSerRelais>();
  h.Start();
  ASSERT_TRUE(dev.CommOf().IsOpen()) << dev.CommOf().OpenProblem();
  EXPECT_EQ(dev.CommOf().BaudRate(), TBaudRate::b19200);
  run.Settle();
  run.Step();       // nothing changed yet
  h.In[8 + 0] = 5;  // card 2, relays 1 and 3
  h.In[8 + 2] = 5;
  h.In[16 + 7] = 2.51L;  // card 3, relay 8
  h.In[16 + 6] = 2.5L;   // exactly 2.5 is off
  auto before = h.Clock.Elapsed();
  run.Step();
  EXPECT_GE(h.Clock.Elapsed() - before, std::chrono::milliseconds(20));  // two frames, 10 ms each
  run.Step(2);                                                           // unchanged: nothing more
  h.Stop();
  ASSERT_TRUE(peer.WaitForRequests(3));
  EXPECT_EQ(peer.RequestLog(),
            (std::vector<std::string>{"01 01 00 00", "03 02 05 04", "03 03 80 80"}));
  EXPECT_EQ(peer.Unmatched(), 0u);
  // The last byte a card got outlives the run: the same relays after a new start send nothing.
  EXPECT_EQ(dev.Card(2).LastRelays, 0x05);
}

TEST(SerRelais, NoComSendsNothing) {
  FakeSerialLines lines;
  DriverHarness h(std::make_unique<TSerRelais>());
  h.Start();
  h.In[0] = 5;
  h.Step(2);
  EXPECT_TRUE(lines.Log.empty());
  EXPECT_TRUE(h.Status.empty());
}

TEST(SerRelais, CardCountIsClampedAndNamesTheCards) {
  TSerRelais dev;
  for (auto [asked, got] : {std::pair{0, 1}, {61, 60}, {-5, 1}, {2, 2}}) {
    dev.SetKartenAnz(asked);
    EXPECT_EQ(dev.KartenAnz(), got);
    EXPECT_EQ(dev.OutputCount, 8 * got);
  }
  EXPECT_EQ(dev.Card(2).Pins[4]->ShortName, "2K5");
  EXPECT_EQ(dev.Card(2).Pins[4]->RangeMax, 5.0L);
  EXPECT_FALSE(dev.Card(2).Pins[4]->RangeEditable);
  EXPECT_EQ(dev.Card(2).CardAddress, 2);
}

TEST(SerRelais, RecordKeepsCardsPinsAndCom) {
  TSerRelais dev;
  dev.SetKartenAnz(3);
  dev.SelectCom(6);
  TMemoryStream s;
  {
    TWriter w(s);
    dev.writeToStream(s, w);
  }
  s.Seek(0);
  TSerRelais back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_EQ(back.KartenAnz(), 3);
  EXPECT_EQ(back.ComNumber, 6);
  EXPECT_EQ(back.InputPinCount(), 0);
  EXPECT_EQ(back.Card(3).Pins.size(), 8u);
  EXPECT_EQ(back.Card(3).Pins[1]->ShortName, "3K2");
  EXPECT_EQ(back.Card(3).Comm, &back.CommOf());
}

// The card count counts while the dialog is open; Cancel puts the cards back. The COM row of
// the control-line device keeps its choice on OK only.
TEST(SerRelais, DialogRows) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  {
    DriverHarness h(std::make_unique<TSerRelais>());
    auto& d = h.DeviceAs<TSerRelais>();
    dlg.SetSpin(Translate("Karten"), 4)
        .Do([&](TScriptedPropDialog&) { EXPECT_EQ(d.KartenAnz(), 4); })
        .Cancel();
    h.Block->EditProperties();
    EXPECT_EQ(d.KartenAnz(), 1);
    dlg.SetSpin(Translate("Karten"), 2).Ok();
    ASSERT_EQ(h.Block->EditProperties(), mrOk);
    EXPECT_EQ(d.KartenAnz(), 2);
    EXPECT_EQ(h.Block->InputCount, 16);
  }
  {
    DriverHarness h(std::make_unique<TCOM_D>());
    auto& d = h.DeviceAs<TCOM_D>();
    dlg.Do([](TScriptedPropDialog& s) {
         auto items = s.Row<TComboProp>("COM").Items();
         ASSERT_EQ(items.size(), 20u);
         EXPECT_EQ(items[0], Translate("Kein"));
         EXPECT_EQ(items[19], "COM 19");
       })
        .SetIndex("COM", 12)
        .Ok();
    ASSERT_EQ(h.Block->EditProperties(), mrOk);
    EXPECT_EQ(d.ComIndex(), 12);
    EXPECT_EQ(d.Running, 0);  // the reset after OK started and stopped it again
    dlg.SetIndex("COM", 3).Cancel();
    h.Block->EditProperties();
    EXPECT_EQ(d.ComIndex(), 12);
  }
}
