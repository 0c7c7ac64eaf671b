/*
 * Turns HID input reports into pin values and pin levels into output reports. A table row found by
 * product ID gives the kind, and the kind decides which ports the device builds, how often they
 * read and how a report is scaled. Sensor and relay ports run their own step, while the digital
 * I/O kind is stepped by the device, because one report serves its three ports. The device
 * switches the report mode on after the base has started and off before the base stops. The small
 * classes near the end differ in product ID and library row.
 */
#include "drivers/libraries/io_OAK.h"

#include <array>

#include "hardware/HardwareClock.h"
#include "hardware/Pin_edit.h"
#include "platform/Hid.h"
#include "platform/TimeSource.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr size_t kReportSize = 33;  // report ID and 32 bytes
// Index into a pin's Settings: 0 is CMOS, 1 is open drain. ConfigurePin writes it and
// TOAK_DIOPort::SimStart turns it into register bits.
constexpr size_t kOutputModeSetting = 5;

// One row per sensor type. Name may be null just for the relay kind, which OakName handles before
// it appends the name; a null name in another row would break that append.
struct TOakType {
  Word ProductId;
  TOakKind Kind;
  const char* Name;   // after "Toradex Oak" + CR
  uint32_t PeriodMs;  // 0: every step
};
// Inclination and acceleration share product 10, so the latter is listed as 0x100A to keep the two
// apart. Look-ups here need the ID before its upper four bits are masked off.
const TOakType kTypes[] = {
    {1, TOakKind::Humidity, "Humidity Sensor", 1000},
    {2, TOakKind::Pressure, "Pressure Sensor", 1000},
    {3, TOakKind::Lux, "Lux Sensor", 1000},
    {5, TOakKind::Distance, "Distance Sensor", 500},
    {6, TOakKind::Motion, "Motion Detector", 500},
    {9, TOakKind::Current420, "4-20mA Sensor", 500},
    {10, TOakKind::Tilt, "Inclination Sensor", 100},
    {0x100A, TOakKind::Acc, "Acceleration Sensor", 100},
    {11, TOakKind::MagR, "Rotation Encoder", 500},
    {13, TOakKind::Relais, nullptr, 0},
    {14, TOakKind::Volt10, "+/-10V ADC", 0},
    {15, TOakKind::OptoIn, "8 Opto Inputs", 0},
    {16, TOakKind::DIO, "Digital IO", 0},
};
// Null for an ID without a row, such as the base class's default 0. Callers then fall back to the
// plain name and to kind None, which gets no port.
const TOakType* TypeOf(Word productId) {
  for (const TOakType& t : kTypes)
    if (t.ProductId == productId) return &t;
  return nullptr;
}
const TOakType* TypeOfKind(TOakKind kind) {
  for (const TOakType& t : kTypes)
    if (t.Kind == kind) return &t;
  return nullptr;
}

std::string OakName(Word productId) {
  const TOakType* t = TypeOf(productId);
  if (!t) return "Toradex Oak";
  if (t->Kind == TOakKind::Relais) return "Toradex Oak\r4 " + Translate("Relais");
  return std::string("Toradex Oak\r") + t->Name;
}
}  // namespace

