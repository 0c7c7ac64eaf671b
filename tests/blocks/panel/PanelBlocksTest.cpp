// Panel-bound blocks on a real board, their elements linked as the main window links them:
// switches and push buttons drive and route, LEDs, the lamp and the digit follow their inputs.
#include <gtest/gtest.h>

#include <memory>

#include "blocks/logic/BT_Gates.h"
#include "PanelBoard.h"
#include "blocks/panel/BT_LED.h"
#include "blocks/panel/BT_Schalter.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/FP_Schalter.h"
#include "panel/displays/FP_7Segment.h"
#include "panel/displays/FP_Lampe.h"
#include "platform/TimeSource.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {

// Checks bare blocks straight from their constructors, with no board and no element linked, so
// everything compared here must already be set when the constructor returns.
TEST(PanelBlocks, RowsGiveNamesPinsPrefixesAndElementClasses) {
  struct {
    std::unique_ptr<TIOBauteil> block;
    const char* name;
    const char* element;
    int inputs, outputs;
    const char* prefix;
  } cases[] = {
      {std::make_unique<TBTSchalter>(), "TBTSchalter", "TSchalter", 0, 1, "S"},
      {std::make_unique<TBTTaster>(), "TBTTaster", "TSchalter", 0, 1, "T"},
      {std::make_unique<TBTAnalogSchalter>(), "TBTAnalogSchalter", "TSchalter", 2, 1, "SB"},
      {std::make_unique<TBTAnalogTaster>(), "TBTAnalogTaster", "TSchalter", 2, 1, "TB"},
      {std::make_unique<TBTAnalogSchalter2>(), "TBTAnalogSchalter2", "TSchalter", 1, 2, "SA"},
      {std::make_unique<TBTAnalogTaster2>(), "TBTAnalogTaster2", "TSchalter", 1, 2, "TA"},
      {std::make_unique<TBTLed>(), "TBTLed", "TPLed", 1, 0, "LED"},
      {std::make_unique<TBTDuoLED>(), "TBTDuoLED", "TDuoLED", 2, 0, "DLED"},
      {std::make_unique<TBTRGB_LED>(), "TBTRGB_LED", "TRGBLED", 3, 0, "RGB"},
      {std::make_unique<TBTLampe>(), "TBTLampe", "TPLampe", 1, 0, "LA"},
      {std::make_unique<TBT7Segment>(), "TBT7Segment", "T7Segment", 7, 0, "7Seg"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.block->ClassName(), c.name);
    EXPECT_EQ(c.block->ElementClassName, c.element);
    EXPECT_EQ(c.block->InputCount, c.inputs) << c.name;
    EXPECT_EQ(c.block->OutputCount, c.outputs) << c.name;
    EXPECT_EQ(c.block->DesignatorPrefix, c.prefix) << c.name;
    // The table holds TIOBauteil pointers, while the body colour is read through TGrundBT. The
    // ASSERT ends the test before a failed cast could be dereferenced.
    auto* g = dynamic_cast<TGrundBT*>(c.block.get());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->BodyColor2, RGB(0xA0, 0xA0, 0xCA));
  }
  // The distributor lists A1 before A0, so index 0 is the output for the switched-on position and
  // index 1 the one for off. Wiring by index depends on this order.
  TBTAnalogSchalter2 d;
  EXPECT_EQ(d.Outputs[0].Name, "A1");
  EXPECT_EQ(d.Outputs[1].Name, "A0");
  TBT7Segment seg;
  EXPECT_EQ(seg.Inputs[6].Name, "g");
  TBTDuoLED duo;
  EXPECT_EQ(duo.Inputs[1].Name, "L2");
}

TEST(PanelBlocks, PrefixesFollowTheLanguageAtConstruction) {
  StateScope state;
  // The language has to be set before the blocks are constructed, because the prefix is fixed
  // then, while GetTypeName looks the language up at each call.
  ProgramSettings().CurrentLanguage = 2;
  TBTTaster t;
  TBTAnalogTaster at;
  EXPECT_EQ(t.DesignatorPrefix, "BP");
  EXPECT_EQ(at.DesignatorPrefix, "BP");
  EXPECT_EQ(t.GetTypeName(), "Boutton-poussoir");
  ProgramSettings().CurrentLanguage = 1;
  EXPECT_EQ(t.GetTypeName(), "Push button");
  EXPECT_EQ(t.DesignatorPrefix, "BP");  // chosen when it was made
}

