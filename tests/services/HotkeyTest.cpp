/*
 * Checks how a hotkey matches key events, how its keys map to list indexes and names, and how it
 * is stored. Events go in through KeyDown and KeyUp, and the effect is read from Pressed and from
 * the counts of a Probe attached beforehand. The storage tests save to a memory stream, load into
 * a fresh hotkey and compare both fields and bytes, so a changed layout shows up even when saving
 * and loading still agree.
 */
#include "services/Hotkey.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the notifications a hotkey sends and checks their sender.
struct Probe {
  int downs = 0, ups = 0;
  // The handlers capture this probe and h by address, so both must stay in place for as long as h
  // can send events.
  void Attach(THotkey& h) {
    h.OnKeyDown = [this, &h](THotkey* s) {
      EXPECT_EQ(s, &h);
      ++downs;
    };
    h.OnKeyUp = [this, &h](THotkey* s) {
      EXPECT_EQ(s, &h);
      ++ups;
    };
  }
};

TEST(HotkeyTest, NewHotkeyIsClearedAndNeverFires) {
  THotkey h;
  EXPECT_FALSE(h.Pressed);
  EXPECT_EQ(h.Key, 0);
  EXPECT_EQ(h.Shift, 0);
  EXPECT_EQ(h.Action, 0);
  Probe p;
  p.Attach(h);
  // Key 0 without modifiers equals the cleared fields exactly, so a plain comparison would fire
  // here; key 0 has to count as "not set".
  h.KeyDown(0, 0);
  h.KeyUp(0);
  h.KeyDown('A', 0);
  EXPECT_EQ(p.downs + p.ups, 0);
  EXPECT_FALSE(h.Pressed);
}

TEST(HotkeyTest, PressNeedsTheExactModifiers) {
  struct Case {
    uint16_t key;
    TShiftState shift;
    bool fires;
  };
  // Keys are compared as codes without folding letter case: 'a' is 97 and does not match 'A',
  // which is 65.
  const Case cases[] = {
      {'A', ssCtrl, true},  {'A', ssCtrl | ssShift, false}, {'A', 0, false},
      {'A', ssAlt, false},  {'A', ssCtrl | ssLeft, false},  // a held mouse button is an extra modifier
      {'B', ssCtrl, false}, {'a', ssCtrl, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << int(c.shift));
    // A fresh hotkey for each case, because a Pressed left over from the case before would
    // suppress the next notification.
    THotkey h;
    h.Key = 'A';
    h.Shift = ssCtrl;
    Probe p;
    p.Attach(h);
    h.KeyDown(c.key, c.shift);
    EXPECT_EQ(p.downs, c.fires ? 1 : 0);
    EXPECT_EQ(h.Pressed, c.fires);
  }
}

TEST(HotkeyTest, FiresOnceUntilReleasedAndReleaseIgnoresModifiers) {
  THotkey h;
  h.Key = ' ';
  h.Shift = ssCtrl | ssAlt;
  Probe p;
  p.Attach(h);
  for (int i = 0; i < 5; ++i) h.KeyDown(' ', ssCtrl | ssAlt);  // auto-repeat
  EXPECT_EQ(p.downs, 1);
  h.KeyUp('X');  // another key does not release it
  EXPECT_TRUE(h.Pressed);
  EXPECT_EQ(p.ups, 0);
  h.KeyUp(' ');  // modifiers already let go: still released
  EXPECT_FALSE(h.Pressed);
  EXPECT_EQ(p.ups, 1);
  h.KeyUp(' ');  // a second release does nothing
  EXPECT_EQ(p.ups, 1);
  h.KeyDown(' ', ssCtrl | ssAlt);
  EXPECT_EQ(p.downs, 2);
}

TEST(HotkeyTest, WorksWithoutHandlers) {
  THotkey h;
  h.Key = '5';
  h.KeyDown('5', 0);
  EXPECT_TRUE(h.Pressed);
  h.KeyUp('5');
  EXPECT_FALSE(h.Pressed);
}

TEST(HotkeyTest, KeyNamesAndIndexes) {
  const std::vector<std::string>& names = HotkeyKeyNames();
  ASSERT_EQ(names.size(), 38u);
  EXPECT_EQ(names[0], "Kein");  // built while the tests run in German
  EXPECT_EQ(names[1], " < 0 >");
  EXPECT_EQ(names[10], " < 9 >");
  EXPECT_EQ(names[11], " < A >");
  EXPECT_EQ(names[36], " < Z >");
  EXPECT_EQ(names[37], "<SPC>");

  for (int i = 1; i <= 37; ++i) {
    uint16_t key = HotkeyIndexToKey(i);
    EXPECT_NE(key, 0) << i;
    EXPECT_EQ(HotkeyKeyToIndex(key), i);
    if (i <= 36) {
      // In " < A >" the character at position 3 is the key itself. "<SPC>" is built differently,
      // so index 37 is left out.
      EXPECT_EQ(names[i][3], char(key)) << i;
    }
  }
  EXPECT_EQ(HotkeyIndexToKey(1), 48);
  EXPECT_EQ(HotkeyIndexToKey(11), 65);
  EXPECT_EQ(HotkeyIndexToKey(37), 32);
  for (int i : {0, 38, -1, 1000}) EXPECT_EQ(HotkeyIndexToKey(i), 0) << i;
  // Mostly the direct neighbours of the valid ranges 48 to 57, 65 to 90 and the single 32. Unknown
  // keys give index 0, the entry for no key.
  for (int k : {0, 97, 31, 47, 58, 64, 91, 65535, -5}) EXPECT_EQ(HotkeyKeyToIndex(k), 0) << k;
}