// Returns the values in the order in which the port's constructor adds its pins, since the step
// assigns them by index. Each case checks the length before it touches a byte, so a short report
// ends in the empty list at the bottom.
std::vector<Extended> DecodeOakReport(TOakKind kind, const uint8_t* r, size_t length) {
  // Three leading bytes plus two per word: three words need a length of at least 9, eight words at
  // least 19.
  auto words = [&](size_t n) { return length >= 3 + 2 * n; };
  // Unsigned, low byte first: bytes 0x10 0x27 give 16 + 256 * 39 = 10000, which the humidity case
  // scales to 1.0. The Extended result keeps the divisions below from truncating.
  auto w = [&](size_t k) -> Extended { return r[3 + 2 * k] + 256 * r[4 + 2 * k]; };
  // The same two bytes read as two's complement: 0x18 0xFC is 0xFC18, so -1000, which becomes -1.0
  // after the division by 1000.
  auto s = [&](size_t k) -> Extended {
    return int16_t(uint16_t(r[3 + 2 * k] | r[4 + 2 * k] << 8));
  };
  switch (kind) {
    case TOakKind::Humidity:
      if (words(2)) return {w(0) / 10000, w(1) / 100};
      break;
    case TOakKind::Pressure:
      // The pressure word counts tens of pascals and the temperature word tenths of a kelvin:
      // 10132 becomes 101320 Pa, 2931 becomes 293.1 K.
      if (words(2)) return {w(0) * 10, w(1) / 10};
      break;
    case TOakKind::Lux:
      if (words(1)) return {w(0)};
      break;
    case TOakKind::Distance:
      if (words(1)) return {w(0) / 10000};
      break;
    case TOakKind::Motion:
      if (words(1)) return {w(0)};
      break;
    case TOakKind::Current420:
      if (words(1)) return {w(0) / 1000};
      break;
    case TOakKind::Tilt:
      if (words(3)) return {w(0) / 1000, w(1) / 10000, w(2) / 10000};
      break;
    case TOakKind::Acc:
      if (words(3)) return {s(0) / 1000, s(1) / 1000, s(2) / 1000};
      break;
    case TOakKind::MagR:
      if (words(3)) return {w(0) / 10000, w(1), w(2)};
      break;
    case TOakKind::Volt10:
      if (words(8)) {
        std::vector<Extended> v;
        for (size_t i = 0; i < 8; ++i) v.push_back(s(i) / 1000);
        return v;
      }
      break;
    case TOakKind::OptoIn:
      // Eight inputs share byte 3, bit i for pin i: 0x05 sets pins 0 and 2 to 5 V and the others
      // to 0 V.
      if (length > 3) {
        std::vector<Extended> v;
        for (int i = 0; i < 8; ++i) v.push_back((r[3] >> i & 1) ? 5.0L : 0.0L);
        return v;
      }
      break;
    default: break;
  }
  return {};
}

// ---- ports ----

THID_OAK_Port::THID_OAK_Port(TOakKind kind) : Kind(kind) {
  Name = Translate("Kan\xE4le");
  struct P {
    const char *Long, *Short;
    Extended Max;
  };
  auto add = [&](std::initializer_list<P> pins) {
    for (const P& p : pins) AddPin(p.Long, p.Short, 0, p.Max, false);
  };
  // The order of the pins in each case must match the order of the values in DecodeOakReport;
  // swapping two here would swap their readings without an error.
  switch (kind) {
    case TOakKind::Humidity: add({{"Humidity", "RH", 1}, {"Temperature [K]", "T", 5}}); break;
    case TOakKind::Pressure: add({{"Pressure [Pa]", "P", 5}, {"Temperature [K]", "T", 5}}); break;
    case TOakKind::Lux: add({{"Lux", "Lux", 1}}); break;
    case TOakKind::Distance: add({{"Distance [m]", "D", 1}}); break;
    case TOakKind::Motion: add({{"Motion", "M", 1}}); break;
    case TOakKind::Current420: add({{"Current [mA]", "mA", 1}}); break;
    case TOakKind::Tilt:
      add({{"Accelleration [m/s\xB2]", "ACC", 1},
           {"Zenith [rad]", "ZEN", 1},
           {"Azimuth [rad]", "AZI", 1}});
      break;
    case TOakKind::Acc:
      add({{"Acceleration X [m/s\xB2]", "AX", 1},
           {"Acceleration Y [m/s\xB2]", "AY", 1},
           {"Acceleration Z [m/s\xB2]", "AZ", 1}});
      break;
    case TOakKind::MagR:
      add({{"Angle [rad]", "RAD", 1}, {"Magnitude", "MAG", 1}, {"Status", "STA", 5}});
      break;
    case TOakKind::Relais:
      for (int i = 0; i < 4; ++i)
        AddPin(Translate("Relais") + " " + std::to_string(i), "RL" + std::to_string(i), 0, 5.0L,
               false);
      // Relays are driven by the circuit, so this case returns before the shared SetIsInput(true)
      // below.
      SetIsInput(false);
      return;
    case TOakKind::Volt10:
      for (int i = 0; i < 8; ++i)
        AddPin("Voltage " + std::to_string(i), "CH" + std::to_string(i), 0, 1, false);
      break;
    case TOakKind::OptoIn:
      for (int i = 0; i < 8; ++i)
        AddPin("Opto IN " + std::to_string(i), "CH" + std::to_string(i), 0, 5.0L, false);
      break;
    default: break;
  }
  SetIsInput(true);
}

