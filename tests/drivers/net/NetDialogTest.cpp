// The configuration dialogs of the TCP and Modbus devices: what OK takes (and the limits it
// holds values to), what a bad port text does, that Cancel leaves every change behind, and
// that the records keep every field the dialogs set.
#include <gtest/gtest.h>

#include <functional>

#include "drivers/net/IO_AvrNetIo.h"
#include "drivers/net/IO_Modbus.h"
#include "drivers/net/IO_RemotePanel.h"
#include "drivers/net/IO_TCP.h"
#include "drivers/net/IO_TCP_Pure.h"
#include "drivers/net/NetDevice.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "NetRig.h"
#include "support/RecordBytes.h"
#include "support/StateScope.h"

namespace {

using TScript = std::function<void(TScriptedPropDialog&)>;
using TMake = std::function<std::unique_ptr<TIOInterface>()>;

// Returns a factory instead of a device, so a case table can be built without creating any device;
// the loop calls it once the case's rig is set up. The lambda's unique_ptr<D> converts to the base
// pointer that TMake returns.
template <class D>
TMake Make() {
  return [] { return std::make_unique<D>(); };
}

// A device in a hardware block whose dialog runs `script`; prompts are collected.
struct DialogRig {
  TScriptedPropDialog dlg;
  // Has to stay declared after dlg, which it refers to, and before h: members are destroyed in
  // reverse order, so the harness goes first and the dialog last.
  TDefaultDlgScope use{dlg};
  DriverHarness h;
  std::vector<std::string> errors;
  explicit DialogRig(std::unique_ptr<TIOInterface> device) : h(std::move(device)) {
    // The handler captures this, so a rig must stay where it was built and not be copied or moved.
    // It answers false to each prompt and keeps only the text.
    h.Desk.OnPrompt = [this](const std::string& text, TUserPromptKind) {
      errors.push_back(text);
      return false;
    };
  }
  // The script runs before the dialog opens, so it only queues its steps. Checks that look at rows
  // belong inside Do(), which is played while the dialog is up. Returns the dialog's result, mrOk
  // or mrCancel.
  int Edit(const TScript& script) {
    script(dlg);
    return h.Block->EditProperties();
  }
  template <class D>
  D& Device() {
    return h.DeviceAs<D>();
  }
};

// One Latin-1 byte for the umlaut; the escape ends there because l is no hex digit. A UTF-8
// spelling would be two bytes and would not equal this caption.
const std::string kChannels = "Kan\xE4le";

}  // namespace

