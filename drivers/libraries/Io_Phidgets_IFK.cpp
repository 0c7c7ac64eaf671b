/*
 * Couples circuit ports to Phidgets USB modules. A device opens its module by type number and
 * serial number, reads the channel counts and rebuilds its pins; this happens on loading and when
 * the serial number is set. For a run it opens the module again, hands the handle to its ports,
 * and closes it when the run stops. In between, each port's step sends pin levels or polls inputs.
 * The type number, 0 to 5, indexes the tables of open and read calls, so their order and the
 * numbers passed by the constructors belong together.
 */
#include "drivers/libraries/Io_Phidgets_IFK.h"

#include <cstdint>
#include <cstdlib>

#include "drivers/libraries/VendorLibraries.h"
#include "services/Desktop.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

TVendorLibrary& Lib() { return VendorLibrary(TVendorLib::Phidget20); }

namespace ph = dll::phidget;

// By module type.
constexpr const decltype(ph::CPhidgetInterfaceKit_open)* kOpen[] = {
    &ph::CPhidgetInterfaceKit_open,
    &ph::CPhidgetAccelerometer_open,
    &ph::CPhidgetTemperatureSensor_open,
    &ph::CPhidgetRFID_open,
    &ph::CPhidgetServo_open,
    &ph::CPhidgetEncoder_open};
// Only types 0 to 3 have an entry; the servo and the encoder are polled without a separate read
// call, so the type must be tested before this table is indexed. The element type comes from the
// first entry, so every read listed here needs the same signature.
constexpr const decltype(ph::CPhidgetInterfaceKit_read)* kRead[] = {
    &ph::CPhidgetInterfaceKit_read, &ph::CPhidgetAccelerometer_read,
    &ph::CPhidgetTemperatureSensor_read, &ph::CPhidgetRFID_read};

// Opens the module of that type; nil when the library refuses (no call gets a stale handle).
void* OpenModule(uint8_t type, int32_t serial) {
  void* handle = nullptr;
  // The range test stands first because it guards the index into kOpen. On a non-zero status the
  // handle is dropped, even if the library has written something into it.
  if (type >= 6 || Lib().Call(*kOpen[type], &handle, 0, serial) != 0) return nullptr;
  return handle;
}

// One close entry serves handles of every module type; the other types have no close call of their
// own.
void CloseModule(void* handle) { Lib().Call(ph::CPhidgetInterfaceKit_close, handle); }
}  // namespace

// ---- ports ----

void TPhidgets_Port::ReadAndWait() {
  // A port without pins skips the read but still pauses. Callers have already tested the handle.
  if (!Pins.empty() && PhidgetType < 4) Lib().Call(*kRead[PhidgetType], PhidgetHandle);
  // The pause in milliseconds depends on the type: 10 for the accelerometer, 200 for the
  // temperature sensor, 50 for the rest.
  Delay(PhidgetType == 1 ? 10.0 : PhidgetType == 2 ? 200.0 : 50.0);
}

// Drops the old pins and builds new ones, so pin pointers taken before a call no longer belong to
// the port. A count of 0 leaves the port empty. The wording follows PhidgetType, which must
// therefore be set before the call if servo names are wanted.
void TPhidgets_DOutPort::BuildPins(int count) {
  ClearPins();
  bool servo = PhidgetType == 4;
  Name = servo ? ByLanguage("Motoren", "Motors", "Moteurs")
               : ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
  for (int n = 0; n < count; ++n) {
    std::string k = std::to_string(n);
    if (servo) AddPin("Mot " + k, "M" + k, -23, 232, false);
    else AddPin("DOut" + k, "DO" + k, 0, 5.0L, false);
  }
  SetIsInput(false);
}

void TPhidgets_DOutPort::SimStart() {
  TIOPort::SimStart();
  // Neither level: the first step sends every output, whatever the pins held before the run.
  for (auto& p : Pins) p->LastState = 2;
}

void TPhidgets_DOutPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded() || !PhidgetHandle) return;
  // Servo positions go out in every step, with no comparison against the last value; only the
  // digital outputs below are sent on change.
  if (PhidgetType == 4) {
    if (auto set = Lib().Fn(ph::CPhidgetServo_setMotorPosition))
      for (size_t i = 0; i < Pins.size(); ++i)
        set(PhidgetHandle, int32_t(i), double(Pins[i]->GetValue()));
    return;
  }
  auto set = Lib().Fn(ph::CPhidgetInterfaceKit_setOutputState);
  for (size_t i = 0; i < Pins.size(); ++i) {
    uint8_t level = Pins[i]->GetBool() ? 1 : 0;
    // LastState is 0 or 1 after the first step. With the start value 2, a pin that is low gives 0
    // != 2 and is sent once, then 0 == 0 and is skipped until it changes.
    if (level == Pins[i]->LastState) continue;
    if (set) set(PhidgetHandle, int32_t(i), level);
    Pins[i]->LastState = level;
  }
}