// Folds a negative result into 0, so callers need to test just for a positive length before they
// use the buffer.
int THID_OAK_Port::ReadOakReport(uint8_t* report, size_t size) {
  int got = ReadReport(report, size, 0);
  return got > 0 ? got : 0;
}

void THID_OAK_Port::MachEsJetzt() {
  if (Kind == TOakKind::DIO || Kind == TOakKind::None) return;  // the device steps these
  uint8_t report[kReportSize] = {};
  if (Kind == TOakKind::Relais) {
    // Relays are written only when a level differs from LastState. Byte 0 stays 0 and bytes 1 to 4
    // carry one relay each: relays 0 and 2 on give {0, 1, 0, 1, 0}.
    bool changed = false;
    uint8_t out[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < 4 && i < Pins.size(); ++i) {
      uint8_t level = Pins[i]->GetBool() ? 1 : 0;
      changed |= level != Pins[i]->LastState;
      Pins[i]->LastState = level;
      out[1 + i] = level;
    }
    // With nothing changed the step ends here, which also spares it the 10 ms wait.
    if (!changed) return;
    WriteReport(out, sizeof out);
    Delay(10);
    return;
  }
  const TOakType* type = TypeOfKind(Kind);
  // Kinds with a period skip steps until it has passed. With 500 ms and Mark at 1000, a step at
  // 1400 returns and one at 1500 reads.
  if (type && type->PeriodMs > 0) {
    uint64_t now = hwclock::TickCount();
    // If the tick count has gone backwards, the unsigned difference would wrap to a huge number.
    // Restarting from now makes it 0, so a full period passes before the next read.
    if (now < Mark) Mark = now;
    if (now - Mark < type->PeriodMs) return;
    // Set before the read, so a step that finds no report also waits a whole period before trying
    // again.
    Mark = now;
  }
  // Opto inputs fall to 0 V when no usable report arrives. The other kinds keep their last values
  // in that case.
  if (Kind == TOakKind::OptoIn)
    for (auto& p : Pins) p->SetValue(0);
  int got = ReadOakReport(report, sizeof report);
  if (got > 0) {
    std::vector<Extended> v = DecodeOakReport(Kind, report, size_t(got));
    for (size_t i = 0; i < v.size() && i < Pins.size(); ++i) Pins[i]->SetValue(v[i]);
  }
  // These two kinds have no period, so this wait is what spaces their reads.
  if (Kind == TOakKind::Volt10 || Kind == TOakKind::OptoIn) Delay(1);
}

TOAK_DIOPort::TOAK_DIOPort(char letter) : THID_OAK_Port(TOakKind::DIO), Letter(letter) {
  Name = std::string("Port ") + letter;
  for (int i = 0; i < 8; ++i) {
    TPin& p = AddPin(std::string(1, letter) + std::to_string(i),
                     std::string(1, letter) + std::to_string(i), 0, 5.0L, true);
    // Default directions: all of port C and the upper half of A are outputs, the rest inputs.
    // Unless changed, SimStart therefore sends 0xF0 for A, 0x00 for B and 0xFF for C.
    p.IsOutput = letter == 'C' || (letter == 'A' && i >= 4) ? 1 : 0;
    p.Options[2] = 1;
  }
}