TEST(NetDialogs, ABadPortTextKeepsThePortSaysSoAndTheOtherRowsStillTakeTheirValues) {
  struct Case {
    const char* name;
    TMake make;
    const char* hostRow;
    // The accessors return references to the device's own fields, so each call reads the current
    // value and not a copy taken earlier.
    std::function<Word&(TIOInterface&)> port;
    std::function<std::string&(TIOInterface&)> host;
  };
  auto tcpPort = [](TIOInterface& d) -> Word& { return static_cast<TTCP&>(d).Port; };
  auto tcpHost = [](TIOInterface& d) -> std::string& { return static_cast<TTCP&>(d).Host; };
  // Also used for the AVR-NET-IO and Modbus TCP cases, so those classes have to derive from
  // TPureTCP. The static_cast does not check this at run time.
  auto purePort = [](TIOInterface& d) -> Word& { return static_cast<TPureTCP&>(d).Port; };
  auto pureHost = [](TIOInterface& d) -> std::string& { return static_cast<TPureTCP&>(d).Host; };
  auto flPort = [](TIOInterface& d) -> Word& { return static_cast<TflTCP&>(d).Port; };
  auto flHost = [](TIOInterface& d) -> std::string& { return static_cast<TflTCP&>(d).Host; };
  const Case cases[] = {
      {"value channel", Make<TTCP>(), "Host", tcpPort, tcpHost},
      {"text device", Make<TPureTCP>(), "Host", purePort, pureHost},
      {"remote panel", Make<TflTCP>(), "Host", flPort, flHost},
      {"AVR-NET-IO", Make<TNetAVRTCP>(), "Host [IP]", purePort, pureHost},
      {"Modbus TCP", Make<TModbus_ReadRegs>(), "Host [IP]", purePort, pureHost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRig rig(c.make());
    TIOInterface& d = rig.h.Device();
    Word before = c.port(d);
    // One number above 65535, the most a Word holds, one text with a letter between the digits,
    // and one with no digits at all.
    for (const char* bad : {"70000", "5o2", ""}) {
      // Cleared before each attempt, so the count of one below belongs to this text alone.
      rig.errors.clear();
      // The same bad text goes into the host row, where it is a valid value. The host must change
      // while the port stays, and the dialog must still close with OK.
      ASSERT_EQ(rig.Edit([&](TScriptedPropDialog& s) {
        s.SetText(c.hostRow, bad).SetText("Port [TCP]", bad).Ok();
      }),
                mrOk);
      EXPECT_EQ(c.port(d), before) << bad;
      EXPECT_EQ(c.host(d), bad);
      // An assertion and not an expectation, because the next line reads errors[0].
      ASSERT_EQ(rig.errors.size(), 1u) << bad;
      EXPECT_EQ(rig.errors[0], net::BadPortText(bad));
    }
    rig.errors.clear();
    // The row shows the port as it is; blanks around a number are allowed.
    rig.Edit([&](TScriptedPropDialog& s) {
      // Runs with the dialog open: after three refused texts the row must show the kept port
      // again, not the last bad text.
      s.Do([&](TScriptedPropDialog& s) {
         EXPECT_EQ(s.Row<TEditProp>("Port [TCP]").Text(), std::to_string(before));
       })
          .SetText("Port [TCP]", " 8080 ")
          .Ok();
    });
    EXPECT_EQ(c.port(d), 8080);
    EXPECT_TRUE(rig.errors.empty());
  }
}

// Each script enters values outside a row's range and OK must store the nearest limit, for example
// channel 300 becomes 255. A few values inside the range are mixed in and must arrive unchanged.
TEST(NetDialogs, OkHoldsEveryValueToItsRowsLimits) {
  struct Case {
    const char* name;
    TMake make;
    TScript script;
    std::function<void(TIOInterface&)> check;
  };
  const Case cases[] = {
      {"value channel", Make<TTCP>(),
       [](TScriptedPropDialog& s) {
         s.SetSpin(Translate("Kanal"), 300).SetIndex(Translate("Typ"), 1).Ok();
       },
       [](TIOInterface& i) {
         auto& d = static_cast<TTCP&>(i);
         EXPECT_EQ(d.Channel, 255);
         EXPECT_EQ(d.LinkType, 1);
       }},
      {"text device, long frame", Make<TPureTCP>(),
       [](TScriptedPropDialog& s) {
         // Synchronisation is set first because the length row is enabled only for the fixed mode,
         // index 1.
         s.SetIndex("Synchronisation", 1).SetSpin(Translate("Fest") + " (n Bytes)", 100000).Ok();
       },
       [](TIOInterface& i) {
         auto& d = static_cast<TPureTCP&>(i);
         EXPECT_EQ(d.FrameLength, net::kMaxFrameLength);
         EXPECT_EQ(d.Mode, 1);
       }},
      {"text device, empty frame", Make<TPureTCP>(),
       [](TScriptedPropDialog& s) {
         s.SetIndex("Synchronisation", 1).SetSpin(Translate("Fest") + " (n Bytes)", 0).Ok();
       },
       [](TIOInterface& i) { EXPECT_EQ(static_cast<TPureTCP&>(i).FrameLength, 1); }},
      {"AVR-NET-IO", Make<TNetAVRTCP>(),
       [](TScriptedPropDialog& s) {
         s.SetSpin("Request Delay [ms]", 5000).SetSpin("Vref [mV]", 9000).Ok();
       },
       [](TIOInterface& i) {
         auto& d = static_cast<TNetAVRTCP&>(i);
         EXPECT_EQ(d.RequestDelay, 1000);
         EXPECT_EQ(d.AnalogPort().Vref, 6000);
       }},
      {"Modbus TCP, low", Make<TModbus_ReadRegs>(),
       [](TScriptedPropDialog& s) {
         // The lower ends: address 0 and channel count 0 both become 1, while unit -1 and time-out
         // -5 become 0. The mode has no step here, yet it must still be 2 after OK.
         s.SetSpin("Start address", 0)
             .SetSpin(kChannels, 0)
             .SetSpin("Unit ID", -1)
             .SetSpin("Response timeout [ms]", -5)
             .Ok();
       },
       [](TIOInterface& i) {
         auto& d = static_cast<TModbusTCP&>(i);
         EXPECT_EQ(d.StartAddress, 1);
         EXPECT_EQ(d.ChannelCount, 1);
         EXPECT_EQ(d.UnitID, 0);
         EXPECT_EQ(d.TimeoutMs, 0);
         EXPECT_EQ(d.Mode, 2);
       }},
      {"Modbus TCP, high", Make<TModbus_ReadRegs>(),
       [](TScriptedPropDialog& s) {
         // The upper end of the start address is 65536, one more than 16 bits can hold, so its
         // field needs a wider type.
         s.SetSpin("Start address", 70000)
             .SetSpin(kChannels, 99)
             .SetSpin("Unit ID", 300)
             .SetSpin("Response timeout [ms]", 30000)
             .Ok();
       },
       [](TIOInterface& i) {
         auto& d = static_cast<TModbusTCP&>(i);
         EXPECT_EQ(d.StartAddress, 65536);
         EXPECT_EQ(d.ChannelCount, 64);
         // The pins must follow the limited count: 99 channels asked for, 64 stored and 64 pins
         // built.
         EXPECT_EQ(d.DataPort().Pins.size(), 64u);
         EXPECT_EQ(d.UnitID, 255);
         EXPECT_EQ(d.TimeoutMs, 20000);
       }},
      {"Modbus RTU", Make<TModbusRTU_ReadCoils>(),
       [](TScriptedPropDialog& s) {
         s.SetSpin("Start address", 70000)
             .SetSpin(kChannels, 12)
             .SetSpin("Response timeout [ms]", 30000)
             .SetIndex("Baud", 2)
             .Ok();
       },
       [](TIOInterface& i) {
         auto& d = static_cast<TModbusRTU&>(i);
         EXPECT_EQ(d.StartAddress, 65536);
         EXPECT_EQ(d.ChannelCount, 12);
         EXPECT_EQ(d.DataPort().Pins.size(), 12u);
         EXPECT_EQ(d.ResponseTimeout, 20000);
         // The row index is expected to equal the enum's number, so index 2 gives baud rate value
         // 2.
         EXPECT_EQ((int)d.CommOf().BaudRate(), 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRig rig(c.make());
    ASSERT_EQ(rig.Edit(c.script), mrOk);
    c.check(rig.h.Device());
    // Values are limited silently; a prompt here would be an error.
    EXPECT_TRUE(rig.errors.empty());
  }
}

TEST(NetDialogs, TheFunctionsOfOneChannelOfferNoChannelRow) {
  for (TMake make : {Make<TModbus_WriteSingleCoil>(), Make<TModbusRTU_WriteSingleReg>()}) {
    DialogRig rig(make());
    rig.Edit([](TScriptedPropDialog& s) { s.Ok(); });
    // LastShown() is read after the dialog has closed. The start address row is checked as well,
    // so a dialog without rows could not pass.
    EXPECT_FALSE(rig.dlg.LastShown().Has(kChannels));
    EXPECT_TRUE(rig.dlg.LastShown().Has("Start address"));
    EXPECT_EQ(rig.h.Device().Ports[2]->Pins.size(), 1u);
  }
}

TEST(NetDialogs, CancelLeavesEveryChangedRowBehind) {
  struct Case {
    const char* name;
    TMake make;
    TScript changes;
  };
  // The scripts only change rows; the loop adds Cancel itself, so none of them may end with Ok. A
  // value equal to the device's default would prove nothing.
  const Case cases[] = {
      {"value channel", Make<TTCP>(),
       [](TScriptedPropDialog& s) {
         s.SetText("Host", "peer")
             .SetText("Port [TCP]", "1")
             .SetSpin(Translate("Kanal"), 9)
             .SetIndex(Translate("Signal"), 1)
             .SetIndex(Translate("Typ"), 1);
       }},
      {"text device", Make<TPureTCP>(),
       [](TScriptedPropDialog& s) {
         s.SetText("Host", "peer")
             .SetText("Port [TCP]", "1")
             .EditSync(Translate("Trennzeichen"), "10")
             .SetIndex("Synchronisation", 1)
             .SetSpin(Translate("Fest") + " (n Bytes)", 9)
             .EditFrame(Translate("Rahmen"), "2", "3")
             .SetIndex(Translate("Typ"), 1);
       }},
      {"remote panel", Make<TflTCP>(),
       [](TScriptedPropDialog& s) {
         s.SetText("Host", "peer")
             .SetText("Port [TCP]", "1")
             .SetIndex(Translate("Typ"), 4)
             .SetSpin("Nummer", 7);
       }},
      {"AVR-NET-IO", Make<TNetAVRTCP>(),
       [](TScriptedPropDialog& s) {
         s.SetText("Host [IP]", "peer")
             .SetText("Port [TCP]", "1")
             .SetSpin("Request Delay [ms]", 5)
             .SetSpin("Vref [mV]", 1000);
       }},
      {"Modbus TCP", Make<TModbus_WriteRegs>(),
       [](TScriptedPropDialog& s) {
         s.SetText("Host [IP]", "peer")
             .SetText("Port [TCP]", "1")
             .SetSpin("Start address", 9)
             .SetSpin(kChannels, 9)
             .SetSpin("Unit ID", 9)
             .SetSpin("Response timeout [ms]", 9);
       }},
      {"Modbus RTU", Make<TModbusRTU_ReadRegs>(),
       [](TScriptedPropDialog& s) {
         s.SetIndex("Baud", 2)
             .SetSpin("Start address", 9)
             .SetSpin(kChannels, 9)
             .SetSpin("Response timeout [ms]", 9);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRig rig(c.make());
    TIOInterface& d = rig.h.Device();
    // Comparing the whole record also catches changes to stored fields that no line here names.
    const std::vector<uint8_t> before = DeviceRecord(d);
    const int inputs = rig.h.Block->InputCount;
    EXPECT_EQ(rig.Edit([&](TScriptedPropDialog& s) {
      c.changes(s);
      s.Cancel();
    }),
              mrCancel);
    EXPECT_EQ(DeviceRecord(d), before);
    // Checked separately, since a changed channel count or signal could rebuild the block's pins
    // without the record showing it.
    EXPECT_EQ(rig.h.Block->InputCount, inputs);
    EXPECT_TRUE(rig.errors.empty());
  }
}

TEST(NetDialogs, TheTextDevicesRowsFollowTypeAndSynchronisationAtOnce) {
  DialogRig rig(std::make_unique<TPureTCP>());
  const std::string fixed = Translate("Fest") + " (n Bytes)",
                    terminator = Translate("Trennzeichen");
  rig.Edit([&](TScriptedPropDialog& s) {
    // The starting state: host and terminator can be edited, the fixed length cannot. The second
    // Do() expects the opposite after two index changes, with the dialog still open.
    s.Do([&](TScriptedPropDialog& s) {
       EXPECT_TRUE(s.Row("Host").Enabled());
       EXPECT_TRUE(s.Row(terminator).Enabled());
       EXPECT_FALSE(s.Row(fixed).Enabled());
     })
        .SetIndex(Translate("Typ"), 1)
        .SetIndex("Synchronisation", 1)
        .Do([&](TScriptedPropDialog& s) {
          EXPECT_FALSE(s.Row("Host").Enabled());
          EXPECT_FALSE(s.Row(terminator).Enabled());
          EXPECT_TRUE(s.Row(fixed).Enabled());
          EXPECT_EQ(rig.Device<TPureTCP>().Mode, 0);  // set by OK
        })
        .SetSpin(fixed, 12)
        .EditFrame(Translate("Rahmen"), "2", "3,4")
        .Ok();
  });
  // Read after OK, when the device must have taken the rows. The frame texts are kept as typed, so
  // "3,4" stays one string.
  auto& d = rig.Device<TPureTCP>();
  EXPECT_EQ(d.LinkType, 1);
  EXPECT_EQ(d.Mode, 1);
  EXPECT_EQ(d.FrameLength, 12);
  EXPECT_EQ(d.PrefixText, "2");
  EXPECT_EQ(d.SuffixText, "3,4");
}

TEST(NetRecords, EveryFieldTheDialogsSetReadsBack) {
  // Writes one device to memory and reads the bytes into a second, fresh one of the same class.
  // What b then holds beyond its defaults can only have come from the record.
  auto roundTrip = [](TIOInterface& from, TIOInterface& to) {
    TMemoryStream m;
    {
      TWriter w(m, 2000);
      from.writeToStream(m, w);
      // The writer buffers, so its bytes must reach the stream before the reader starts.
      w.FlushBuffer();
    }
    // Writing leaves the position at the end; without the rewind the reader would find no data.
    m.Seek(0);
    TReader r(m, 2000);
    to.readFromStream(m, r);
  };
  {
    TTCP a, b;
    a.LinkType = 1;
    a.Host = "peer";
    a.Port = 4711;
    a.Channel = 200;
    a.SetSignal(1);
    roundTrip(a, b);
    EXPECT_EQ(b.LinkType, 1);
    EXPECT_EQ(b.Host, "peer");
    EXPECT_EQ(b.Port, 4711);
    EXPECT_EQ(b.Channel, 200);
    EXPECT_EQ(b.Signal, 1);
    // The test never sets b's outputs itself, so this checks the pins that reading leaves behind,
    // not just the stored signal number.
    EXPECT_EQ(b.OutputCount, 17);
  }
  {
    TModbus_ReadRegs a, b;
    a.LinkType = 1;
    a.Host = "plc";
    a.Port = 1502;
    a.FrameLength = 7;
    a.TerminatorText = "10";
    a.PrefixText = "1";
    a.SuffixText = "2";
    a.TimeoutMs = 333;
    a.UnitID = 17;
    // Above 32767 on purpose: read back as a signed 16-bit number it would be -25535.
    a.StartAddress = 40001;
    // The port gets its five channels first, then the device rebuilds its pin list from its ports.
    // ChannelCount is never assigned here, but b must report 5.
    a.DataPort().Rebuild(a.Function, 5);
    a.RebuildPinList();
    roundTrip(a, b);
    EXPECT_EQ(b.LinkType, 1);
    EXPECT_EQ(b.Host, "plc");
    EXPECT_EQ(b.Port, 1502);
    EXPECT_EQ(b.Mode, 2);
    EXPECT_EQ(b.FrameLength, 7);
    EXPECT_EQ(b.TerminatorText, "10");
    // Joined in this order, so swapped prefix and suffix would give "21".
    EXPECT_EQ(b.PrefixText + b.SuffixText, "12");
    EXPECT_EQ(b.TimeoutMs, 333);
    EXPECT_EQ(b.UnitID, 17);
    EXPECT_EQ(b.StartAddress, 40001);
    EXPECT_EQ(b.ChannelCount, 5);
  }
  {
    TModbusRTU_ReadRegs a, b;
    a.UnitID = 3;
    a.StartAddress = 9;
    a.ResponseTimeout = 1500;
    a.SelectCom(7);
    // Baud rate and parity get different numbers, so a mix-up of the two in the record would show.
    a.CommOf().SetBaudRate((TBaudRate)3);
    a.CommOf().SetParity((TParity)2);
    roundTrip(a, b);
    EXPECT_EQ(b.UnitID, 3);
    EXPECT_EQ(b.StartAddress, 9);
    EXPECT_EQ(b.ResponseTimeout, 1500);
    EXPECT_EQ(b.ComNumber, 7);
    EXPECT_EQ((int)b.CommOf().BaudRate(), 3);
    EXPECT_EQ((int)b.CommOf().Parity(), 2);
  }
  {
    TNetAVRTCP a, b;
    a.RequestDelay = 250;
    a.AnalogPort().Vref = 4096;
    roundTrip(a, b);
    EXPECT_EQ(b.RequestDelay, 250);
    EXPECT_EQ(b.AnalogPort().Vref, 4096);
    // The host is not set in this block, so the class's starting host is expected to come through
    // the record unchanged.
    EXPECT_EQ(b.Host, "192.168.0.90");
  }
  {
    TflTCP a, b;
    // Three different values, so fields read in another order than written would be noticed.
    a.Kind = 7;
    a.Number = 12;
    a.Port = 9000;
    roundTrip(a, b);
    EXPECT_EQ(b.Kind, 7);
    EXPECT_EQ(b.Number, 12);
    EXPECT_EQ(b.Port, 9000);
  }
}

TEST(NetDialogs, TheRemotePanelsNumberRowIsNamedInEveryLanguage) {
  StateScope state;
  // Indexed by the language number, so the order must match 0, 1, 2. The accent is a single
  // Latin-1 byte here too.
  const char* names[] = {"Nummer", "Number", "Num\xE9ro"};
  for (uint8_t language : {0, 1, 2}) {
    ProgramSettings().CurrentLanguage = language;
    // Built after the language is switched, so the dialog's captions are made in that language.
    // The step finds its row by caption, and 42 reaches Number only if the name matches.
    DialogRig rig(std::make_unique<TflTCP>());
    rig.Edit([&](TScriptedPropDialog& s) { s.SetSpin(names[language], 42).Ok(); });
    EXPECT_EQ(rig.Device<TflTCP>().Number, 42) << names[language];
  }
}