TEST(PanelBlocks, SwitchThroughAndGateLightsTheLedInTheNextStep) {
  PanelBoard b;
  auto& sw = b.Add<TBTSchalter>();
  auto& gate = b.Add<TBTAnd>();
  auto& led = b.Add<TBTLed>();
  // Only input 0 of the gate is wired. The LED can light only if whatever else the gate has as
  // inputs reads high when left open.
  b.Wire(sw, 0, gate, 0);
  b.Wire(gate, 0, led, 0);
  auto& s = b.Link<TSchalter>(sw);
  auto& l = b.Link<TPLED>(led);
  b.Start();
  // The LED is dark here because the switch drives 0 V through the gate; with its own input open
  // it would light.
  b.Step();
  EXPECT_FALSE(l.Eingeschaltet);
  // Each press toggles the switch, so two presses without a release between them turn it on and
  // off again. A single step must carry the new level through switch, gate and LED.
  s.MouseDown(mbLeft, 0, 1, 1);  // the user flips it
  b.Step();
  EXPECT_EQ(sw.Outputs[0].Value, 5.0L);
  EXPECT_TRUE(l.Eingeschaltet);
  s.MouseDown(mbLeft, 0, 1, 1);
  b.Step();
  EXPECT_EQ(sw.Outputs[0].Value, 0.0L);
  EXPECT_FALSE(l.Eingeschaltet);
  b.Stop();
}

TEST(PanelBlocks, LogicSwitchStartsFromItsElementAndRespectsInversion) {
  PanelBoard b;
  auto& sw = b.Add<TBTSchalter>();
  auto& s = b.Link<TSchalter>(sw);
  // Set before the start and followed by no Step: the 5 V must come from the start itself, which
  // takes over the element's position.
  s.SetEingeschaltet(true);
  b.Start();
  EXPECT_EQ(sw.Outputs[0].Value, 5.0L);
  b.Stop();
  // The switch is still on from the first run, so only the inversion can turn the start level from
  // 5 V into 0 V.
  sw.Outputs[0].Inverted = 1;
  b.Start();
  EXPECT_EQ(sw.Outputs[0].Value, 0.0L);
  b.Stop();
}

// The manual clock makes the pulse length countable: it moves 10 ms after each step, so 250 ms is
// 25 steps. The outputs are sampled 0, 10, 20 ms and so on after the press; the samples from 0 to
// 240 make 25, and the upper limit of 27 leaves room for the steps at the edge.
TEST(PanelBlocks, AWebPressGivesAPulseOfAtLeast250ms) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource useClock(clock);
  clock.AdvanceMs(5000);
  PanelBoard b;
  auto& pb = b.Add<TBTTaster>();
  auto& s = b.Link<TSchalter>(pb);
  // Link creates a plain TSchalter, the class that switches and push buttons share, so the
  // push-button behaviour has to be turned on by hand.
  s.SetTaster(true);
  b.Start();
  // No release follows, so the output has to fall by itself. The 40 steps cover 400 ms, long
  // enough for the pulse to be over when the loop ends.
  s.HandleWebAction(2);
  int highSteps = 0;
  for (int i = 0; i < 40; ++i) {
    b.Step();
    if (pb.Outputs[0].Value == 5.0L) ++highSteps;
    clock.AdvanceMs(10);
  }
  EXPECT_GE(highSteps, 25);
  EXPECT_LE(highSteps, 27);
  EXPECT_EQ(pb.Outputs[0].Value, 0.0L);
  b.Stop();
}