// Packs the pins' directions and output modes into one byte each, bit i for pin i with 1 for
// output or open drain, and sends them once. The step does not repeat them.
void TOAK_DIOPort::SimStart() {
  THID_OAK_Port::SimStart();
  uint8_t directions = 0, openDrain = 0;
  for (size_t i = 0; i < Pins.size() && i < 8; ++i) {
    if (Pins[i]->IsOutput) directions |= uint8_t(1 << i);
    if (Pins[i]->Settings[kOutputModeSetting] == 1) openDrain |= uint8_t(1 << i);
  }
  // Register number in byte 4, value in byte 6, the same layout as THID_OAK::SendFeature uses.
  auto feature = [&](uint8_t reg, uint8_t value) {
    uint8_t f[kReportSize] = {0, 0, 0, 1, reg, 0, value};
    SendFeature(f, sizeof f);
  };
  feature(uint8_t(2 + Index()), directions);
  timing::Time().Sleep(std::chrono::milliseconds(10));
  feature(uint8_t(5 + Index()), openDrain);
  timing::Time().Sleep(std::chrono::milliseconds(10));
}

// ---- the device ----

const TDeviceClass THID_OAK::Row{
    .Name = "THID_OAK",
    .TypeName = {"Toradex Oak"},
    .LibraryPage = "Toradex.bib",
    .Prefix = "OAK",
    .Label = {"OAK"},
    .Create = &ConstructDevice<THID_OAK>,
};

THID_OAK::THID_OAK(Word productId, const TDeviceClass& row)
    : THIDInterface(row), ProductId(productId) {
  Name = DeviceName = OakName(productId);
  VendorFilter = 0x1B67;
  EnumerateHidDevices(Devices, VendorFilter, ProductId);
  // Looks up the unmasked constructor argument; the masked ID would turn an acceleration sensor
  // into an inclination sensor.
  const TOakType* type = TypeOf(productId);
  Kind = type ? type->Kind : TOakKind::None;
  // The order A, B, C matters: the device's step takes a port's place in the list as its byte
  // position in the reports and reads through the first one.
  if (Kind == TOakKind::DIO)
    for (char l : {'A', 'B', 'C'}) AddPort<TOAK_DIOPort>(l);
  else if (Kind != TOakKind::None) AddPort<THID_OAK_Port>(Kind);
  // The acceleration type chose its port by 0x100A; it lists and opens product 10.
  ProductId = Word(ProductId & 0x0FFF);
  SetDeviceHandle(Handle);
  // The block's inputs are the ports' outputs, not the none the HID base sets.
  RebuildPinList();
}

std::string THID_OAK::BiboName() { return DeviceName; }

// Lists the devices again each time the dialog is filled, so one plugged in since construction can
// be chosen.
void THID_OAK::getKonfigData() {
  TIOInterface::getKonfigData();
  EnumerateHidDevices(Devices, VendorFilter, ProductId);
  KonfigDialog->SetPinButtonVisible(true);
  SetPinEditorPorts();
  // Pins are edited in this device's own dialog, and the editor then shows the selected pin
  // afresh. Without a selection nothing happens.
  PinPortDlg().PinEdit.OnConfigurePin = [this](TPinEdit& e) {
    if (!e.CurrentPin) return;
    ConfigurePin(*e.CurrentPin);
    e.ShowPin(e.CurrentPin);
  };
  std::vector<std::string> names;
  for (auto& d : Devices) names.push_back(d->DisplayName);
  AddKonfigRow(Fields(), "HidDevice", std::move(names));
}

const TFieldTable<THID_OAK>& THID_OAK::Fields() {
  static const TFieldTable<THID_OAK> table{
      DeviceIdField<THID_OAK>("VendorID", &TDeviceInfo::VendorID),
      DeviceIdField<THID_OAK>("ProductID", &TDeviceInfo::ProductID),
      DeviceEntryField<THID_OAK>("Ger\xE4t", 250),
  };
  return table;
}

