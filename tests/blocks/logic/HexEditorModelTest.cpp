// The memory editor's rules without widgets: the three views' rows, addresses and headers, cell
// validation with its warnings, the view change keeping the top address, sizes that keep the
// working copy, fill, and load and save through files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "blocks/logic/HexEditorModel.h"
#include "services/Translate.h"
#include "support/TempDir.h"
#include "support/StateScope.h"

namespace {

// The model starts in the hex view, where a row holds eight bytes: 256 / 8 = 32 rows. The binary
// view gives each address its own row, so the same size makes 256 rows there.
TEST(HexEditorModel, ViewsRowsAddressesAndHeaders) {
  THexEditorModel m;
  m.Size = 256;
  // Address 0x12 is 18 = 2 * 8 + 2, so it appears in row 2 at offset 2. Column 0 holds the row's
  // address, which moves the byte to column 3.
  m.Work[0x12] = 0xA5;
  EXPECT_EQ(m.RowCount(), 32);
  EXPECT_EQ(m.CellText(2, 0), "$0010");
  EXPECT_EQ(m.CellText(2, 3), "A5");
  EXPECT_EQ(m.HeaderText(1), "+0");
  m.SetViewMode(THexEditorModel::Binary);
  EXPECT_EQ(m.RowCount(), 256);
  EXPECT_EQ(m.CellText(0x12, 0), "$0012");
  // Bit 0 in the leftmost data column.
  std::string bits;
  // Column c shows bit c - 1, so the string collects bits 0 to 7 from left to right.
  for (int c = 1; c <= 8; ++c) bits += m.CellText(0x12, c);
  EXPECT_EQ(bits, "10100101");
  EXPECT_EQ(m.HeaderText(8), "bit 7");
  m.SetViewMode(THexEditorModel::Decimal);
  EXPECT_EQ(m.CellText(2, 0), "16");
  EXPECT_EQ(m.CellText(2, 3), "165");
}

// Each row of the table runs on a fresh model. An empty cell counts as zero, accepted text comes
// back normalised ("f" as "0F", "007" as "7"), and refused text must leave the byte alone and
// supply a caption and a message.
TEST(HexEditorModel, CellValidation) {
  struct Case {
    THexEditorModel::View view;
    const char* text;
    bool ok;
    const char* shown;
    // The -1 marks a refused entry and is not compared; those cases check for the preset byte
    // instead.
    int byte;
  } cases[] = {
      {THexEditorModel::Hex, "", true, "00", 0x00},
      {THexEditorModel::Hex, "f", true, "0F", 0x0F},
      {THexEditorModel::Hex, "a5", true, "A5", 0xA5},
      {THexEditorModel::Hex, "G1", false, "", -1},
      {THexEditorModel::Hex, "123", false, "", -1},
      {THexEditorModel::Decimal, "", true, "0", 0},
      {THexEditorModel::Decimal, "007", true, "7", 7},
      {THexEditorModel::Decimal, "255", true, "255", 255},
      {THexEditorModel::Decimal, "256", false, "", -1},
      {THexEditorModel::Decimal, "1a", false, "", -1},
      {THexEditorModel::Decimal, "1000", false, "", -1},
  };
  StateScope state;
  ProgramSettings().CurrentLanguage = 1;
  for (const Case& c : cases) {
    THexEditorModel m;
    // Row 1, column 2 is address 1 * 8 + (2 - 1) = 9. No accepted case produces 0x77, so finding
    // it afterwards proves that nothing was written.
    m.Work[9] = 0x77;
    m.SetViewMode(c.view);
    std::string shown, caption, message;
    EXPECT_EQ(m.SetCell(1, 2, c.text, shown, caption, message), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(shown, c.shown) << c.text;
      EXPECT_EQ(m.Work[9], c.byte) << c.text;
    } else {
      EXPECT_EQ(caption, "Invalid entry");
      EXPECT_EQ(message,
                c.view == THexEditorModel::Hex ? "Invalid HEX value" : "Invalid decimal value");
      EXPECT_EQ(m.Work[9], 0x77);
    }
  }
  THexEditorModel m;
  m.SetViewMode(THexEditorModel::Binary);
  std::string shown, caption, message;
  // In the binary view the row is the address itself and column 8 is bit 7, hence 0x80.
  EXPECT_TRUE(m.SetCell(3, 8, "1", shown, caption, message));
  EXPECT_EQ(m.Work[3], 0x80);
  EXPECT_FALSE(m.SetCell(3, 1, "2", shown, caption, message));
  EXPECT_EQ(message, "Invalid binary value");
  // Column 1 is bit 0, so 0x80 becomes 0x81; this also shows that the refused "2" left the byte as
  // it was.
  m.ToggleBit(3, 1);
  EXPECT_EQ(m.Work[3], 0x81);
  ProgramSettings().CurrentLanguage = 0;
  m.SetCell(3, 1, "x", shown, caption, message);
  EXPECT_EQ(caption, "Fehleingabe");
  // The umlauts are single bytes. The escapes end where they should because the letters after
  // them, l and r, are not hex digits.
  EXPECT_EQ(message, "Kein g\xFCltiger Bin\xE4rwert");
}

TEST(HexEditorModel, ViewChangeKeepsTheTopAddressAndSizesKeepTheCopy) {
  // The second argument of SetViewMode is the top row of the view being left, so it is converted
  // with that view's bytes per row before the new view applies.
  THexEditorModel m;
  m.SetViewMode(THexEditorModel::Hex, 0);
  m.SetViewMode(THexEditorModel::Binary, 10);  // hex row 10 is address 80
  EXPECT_EQ(m.TopAddress, 80);
  EXPECT_EQ(m.TopRow(), 80);
  // Address 100 falls in row 100 / 8 = 12, which begins at 96. TopAddress still keeps the exact
  // 100 instead of being rounded to the row start.
  m.SetViewMode(THexEditorModel::Decimal, 100);  // binary row 100 is address 100
  EXPECT_EQ(m.TopAddress, 100);
  EXPECT_EQ(m.TopRow(), 12);

  // Byte 700 lies outside the 256 bytes of index 0, so it survives the next steps only if
  // shrinking hides data without erasing it.
  m.Work[700] = 0x5A;
  EXPECT_EQ(m.SizeIndex(), 2);
  m.SetSizeIndex(0);
  EXPECT_EQ(m.Size, 256);
  EXPECT_EQ(m.TopAddress, 100);
  m.SetSizeIndex(2);
  EXPECT_EQ(m.Work[700], 0x5A);
  // The view is still decimal with eight bytes per row, so 8192 rows mean 65536 bytes.
  m.SetSizeIndex(8);
  EXPECT_EQ(m.RowCount(), 8192);
}

TEST(HexEditorModel, FillLoadAndSave) {
  THexEditorModel m;
  m.Size = 512;
  // A marker behind the 512 bytes in use shows where Fill stops; the non-zero TopAddress set next
  // shows that Fill also scrolls back to the start.
  m.Work[600] = 1;
  m.TopAddress = 64;
  m.Fill(0xCC);
  EXPECT_EQ(m.Work[0], 0xCC);
  EXPECT_EQ(m.Work[511], 0xCC);
  EXPECT_EQ(m.Work[600], 1);  // beyond the size shown
  EXPECT_EQ(m.TopAddress, 0);

  TempDir dir;
  std::string error;
  ASSERT_TRUE(m.Save(dir.File("m.hex"), error)) << error;
  THexEditorModel n;
  n.Size = 1024;
  // Load takes 512 bytes from the file into a size of 1024. The 9 at address 1000 is there so that
  // clearing the remainder can be seen.
  n.Work[1000] = 9;
  int count = 0;
  ASSERT_TRUE(n.Load(dir.File("m.hex"), count, error));
  EXPECT_EQ(count, 512);
  EXPECT_EQ(n.Work[511], 0xCC);
  EXPECT_EQ(n.Work[1000], 0);  // the rest of the size cleared
  EXPECT_FALSE(n.Load(dir.File("none.hex"), count, error));
  EXPECT_FALSE(error.empty());
  StateScope state;
  ProgramSettings().CurrentLanguage = 0;
  EXPECT_EQ(THexEditorModel::LoadedText(12), "Es wurden 12 Bytes eingelesen.");
  ProgramSettings().CurrentLanguage = 1;
  EXPECT_EQ(THexEditorModel::LoadedText(12), "12 bytes imported.");
}

}  // namespace
