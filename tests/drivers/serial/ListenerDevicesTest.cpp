// The listening devices' dialogs and records: rows that change the pins at once and are put
// back by Cancel, the line settings and channel counts that travel in the record.
#include <gtest/gtest.h>

#include "drivers/serial/IO_HygroSens.h"
#include "drivers/serial/IO_Wettersensor.h"
#include "drivers/serial/SerialDeviceFixture.h"
#include "drivers/serial/io_ELV_SLA1.h"
#include "drivers/serial/io_IBP.h"
#include "drivers/serial/io_User.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

namespace {

// The section bar and the spin row of the channel count share their caption: the spin row.
TSpinProp& SpinRow(TScriptedPropDialog& d) {
  // Lookup by caption could hit the section bar, so the row's type decides and the first spin row
  // wins. The result is a reference, hence an exception rather than null when there is none.
  for (const auto& r : d.Sheet().Rows())
    if (auto* s = dynamic_cast<TSpinProp*>(r.get())) return *s;
  throw std::logic_error("no spin row");
}

template <class T>
std::vector<uint8_t> Record(T& device) {
  TMemoryStream s;
  TWriter w(s);
  device.writeToStream(s, w);
  // The writer is still alive when the bytes are copied out, so its buffer has to be emptied by
  // hand.
  w.FlushBuffer();
  return s.Bytes();
}

template <class T>
void ReadRecord(T& device, const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  TReader r(s);
  device.readFromStream(s, r);
}

}  // namespace

TEST(ListenerDevices, WeatherSensorRowsChangeThePinsAtOnce) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TWettersensor>());
  auto& w = h.DeviceAs<TWettersensor>();
  EXPECT_EQ(w.SensorCode(), 0);
  EXPECT_EQ(h.Block->OutputCount, 1);
  const std::string sensor = "Sensor", address = Translate("Adresse");
  // The chain only records steps; they run inside the next EditProperties. That is why the lambdas
  // can check the device in the middle of the dialog, before Ok or Cancel.
  dlg.SetIndex(sensor, 7)  // wind sensor V1.1
      .Do([&](TScriptedPropDialog& d) {
        EXPECT_EQ(w.SensorCode(), 48);
        EXPECT_EQ(w.InPort().Pins.size(), 3u);
        EXPECT_TRUE(d.Row(address).Enabled());
      })
      .SetSpin(address, 3)
      .Do([&](TScriptedPropDialog&) { EXPECT_EQ(w.SensorCode(), 51); })
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  // Kind and address share one number: the wind sensor's 48 plus address 3 makes 51.
  EXPECT_EQ(w.SensorCode(), 51);
  EXPECT_EQ(h.Block->OutputCount, 3);
  EXPECT_EQ(h.Device().GetInputShortName(1), "W");
  // The remote control has no address; Cancel puts the wind sensor back.
  dlg.SetIndex(sensor, 0)
      .Do([&](TScriptedPropDialog& d) {
        // The new kind takes effect while the dialog is open, so Cancel has to restore both the
        // code, address included, and the pins.
        EXPECT_EQ(w.SensorCode(), 127);
        EXPECT_FALSE(d.Row(address).Enabled());
      })
      .Cancel();
  h.Block->EditProperties();
  EXPECT_EQ(w.SensorCode(), 51);
  EXPECT_EQ(w.InPort().Pins.size(), 3u);
  // While the simulation runs the sensor cannot be changed.
  dlg.Do([&](TScriptedPropDialog& d) { EXPECT_FALSE(d.LastShown().Has(sensor)); }).Ok();
  // The run state is global, so the flag is cleared straight after the dialog, ahead of the
  // checks.
  RunState().SimRunning = true;
  h.Block->EditProperties();
  RunState().SimRunning = false;
  EXPECT_FALSE(dlg.LastShown().Has(sensor));
  EXPECT_EQ(w.SensorCode(), 51);
}