void THID_OAK::ConfigurePin(TPin& pin) {
  using F = TFieldOf<TPin>;
  static const TFieldTable<TPin> table{
      F::DialogOnly(
          "Direction", [](const TPin& p) { return p.IsOutput ? 1 : 0; },
          [](TPin& p, int v) { p.IsOutput = v ? 1 : 0; })
          .ComboRow("Richtung", {"Eingang", "Ausgang"}, 150),
      F::DialogOnly(
          "OutputMode", [](const TPin& p) { return (int)p.Settings[kOutputModeSetting]; },
          [](TPin& p, int v) { p.Settings[kOutputModeSetting] = v; })
          .ComboRow("Output mode", {"CMOS", "OPEN DRAIN"}, 150)
          .Verbatim(),
  };
  std::unique_ptr<TPropDialog> dlg = NewPropDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(pin.Name);
  dlg->SetPinButtonVisible(false);
  TFieldRows<TPin> rows(pin, table);
  rows.Add(dlg->Sheet(), "Direction");
  rows.Add(dlg->Sheet(), "OutputMode");
  // Any answer but OK leaves before the rows are committed, copied to the port's pin or rebuilt
  // into the pin list.
  if (dlg->ShowModal() != mrOk) return;
  rows.Commit();
  // The pin editor shows the device's flattened copies: the direction belongs to the port's pin.
  if (pin.PortIndex >= 0 && size_t(pin.PortIndex) < Ports.size()) {
    auto& chans = Ports[(size_t)pin.PortIndex]->Pins;
    // The cast makes a negative index huge, so the bounds test rejects it too. When the dialog
    // already worked on the port's own pin there is nothing to copy.
    if (size_t(pin.PinIndex) < chans.size() && chans[(size_t)pin.PinIndex].get() != &pin) {
      chans[(size_t)pin.PinIndex]->IsOutput = pin.IsOutput;
      chans[(size_t)pin.PinIndex]->Settings[kOutputModeSetting] = pin.Settings[kOutputModeSetting];
    }
  }
  RebuildPinList();
}

// The device index travels in BaseAddress: it is copied there before the base writes its record
// and taken back after everything has been read. Moving either copy to the other side would store
// or restore an outdated index.
void THID_OAK::RecordFields(TRecordFields& f) {
  if (!f.Reading()) BaseAddress = Device.Index;
  THIDInterface::RecordFields(f);
  f.Fields(*this, Fields());
  if (f.Reading()) Device.Index = BaseAddress;
}

void THID_OAK::SendFeature(uint8_t reg, uint8_t value) {
  // A negative handle means no open device, so starting or stopping without one sends nothing.
  if (Handle < 0) return;
  uint8_t f[kReportSize] = {0, 0, 0, 1, reg, 0, value};
  hid::Current().SetFeature(Handle, f, sizeof f);
}

void THID_OAK::SimStart() {
  THIDInterface::SimStart();
  // Drops reports queued before the start, so that the first steps do not show old readings.
  if (Handle >= 0) hid::Current().FlushQueue(Handle);
  SetReportMode(1);
}

void THID_OAK::SimStop() {
  // Must come before the base stops, while the handle can still carry the feature report.
  SetReportMode(0);
  THIDInterface::SimStop();
}