// The two blocks mirror each other: the changeover picks one of two inputs for its single output,
// the distributor sends its single input to one of two outputs and puts 0 on the other.
TEST(PanelBlocks, AnalogChangeoverAndDistributor) {
  PanelBoard b;
  auto& level = b.Add<TLevel>();
  auto& ch = b.Add<TBTAnalogSchalter>();
  auto& dist = b.Add<TBTAnalogSchalter2>();
  b.Wire(level, 0, ch, 0);  // E0 = 3.3, E1 open
  b.Wire(level, 0, dist, 0);
  auto& s1 = b.Link<TSchalter>(ch);
  auto& s2 = b.Link<TSchalter>(dist);
  level.Value = 3.3L;
  b.Start();
  b.Step();
  EXPECT_EQ(ch.Outputs[0].Value, 3.3L);
  EXPECT_EQ(dist.Outputs[0].Value, 0.0L);  // A1
  EXPECT_EQ(dist.Outputs[1].Value, 3.3L);  // A0
  // Setting the elements changes only their position; the outputs are looked at after the next
  // step has recalculated them.
  s1.SetEingeschaltet(true);
  s2.SetEingeschaltet(true);
  b.Step();
  EXPECT_EQ(ch.Outputs[0].Value, 0.0L);  // E1 is open
  EXPECT_EQ(dist.Outputs[0].Value, 3.3L);
  EXPECT_EQ(dist.Outputs[1].Value, 0.0L);
  b.Stop();
}

TEST(PanelBlocks, LedFollowsItsInputAndReportsTheMouse) {
  PanelBoard b;
  auto& led = b.Add<TBTLed>();
  auto& l = b.Link<TPLED>(led);
  b.Start();
  b.Step();
  EXPECT_TRUE(l.Eingeschaltet);  // an open input reads high
  b.Stop();
  EXPECT_FALSE(l.Eingeschaltet);  // dark again after the run
  // The input is still open and reads high, so inverting it must leave the LED dark in the second
  // run.
  led.Inputs[0].Inverted = 1;
  b.Start();
  b.Step();
  EXPECT_FALSE(l.Eingeschaltet);
  b.Stop();

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The label is matched in the program's single-byte encoding, in which \xE4 is the umlaut, so it
  // must not be retyped as UTF-8.
  dlg.SetChecked("Sensorausg\xE4nge", true).Ok();
  led.EditProperties();
  ASSERT_EQ(led.OutputCount, 3);
  EXPECT_EQ(led.Outputs[2].Name, "L");
  // The three outputs appeared after the block was added to the board, so their stubs are created
  // here before the next start.
  b.Board.CreatePinStubs(led);
  b.Start();
  // The mouse events reach the element, and the block passes them on in the following step. L goes
  // to 5 V with the left button and back to 0 V after its release.
  l.MouseMove(0, 3, 3);
  l.MouseDown(mbLeft, 0, 3, 3);
  b.Step();
  EXPECT_EQ(led.Outputs[0].Value, 5.0L);  // S
  EXPECT_EQ(led.Outputs[1].Value, 0.0L);  // R
  EXPECT_EQ(led.Outputs[2].Value, 5.0L);  // L
  l.MouseUp(mbLeft, 0, 3, 3);
  b.Step();
  EXPECT_EQ(led.Outputs[2].Value, 0.0L);
  b.Stop();
  // The same unchecked box is answered first with Cancel, which must keep the three outputs, and
  // then with Ok, which removes them.
  dlg.SetChecked("Sensorausg\xE4nge", false).Cancel();
  led.EditProperties();
  EXPECT_EQ(led.OutputCount, 3);
  dlg.SetChecked("Sensorausg\xE4nge", false).Ok();
  led.EditProperties();
  EXPECT_EQ(led.OutputCount, 0);
}

