// The switch element: faces, sizes, turning, push-button behaviour, the web press, hotkeys,
// settings, the record and the dialog's values.
#include <gtest/gtest.h>

#include "panel/controls/FP_Schalter.h"
#include "panel/controls/SwitchArt.h"
#include "panel/displays/DisplayTestSupport.h"
#include "support/ElementCanvas.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"

namespace {

// Drives the switch element as a model without a window: each test builds a TSchalter, sends it
// mouse, key, hotkey or web events or a block of dialog values, and reads back its state, its size
// or what it painted. The fixture supplies a clock moved by hand, so a web press can be timed to
// the millisecond. Two ways into the element differ on values above their range: ApplyDialog
// brings them down to the last valid one, while reading a record throws EReadError. Records are
// compared byte for byte, which also covers fields without an expectation of their own.
class SchalterTest : public DisplayTest {
protected:
  // WebPressTime 0 stands for no press pending, so the clock is moved on before a test builds its
  // switch. The members exist before SetUp runs, so the clock moved here is already the one in
  // use.
  void SetUp() override {
    DisplayTest::SetUp();
    clock_.AdvanceMs(1000);
  }
  timing::ManualTimeSource clock_;
  // Must stay below clock_: it is built from clock_, and being destroyed first it ends while the
  // clock it refers to still exists.
  timing::ScopedTimeSource useClock_{clock_};
};

TEST_F(SchalterTest, ANewSwitchIsABlackFlipSwitchIIWithItsFrame) {
  TSchalter s;
  EXPECT_EQ(s.Farbe, schwarz);
  EXPECT_EQ(s.Typ, Kippschalter2);
  EXPECT_EQ(s.FrameWidth(), 3);
  // The unturned picture is 27 x 40 and the frame adds 3 on both sides: 27 + 6 = 33 wide, 40 + 6 =
  // 46 high.
  EXPECT_EQ(s.Width(), 33);
  EXPECT_EQ(s.Height(), 46);
  EXPECT_FALSE(s.Taster);
  EXPECT_EQ(s.Hint(), "Schalter");
  EXPECT_EQ(s.Hotkeys.size(), 10u);
  // The place in this list is the number a hotkey stores as its Action, so 1 toggles and 3
  // switches off. The order is therefore part of the behaviour.
  EXPECT_EQ(*s.HotkeyActions,
            (std::vector<std::string>{" ---", "= TOG", "= ON", "= OFF", "= RST"}));
  EXPECT_FALSE(s.Button().Visible());
  EXPECT_FALSE(s.Lamp().Visible());
  EXPECT_TRUE(s.OnPicture.Transparent);
}

TEST_F(SchalterTest, EveryPictureHasItsSizeInEveryColour) {
  for (int colour = 0; colour < 5; ++colour)
    for (int type = 0; type <= 10; ++type)
      for (int state = 0; state < 2; ++state) {
        // The picture number is built from colour, type and state. Colour 3, type 4, off gives
        // 12100 + 300 + 8 = 12408, and the on picture follows it as 12409.
        TBitmap b = SwitchPicture(12100 + 100 * colour + 2 * type + state);
        // The size is asked for per state, because the on and off pictures of a type need not be
        // equally wide.
        TSize want = SwitchPictureSize(type, state == 1);
        EXPECT_EQ(b.Width(), want.cx) << colour << " " << type;
        EXPECT_EQ(b.Height(), want.cy) << colour << " " << type;
      }
  EXPECT_EQ(SwitchPictureSize(8, true).cx, 66);
  EXPECT_TRUE(SwitchPicture(12099).Empty());
  // The last picture of the first colour is type 10, on: 12100 + 20 + 1 = 12121. The next number
  // belongs to no type and gives an empty bitmap, as does a number below the first.
  EXPECT_TRUE(SwitchPicture(12122).Empty());
  // On and off pictures differ.
  EXPECT_NE(SwitchPicture(12408).SaveToBmp(), SwitchPicture(12409).SaveToBmp());
}

// A type with a fixed picture sets the element to picture plus frame, while a scalable one leaves
// the bounds alone. The steps build on each other: the rocker still has the 46 x 46 of the rotary
// switch before it.
TEST_F(SchalterTest, TypesResizeUnlessScalableAndRotationTurnsThePictures) {
  TSchalter s;
  s.SetTyp(Drehschalter);
  EXPECT_EQ(s.Width(), 46);
  EXPECT_EQ(s.Height(), 46);
  s.SetTyp(Wippe1);  // scalable: keeps the size it has
  EXPECT_EQ(s.Width(), 46);
  EXPECT_EQ(s.Height(), 46);
  EXPECT_TRUE(s.GetBisteHSkalierbar());
  s.SetBounds(s.Left(), s.Top(), 60, 80);
  s.SetFarbe(rot);  // scalable: keeps its size
  EXPECT_EQ(s.Width(), 60);
  s.SetTyp(Kippschalter2);
  s.Rotation = 1;
  // Rotation is a plain field, so assigning it turns nothing yet. The change from rot to schwarz
  // makes the pictures anew, now turned: 27 x 40 becomes 40 x 27, and with the frame 46 x 33.
  s.SetFarbe(schwarz);
  EXPECT_EQ(s.OnPicture.Width(), 40);
  EXPECT_EQ(s.OnPicture.Height(), 27);
  EXPECT_EQ(s.Width(), 46);
  EXPECT_EQ(s.Height(), 33);
}

TEST_F(SchalterTest, SetTasterMakesAPushButtonOfTypeDruckschalter) {
  TSchalter s;
  s.SetTyp(Wippe2);
  // Becoming a push button replaces the type chosen before, and with it the size, the hint and the
  // list of hotkey actions. Action 1 now means press instead of toggle.
  s.SetTaster(true);
  EXPECT_EQ(s.Typ, Druckschalter);
  EXPECT_EQ(s.Width(), 26);
  EXPECT_EQ(s.Height(), 26);
  EXPECT_EQ(s.Hint(), "Taster");
  EXPECT_EQ(*s.HotkeyActions, (std::vector<std::string>{" --- ", "= PSH"}));
}

// A switch acts on the press and ignores the release. The wheel and the paging keys set a fixed
// state, whereas the left button and the space bar toggle.
TEST_F(SchalterTest, MouseWheelKeysAndHotkeysOperateASwitch) {
  TSchalter s;
  s.MouseDown(mbLeft, 0, 5, 5);
  EXPECT_TRUE(s.Eingeschaltet());
  s.MouseUp(mbLeft, 0, 5, 5);
  EXPECT_TRUE(s.Eingeschaltet());
  s.MouseDown(mbRight, 0, 5, 5);
  EXPECT_TRUE(s.Eingeschaltet());
  // The second press of a quick double click comes as the double click: it operates the switch.
  s.MouseDown(mbLeft, ssDouble | ssLeft, 5, 5);
  EXPECT_FALSE(s.Eingeschaltet());
  s.MouseDown(mbLeft, ssDouble | ssLeft, 5, 5);
  EXPECT_TRUE(s.Eingeschaltet());
  s.MouseWheel(0, -120, 5, 5);
  EXPECT_FALSE(s.Eingeschaltet());
  s.MouseWheel(0, 120, 5, 5);
  EXPECT_TRUE(s.Eingeschaltet());
  // Each row starts from the state the row above left behind, so rows cannot be reordered or
  // removed alone. 32 appears twice because it toggles, once in each direction.
  struct {
    uint16_t key;
    bool before, after;
  } keys[] = {{32, true, false}, {32, false, true}, {34, true, false},
              {33, false, true}, {36, true, false}, {35, false, true}};
  for (auto k : keys) {
    // Stops at once when the chain of states is broken, since every later row would then fail for
    // the wrong reason.
    ASSERT_EQ(s.Eingeschaltet(), k.before);
    uint16_t key = k.key;
    s.KeyDown(key, 0);
    EXPECT_EQ(s.Eingeschaltet(), k.after) << k.key;
    s.KeyUp(key, 0);
    EXPECT_EQ(s.Eingeschaltet(), k.after);
  }
  // Hotkey 1 toggles, 2 on, 3 off, 4 preset.
  s.Hotkeys[0]->Key = 'A', s.Hotkeys[0]->Action = 1;
  s.Hotkeys[1]->Key = 'B', s.Hotkeys[1]->Action = 3;
  s.Hotkeys[2]->Key = 'C', s.Hotkeys[2]->Action = 4;
  s.DefaultOn = true;
  // The switch is on here, left so by the last key. A turns it off, C brings it to DefaultOn,
  // which is true, and so B has something to switch off.
  s.HotkeyDown('A', 0);
  s.HotkeyUp('A', 0);
  EXPECT_FALSE(s.Eingeschaltet());
  s.HotkeyDown('C', 0);
  s.HotkeyUp('C', 0);
  EXPECT_TRUE(s.Eingeschaltet());
  // No release follows: action 3 has already taken effect when the key goes down.
  s.HotkeyDown('B', 0);
  EXPECT_FALSE(s.Eingeschaltet());
}

TEST_F(SchalterTest, APushButtonIsOnOnlyWhileHeld) {
  TSchalter s;
  s.SetTaster(true);
  s.MouseDown(mbLeft, 0, 1, 1);
  EXPECT_TRUE(s.Eingeschaltet());
  // The push button holds the mouse while pressed, so that the release reaches it even when the
  // pointer has left it. The release gives the mouse back.
  EXPECT_TRUE(s.Captured());
  s.MouseUp(mbLeft, 0, 1, 1);
  EXPECT_FALSE(s.Eingeschaltet());
  EXPECT_FALSE(s.Captured());
  // A turn of the wheel has no release that could end a press, so a push button ignores it.
  s.MouseWheel(0, 120, 1, 1);
  EXPECT_FALSE(s.Eingeschaltet());
  // The keys that set different states on a switch all mean the same here: pressed while down,
  // released when up.
  for (uint16_t key : {32, 33, 34, 35, 36}) {
    uint16_t k = key;
    s.KeyDown(k, 0);
    EXPECT_TRUE(s.Eingeschaltet()) << key;
    s.KeyUp(k, 0);
    EXPECT_FALSE(s.Eingeschaltet()) << key;
  }
  s.Hotkeys[0]->Key = '1', s.Hotkeys[0]->Action = 1;
  s.HotkeyDown('1', 0);
  EXPECT_TRUE(s.Eingeschaltet());
  s.HotkeyUp('1', 0);
  EXPECT_FALSE(s.Eingeschaltet());
}

TEST_F(SchalterTest, AWebPressOfAPushButtonLastsUntilTheFirstReadingAfter250ms) {
  TSchalter s;
  s.SetTaster(true);
  // The web sends a press without a release. Reading the state with GetEingeschaltet ends it, so
  // the reading itself changes the element and the order of the readings below matters.
  s.HandleWebAction(2);
  EXPECT_TRUE(s.GetEingeschaltet());
  clock_.AdvanceMs(250);
  EXPECT_TRUE(s.GetEingeschaltet());  // within 250 ms
  clock_.AdvanceMs(1);
  // At 251 ms the press is over, but this call still answers on before it releases. A reader that
  // comes late thus sees the press once, and the next call, with the clock unmoved, answers off.
  EXPECT_TRUE(s.GetEingeschaltet());  // this reading releases it and still says on
  EXPECT_FALSE(s.GetEingeschaltet());
  EXPECT_EQ(s.WebPressTime, 0u);
  // On a switch the web toggles.
  TSchalter sw;
  sw.HandleWebAction(2);
  EXPECT_TRUE(sw.GetEingeschaltet());
  sw.HandleWebAction(2);
  EXPECT_FALSE(sw.GetEingeschaltet());
  // The switch is off at this point, so an unchanged state shows that action 1 neither toggles it
  // nor turns it on.
  sw.HandleWebAction(1);
  EXPECT_FALSE(sw.GetEingeschaltet());
}

TEST_F(SchalterTest, SettingTheSameStateRepaintsNothingAndLeavesTheButtonColours) {
  TSchalter s;
  // Set before the observer is added, so that only the calls of SetEingeschaltet can be counted.
  s.FaceKind = fkGradientButton;
  struct Counter : TControlObserver {
    int n = 0;
    void ControlChanged(TPanelControl&, TControlChange c) override {
      // Adds 1 for an Invalidate and 0 for any other change, so other notices do not disturb the
      // count.
      n += c == TControlChange::Invalidate;
    }
  } counter;
  s.AddObserver(&counter);
  // A latched button holds its two gradient colours exchanged. Setting the same state again must
  // not exchange them a second time, or the face would look released while the switch is on.
  TColor begin = s.Button().BeginColor();
  s.SetEingeschaltet(false);
  EXPECT_EQ(counter.n, 0);
  EXPECT_EQ(s.Button().BeginColor(), begin);
  s.SetEingeschaltet(true);
  EXPECT_EQ(counter.n, 1);
  EXPECT_NE(s.Button().BeginColor(), begin);  // latched: the gradient turns round
  // The counter is declared after the switch and so destroyed before it; without this call the
  // switch would be left with a pointer to an object that is gone.
  s.RemoveObserver(&counter);
}

TEST_F(SchalterTest, PlasticLampFaceFollowsTheState) {
  TSchalter s;
  s.FaceKind = fkPlasticLamp;
  s.SetEingeschaltet(true);
  EXPECT_TRUE(s.Lamp().LedOn());
  EXPECT_EQ(s.Lamp().OuterBorderStyle(), iablsDown);
  s.SetEingeschaltet(false);
  EXPECT_FALSE(s.Lamp().LedOn());
  EXPECT_EQ(s.Lamp().OuterBorderStyle(), iablsUp);
}

TEST_F(SchalterTest, SettingsKeepTheStatusOfASwitchOnly) {
  TIniFile ini("/nonexistent/never.ini");  // kept in memory, never written
  TSchalter s;
  s.ElementName = "S1";
  // With true as the last argument LoadSettings only checks: it tells whether a status is stored
  // and leaves the element alone. Nothing is stored yet, hence false.
  EXPECT_FALSE(s.LoadSettings(ini, "MainModul", true));
  s.SetEingeschaltet(true);
  s.SaveSettings(ini, "MainModul");
  // The section is the module's name, a dot and the element's name. That is why t, which is also
  // called S1, finds what s saved.
  EXPECT_TRUE(ini.ReadBool("MainModul.S1", "Status", false));
  TSchalter t;
  t.ElementName = "S1";
  EXPECT_TRUE(t.LoadSettings(ini, "MainModul", true));
  EXPECT_FALSE(t.Eingeschaltet());
  EXPECT_TRUE(t.LoadSettings(ini, "MainModul", false));
  EXPECT_TRUE(t.Eingeschaltet());
  TSchalter p;
  p.SetTaster(true);
  p.ElementName = "T1";
  // A push button has no status to restore, so the check succeeds although nothing is stored, and
  // saving it while pressed creates no section.
  EXPECT_TRUE(p.LoadSettings(ini, "MainModul", true));
  p.SetEingeschaltet(true);
  p.SaveSettings(ini, "MainModul");
  EXPECT_FALSE(ini.SectionExists("MainModul.T1"));
}

// Each of the four faces is written and read in both states. The inactive parts carry changed
// values too, a caption and a lamp class, and only the part belonging to the face may be visible.
TEST_F(SchalterTest, RecordsRoundTripForEveryFace) {
  for (int kind = 0; kind < 4; ++kind)
    for (bool on : {false, true}) {
      TSchalter a;
      a.FaceKind = (int16_t)kind;
      a.SetFarbe(gelb);
      a.SetTyp(Drucktaster);
      a.DefaultOn = on;
      a.SetEingeschaltet(on);
      a.Button().SetCaption("Go");
      a.Lamp().SetLedClass(ialcRound);
      if (kind == fkUserPictures) {
        // The two pictures differ in size and colour, so a mix-up of on and off would change the
        // bytes.
        a.OnPicture = TBitmap(7, 5, RGB(1, 2, 3));
        a.OffPicture = TBitmap(3, 9, RGB(4, 5, 6));
      }
      auto bytes = ElementRecord(a);
      TSchalter b;
      ReadElement(b, bytes);
      EXPECT_EQ(ElementRecord(b), bytes) << kind << on;
      EXPECT_EQ(b.FaceKind, kind);
      EXPECT_EQ(b.Eingeschaltet(), on);
      EXPECT_EQ(b.Button().Visible(), kind == fkGradientButton);
      EXPECT_EQ(b.Lamp().Visible(), kind == fkPlasticLamp);
      // Read twice more: colours of a latched button face must not turn round.
      TSchalter c;
      ReadElement(c, ElementRecord(b));
      EXPECT_EQ(ElementRecord(c), bytes);
    }
}

TEST_F(SchalterTest, AVersion1RecordKeepsFaceKind0AndThePictureSize) {
  TSchalter a;
  a.SetTyp(Drehschalter);
  auto v1 = RecordOf(a, 1);
  TSchalter b;
  b.FaceKind = fkPlasticLamp;
  b.FaceKind = fkSwitchPicture;
  ReadElement(b, v1, 1);
  EXPECT_EQ(b.FaceKind, fkSwitchPicture);
  EXPECT_EQ(b.Typ, Drehschalter);
  EXPECT_EQ(b.Width(), 46);
}

// Where the named field's bytes begin in an element record.
int64_t FieldOffset(const std::vector<uint8_t>& bytes, std::string_view name) {
  // Lets the element's own RecordFields walk through the bytes and notes where the field starts.
  // The offset stays right when fields before it change in length, such as a longer caption.
  TMemoryStream m(bytes);
  TReader r(m);
  // -1 means that no field of that name was met; callers check for it before using the result as
  // an index.
  int64_t at = -1;
  TRecordFields f(r, 44, [&](const TFieldSpan& span) {
    if (span.Name == name && at < 0) at = span.Begin;
  });
  TSchalter probe;
  probe.RecordFields(f);
  return at;
}

TEST_F(SchalterTest, BrokenRecordsAreReadErrors) {
  // A checked value out of its range refuses the record; the fields of its file version stay
  // as they were (each version's fields are set only after all of them passed).
  struct Case {
    int16_t Face;
    const char* Field;
    uint8_t Value;
  };
  // Each value lies just past the last valid one: colours end at 4, types at 10, face kinds and
  // turns at 3. Face selects the face whose fields are to be damaged.
  for (const Case& c :
       {Case{fkSwitchPicture, "Farbe", 5}, Case{fkSwitchPicture, "Typ", 11},
        Case{fkGradientButton, "Button.GradientStyle", 6},
        Case{fkGradientButton, "Button.TextStyle", 3}, Case{fkSwitchPicture, "FaceKind", 4},
        Case{fkSwitchPicture, "Rotation", 4}, Case{fkPlasticLamp, "Lamp.LedClass", 6}}) {
    TSchalter a;
    a.FaceKind = c.Face;
    a.Button().SetCaption("Stored");
    a.Lamp().SetLedPlasticColor(RGB(9, 9, 9));
    auto bytes = ElementRecord(a);
    int64_t at = FieldOffset(bytes, c.Field);
    ASSERT_GE(at, 0) << c.Field;
    // Numbers are stored low byte first, so replacing the first byte of a small number is enough
    // to give it the new value.
    bytes[(size_t)at] = c.Value;
    TSchalter b;
    // The reading element gets values that differ from the stored ones; otherwise a field left
    // alone could not be told from one that was overwritten.
    b.Button().SetCaption("Mine");
    b.Rotation = 2;
    EXPECT_THROW(ReadElement(b, bytes), EReadError) << c.Field;
    if (std::string_view(c.Field).starts_with("Button.")) {
      EXPECT_EQ(b.Button().Caption(), "Mine");
    }
    // These two are checked together: a bad FaceKind must also keep the good Rotation beside it
    // from being taken over, and the reverse.
    if (std::string_view(c.Field) == "FaceKind" || std::string_view(c.Field) == "Rotation") {
      EXPECT_EQ(b.FaceKind, fkSwitchPicture);
      EXPECT_EQ(b.Rotation, 2);
    }
    if (c.Face == fkPlasticLamp) {
      EXPECT_NE(b.Lamp().LedPlasticColor(), RGB(9, 9, 9));
    }
  }
  // A picture record that ends inside its BMP file.
  TSchalter u;
  u.FaceKind = fkUserPictures;
  u.OnPicture = TBitmap(10, 10, clRed);
  u.OffPicture = TBitmap(10, 10, clBlue);
  auto pics = ElementRecord(u);
  pics.resize(pics.size() - 20);
  TSchalter v;
  EXPECT_THROW(ReadElement(v, pics), EReadError);
}

TEST_F(SchalterTest, DialogValuesRoundTripAndAPushButtonNeverDefaultsOn) {
  TSchalter s;
  TSchalterDlgValues v;
  s.FillDialog(v);
  EXPECT_TRUE(v.DefaultEnabled);
  v.FaceKind = fkGradientButton;
  v.Caption = "Start";
  v.BeginColor = RGB(10, 20, 30);
  v.EndColor = RGB(40, 50, 60);
  v.Vertical = true;
  v.DefaultOn = true;
  s.ApplyDialog(v);
  EXPECT_TRUE(s.Button().Visible());
  EXPECT_EQ(s.Button().Caption(), "Start");
  EXPECT_EQ(s.Button().GradientStyle(), gsVertical);
  EXPECT_TRUE(s.DefaultOn);
  // Applying the dialog also brings the switch to its new default at once, not only at the next
  // load.
  EXPECT_TRUE(s.Eingeschaltet());
  TSchalterDlgValues back;
  // The button is latched now and holds its colours exchanged. FillDialog must hand them out in
  // the order the user entered them, or opening and confirming the dialog would swap them each
  // time.
  s.FillDialog(back);
  EXPECT_EQ(back.BeginColor, RGB(10, 20, 30));
  EXPECT_EQ(back.EndColor, RGB(40, 50, 60));

  TSchalter p;
  p.SetTaster(true);
  TSchalterDlgValues pv;
  p.FillDialog(pv);
  EXPECT_FALSE(pv.DefaultEnabled);
  // Set against the disabled control on purpose: ApplyDialog itself refuses the default, whatever
  // the form hands over.
  pv.DefaultOn = true;
  p.ApplyDialog(pv);
  EXPECT_FALSE(p.DefaultOn);
  EXPECT_FALSE(p.Eingeschaltet());
  EXPECT_EQ(SchalterLampAngleIndex(2700), 3);
  // A full turn is 3600, so -900 is the same as 2700, and 2700 / 900 gives entry 3. An angle
  // between the quarter turns, such as 450, has no entry and gives -1.
  EXPECT_EQ(SchalterLampAngleIndex(-900), 3);
  EXPECT_EQ(SchalterLampAngleIndex(450), -1);
  EXPECT_EQ(SchalterLampShapeClass(5), ialcRomb);
}

TEST_F(SchalterTest, TheDialogSetsTheChosenFacesValuesInRangeAndLeavesTheOthers) {
  // A gradient button the user made large turns into a scalable rocker: it keeps its size (the
  // picture is made once from type, colour and turn, not from the old type on the way).
  TSchalter s;
  TSchalterDlgValues v;
  s.FillDialog(v);
  v.FaceKind = fkGradientButton;
  s.ApplyDialog(v);
  s.SetBounds(0, 0, 100, 40);
  s.FillDialog(v);
  v.FaceKind = fkSwitchPicture;
  v.Typ = Wippe1;
  // Beyond the five colours, so the last one, blau, is taken.
  v.Farbe = 9;
  v.Rotation = 1;
  v.Caption = "not this page";
  v.LampClass = ialcTriangle;
  s.ApplyDialog(v);
  EXPECT_EQ(s.Typ, Wippe1);
  EXPECT_EQ(s.Farbe, blau);
  EXPECT_EQ(s.Rotation, 1);
  EXPECT_EQ(s.Width(), 100);
  EXPECT_EQ(s.Height(), 40);
  EXPECT_EQ(s.Button().Caption(), "Click");
  EXPECT_EQ(s.Lamp().LedClass(), ialcRect);
  EXPECT_FALSE(s.Button().Visible());

  // The button page: caption, colours, direction, effect and font; the effect held in range.
  s.FillDialog(v);
  v.FaceKind = fkGradientButton;
  v.Caption = "Go";
  v.BeginColor = RGB(1, 2, 3);
  v.EndColor = RGB(4, 5, 6);
  v.Vertical = true;
  v.TextStyle = 7;
  v.Font.Name = "Courier New";
  v.Font.Height = -15;
  v.Font.Style = 5;
  v.Font.Color = RGB(7, 8, 9);
  // Belongs to the switch page and must be ignored while the button face is chosen, so the type
  // stays Wippe1.
  v.Typ = Drehschalter;
  v.DefaultOn = true;
  s.ApplyDialog(v);
  EXPECT_EQ(s.Typ, Wippe1);
  EXPECT_EQ(s.Button().TextStyle(), tsInset);
  EXPECT_EQ(s.Button().GradientStyle(), gsVertical);
  EXPECT_EQ(s.Button().Font(), (TFont{"Courier New", -15, 5, RGB(7, 8, 9)}));
  EXPECT_TRUE(s.Button().Latched());  // on by default: the colours are held exchanged
  TSchalterDlgValues back;
  s.FillDialog(back);
  EXPECT_EQ(back.Caption, "Go");
  EXPECT_EQ(back.BeginColor, RGB(1, 2, 3));
  EXPECT_EQ(back.EndColor, RGB(4, 5, 6));
  EXPECT_TRUE(back.Vertical);
  EXPECT_EQ(back.Font, s.Button().Font());
  EXPECT_TRUE(back.DefaultOn);

  // The lamp page, with a face kind beyond the four taken as the last.
  back.FaceKind = 7;
  back.LampColor = RGB(200, 0, 0);
  back.LampClass = 9;
  back.LampAngle = 900;
  back.LampBorderDepth = 20;
  s.ApplyDialog(back);
  EXPECT_EQ(s.FaceKind, fkPlasticLamp);
  EXPECT_TRUE(s.Lamp().Visible());
  EXPECT_FALSE(s.Button().Visible());
  EXPECT_EQ(s.Lamp().LedPlasticColor(), RGB(200, 0, 0));
  EXPECT_EQ(s.Lamp().LedClass(), ialcTrapezium);
  EXPECT_EQ(s.Lamp().Angle(), 900);
  EXPECT_EQ(s.Lamp().OuterBorderDepth(), 8);
  EXPECT_EQ(s.Button().Caption(), "Go");
  // What the dialog set is what the record keeps.
  TSchalter r;
  ReadElement(r, ElementRecord(s));
  EXPECT_EQ(ElementRecord(r), ElementRecord(s));
  // Equal bytes would not reveal a field that the record leaves out, so two of the values are also
  // compared directly.
  EXPECT_EQ(r.Lamp().LedClass(), ialcTrapezium);
  EXPECT_EQ(r.Button().Font(), s.Button().Font());
}

TEST_F(SchalterTest, PaintDrawsThePictureOfTheStateInsideTheFrame) {
  TSchalter s;
  ElementCanvas c;
  s.Paint(c);
  auto bmps = c.Of("Bitmap");
  ASSERT_EQ(bmps.size(), 1u);
  EXPECT_EQ(bmps[0].R.Left, 3);
  // Compares addresses: the canvas must have been given the element's own picture, not merely one
  // that looks the same.
  EXPECT_EQ(bmps[0].Bitmap, &s.OffPicture);
  s.SetEingeschaltet(true);
  ElementCanvas c2;
  s.Paint(c2);
  EXPECT_EQ(c2.Of("Bitmap").at(0).Bitmap, &s.OnPicture);
  s.SetTyp(Wippe3);
  ElementCanvas c3;
  s.Paint(c3);
  ASSERT_EQ(c3.Of("StretchBitmap").size(), 1u);
  // A scalable type is stretched over all the space inside the frame. Right and bottom are edges,
  // not sizes, hence width and height less 3.
  EXPECT_EQ(c3.Of("StretchBitmap")[0].R, (TRect{3, 3, s.Width() - 3, s.Height() - 3}));
}

}  // namespace