void TPhidgets_DInPort::BuildPins(int count) {
  ClearPins();
  // The French text is split after \xE9 because a hex escape takes every hex digit that follows:
  // joined, the "e" of "es" would become part of the escape.
  Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                    "Entr\xE9"
                    "es digitales");
  for (int n = 0; n < count; ++n)
    AddPin("DIn" + std::to_string(n), "DI" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

// Polls the module once for the whole port, pauses, then fetches each channel. The new levels thus
// reach the pins after the pause.
void TPhidgets_DInPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded() || !PhidgetHandle) return;
  ReadAndWait();
  auto get = Lib().Fn(ph::CPhidgetInterfaceKit_getInputState);
  if (!get) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    int32_t state = 0;
    // A channel whose getter reports an error keeps its previous level.
    if (get(PhidgetHandle, int32_t(i), &state) == 0) Pins[i]->SetBool(state > 0);
  }
}

// Serves all six types: the servo gets position pins with the limits of its motor pins, the others
// get sensor pins from 0 to 5.
void TPhidgets_Sensors::BuildPins(int count) {
  ClearPins();
  bool servo = PhidgetType == 4;
  Name = servo ? std::string("Position")
               : ByLanguage("Sensoreing\xE4nge", "Sensor inputs",
                            "Entr\xE9"
                            "es sondes");
  for (int n = 0; n < count; ++n) {
    std::string k = std::to_string(n);
    if (servo) AddPin("Position " + k, "P" + k, -23, 232, false);
    else AddPin(ByLanguage("Sensor ", "Sensor ", "Sondes ") + k, "S" + k, 0, 5.0L, false);
  }
  SetIsInput(true);
}

void TPhidgets_Sensors::MachEsJetzt() {
  if (!Lib().LibraryLoaded() || !PhidgetHandle) return;
  ReadAndWait();
  // A getter that fails leaves the pin as it was. The RFID reader's tag reaches no pin.
  for (size_t i = 0; i < Pins.size(); ++i) {
    // Fresh variables for each pin, so a value from one channel cannot carry over to the next.
    // Integer getters fill n, the floating-point ones fill x.
    int32_t n = 0;
    double x = 0;
    int32_t ch = int32_t(i);
    switch (PhidgetType) {
      case 0:
        if (Lib().Call(ph::CPhidgetInterfaceKit_getSensorRawValue, PhidgetHandle, ch, &n) == 0)
          Pins[i]->SetValue(n);
        break;
      case 1:
        if (Lib().Call(ph::CPhidgetAccelerometer_getAcceleration, PhidgetHandle, ch, &x) == 0)
          Pins[i]->SetValue(x);
        break;
      case 2:
        if (Lib().Call(ph::CPhidgetTemperatureSensor_getTemperature, PhidgetHandle, ch, &x) == 0)
          Pins[i]->SetValue(x);
        break;
      case 4:
        if (Lib().Call(ph::CPhidgetServo_getMotorPosition, PhidgetHandle, ch, &x) == 0)
          Pins[i]->SetValue(x);
        break;
      case 5:
        if (Lib().Call(ph::CPhidgetEncoder_getEncoderPosition, PhidgetHandle, ch, &n) == 0)
          Pins[i]->SetValue(n);
        break;
      default: break;
    }
  }
}

// ---- the device ----

