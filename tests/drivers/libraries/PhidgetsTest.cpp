// The Phidgets modules against the generated fake of "phidget20.dll": the probe that shapes the
// ports, the calls of each module type's step and their pauses, the serial number row, and the
// library missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/Io_Phidgets_IFK.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
// Runs the Phidgets device classes against a fake of their library and checks both sides: the
// calls the fake logged and the values that reach the pins. The step tests script the fake with
// Module() and extra lines, probe the device so that its ports match the scripted module, then
// hand it to a DriverHarness, whose In[] feeds the device outputs and whose DeviceInput() shows
// what was read. The order matters, because the pins are numbered by the counts the probe found.
// SetUp maps the library name to the fake before a device asks for it.
class PhidgetsTest : public VendorLibraryMap {
protected:
  FakeLibrary ph{"phidget20.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"phidget20.dll", ph.Path()}});
  }
  // Every open hands out module handle 0x50.
  static std::string Module(int outputs, int inputs, int sensors) {
    std::string s;
    for (const char* t :
         {"InterfaceKit", "Accelerometer", "TemperatureSensor", "RFID", "Servo", "Encoder"})
      s += std::string("CPhidget") + t + "_open = 0 *0x50\n";
    // In a script line the number after "=" is the return code, 0 for success, and "*" gives the
    // value written through the pointer argument. Module(0, 16, 16) therefore reports success and
    // a count of 0 outputs.
    s += "CPhidgetInterfaceKit_getNumOutputs = 0 *" + std::to_string(outputs) + "\n";
    s += "CPhidgetInterfaceKit_getNumInputs = 0 *" + std::to_string(inputs) + "\n";
    s += "CPhidgetInterfaceKit_getNumSensors = 0 *" + std::to_string(sensors) + "\n";
    return s;
  }
  static Lines ShortNames(const TIOPort& p) {
    Lines out;
    for (auto& pin : p.Pins) out.push_back(pin->ShortName);
    return out;
  }
};
}  // namespace

TEST_F(PhidgetsTest, ClassesCarryTheirTextsAndPortsByType) {
  TPhidgets_IFK ifk;
  TPhidgets_Servo srv;
  TPhidgets_TEMP tmp;
  EXPECT_EQ(ifk.BiboName(), "Phidgets\rInterface Kit");
  EXPECT_EQ(ifk.Praefix(), "IFK-");
  EXPECT_EQ(srv.Beschriftung(), "SERVO");
  EXPECT_EQ(tmp.Name, "Temp. Sensor");
  EXPECT_EQ(ifk.Ports.size(), 3u);
  EXPECT_EQ(srv.Ports.size(), 2u);
  EXPECT_EQ(tmp.Ports.size(), 1u);
  EXPECT_EQ(ifk.OutputCount, 8);  // placeholder pins until the first probe
}