TEST(ListenerDevices, WeatherSensorRecord) {
  TWettersensor w;
  w.InPort().SetSensorCode(66);
  w.SelectCom(4);
  TWettersensor back;
  ReadRecord(back, Record(w));
  EXPECT_EQ(back.SensorCode(), 66);
  EXPECT_EQ(back.ComNumber, 4);
  EXPECT_EQ(back.InPort().Pins.size(), 3u);
  // A record holding the code 255 is a remote control.
  TWettersensor remote;
  remote.InPort().SetSensorCode(127);
  std::vector<uint8_t> bytes = Record(remote);
  // The 255 gets a writer of its own because it does not fit the signed byte that holds 127 and
  // takes a longer form. The new integer goes in front, and the rest of the old record follows
  // from its third byte, after the type byte and the value.
  TMemoryStream s;
  {
    TWriter wr(s);
    wr.WriteInteger((int32_t)255);
    wr.FlushBuffer();
  }
  std::vector<uint8_t> patched = s.Bytes();
  patched.insert(patched.end(), bytes.begin() + 2, bytes.end());  // past the one-byte 127
  TWettersensor loaded;
  ReadRecord(loaded, patched);
  // Loading turns 255 into 127 and builds the five pins that go with it.
  EXPECT_EQ(loaded.SensorCode(), 127);
  EXPECT_EQ(loaded.InPort().Pins.size(), 5u);
  // A code of no kind has no pins.
  TWettersensor none;
  none.InPort().SetSensorCode(80);
  EXPECT_TRUE(none.InPort().Pins.empty());
}

TEST(ListenerDevices, UserDeviceLineSettingsAndChannelsInDialogAndRecord) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TUserInterface>());
  auto& u = h.DeviceAs<TUserInterface>();
  // The first step sees the values of a fresh device, before the rows below change them.
  dlg.Do([&](TScriptedPropDialog& d) {
       EXPECT_EQ(d.Row<TComboProp>("Baud").ItemIndex(), 6);
       EXPECT_EQ(d.Row<TComboProp>("Stop").Items(), (std::vector<std::string>{"1", "1,5", "2"}));
       EXPECT_TRUE(d.Row(Translate("Parameter")).Visible());
     })
      .SetIndex("Baud", 8)
      .SetIndex("Data", 3)
      .SetIndex("Parity", 2)
      .SetIndex("Stop", 2)
      .Do([](TScriptedPropDialog& d) { SpinRow(d).SetValue(4); })
      .SetIndex("COM", 6)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(u.BaudIndex, 8);
  EXPECT_EQ(u.DataBitsIndex, 3);
  EXPECT_EQ(u.ParityIndex, 2);
  EXPECT_EQ(u.StopBitsIndex, 2);
  EXPECT_EQ(u.ChannelCount(), 4);
  EXPECT_EQ(h.Block->OutputCount, 4);
  EXPECT_EQ(h.Device().GetInputShortName(3), "CH4");
  dlg.Do([](TScriptedPropDialog& d) { SpinRow(d).SetValue(2); }).Cancel();
  h.Block->EditProperties();
  EXPECT_EQ(u.ChannelCount(), 4);
  dlg.Do([](TScriptedPropDialog& d) { SpinRow(d).SetValue(2); }).Ok();
  h.Block->EditProperties();
  EXPECT_EQ(u.ChannelCount(), 2);
  EXPECT_EQ(h.Device().GetInputShortName(1), "CH2");
  // With two channels index 2 is one past the end, and the name lookup answers with a fixed text
  // instead of failing.
  EXPECT_EQ(h.Device().GetInputShortName(2), "Pin nicht vorhanden!");

  TUserInterface back;
  ReadRecord(back, Record(u));
  EXPECT_EQ(back.ComNumber, 6);
  EXPECT_EQ(back.BaudIndex, 8);
  EXPECT_EQ(back.DataBitsIndex, 3);
  EXPECT_EQ(back.StopBitsIndex, 2);
  EXPECT_EQ(back.ParityIndex, 2);
  EXPECT_EQ(back.ChannelCount(), 2);
  // The port must point at the comm object of the device just read, not at that of the one that
  // was written.
  EXPECT_EQ(back.InPort().Comm, &back.CommOf());
  // The settings reach the line at the next start, the shared port closed first.
  back.InitComm();
  // The device stores list positions, not values: baud 8 is 19200, data 3 is 7 bits, parity 2 is
  // even and stop 2 is 2 stop bits.
  EXPECT_EQ(back.CommOf().BaudRate(), TBaudRate::b19200);
  EXPECT_EQ(back.CommOf().Databits(), TDataBits::_7);
  EXPECT_EQ(back.CommOf().Parity(), TParity::Even);
  EXPECT_EQ(back.CommOf().Stopbits(), TStopBits::_2);
}

