// The configuration rows of the serial modules, through the scripted property dialog: OK takes
// a row's value, Cancel leaves the device as it was.
#include <gtest/gtest.h>

#include "drivers/serial/IO_HTronic.h"
#include "drivers/serial/IO_M232.h"
#include "drivers/serial/IO_Ravar_USB_IO24.h"
#include "drivers/serial/SerialDeviceFixture.h"
#include "drivers/serial/io_DLP.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

TEST(SerialDialogs, WatchdogRowAndComChoice) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<THTronic_HB628>());
  auto& d = h.DeviceAs<THTronic_HB628>();
  // The script must be complete, ending in Ok or Cancel, before EditProperties runs it against the
  // rows.
  dlg.SetChecked("Watchdog [3s]", true).SetIndex("COM", 3).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_TRUE(d.Watchdog);
  EXPECT_EQ(d.ComNumber, 3);
  // Both rows are moved away from the values just stored, so a change that slipped through Cancel
  // would show in either field.
  dlg.SetChecked("Watchdog [3s]", false).SetIndex("COM", 0).Cancel();
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_TRUE(d.Watchdog);
  EXPECT_EQ(d.ComNumber, 3);
}

TEST(SerialDialogs, ElexolPortDirections) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TRavar_USB_IO24>());
  EXPECT_EQ(h.Block->InputCount, 0);
  dlg.Do([](TScriptedPropDialog& d) {
       EXPECT_EQ(d.Row<TComboProp>("Port B").Items(),
                 (std::vector<std::string>{Translate("Eingang"), Translate("Ausgang")}));
     })
      .SetIndex("Port B", 1)
      .Ok();
  // The device's outputs are the block's inputs, so turning port B to output must raise both
  // counts from 0 to 8.
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(h.Device().OutputCount, 8);
  EXPECT_EQ(h.Block->InputCount, 8);
  // Output pins are numbered over the output ports alone: port A is still an input, so index 0 is
  // B0.
  EXPECT_EQ(h.Device().GetPinShortName(0), "B0");
  dlg.SetIndex("Port A", 1).Cancel();
  h.Block->EditProperties();
  EXPECT_EQ(h.Device().OutputCount, 8);
}

TEST(SerialDialogs, M232LinesMoveAtOnceAndCancelPutsThemBack) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TM232>());
  auto& m = h.DeviceAs<TM232>();
  // The caption is built through Translate, as the row's own text is, so the lookup does not
  // depend on the language.
  std::string line3 = Translate("Digital") + " 3";
  // The Do step sits between the change and Cancel, so it sees the device while the dialog is
  // still open.
  dlg.SetIndex(line3, 1)
      .Do([&](TScriptedPropDialog&) { EXPECT_EQ(m.OutputCount, 1); })  // at once
      .Cancel();
  h.Block->EditProperties();
  EXPECT_EQ(m.OutputCount, 0);
  EXPECT_TRUE(m.LineIsInput[3]);
  dlg.SetIndex(line3, 1).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(m.OutputCount, 1);
  EXPECT_FALSE(m.LineIsInput[3]);
  EXPECT_EQ(h.Block->InputCount, 1);
  // While the simulation runs the direction rows are not offered.
  dlg.Do([](TScriptedPropDialog& d) { EXPECT_FALSE(d.LastShown().Has("Digital 0")); }).Ok();
  // RunState is shared beyond this test, so the flag is put back right after the dialog has run.
  RunState().SimRunning = true;
  h.Block->EditProperties();
  RunState().SimRunning = false;
  EXPECT_FALSE(dlg.LastShown().Has(line3));
}

TEST(SerialDialogs, DlpChannelDialogEnablesItsRowsByMode) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TDLP_IO8 d;
  // Pin index 2 is the third channel, which is why its short name is CH3 further down.
  TPin& pin = *d.Ports[0]->Pins[2];
  dlg.SetIndex(Translate("Modus"), 1)
      .Do([](TScriptedPropDialog& s) {
        EXPECT_TRUE(s.Row(Translate("Richtung")).Enabled());
        EXPECT_FALSE(s.Row(Translate("Sensor")).Enabled());
      })
      .SetIndex(Translate("Richtung"), 1)
      .Ok();
  ASSERT_EQ(d.ConfigureChannel(pin), mrOk);
  EXPECT_EQ(TDlpChannel::ModeOf(pin), TDlpChannel::Digital);
  EXPECT_EQ(pin.IsOutput, 1);
  // The output list is derived from the pins' directions, so it is rebuilt before the count and
  // the name are checked.
  d.RebuildPinList();
  EXPECT_EQ(d.OutputCount, 1);
  EXPECT_EQ(d.GetPinShortName(0), "CH3");
  // Temperature: direction back to input, sensor and unit offered; a ticked box disables all.
  dlg.SetIndex(Translate("Modus"), 2)
      .Do([](TScriptedPropDialog& s) {
        // The OK above left the direction at 1. Choosing mode 2 must both lock the row and put it
        // back to 0, which is what clears IsOutput below.
        EXPECT_FALSE(s.Row(Translate("Richtung")).Enabled());
        EXPECT_EQ(s.Row<TComboProp>(Translate("Richtung")).ItemIndex(), 0);
        EXPECT_TRUE(s.Row(Translate("Einheit")).Enabled());
      })
      .SetIndex(Translate("Sensor"), 2)
      .SetIndex(Translate("Einheit"), 1)
      .SetChecked(Translate("Kanal deaktivieren"), true)
      .Do([](TScriptedPropDialog& s) { EXPECT_FALSE(s.Row(Translate("Modus")).Enabled()); })
      .Ok();
  // The sensor and unit were chosen before the box was ticked; disabling their rows must not lose
  // them.
  ASSERT_EQ(d.ConfigureChannel(pin), mrOk);
  EXPECT_EQ(pin.IsOutput, 0);
  EXPECT_EQ(TDlpChannel::SensorOf(pin), 2);
  EXPECT_EQ(TDlpChannel::UnitOf(pin), 1);
  EXPECT_TRUE(TDlpChannel::DisabledOf(pin));
  // The settings travel with the pin in the record.
  TMemoryStream s;
  {
    // The writer's scope ends before the stream is rewound, so nothing it may still hold is
    // missing from the record.
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  // A fresh device is used, so the checked values can only have come from the stream.
  TDLP_IO8 back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_EQ(TDlpChannel::ModeOf(*back.Ports[0]->Pins[2]), TDlpChannel::Temperature);
  EXPECT_TRUE(TDlpChannel::DisabledOf(*back.Ports[0]->Pins[2]));
}