// The probe shapes the ports: an 8/8/8 kit, then the same device with a 0/16/16 kit; the fixed
// counts of the other types; the probe opens with the serial number as stored (0 too).
TEST_F(PhidgetsTest, ProbeRebuildsThePortsFromTheModule) {
  ph.Script(Module(8, 8, 8));
  TPhidgets_IFK ifk;
  ifk.ProbeDevice();
  EXPECT_EQ(ifk.OutPort->Pins.size(), 8u);
  EXPECT_EQ(ifk.InPort->Pins.size(), 8u);
  EXPECT_EQ(ifk.SensorPort->Pins.size(), 8u);
  EXPECT_EQ(ifk.OutPort->Pins[7]->Name, "DOut7");
  EXPECT_EQ(ph.Calls("CPhidgetInterfaceKit_open"), (Lines{"CPhidgetInterfaceKit_open(*,0,0)"}));
  EXPECT_EQ(ph.Count("CPhidgetInterfaceKit_close(0x50)"), 1);
  // Reset drops the log along with the script, so the counts below start from zero and the open
  // calls must be scripted again.
  ph.Reset();
  ph.Script(Module(0, 16, 16));
  ifk.ProbeDevice();
  EXPECT_EQ(ifk.OutPort->Pins.size(), 0u);
  EXPECT_EQ(ifk.InPort->Pins.size(), 16u);
  EXPECT_EQ(ifk.SensorPort->Pins.size(), 16u);
  ifk.Settle();  // the next use lists the probed pins
  EXPECT_EQ(ifk.OutputCount, 0);
  // No outputs, 16 inputs and 16 sensors make 32 pins.
  EXPECT_EQ(ifk.PinCount(), 32);

  TPhidgets_Servo srv;
  // A stored serial number goes to the open call unchanged; only its place in the argument list
  // differs from nothing chosen, which the kit above passes as 0.
  srv.BaseAddress = 1234;
  srv.ProbeDevice();
  EXPECT_EQ(ph.Count("CPhidgetServo_open(*,0,1234)"), 1);
  EXPECT_EQ(ShortNames(*srv.OutPort), (Lines{"M0", "M1", "M2", "M3"}));
  EXPECT_EQ(ShortNames(*srv.SensorPort), (Lines{"P0", "P1", "P2", "P3"}));
  EXPECT_EQ(srv.OutPort->Name, ByLanguage("Motoren", "Motors", "Moteurs"));
  EXPECT_EQ(srv.OutPort->Pins[0]->RangeMin, -23.0L);
  EXPECT_EQ(srv.OutPort->Pins[0]->RangeMax, 232.0L);
  // These types are not asked for a count: the sensor pins expected here are fixed by the class,
  // although the script still in force describes a kit with 16 inputs and 16 sensors.
  struct Case {
    std::unique_ptr<TPhidgets> dev;
    size_t sensors;
  } cases[] = {{std::make_unique<TPhidgets_ACCEL>(), 2},
               {std::make_unique<TPhidgets_TEMP>(), 2},
               {std::make_unique<TPhidgets_RFID>(), 1},
               {std::make_unique<TPhidgets_Encoder>(), 1}};
  for (Case& c : cases) {
    c.dev->ProbeDevice();
    EXPECT_EQ(c.dev->SensorPort->Pins.size(), c.sensors) << c.dev->Name;
    c.dev->Settle();
    EXPECT_EQ(c.dev->OutputCount, 0);
  }
  // A module that cannot be opened: the kit loses its queried pins.
  ph.Reset();
  // The return code 3 stands for a failed open. The kit had 32 pins from the probe before, so a
  // count of 0 shows that old pins do not survive a failure.
  ph.Script("CPhidgetInterfaceKit_open = 3");
  ifk.ProbeDevice();
  EXPECT_EQ(ifk.PinCount(), 0);
  EXPECT_EQ(ph.Count("CPhidgetInterfaceKit_getNumInputs"), 0);  // no call with a stale handle
}