std::vector<uint8_t> Saved(const THotkey& h) {
  TMemoryStream s;
  {
    // The block ends the writer before the bytes are taken, so anything it writes on destruction
    // is included.
    TWriter w(s);
    h.SaveToStream(w);
  }
  return s.Bytes();
}

TEST(HotkeyTest, RecordBytesAndRoundTrip) {
  struct Case {
    uint16_t key;
    TShiftState shift;
    int32_t action;
    std::vector<uint8_t> bytes;
  };
  // The record length depends on the numbers: 7 bytes for 'A' with action 3, 8 bytes with action
  // 300, 13 bytes for key 65535 with action 70000.
  const Case cases[] = {
      // Booleans in the order Shift, Ctrl, Alt.
      {'A', ssCtrl, 3, {0x02, 0x41, 0x08, 0x09, 0x08, 0x02, 0x03}},
      {'A', ssShift, 0, {0x02, 0x41, 0x09, 0x08, 0x08, 0x02, 0x00}},
      {'Z', ssAlt, -1, {0x02, 0x5A, 0x08, 0x08, 0x09, 0x02, 0xFF}},
      {' ', ssShift | ssAlt | ssCtrl, 300, {0x02, 0x20, 0x09, 0x09, 0x09, 0x03, 0x2C, 0x01}},
      {0, 0, 0, {0x02, 0x00, 0x08, 0x08, 0x08, 0x02, 0x00}},
      {65535,
       0,
       70000,
       {0x04, 0xFF, 0xFF, 0x00, 0x00, 0x08, 0x08, 0x08, 0x04, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    THotkey h;
    h.Key = c.key;
    h.Shift = c.shift;
    h.Action = c.action;
    std::vector<uint8_t> bytes = Saved(h);
    EXPECT_EQ(bytes, c.bytes);

    TMemoryStream in(bytes);
    THotkey back;
    {
      TReader r(in);
      back.LoadFromStream(r);
    }
    EXPECT_EQ(back.Key, c.key);
    EXPECT_EQ(back.Shift, c.shift);
    EXPECT_EQ(back.Action, c.action);
    EXPECT_EQ(in.Position(), (int64_t)bytes.size());
    EXPECT_EQ(Saved(back), bytes);
  }
}

TEST(HotkeyTest, MouseBitsAreNotStored) {
  THotkey h;
  h.Key = 'M';
  h.Shift = ssCtrl | ssLeft | ssDouble;
  TMemoryStream in(Saved(h));
  TReader r(in);
  THotkey back;
  back.LoadFromStream(r);
  EXPECT_EQ(back.Shift, ssCtrl);
}

TEST(HotkeyTest, BadRecordsAreReadErrorsAndChangeNothing) {
  // The first two keys do not fit into 16 bits. Simply cut down, 65536 would turn into 0 and -1
  // into 65535, both of which look like valid keys.
  const std::vector<std::vector<uint8_t>> records = {
      {0x04, 0x00, 0x00, 0x01, 0x00, 0x08, 0x08, 0x08, 0x02, 0x00},  // key 65536
      {0x02, 0xFF, 0x08, 0x08, 0x08, 0x02, 0x00},                    // key -1
      {0x02, 0x41, 0x08, 0x08},                                      // cut short
      {0x02, 0x41, 0x06, 0x01, 0x41, 0x08, 0x08, 0x02, 0x00},  // a string where a Boolean belongs
      {},
  };
  for (const auto& rec : records) {
    SCOPED_TRACE(rec.size());
    THotkey h;
    // Values that differ from a cleared hotkey reveal a partial load: the whole record must be
    // read and checked before the first field is assigned.
    h.Key = 'Q';
    h.Shift = ssAlt;
    h.Action = 7;
    TMemoryStream in(rec);
    TReader r(in);
    EXPECT_THROW(h.LoadFromStream(r), EReadError);
    EXPECT_EQ(h.Key, 'Q');
    EXPECT_EQ(h.Shift, ssAlt);
    EXPECT_EQ(h.Action, 7);
  }
}

}  // namespace