void THID_OAK::MachEsJetzt() {
  if (Kind != TOakKind::DIO) {
    TIOInterface::MachEsJetzt();
    return;
  }
  if (!Running || Busy) return;
  // One busy port holds back the whole step, because the report read and the one written cover all
  // three ports.
  for (auto& p : Ports)
    if (p->Busy) return;
  auto& a = static_cast<THID_OAK_Port&>(*Ports[0]);
  uint8_t report[kReportSize] = {};
  int got = a.ReadOakReport(report, sizeof report);
  // Outputs are compared and written only after a report has arrived; without one, LastState stays
  // untouched and a pending change waits for a later step.
  if (got > 0) {
    // Bytes 1, 3 and 5 hold the output levels of A, B and C, the even ones stay 0. C0 alone high
    // gives 0x01 in byte 5.
    uint8_t out[7] = {0, 0, 0, 0, 0, 0, 0};
    bool changed = false;
    for (size_t x = 0; x < 3 && x < Ports.size(); ++x) {
      // Input bytes 3, 4 and 5 belong to A, B and C. A report too short for a port makes its
      // inputs read low.
      uint8_t in = size_t(got) > 3 + x ? report[3 + x] : 0;
      auto& pins = Ports[x]->Pins;
      for (size_t i = 0; i < pins.size() && i < 8; ++i) {
        TPin& p = *pins[i];
        if (!p.IsOutput) {
          p.SetBool(in >> i & 1);
          continue;
        }
        uint8_t level = p.GetBool() ? 1 : 0;
        if (level) out[1 + 2 * x] |= uint8_t(1 << i);
        // One changed pin is enough to send the report, which then carries the levels of all
        // output pins, not just the changed one.
        changed |= level != p.LastState;
        p.LastState = level;
      }
    }
    if (changed) a.WriteReport(out, sizeof out);
  }
  Delay(10);
}

// ---- the types ----

#define QD_OAK_ROW(Class, pid, text)                                \
  const TDeviceClass Class::Row{.Name = #Class,                     \
                                .TypeName = {"Toradex Oak\r" text}, \
                                .LibraryPage = "Toradex.bib",       \
                                .Prefix = "OAK",                    \
                                .Label = {"OAK"},                   \
                                .Create = &ConstructDevice<Class>}; \
  Class::Class() : THID_OAK(pid, Row) {}
// Each ID must have a row in kTypes, or the device gets no port. The text repeats that row's name,
// so the library caption and the name from OakName agree.
QD_OAK_ROW(TOak_Feuchte, 1, "Humidity Sensor")
QD_OAK_ROW(TOak_Pressure, 2, "Pressure Sensor")
QD_OAK_ROW(TOak_Lux, 3, "Lux Sensor")
QD_OAK_ROW(TOak_Distance, 5, "Distance Sensor")
QD_OAK_ROW(TOak_Motion, 6, "Motion Detector")
QD_OAK_ROW(TOak_420mA, 9, "4-20mA Sensor")
QD_OAK_ROW(TOak_Tilt, 10, "Inclination Sensor")
QD_OAK_ROW(TOak_Acc, 0x100A, "Acceleration Sensor")
QD_OAK_ROW(TOak_MagR, 11, "Rotation Encoder")
QD_OAK_ROW(TOak_10V, 14, "+/-10V ADC")
QD_OAK_ROW(TOak_OptoIn, 15, "8 Opto Inputs")
QD_OAK_ROW(TOak_DIO, 16, "Digital IO")
const TDeviceClass TOak_Relais::Row{
    .Name = "TOak_Relais",
    .TypeName = {"Toradex Oak\r4 Relais", "Toradex Oak\r4 Relays", "Toradex Oak\r4 Relais"},
    .LibraryPage = "Toradex.bib",
    .Prefix = "OAK",
    .Label = {"OAK"},
    .Create = &ConstructDevice<TOak_Relais>};
// Its row is written out because the caption comes in three languages and the macro takes a single
// text.
TOak_Relais::TOak_Relais() : THID_OAK(13, Row) {}
#undef QD_OAK_ROW

// The array is static, so the returned span stays valid after the call.
std::span<const TDeviceClass* const> OakDeviceRows() {
  static const TDeviceClass* const rows[] = {
      &THID_OAK::Row,      &TOak_Feuchte::Row, &TOak_Pressure::Row, &TOak_Lux::Row,
      &TOak_Distance::Row, &TOak_Motion::Row,  &TOak_420mA::Row,    &TOak_Tilt::Row,
      &TOak_Acc::Row,      &TOak_MagR::Row,    &TOak_Relais::Row,   &TOak_10V::Row,
      &TOak_OptoIn::Row,   &TOak_DIO::Row};
  return rows;
}