// Interface kit run: serial 0 opens any module (-1); every output goes out in the first step,
// later only on change; inputs and sensors after a read and a 50 ms pause each.
TEST_F(PhidgetsTest, InterfaceKitStep) {
  ph.Script(Module(2, 2, 2) +
            "CPhidgetInterfaceKit_getInputState(_,1) = 0 *1\n"
            "CPhidgetInterfaceKit_getSensorRawValue(_,0) = 0 *812\n"
            "CPhidgetInterfaceKit_getSensorRawValue(_,1) = 7 *999\n");  // fails: pin unchanged
  auto dev = std::make_unique<TPhidgets_IFK>();
  // The probe comes before the harness is built, so In[0] and In[1] are the two scripted outputs
  // and the device inputs start with DI0.
  dev->ProbeDevice();
  DriverHarness h(std::move(dev));
  h.In[1] = 5.0;  // DO1
  h.Start();
  EXPECT_EQ(ph.Count("CPhidgetInterfaceKit_open(*,0,-1)"), 1);
  // ClearLog forgets the calls but keeps the script: the getters still answer in the step below,
  // while the opens of the probe and the start no longer count.
  ph.ClearLog();
  auto before = h.Clock.Elapsed();
  h.Step();
  EXPECT_GE(h.Clock.Elapsed() - before, std::chrono::milliseconds(100));
  // DO0 is low and is sent all the same, since the first step has no earlier state to compare
  // with. The 5.0 on DO1 goes out as state 1.
  EXPECT_EQ(ph.Calls("CPhidgetInterfaceKit_setOutputState"),
            (Lines{"CPhidgetInterfaceKit_setOutputState(0x50,0,0)",
                   "CPhidgetInterfaceKit_setOutputState(0x50,1,1)"}));
  EXPECT_EQ(ph.Count("CPhidgetInterfaceKit_read(0x50)"), 2);
  // Device inputs: DI0, DI1, S0, S1.
  EXPECT_EQ(h.DeviceInput(0), 0.0L);
  EXPECT_EQ(h.DeviceInput(1), 5.0L);
  EXPECT_EQ(h.DeviceInput(2), 812.0L);  // the raw value as it stands
  // The getter returned 7, so the 999 it wrote is ignored and the pin keeps its initial 0.
  EXPECT_EQ(h.DeviceInput(3), 0.0L);
  ph.ClearLog();
  h.Step();
  EXPECT_EQ(ph.Count("CPhidgetInterfaceKit_setOutputState"), 0);
  // Only DO0 changes here, so one call is expected and DO1, still high, is not repeated.
  h.In[0] = 5.0;
  h.Step();
  EXPECT_EQ(ph.Calls("CPhidgetInterfaceKit_setOutputState"),
            (Lines{"CPhidgetInterfaceKit_setOutputState(0x50,0,1)"}));
  h.Stop();
  // The close made by the probe was cleared from the log, so this one belongs to the stop.
  EXPECT_EQ(ph.Count("CPhidgetInterfaceKit_close(0x50)"), 1);
}

TEST_F(PhidgetsTest, ServoSendsEveryStepAndOtherTypesReadTheirGetters) {
  ph.Script(Module(0, 0, 0) + "CPhidgetServo_getMotorPosition(_,2) = 0 *117.5\n");
  auto dev = std::make_unique<TPhidgets_Servo>();
  dev->ProbeDevice();
  DriverHarness h(std::move(dev));
  // The two ends of the motor range, -23 and 232, must arrive unscaled. Both stay constant over
  // two steps and are still sent twice, unlike the outputs of the kit.
  h.In[0] = -23.0;
  h.In[3] = 232.0;
  h.Start();
  ph.ClearLog();
  h.Step();
  h.Step();
  EXPECT_EQ(ph.Count("CPhidgetServo_setMotorPosition(0x50,0,-23)"), 2);
  EXPECT_EQ(ph.Count("CPhidgetServo_setMotorPosition(0x50,3,232)"), 2);
  EXPECT_EQ(ph.Count("_read"), 0);
  EXPECT_EQ(h.DeviceInput(2), 117.5L);  // P2

  // One row for each type without outputs. A null read means that no read call is expected, a null
  // getter that no value reaches a pin, and pauseMs is the wait expected in one step.
  struct Case {
    TIOInterface* (*make)();
    const char *read, *getter;
    int pauseMs;
  } cases[] = {
      {[]() -> TIOInterface* { return new TPhidgets_ACCEL; }, "CPhidgetAccelerometer_read",
       "CPhidgetAccelerometer_getAcceleration", 10},
      {[]() -> TIOInterface* { return new TPhidgets_TEMP; }, "CPhidgetTemperatureSensor_read",
       "CPhidgetTemperatureSensor_getTemperature", 200},
      {[]() -> TIOInterface* { return new TPhidgets_Encoder; }, nullptr,
       "CPhidgetEncoder_getEncoderPosition", 50},
      {[]() -> TIOInterface* { return new TPhidgets_RFID; }, "CPhidgetRFID_read", nullptr, 50},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TIOInterface> d(c.make());
    // The trace copies the name at once, so moving the device into the harness further down does
    // not affect it.
    SCOPED_TRACE(d->Name);
    ph.Reset();
    ph.Script(Module(0, 0, 0) + (c.getter ? std::string(c.getter) + "(_,0) = 0 *21.25\n" : ""));
    // The cast is valid because every make function above returns a class derived from TPhidgets.
    static_cast<TPhidgets&>(*d).ProbeDevice();
    DriverHarness k(std::move(d));
    k.Start();
    ph.ClearLog();
    auto before = k.Clock.Elapsed();
    k.Step();
    auto took = k.Clock.Elapsed() - before;
    EXPECT_GE(took, std::chrono::milliseconds(c.pauseMs));
    // The upper bound catches a second or longer wait: the accelerometer has to take at least 10
    // ms and less than 15.
    EXPECT_LT(took, std::chrono::milliseconds(c.pauseMs + 5));
    if (c.read) {
      EXPECT_EQ(ph.Count(std::string(c.read) + "(0x50)"), 1);
    }
    if (c.getter) {
      EXPECT_EQ(ph.Count(std::string(c.getter) + "(0x50,0,*)"), 1);
      // The encoder delivers whole numbers, so the scripted 21.25 arrives as 21. The other getters
      // deliver fractions, and 21.25 has an exact binary form, which allows the comparison without
      // a tolerance.
      bool integer = std::string(c.getter).find("Encoder") != std::string::npos;
      EXPECT_EQ(k.DeviceInput(0), integer ? 21.0L : 21.25L);
    } else {
      EXPECT_EQ(k.DeviceInput(0), 0.0L);  // the RFID tag reaches no pin
    }
  }
}

