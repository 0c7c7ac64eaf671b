// The plastic lamp element: the colour law, the record and the dialog.
#include <gtest/gtest.h>

#include "panel/displays/FP_Lampe.h"
#include "panel/displays/DisplayTestSupport.h"
#include "support/ScriptedPropDialog.h"

namespace {

using LampeTest = DisplayTest;

TEST_F(LampeTest, ColourFollowsTheVoltage) {
  // With the default nominal of 5 V, 3 V scales the base: 128 * 3 / 5 = 77. At 2 V and 0 V a fixed
  // dim level applies, about 0.3 * 128 = 38, not 2 / 5 of the base. Above nominal an equal amount
  // is added to the channels: 6 V adds 0.2 * (255 - 128) = 25, and from 10 V on the full 127. The
  // sign of the voltage does not count.
  struct {
    Extended volts;
    TColor shown;
  } cases[] = {
      {5, RGB(128, 0, 0)},      {3, RGB(77, 0, 0)},    {2, RGB(38, 0, 0)},
      {0, RGB(38, 0, 0)},       {6, RGB(153, 25, 25)}, {10, RGB(255, 127, 127)},
      {20, RGB(255, 127, 127)}, {-5, RGB(128, 0, 0)},
  };
  // One lamp through the voltages in turn.
  TPLampe lamp;
  lamp.BaseColor = RGB(128, 0, 0);
  // The order matters: 0 V comes after other voltages, so it dims the lamp and leaves it switched
  // on. As the very first voltage it would change nothing.
  for (auto c : cases) {
    lamp.SetIstSpannung(c.volts);
    EXPECT_EQ(lamp.Led().LedPlasticColor(), c.shown) << (double)c.volts;
    EXPECT_TRUE(lamp.Eingeschaltet);
    EXPECT_TRUE(lamp.Led().LedOn());
  }
}

TEST_F(LampeTest, APureColourHasNoHeadroomAboveNominal) {
  TPLampe lamp;
  lamp.BaseColor = RGB(255, 0, 0);
  // The amount added above nominal is limited by the room left in the strongest channel. Red is
  // already 255, so 0.8 * 0 = 0 is added, and green and blue stay 0 too.
  lamp.SetIstSpannung(9);
  EXPECT_EQ(lamp.Led().LedPlasticColor(), RGB(255, 0, 0));
}

TEST_F(LampeTest, TheSameVoltageTwiceRendersOnce) {
  TPLampe lamp;
  lamp.BaseColor = RGB(128, 0, 0);
  lamp.SetIstSpannung(3);
  // Counted after the first 3 V, so the render that voltage caused is not included.
  int renders = lamp.Led().RenderCount();
  lamp.SetIstSpannung(3);
  EXPECT_EQ(lamp.Led().RenderCount(), renders);
  // 4 V gives 128 * 4 / 5 = 102 instead of 77, a real change of colour and so exactly one more
  // render.
  lamp.SetIstSpannung(4);
  EXPECT_EQ(lamp.Led().RenderCount(), renders + 1);
}

TEST_F(LampeTest, AFirstZeroVoltChangesNothingButAfterOtherVoltagesItDims) {
  TPLampe lamp;
  lamp.BaseColor = RGB(128, 0, 0);
  lamp.SetIstSpannung(0);
  // A new lamp is off, and 0 V as its first voltage does not switch it on.
  EXPECT_FALSE(lamp.Eingeschaltet);
  lamp.SetIstSpannung(5);
  lamp.SetIstSpannung(0);
  EXPECT_EQ(lamp.Led().LedPlasticColor(), RGB(38, 0, 0));
}

TEST_F(LampeTest, ANominalVoltageOfZeroShowsTheBaseColour) {
  TPLampe lamp;
  lamp.BaseColor = RGB(0, 128, 0);
  lamp.SetIstSpannung(4);
  // Written straight to the field, without SetNennSpannung. The ratio of voltage to nominal has no
  // meaning for 0, so the base colour shows unscaled.
  lamp.NennSpannung = 0;
  lamp.SetIstSpannung(3);
  EXPECT_EQ(lamp.Led().LedPlasticColor(), RGB(0, 128, 0));
  // The nominal voltage is still 0 here, and a voltage that is not a number ends in the same base
  // colour.
  lamp.SetIstSpannung(std::numeric_limits<Extended>::quiet_NaN());
  EXPECT_EQ(lamp.Led().LedPlasticColor(), RGB(0, 128, 0));
}

TEST_F(LampeTest, DefaultsAndTheFaceFillingTheElement) {
  TPLampe lamp;
  EXPECT_EQ(lamp.Width(), 32);
  EXPECT_EQ(lamp.Height(), 32);
  EXPECT_EQ(lamp.Led().Width(), 32);
  // The element sets its own plastic depth of 1; a bare TIAgaloLED starts with 5.
  EXPECT_EQ(lamp.Led().LedPlasticDepth(), 1);
  EXPECT_FALSE(lamp.Led().Enabled());
  // A width of 8 is raised to the minimum of 16, while the height of 50 is taken and handed on to
  // the LED.
  lamp.SetBounds(0, 0, 8, 50);
  EXPECT_EQ(lamp.Width(), 16);
  EXPECT_EQ(lamp.Led().Height(), 50);
  EXPECT_EQ(lamp.ClassName(), "TPLampe");
}

TEST_F(LampeTest, RecordRoundTripsAndOldFilesKeepTheDefaultNominal) {
  TPLampe a;
  a.SetBounds(10, 20, 40, 44);
  a.BaseColor = RGB(0, 0, 200);
  a.Led().SetLedClass(ialcRound);
  a.Led().SetAngle(900);
  a.Led().SetOuterBorderDepth(3);
  a.Led().SetOuterBorderStyle(iablsUp);
  a.SetNennSpannung(12);
  auto bytes = ElementRecord(a);
  TPLampe b;
  ReadElement(b, bytes);
  // Writing the copy again and comparing bytes also covers stored fields that have no check of
  // their own below.
  EXPECT_EQ(ElementRecord(b), bytes);
  EXPECT_EQ(b.NennSpannung, 12);
  EXPECT_EQ(b.Led().LedClass(), ialcRound);
  EXPECT_EQ(b.Led().Angle(), 900);
  EXPECT_EQ(b.Led().OuterBorderStyle(), iablsUp);
  EXPECT_EQ(b.Led().LedPlasticColor(), RGB(0, 0, 200));
  // Version 2 stores no nominal voltage: the lamp keeps 5 V and its default colour until a
  // voltage arrives.
  std::vector<uint8_t> old = RecordOf(a, 2);
  EXPECT_LT(old.size(), bytes.size());
  TPLampe c;
  // The reader must be told the version the record was written with, since the layout depends on
  // it.
  ReadElement(c, old, 2);
  EXPECT_EQ(c.NennSpannung, 5);
  EXPECT_EQ(c.Led().LedPlasticColor(), RGB(255, 0, 0));
  // 5 V is exactly the nominal, so the stored base colour appears unscaled. It was read from the
  // old record but not shown until now.
  c.SetIstSpannung(5);
  EXPECT_EQ(c.Led().LedPlasticColor(), RGB(0, 0, 200));
}

TEST_F(LampeTest, DialogAppliesOnOkOnly) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TPLampe lamp;
  // The answers are scripted before the dialog opens. Cancel must discard all of them, so the
  // nominal voltage and shape checked below are still the defaults.
  dlg.SetText("Spannung [V]", "12").SetIndex("Form", 1).SetIndex("Drehung", 3).Cancel();
  lamp.EditProperties();
  EXPECT_EQ(lamp.NennSpannung, 5);
  EXPECT_EQ(lamp.Led().LedClass(), ialcRect);
  // Index 3 of the rotation is three quarter turns, 3 * 900 = 2700, and the width goes to the
  // depth of the outer bevel.
  dlg.SetText("Spannung [V]", "12")
      .SetIndex("Form", 1)
      .SetIndex("Drehung", 3)
      .SetSpin("Breite", 4)
      .Ok();
  EXPECT_EQ(lamp.EditProperties(), mrOk);
  EXPECT_EQ(lamp.NennSpannung, 12);
  EXPECT_EQ(lamp.Led().LedClass(), ialcRound);
  EXPECT_EQ(lamp.Led().Angle(), -900);  // 2700 is kept as -900
  EXPECT_EQ(lamp.Led().OuterBorderDepth(), 4);
  EXPECT_EQ(dlg.LastShown().Caption, "Plastiklampe");
}

}  // namespace

