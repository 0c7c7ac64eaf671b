#include <gtest/gtest.h>

#include "PortTestSupport.h"
#include "drivers/port/IO_LCD.h"
#include "drivers/port/PortModels.h"

namespace {
constexpr Word kBase = 0x378;
enum { SC0 = 0, IN0 = 8, BL = 16 };       // block inputs
enum { D0 = 0, RS = 8, RW = 9, E = 10 };  // device inputs (the mirror pins)

struct Lcd : ::testing::Test {
  DriverHarness h{std::make_unique<TLCD>()};
  std::shared_ptr<portsim::Hd44780Card> glass = std::make_shared<portsim::Hd44780Card>();
  TLCD& d() { return h.DeviceAs<TLCD>(); }

  void Attach(int displayType) {
    SetAddress(h, kBase);
    glass->DisplayType = displayType;
    d().Control().DisplayType = uint8_t(displayType);
    h.Io.Attach(kBase, glass);
  }
  // Steps until the queue is worked off (at most `limit` steps).
  int Drain(int limit = 5000) {
    int n = 0;
    while (d().Control().QueuedCount() > 0 && n < limit) {
      h.Step();
      ++n;
    }
    return n;
  }
  // The addresses set by the queued operations, in order (data bytes written with RS low).
  std::vector<int> QueuedAddresses() {
    std::vector<int> out;
    bool rs = false;
    for (size_t i = 0; i < d().Control().QueuedCount(); ++i) {
      const TOutputCommand& c = d().Control().Queued(i);
      if (c.Kind == TOutputCommand::RS) rs = c.Value != 0;
      if (c.Kind == TOutputCommand::Data && !rs) out.push_back(c.Value);
    }
    return out;
  }
};
}  // namespace

TEST_F(Lcd, ShapeOfTheDevice) {
  EXPECT_EQ(h.Block->InputCount, 17);
  EXPECT_EQ(h.Block->OutputCount, 11);
  EXPECT_EQ(h.Block->Inputs[SC0].Name, "SC0");
  EXPECT_EQ(h.Block->Inputs[IN0 + 7].Name, "$IN7");
  EXPECT_EQ(h.Block->Inputs[BL].Name, "BL");
  EXPECT_EQ(h.Block->Outputs[0].Name, "E");  // device inputs in reverse
  EXPECT_EQ(h.Block->Outputs[10].Name, "D0");
  EXPECT_EQ(h.Block->DesignatorPrefix, "LCD");
  EXPECT_EQ(h.Block->HelpContext, 18835);
  EXPECT_EQ(d().Name, "LCD");
  EXPECT_EQ(d().Screens[7]->Inserts[0]->Text, "[#7]");
  EXPECT_EQ(d().Control().DisplayType, 11);
}

TEST_F(Lcd, StartQueuesTheInitialisationAndTheFirstRenderWritesTheScreen) {
  Attach(11);
  h.Start();
  TLCDControlPort& c = d().Control();
  ASSERT_EQ(c.QueuedCount(), 29u);
  EXPECT_EQ(c.Queued(0).Kind, TOutputCommand::RW);
  EXPECT_EQ(c.Queued(2).Value, 0x3C);
  EXPECT_EQ(c.Queued(2).DelayMs, 10);
  EXPECT_EQ(c.Queued(28).Kind, TOutputCommand::E);
  // One operation a step; once the queue is empty the same step renders screen 0: every
  // visible line, as nothing was shown yet.
  h.Step(29);
  EXPECT_TRUE(glass->DisplayOn);
  EXPECT_TRUE(glass->EightBit);
  EXPECT_TRUE(glass->TwoLines);
  EXPECT_EQ(QueuedAddresses(), (std::vector<int>{0x80, 0xC0, 0x90, 0xD0}));
  // SetAddress 4, RS 1, then 3 per character.
  EXPECT_EQ(Drain(), 4 * (4 + 1 + 16 * 3));
  EXPECT_EQ(glass->Line(1), "[#0]            ");
  EXPECT_EQ(glass->Line(4), std::string(16, ' '));
  h.Step(3);  // nothing changed: no bus operations
  EXPECT_EQ(c.QueuedCount(), 0u);
  EXPECT_EQ(glass->Characters, 64);
}

TEST_F(Lcd, LineAddressesOfTheDisplayTypes) {
  Attach(12);  // 4x20
  h.Start();
  h.Step(29);
  EXPECT_EQ(QueuedAddresses(), (std::vector<int>{0x80, 0xC0, 0x94, 0xD4}));
  Drain();
  EXPECT_EQ(glass->Line(1), "[#0]" + std::string(16, ' '));
  EXPECT_EQ(TLCD::LineAddress(2, 2), 0x40);
  EXPECT_EQ(TLCD::LineAddress(0, 2), 0x00);
}

TEST_F(Lcd, EightPlusEightWritesOneLineInTwoHalves) {
  Attach(2);
  d().Screens[0]->Inserts[0]->Text = "ABCDEFGHIJKLMNOP";
  h.Start();
  h.Step(29);
  EXPECT_EQ(QueuedAddresses(), (std::vector<int>{0x80, 0xC0}));
  Drain();
  EXPECT_EQ(glass->Line(1), "ABCDEFGHIJKLMNOP");
}