TEST(ListenerDevices, ChannelCountsOfTheIbpAndTheTemperatureSystem) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The caption is a Latin-1 byte string; the escape ends at the l, which is no hex digit.
  const std::string channels = Translate("Kan\xE4le");
  {
    DriverHarness h(std::make_unique<TIBP>());
    auto& d = h.DeviceAs<TIBP>();
    dlg.SetSpin(channels, 4).Ok();
    h.Block->EditProperties();
    // The name marks the first pin: it survives the cut from four to two only if the pin list is
    // shortened, not rebuilt.
    d.Ports[0]->Pins[0]->Name = "kept";
    dlg.SetSpin(channels, 2).Ok();
    h.Block->EditProperties();
    ASSERT_EQ(d.ChannelCount(), 2);
    EXPECT_EQ(d.Ports[0]->Pins[0]->Name, "kept");  // channels are removed from the end only
    EXPECT_EQ(h.Block->OutputCount, 2);
    // While the simulation runs the count is not offered.
    dlg.Ok();
    RunState().SimRunning = true;
    h.Block->EditProperties();
    RunState().SimRunning = false;
    EXPECT_FALSE(dlg.LastShown().Has(channels));
    EXPECT_TRUE(dlg.LastShown().Has("COM"));
  }
  {
    DriverHarness h(std::make_unique<THT_Temp16>());
    auto& d = h.DeviceAs<THT_Temp16>();
    EXPECT_EQ(d.InPort().PinCount(), 20);
    // The changed name shows that growing from 20 to 24 and a trip through the record leave a pin
    // alone, while added pins get default names by number, such as Sensor 24 at index 23.
    d.InPort().Pins[0]->Name = "#0123456789AB";
    dlg.SetSpin(channels, 24)
        .Do([&](TScriptedPropDialog&) { EXPECT_EQ(d.InPort().PinCount(), 24); })  // at once
        .Ok();
    h.Block->EditProperties();
    EXPECT_EQ(h.Block->OutputCount, 24);
    EXPECT_EQ(d.InPort().Pins[23]->Name, "Sensor 24");
    THT_Temp16 back;
    ReadRecord(back, Record(d));
    EXPECT_EQ(back.InPort().PinCount(), 24);
    EXPECT_EQ(back.InPort().Pins[0]->Name, "#0123456789AB");  // the assignment is kept
  }
  {
    DriverHarness h(std::make_unique<THT_Feuchte>());
    // Here the count row exists but is disabled, and the block stays at two outputs.
    dlg.Do([&](TScriptedPropDialog& d) { EXPECT_FALSE(d.Row(channels).Enabled()); }).Ok();
    h.Block->EditProperties();
    EXPECT_EQ(h.Block->OutputCount, 2);
  }
}

TEST(ListenerDevices, Sla1DialogAndRecord) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TELV_SLA1>());
  dlg.SetIndex("COM", 2).Ok();
  h.Block->EditProperties();
  // The caption of the first row carries the line rate as text.
  EXPECT_EQ(dlg.LastShown().Rows.at(0).Caption, "BAUDRATE => 9600");
  EXPECT_EQ(h.Block->OutputCount, 4);
  EXPECT_EQ(h.Device().GetInputShortName(3), "SL4");
  TELV_SLA1 back;
  ReadRecord(back, Record(h.DeviceAs<TELV_SLA1>()));
  EXPECT_EQ(back.ComNumber, 2);
}