// The lamp renders its frame as wide as its outer bevel: a stored bevel beyond what any dialog
// sets (a damaged file) is a read error instead of an image of gigabytes.
TEST(LampeRecord, AnOuterBevelBeyond255IsAReadError) {
  // Both sides of the limit are covered: 0 to 255 must load, while 256, larger values and -1 must
  // throw.
  for (int depth : {0, 8, 255, 256, 65535, INT32_MAX, -1}) {
    TPLampe a;
    a.Led().SetOuterBorderDepth(2);
    std::vector<uint8_t> bytes = ElementRecord(a);
    // The bevel is the only tagged integer 2 after the colour and the class byte.
    TPLampe probe;
    // Two lamps that differ in the bevel alone give records whose first differing byte is the
    // bevel's value, so its place need not be known in advance.
    probe.Led().SetOuterBorderDepth(7);
    std::vector<uint8_t> other = ElementRecord(probe);
    size_t at = 0;
    while (at < bytes.size() && bytes[at] == other[at]) ++at;
    ASSERT_EQ(bytes[at - 1], 0x02);  // the tag of the small integer
    // Copies up to but not including the tag, because a wider integer replaces both tag and value.
    std::vector<uint8_t> patched(bytes.begin(), bytes.begin() + (long)at - 1);
    uint32_t u = (uint32_t)depth;
    // Tag 0x04 is followed by four bytes, lowest first: 256 becomes 04 00 01 00 00, and -1 becomes
    // 04 FF FF FF FF.
    for (uint8_t b :
         {uint8_t(0x04), uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)})
      patched.push_back(b);
    // Resumes after the old one-byte value. Two bytes became five, so the record grows by three
    // and the rest must follow unchanged.
    patched.insert(patched.end(), bytes.begin() + (long)at + 1, bytes.end());
    TPLampe b;
    if (depth >= 0 && depth <= 255) {
      ReadElement(b, patched);
      EXPECT_EQ(b.Led().OuterBorderDepth(), depth);
    } else {
      EXPECT_THROW(ReadElement(b, patched), EReadError) << depth;
    }
  }
}