TEST(PanelBlocks, DuoRgbLampAndDigit) {
  PanelBoard b;
  auto& level = b.Add<TLevel>();
  auto& duo = b.Add<TBTDuoLED>();
  auto& rgb = b.Add<TBTRGB_LED>();
  auto& lamp = b.Add<TBTLampe>();
  auto& seg = b.Add<TBT7Segment>();
  auto& d = b.Link<TDuoLED>(duo);
  auto& r = b.Link<TRGBLED>(rgb);
  auto& la = b.Link<TPLampe>(lamp);
  auto& sg = b.Link<T7Segment>(seg);
  b.Wire(level, 0, lamp, 0);
  b.Wire(level, 0, rgb, 0);
  // 2.5 V serves two kinds of input: the lamp takes it as on, while the red channel scales it, 2.5
  // / 5 * 255 = 127.5, rounded to 128.
  level.Value = 2.5L;
  b.Start();
  b.Step();
  EXPECT_EQ(d.DuoLEDStatus, 3);  // both open inputs read high
  // Status 3 means both colours are lit, and red and green together give yellow.
  EXPECT_EQ(d.GetLEDColor(), RGB(255, 255, 0));
  EXPECT_EQ(r.RGBFarbe, RGB(128, 0, 0));  // R 2.5 V; G and B open read 0
  EXPECT_TRUE(la.Eingeschaltet);
  EXPECT_EQ(sg.Lcd().Seg, (std::array<bool, 7>{true, true, true, true, true, true, true}));
  b.Stop();
  // A value-initialised array is all false: the stop has to clear each segment that the open
  // inputs had lit.
  EXPECT_EQ(sg.Lcd().Seg, (std::array<bool, 7>{}));
  EXPECT_FALSE(d.Eingeschaltet);
}

// Channel maps 0 to 5 V onto 0 to 255 and limits what lies outside: 10 V would be 510 and becomes
// 255, -1 V becomes 0. NaN needs its own case, since converting it to an integer is undefined in
// C++.
TEST(PanelBlocks, RgbChannels) {
  EXPECT_EQ(TBTRGB_LED::Channel(2.5L), 128);  // 127.5 to the even neighbour
  EXPECT_EQ(TBTRGB_LED::Channel(10.0L), 255);
  EXPECT_EQ(TBTRGB_LED::Channel(-1.0L), 0);
  EXPECT_EQ(TBTRGB_LED::Channel(std::numeric_limits<Extended>::quiet_NaN()), 0);
  EXPECT_EQ(TBTRGB_LED::Channel(5.0L), 255);
}

TEST(PanelBlocks, HintEndsWithTheElementHintAndBlocksWithoutElementsAreHarmless) {
  PanelBoard b;
  auto& led = b.Add<TBTLed>();
  // The element's hint is the quoted part of the text, so a missing quote character shows that no
  // element hint was added.
  EXPECT_EQ(led.GetHint().find('"'), std::string::npos);
  auto& l = b.Link<TPLED>(led);
  EXPECT_NE(led.GetHint().find("\r\"LED\""), std::string::npos);
  // With an empty hint the quotes must go as well, not stay behind as an empty pair.
  l.SetHint("");
  EXPECT_EQ(led.GetHint().find('"'), std::string::npos);
  // Unlinked blocks step without effect.
  auto& sw = b.Add<TBTSchalter>();
  auto& seg = b.Add<TBT7Segment>();
  b.Start();
  b.Step();
  EXPECT_EQ(sw.Outputs[0].Value, 0.0L);
  (void)seg;
  b.Stop();
}

}  // namespace

// Only the block's side of the link is set here, without a board. Led() must follow the element
// set last and keep nothing from an earlier one.
TEST(PanelBlocks, ABlockRelinkedToAnotherElementDrivesTheNewOne) {
  TBTLed block;
  auto first = std::make_unique<TPLED>();
  auto second = std::make_unique<TPLED>();
  TPLampe lamp;
  block.SetElement(first.get());
  EXPECT_EQ(block.Led(), first.get());
  block.SetElement(second.get());
  EXPECT_EQ(block.Led(), second.get());
  // An element of another class is none for the block; without an element it has none.
  block.SetElement(&lamp);
  EXPECT_EQ(block.Led(), nullptr);
  // The elements are declared after the block and so destroyed before it. Clearing the link leaves
  // the block no pointer to a dead element.
  block.SetElement(nullptr);
  EXPECT_EQ(block.Led(), nullptr);
}
