/*
 * Runs PickColor against Qt's colour dialog and a colour file in a temporary program folder.
 * Colours are integers with red in the lowest byte, so 0x102030 appears in the dialog as red 30,
 * green 20, blue 10. The dialog's sixteen custom slots are loaded from the lines ColorA to ColorP
 * before the user sees them and are written back only on OK. Qt keeps those slots in static
 * storage shared by all its colour dialogs, so the tests read and set them through static calls.
 */
#include "services/ui/ColorPick.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"
#include "services/ui/QtApp.h"
#include "support/StateScope.h"

namespace {

class ColorPickTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQApp();
    ProgramSettings().ProgramDir = dir_.Path() + "/";
  }
  std::string File() const { return dir_.Path() + "/Settings/Colors.dat"; }
  // Binary mode keeps the CRLF line ends that the tests compare. A missing file reads as an empty
  // string.
  std::string Read() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  StateScope state_;
  TempDir dir_;
};

// Builds the lines of unused slots from the given letter to P; NewSlots('D') gives thirteen of
// them. FFFFFFFF marks an empty slot, which the dialog shows as white.
std::string NewSlots(char from) {
  std::string s;
  for (char c = from; c <= 'P'; ++c) s += std::string("Color") + c + "=FFFFFFFF\r\n";
  return s;
}

TEST_F(ColorPickTest, OkReturnsTheChoiceAndCreatesTheFile) {
  WhenModal<QColorDialog>([](QColorDialog* d) {
    EXPECT_EQ(d->currentColor(), QColor(0x30, 0x20, 0x10));      // $102030 preselected
    EXPECT_EQ(QColorDialog::customColor(0), QColor(Qt::white));  // empty slots
    d->setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
    QColorDialog::setCustomColor(2, QColor(255, 0, 0));
    d->accept();
  });
  EXPECT_EQ(PickColor(0x102030), 0xCCBBAA);
  EXPECT_EQ(Read(), "ColorA=FFFFFFFF\r\nColorB=FFFFFFFF\r\nColorC=0000FF\r\n" + NewSlots('D'));
}

TEST_F(ColorPickTest, StoredColoursAreOfferedAndOtherLinesStay) {
  // The lower-case path differs from the one File() builds, so the existing file has to be found
  // regardless of case and rewritten in place.
  dir_.Touch("settings/colors.dat",
             "; mine\r\nColorB=ff8000\r\ncolora=12\r\nColorC=\r\nColorD=zz\r\n");
  WhenModal<QColorDialog>([](QColorDialog* d) {
    EXPECT_EQ(QColorDialog::customColor(0), QColor(0x12, 0, 0));
    EXPECT_EQ(QColorDialog::customColor(1), QColor(0x00, 0x80, 0xFF));
    EXPECT_EQ(QColorDialog::customColor(2), QColor(Qt::white));  // empty value
    EXPECT_EQ(QColorDialog::customColor(3), QColor(Qt::white));  // not a number
    QColorDialog::setCustomColor(15, QColor(1, 2, 3));
    d->accept();
  });
  PickColor(0);
  // Known lines keep their position and get normalised names and six-digit values, so "colora=12"
  // turns into "ColorA=000012". Missing slots are added at the end, and slot 15, set to red 1,
  // green 2, blue 3, becomes ColorP=030201.
  std::string expected =
      "; mine\r\nColorB=FF8000\r\nColorA=000012\r\nColorC=FFFFFFFF\r\nColorD=FFFFFFFF\r\n";
  for (char c = 'E'; c <= 'O'; ++c) expected += std::string("Color") + c + "=FFFFFFFF\r\n";
  expected += "ColorP=030201\r\n";
  std::ifstream in(dir_.Path() + "/settings/colors.dat", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), expected);
}

TEST_F(ColorPickTest, CancelReturnsTheColourAndSavesNothing) {
  std::string before = "ColorA=0000FF\r\n";
  dir_.Touch("Settings/Colors.dat", before);
  WhenModal<QColorDialog>([](QColorDialog* d) {
    d->setCurrentColor(Qt::green);
    QColorDialog::setCustomColor(0, Qt::green);
    d->reject();
  });
  EXPECT_EQ(PickColor(0x00FF00FF), 0x00FF00FF);
  EXPECT_EQ(Read(), before);
  // A system colour comes back unchanged too.
  WhenModal<QColorDialog>([](QColorDialog* d) { d->reject(); });
  // As 32 bits this is FF00000F. Rebuilding it from red, green and blue would lose the high byte,
  // so the original number has to be returned.
  EXPECT_EQ(PickColor(-16777201), -16777201);
}

}  // namespace