TEST_F(PhidgetsTest, SerialNumberRowProbesOnOkAndKeepsTheNumberOnBadText) {
  ph.Script(Module(4, 4, 4));
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TPhidgets_IFK>());
  std::vector<std::string> errors;
  h.Desk.OnPrompt = [&](const std::string& text, TUserPromptKind) {
    errors.push_back(text);
    return false;
  };
  const std::string row = Translate("Seriennummer");
  dlg.SetText(row, "70000").Ok();  // kept in 16 bits
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  // 70000 - 65536 = 4464, and the open call below must carry this shortened number, not the text
  // that was typed.
  EXPECT_EQ(h.Device().BaseAddress, 70000 & 0xFFFF);
  EXPECT_EQ(ph.Count("CPhidgetInterfaceKit_open(*,0,4464)"), 1);
  // The outputs of the device are the inputs of the block, so the 4 scripted outputs replace the 8
  // placeholders once the dialog has been confirmed.
  EXPECT_EQ(h.Block->InputCount, 4);
  dlg.SetText(row, "12x").Ok();
  h.Block->EditProperties();
  // "12x" is no number: the earlier serial number stays and one prompt quotes the rejected text.
  EXPECT_EQ(h.Device().BaseAddress, 4464);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("12x"), std::string::npos);

  TIniFile ini((dir_ / "HARDWARE.INI").string());
  h.Device().WriteIni(ini, "1.IFK-1");
  // The file holds the number as four hexadecimal digits: 4464 is 0x1170.
  EXPECT_EQ(ini.ReadString("1.IFK-1", "Device", ""), "1170");
  TPhidgets_Servo other;
  ph.ClearLog();
  // A servo can read the section a kit has written, as the serial number is stored the same way
  // for both.
  other.ReadIni(ini, "1.IFK-1");
  EXPECT_EQ(other.BaseAddress, 4464);
  EXPECT_EQ(ph.Count("CPhidgetServo_open(*,0,4464)"), 1);  // reading the file probes
}

TEST_F(PhidgetsTest, WithoutTheLibraryNoDialogAndTheStartAndStopWarn) {
  // Emptying the map is not enough if the library is already loaded, so UnloadAll follows.
  Map({});
  UnloadAll();
  TScriptedPropDialog dlg;  // no script: a dialog that opened would throw
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TPhidgets_IFK>());
  Lines titles;
  h.Desk.OnWarning = [&](const std::string& t, const std::string&) { titles.push_back(t); };
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_EQ(titles, (Lines{"Interface Kit"}));
  h.Start();
  h.Step(2);
  h.Stop();
  // The dialog, the start and the stop warn once each; the two steps between them stay silent.
  EXPECT_EQ(titles.size(), 3u);
  for (int j = 0; j < h.Block->OutputCount; ++j) EXPECT_EQ(h.Out(j), 0.0L);
  EXPECT_EQ(ph.LogText(), "");
}