TEST_F(Lcd, ScreenSelectPinsAndBoundInsertsChooseWhatIsShown) {
  Attach(7);  // 2x16
  TInsert& v = d().Screens[5]->AddInsert();
  v.InsertType = itInt;
  v.Row = 2;
  v.Channel = 3;
  v.Sign = false;
  h.In[SC0] = 5.0;
  h.In[SC0 + 2] = 5.0;  // screen 5
  h.In[IN0 + 3] = 42;
  h.Start();
  h.Step(29);
  Drain();
  EXPECT_EQ(glass->Line(1), "[#5]            ");
  EXPECT_EQ(glass->Line(2), "   42           ");
  h.In[IN0 + 3] = 7;  // only the changed line is written again
  h.Step();
  EXPECT_EQ(QueuedAddresses(), (std::vector<int>{0xC0}));
  Drain();
  EXPECT_EQ(glass->Line(2), "    7           ");
}

TEST_F(Lcd, BacklightFollowsItsPinAndClearOnStopBlanksTheDisplay) {
  Attach(7);
  d().ClearOnStop = true;
  h.In[BL] = 5.0;
  h.Start();
  h.Step(29);
  Drain();
  EXPECT_TRUE(glass->Backlight);
  EXPECT_EQ(glass->Line(1), "[#0]            ");
  h.Stop();
  EXPECT_FALSE(glass->Backlight);
  EXPECT_EQ(glass->Line(1), std::string(16, ' '));
  EXPECT_EQ(d().Control().QueuedCount(), 0u);
  // The inserts are unbound again.
  EXPECT_EQ(d().Screens[0]->Inserts[0]->ValueRef, nullptr);
}

TEST_F(Lcd, WithoutAnAddressOnlyTheMirrorPinsShowTheBus) {
  h.Start();
  ASSERT_EQ(d().Control().QueuedCount(), 29u);
  h.Step(3);  // R/W 0, RS 0, data 0x3C
  EXPECT_EQ(h.DeviceInput(D0 + 2), 5.0L);
  EXPECT_EQ(h.DeviceInput(D0), 0.0L);
  h.Step();  // E 1
  EXPECT_EQ(h.DeviceInput(E), 5.0L);
  h.Step();
  EXPECT_EQ(h.DeviceInput(E), 0.0L);
  EXPECT_TRUE(h.Io.Log.empty());
  EXPECT_EQ(d().Control().QueuedCount(), 24u);
}

TEST_F(Lcd, RecordKeepsTypeScreensAndClearOnStop) {
  TLCD& a = d();
  a.Control().DisplayType = 12;
  a.ClearOnStop = true;
  a.Screens[200]->Inserts[0]->Text = "kept";
  a.Screens[200]->AddInsert().InsertType = itBar;
  auto b = DeviceRoundTrip(a);
  EXPECT_EQ(b->Control().DisplayType, 12);
  EXPECT_TRUE(b->ClearOnStop);
  ASSERT_EQ(b->Screens[200]->Inserts.size(), 2u);
  EXPECT_EQ(b->Screens[200]->Inserts[0]->Text, "kept");
  EXPECT_EQ(b->Screens[200]->Inserts[1]->InsertType, itBar);
  EXPECT_EQ(b->OutputCount, 17);
  EXPECT_EQ(DeviceRecord(*b), DeviceRecord(a));
}

// The controller model on its own: transfers as a bus driven by hand.
TEST(Hd44780Model, EightAndFourBitTransfersEntryModesAndClear) {
  portsim::Hd44780Card m;
  std::string error;
  ASSERT_TRUE(m.Configure("Display", "2x8", error));
  EXPECT_FALSE(m.Configure("Display", "3x7", error));
  // Control register: E is bit 0 inverted, RS bit 2; R/W (bit 1) stays low (bit set).
  auto pulse = [&](bool rs, uint8_t data) {
    m.Out8(0, data);
    uint8_t c = uint8_t(0x02 | (rs ? 0x04 : 0) | 0x08);
    m.Out8(2, uint8_t(c & ~0x01));  // E high
    m.Out8(2, uint8_t(c | 0x01));   // E low: taken
  };
  pulse(false, 0x38);  // 8 bits, two lines
  pulse(false, 0x0C);
  pulse(false, 0x01);
  for (char c : std::string("Hi")) pulse(true, uint8_t(c));
  pulse(false, 0xC0 + 3);  // line 2, column 4
  pulse(false, 0x04);      // entry mode: decrement
  for (char c : std::string("ab")) pulse(true, uint8_t(c));
  EXPECT_EQ(m.Line(1), "Hi      ");
  EXPECT_EQ(m.Line(2), "  ba    ");
  EXPECT_TRUE(m.DisplayOn);
  EXPECT_FALSE(m.Backlight);
  // Four-bit bus: the high nibble first, both on D4..D7.
  pulse(false, 0x28);  // function set with DL clear (taken as 8 bits)
  EXPECT_FALSE(m.EightBit);
  pulse(false, 0x80);
  pulse(false, 0x00);  // address 0
  pulse(false, 0x00);
  pulse(false, 0x60);  // entry mode: increment (0x06)
  pulse(true, 0x50);
  pulse(true, 0x00);  // 'P'
  EXPECT_EQ(m.Line(1), "Pi      ");
  pulse(false, 0x00);
  pulse(false, 0x10);  // clear
  EXPECT_EQ(m.Line(1), std::string(8, ' '));
  EXPECT_EQ(m.Screen().front(), "display on, backlight off");
}