const TDeviceClass TPhidgets_IFK::Row{
    .Name = "TPhidgets_IFK",
    .TypeName = {"Phidgets\rInterface Kit"},
    .LibraryPage = "phidgets.bib",
    .Prefix = "IFK-",
    .Label = {"IFK"},
    .DeviceName = {"Interface Kit"},
    .Create = &ConstructDevice<TPhidgets_IFK>,
    .Library = TVendorLib::Phidget20,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TPhidgets_ACCEL::Row{
    .Name = "TPhidgets_ACCEL",
    .TypeName = {"Phidgets\rAccelerometer"},
    .LibraryPage = "phidgets.bib",
    .Prefix = "ACC-",
    .Label = {"ACC"},
    .DeviceName = {"Accelerometer"},
    .Create = &ConstructDevice<TPhidgets_ACCEL>,
    .Library = TVendorLib::Phidget20,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TPhidgets_TEMP::Row{
    .Name = "TPhidgets_TEMP",
    .TypeName = {"Phidgets\rTemp. Sensor"},
    .LibraryPage = "phidgets.bib",
    .Prefix = "TMP-",
    .Label = {"TEMP"},
    .DeviceName = {"Temp. Sensor"},
    .Create = &ConstructDevice<TPhidgets_TEMP>,
    .Library = TVendorLib::Phidget20,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TPhidgets_RFID::Row{
    .Name = "TPhidgets_RFID",
    .TypeName = {"Phidgets\rRFID"},
    .LibraryPage = "phidgets.bib",
    .Prefix = "RFID-",
    .Label = {"RFID"},
    .DeviceName = {"RFID"},
    .Create = &ConstructDevice<TPhidgets_RFID>,
    .Library = TVendorLib::Phidget20,
    .LibraryGuard = TLibraryGuard::Cancel,
};
// Type 4 is the one besides the interface kit that gets an output port, here for the motors; its
// sensor port reads the positions back.
const TDeviceClass TPhidgets_Servo::Row{
    .Name = "TPhidgets_Servo",
    .TypeName = {"Phidgets\rServo"},
    .LibraryPage = "phidgets.bib",
    .Prefix = "SRV-",
    .Label = {"SERVO"},
    .DeviceName = {"Servo"},
    .Create = &ConstructDevice<TPhidgets_Servo>,
    .Library = TVendorLib::Phidget20,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TPhidgets_Encoder::Row{
    .Name = "TPhidgets_Encoder",
    .TypeName = {"Phidgets\rEncoder"},
    .LibraryPage = "phidgets.bib",
    .Prefix = "ENC-",
    .Label = {"ENC"},
    .DeviceName = {"Encoder"},
    .Create = &ConstructDevice<TPhidgets_Encoder>,
    .Library = TVendorLib::Phidget20,
    .LibraryGuard = TLibraryGuard::Cancel,
};

// Adds the ports in the order outputs, inputs, sensors. Only type 0 has all three; InPort and
// OutPort stay null where a type lacks them, so later code tests them, while SensorPort is set for
// every type.
TPhidgets::TPhidgets(const TDeviceClass& row, uint8_t type) : TIOInterface(row), PhidgetType(type) {
  Lib().Load();  // silent: the dialog and the start announce a missing library
  // Built with the interface kit's names; the first probe gives the module's own.
  if (type == 0 || type == 4) OutPort = &AddPort<TPhidgets_DOutPort>();
  if (type == 0) InPort = &AddPort<TPhidgets_DInPort>();
  SensorPort = &AddPort<TPhidgets_Sensors>();
  // The downcast holds because each port added here derives from TPhidgets_Port. Eight pins per
  // port remain in place if the library is not loaded, since the probe then returns early.
  for (auto& p : Ports) static_cast<TPhidgets_Port&>(*p).BuildPins(8);
  for (auto& p : Ports) static_cast<TPhidgets_Port&>(*p).PhidgetType = type;
  BaseAddress = 0;
}

// Matches the pins to the module with the current serial number. If it cannot be opened, an
// interface kit ends with empty ports, because its counts stay 0, while the other types still get
// their fixed sensor counts.
void TPhidgets::ProbeDevice() {
  if (!Lib().LibraryLoaded()) return;
  int32_t outputs = 0, inputs = 0, sensors = 0;
  if (void* h = OpenModule(PhidgetType, BaseAddress)) {
    auto count = [h](const decltype(ph::CPhidgetInterfaceKit_getNumOutputs)& get) {
      int32_t n = 0;
      return Lib().Call(get, h, &n) == 0 ? n : 0;
    };
    outputs = count(ph::CPhidgetInterfaceKit_getNumOutputs);
    inputs = count(ph::CPhidgetInterfaceKit_getNumInputs);
    if (PhidgetType == 0) sensors = count(ph::CPhidgetInterfaceKit_getNumSensors);
    CloseModule(h);
  }
  // Sensor pins by type for the modules that are not asked: 2 for the accelerometer, 2 for
  // temperature, 1 for RFID, 4 for the servo, 1 for the encoder. The 0 for the interface kit is a
  // placeholder, as its count comes from the module.
  static constexpr int kSensors[] = {0, 2, 2, 1, 4, 1};
  if (PhidgetType != 0) sensors = kSensors[PhidgetType < 6 ? PhidgetType : 0];
  if (PhidgetType == 3 || PhidgetType == 4) outputs = 4;
  if (PhidgetType == 5) inputs = 0;
  // Counts are bounded: a module answering garbage must not build thousands of pins.
  auto bounded = [](int32_t n) { return n < 0 ? 0 : n > 64 ? 64 : int(n); };
  if (OutPort) OutPort->BuildPins(bounded(outputs));
  if (InPort) InPort->BuildPins(bounded(inputs));
  SensorPort->BuildPins(bounded(sensors));
}

void TPhidgets::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  // Probes only on reading, after the base class has handled its fields, because the probe opens
  // the module by BaseAddress. Writing a record opens nothing.
  if (f.Reading()) ProbeDevice();
}

// The serial number as a decimal text (sign and leading blanks allowed), kept in 16 bits.
const TFieldTable<TPhidgets>& TPhidgets::Fields() {
  using T = TPhidgets;
  static const TFieldTable<T> table{
      TFieldOf<T>::DialogOnly(
          "SerialNumber", [](const T& d) { return (int64_t)d.BaseAddress; }, &T::SetSerialNumber)
          .IntRow("Seriennummer", 100, 0)
          .Shown([](const TFieldValue& v) { return std::to_string(FieldInt(v)); },
                 [](const std::string& text, TFieldValue& out) {
                   char* end = nullptr;
                   long long v = std::strtoll(text.c_str(), &end, 10);
                   // The whole text must be used up: "12a" stops at "a" and is refused, as is a
                   // trailing blank or a text of blanks alone.
                   if (text.empty() || !end || *end != 0) return false;
                   out = (int64_t)v;
                   return true;
                 }),
  };
  return table;
}

void TPhidgets::SetSerialNumber(int64_t serial) {
  // Only the low 16 bits survive: 70000 becomes 4464. The probe follows so that the pins fit the
  // newly chosen module.
  BaseAddress = Word(serial & 0xFFFF);
  ProbeDevice();
}

void TPhidgets::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  rows_ = std::make_unique<TFieldRows<TPhidgets>>(*this, Fields());
  rows_->Add(KonfigSheet(), "SerialNumber");
}

void TPhidgets::setKonfigData() {
  // A text that is no number is named and keeps the module set before.
  if (rows_ && !rows_->Commit())
    ShowUserError("'" + rows_->Refused().Text + "' " +
                  ByLanguage("ist kein g\xFCltiger Integerwert", "is not a valid integer value",
                             "n'est pas une valeur enti\xE8re valide"));
  // Released only after the message above has read the refused text. The base class then takes
  // over its own settings even when the number was refused.
  rows_.reset();
  TIOInterface::setKonfigData();
}

void TPhidgets::SimStart() {
  PhidgetHandle = nullptr;
  if (!LoadLibraryOrWarn()) return;  // idle for the run
  // Address 0 means any module and is passed as -1; other addresses are passed as the serial
  // number itself.
  PhidgetHandle = OpenModule(PhidgetType, BaseAddress == 0 ? -1 : int32_t(BaseAddress));
  // The ports get the handle before the base class starts the run. A null handle is passed on too,
  // and makes their steps return at once.
  for (auto& p : Ports) static_cast<TPhidgets_Port&>(*p).PhidgetHandle = PhidgetHandle;
  TIOInterface::SimStart();
  PropagateBaseAddress();
}

void TPhidgets::SimStop() {
  if (!LoadLibraryOrWarn()) return;
  TIOInterface::SimStop();
  // Closed after the base class has stopped, then cleared here and in the ports, so that a later
  // step finds null instead of a closed handle.
  if (PhidgetHandle) CloseModule(PhidgetHandle);
  PhidgetHandle = nullptr;
  for (auto& p : Ports) static_cast<TPhidgets_Port&>(*p).PhidgetHandle = nullptr;
}

void TPhidgets::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

void TPhidgets::ReadIni(TIniFile& ini, const std::string& section) {
  // A missing entry reads as address 0, any module. The address must be set before the probe,
  // which rebuilds the pins for it.
  SetAddress(HexToWord(ini.ReadString(section, "Device", "0000")));
  ProbeDevice();
}
