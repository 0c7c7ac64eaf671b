#include "drivers/serial/IO_HygroSens.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr TLineSettings kHygroLine{.Baud = TBaudRate::b4800};

// A 16-bit field taken as signed.
int Signed16(unsigned v) { return v > 0x7FFF ? (int)v - 65536 : (int)v; }
}  // namespace

unsigned HygroHex(const std::string& line, int a, int b) {
  // Positions count from 1, so a must be at least 1, or the start index would wrap. Positions 4 to
  // 7 of "V010A28" give 0x0A28 = 2600. A field cut off by the line's end is read from the digits
  // that are left.
  if ((size_t)a > line.size()) return 0;
  return HexToWord(line.substr((size_t)a - 1, (size_t)(b - a + 1)));
}

void THygroSensPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  std::string got = ReadWaiting(*Comm, 1000);
  // Text without a CR beyond the cap is no line of these sensors: it goes, and so does the
  // rest of its line, so no value is read from a line's tail.
  size_t from = 0;
  if (dropping_) {
    from = got.find('\r');
    if (from == std::string::npos) return;
    dropping_ = false;
    ++from;
  }
  LineBuffer.append(got, from);
  // A buffer over the cap that does hold a CR is kept, since whole lines can still be cut from it.
  if (LineBuffer.size() > kHygroLineCap && LineBuffer.find('\r') == std::string::npos) {
    LineBuffer.clear();
    dropping_ = true;
    return;
  }
  size_t cr = LineBuffer.find('\r');
  if (cr == std::string::npos) return;
  std::string line = LineBuffer.substr(0, cr);
  // The line leaves the buffer before it is judged, so a line too short to decode is used up as
  // well. Further lines stay for the next steps.
  LineBuffer.erase(0, cr + 1);
  // A line feed after the CR of the line before is no part of this line.
  size_t start = line.find_first_not_of('\n');
  line = start == std::string::npos ? std::string() : line.substr(start);
  if (line.size() > 50) line.resize(50);
  // At least seven characters reach DecodeLine, so line[0] exists and the value field at 4 to 7 is
  // complete.
  if (line.size() <= 6) return;
  DecodeLine(line);
}

// ---- weather station ----------------------------------------------------------------------

const TDeviceClass THT_Wetter::Row{
    .Name = "THT_Wetter",
    .TypeName = {"HYGROSENS\rWetter", "HYGROSENS\rWeather", "HYGROSENS\rM\xE9t\xE9o"},
    .LibraryPage = "Hygrosens.bib",
    .Prefix = "HSW",
    .Label = {"HYGROSENS Wetter", "HYGROSENS Weather", "HYGROSENS M\xE9t\xE9o"},
    .DeviceName = {"HYGROSENS Wetter", "HYGROSENS Weather", "HYGROSENS M\xE9t\xE9o"},
    .Create = &ConstructDevice<THT_Wetter>,
    .ComField = TComField::Byte,
};

THT_WetterAInPort::THT_WetterAInPort() {
  Name = Translate("Kan\xE4le");
  // The order of the pins is the channel order: channel c of a value line sets pin c - 1.
  AddPin(
      "Air temperature [\xB0"
      "C]",
      "TA", -300, 300, false);
  AddPin("Rel. humidity [%]", "RH", 0, 100, false);
  AddPin(
      "Dew point [\xB0"
      "C]",
      "TD", -300, 300, false);
  AddPin("Abs. humidity [g/m3]", "AH", 0, 100, false);
  for (int n = 1; n <= 4; ++n)
    AddPin("Light" + std::to_string(n) + "/AUX" + std::to_string(n) + " [Lx]",
           "L" + std::to_string(n), 0, 65535, false);
  AddPin("Air pressure [Pa]", "PA", 0, 1000000, false);
  SetIsInput(true);
}

void THT_WetterAInPort::DecodeLine(const std::string& line) {
  if (line[0] != 'V') return;
  unsigned c = HygroHex(line, 2, 3) & 0xFF;
  unsigned d = HygroHex(line, 4, 7);
  // Channel 0 would index before the first pin, and channels above the nine pins have no target.
  if (c == 0 || c > Pins.size()) return;
  Extended v = 0;
  switch (c) {
    // Temperatures come as signed hundredths: 0x0A28 is 2600 and gives 26.00.
    case 1:
    case 3: v = Signed16(d) / 100.0L; break;
    // Humidity comes in steps of 1/200: 0x2710 is 10000 and gives 50 %.
    case 2: v = Signed16(d) / 200.0L; break;
    case 4: v = d / 100.0L; break;
    case 9: {
      // The float's 32 bits in eight digits: a shorter line carries no pressure.
      if (line.size() < 11) return;
      // The upper half of the float stands at positions 4 to 7 and the lower at 8 to 11:
      // "V0947C5E680" joins to 0x47C5E680, which is 101325 Pa.
      uint32_t bits = (uint32_t)d << 16 | HygroHex(line, 8, 11);
      float f = std::bit_cast<float>(bits);
      // Infinity and NaN are dropped, and the pin keeps its last pressure.
      if (!std::isfinite(f)) return;
      v = std::nearbyint((long double)f);
      break;
    }
    default: v = d;
  }
  Pins[c - 1]->SetValue(v);
}

THT_Wetter::THT_Wetter() : TSerialInterface(Row) {
  AddPort<THT_WetterAInPort>();
  OutputCount = 0;
}

void THT_Wetter::InitComm() { ApplyLine(CommOf(), kHygroLine); }

// ---- temperature system -------------------------------------------------------------------

THT_Temp16AInPort::THT_Temp16AInPort() {
  Name = ByLanguage("Temperatursensoren", "Temperature sensors", "Capteurs temp\xE9rature");
  SetSensorCount(20);
}

void THT_Temp16AInPort::SetSensorCount(int n) {
  // Pins that remain keep their names, and with them the identifications learned so far, when the
  // count changes.
  n = std::clamp(n, 1, 64);
  while ((int)Pins.size() > n) Pins.pop_back();
  for (int k = (int)Pins.size() + 1; k <= n; ++k) {
    TPin& p = AddPin("Sensor " + std::to_string(k), "T" + std::to_string(k), -55, 125, false);
    p.RawMin = 0;
    p.RawMax = 65535;
  }
  SetIsInput(true);
}

void THT_Temp16AInPort::SimStart() {
  // Value lines before the first identification of a run belong to no known sensor and are
  // dropped.
  CurrentSensor = -1;
  TSerialPort::SimStart();
}

void THT_Temp16AInPort::DecodeLine(const std::string& line) {
  if (line[0] == 'I') {
    // The identification starts at the eighth character and has at most twelve; a line of just
    // seven has none.
    std::string id = line.size() > 7 ? line.substr(7, 12) : std::string();
    // A line without an identification names no sensor (every name would "contain" it).
    if (id.empty()) return;
    // A known sensor is found by its identification anywhere in the pin name, so text around it
    // does no harm. This search must come first, or a known sensor would take a second pin.
    for (size_t i = 0; i < Pins.size(); ++i) {
      if (Pins[i]->Name.find(id) == std::string::npos) continue;
      CurrentSensor = (int)i;
      for (char& ch : Pins[i]->Name)
        if (ch == '?') ch = '#';
      return;
    }
    // A new sensor takes the first pin whose name has no '#', the mark of a taken pin: with the
    // identification AB12, "Sensor 1" becomes "#AB12".
    for (size_t i = 0; i < Pins.size(); ++i) {
      if (Pins[i]->Name.find('#') != std::string::npos) continue;
      Pins[i]->Name = "#" + id;
      CurrentSensor = (int)i;
      return;
    }
    // With no pin free, the values that follow are dropped instead of going to the sensor named
    // before.
    CurrentSensor = -1;
    return;
  }
  // The channel field is not looked at here. The upper bound matters because SetSensorCount can
  // remove the current sensor's pin between two lines.
  if (line[0] == 'V' && CurrentSensor >= 0 && CurrentSensor < (int)Pins.size())
    Pins[(size_t)CurrentSensor]->SetValue(Signed16(HygroHex(line, 4, 7)) / 100.0L);
}

const TDeviceClass THT_Temp16::Row{
    .Name = "THT_Temp16",
    .TypeName = {"HYGROSENS\rTemperatursystem", "HYGROSENS\rtemperature system",
                 "Temp\xE9rature sys.\rHYGROSENS"},
    .LibraryPage = "Hygrosens.bib",
    .Prefix = "Tmp",
    .Label = {"HYGROSENS Temp."},
    .DeviceName = {"HYGROSENS\rTemperatursystem", "HYGROSENS\rtemperature system",
                   "Temp\xE9rature sys.\rHYGROSENS"},
    .HelpContext = 18830,
    .Create = &ConstructDevice<THT_Temp16>,
    .ComField = TComField::Byte,
};

// Adds no port, so a derived device can put its own at Ports[0], where InPort and SensorCount
// look.
THT_Temp16::THT_Temp16(const TDeviceClass& row) : TSerialInterface(row) {}

THT_Temp16::THT_Temp16() : THT_Temp16(Row) {
  AddPort<THT_Temp16AInPort>();
  OutputCount = 0;
}

void THT_Temp16::InitComm() { ApplyLine(CommOf(), kHygroLine); }

// The sensor count is the port's pin count; the pins follow the row at once.
const TFieldTable<THT_Temp16>& THT_Temp16::Fields() {
  using T = THT_Temp16;
  static const TFieldTable<T> table{
      TFieldOf<T>::DialogOnly("SensorCount", &T::SensorCount, &T::SetSensorCount)
          .SpinRow("Kan\xE4le", 1, 64, 90),
  };
  return table;
}

int THT_Temp16::SensorCount() const { return Ports[0]->PinCount(); }

void THT_Temp16::SetSensorCount(int n) {
  InPort().SetSensorCount(n);
  // Pins have been added or freed, so the device's own list has to be built again before it is
  // used.
  RebuildPinList();
}

void THT_Temp16::getKonfigData() {
  TSerialInterface::getKonfigData();
  SetPinEditorPorts();
  if (StandaloneMode || RuntimeMode) return;
  AddKonfigRow(Fields(), "SensorCount").OnChange = [this](TProp& row) {
    SetSensorCount(static_cast<TSpinProp&>(row).Value());
    SetPinEditorPorts();
  };
}

// ---- humidity/temperature sensor ----------------------------------------------------------

THT_FeuchteAInPort::THT_FeuchteAInPort() {
  Name = ByLanguage("Feuchte/Temperatursensor", "Humidity/temperature sensor",
                    "Capteur Humidit\xE9/temp\xE9rature");
  // The inherited constructor has already made twenty sensor pins; they must go, so that
  // temperature is pin 0 and humidity pin 1.
  ClearPins();
  AddPin(ByLanguage("Temperatur", "Temperature", "Temp\xE9rature"), "T", -55, 125, false);
  AddPin(ByLanguage("Feuchte", "Humidity", "Humidit\xE9"), ByLanguage("F", "H", "H"), 0, 100,
         false);
  SetIsInput(true);
}

void THT_FeuchteAInPort::DecodeLine(const std::string& line) {
  if (line[0] != 'V') return;
  unsigned c = HygroHex(line, 2, 3) & 0xFF;
  int d = Signed16(HygroHex(line, 4, 7));
  // The scales are those of the weather station: 0x2328 is 9000, which is 90.00 degrees on channel
  // 1 but 45 % on channel 2.
  if (c == 1) Pins[0]->SetValue(d / 100.0L);
  else if (c == 2) Pins[1]->SetValue(d / 200.0L);
}

const TDeviceClass THT_Feuchte::Row{
    .Name = "THT_Feuchte",
    .TypeName = {"HYGROSENS Feuchte-\rTemperatursensor", "HYGROSENS humidity-\rtemperature sens.",
                 "Capteur humidit\xE9-\rtemp\xE9rature HYGROSENS"},
    .LibraryPage = "Hygrosens.bib",
    .Prefix = "HTF",
    .Label = {"HTF"},
    .DeviceName = {"HYGROSENS"},
    .HelpContext = 18830,
    .Create = &ConstructDevice<THT_Feuchte>,
    .ComField = TComField::Byte,
};

// The protected constructor avoids the twenty-sensor port. The port added here derives from
// THT_Temp16AInPort, so the cast in InPort still holds.
THT_Feuchte::THT_Feuchte() : THT_Temp16(Row) {
  AddPort<THT_FeuchteAInPort>();
  OutputCount = 0;
}

void THT_Feuchte::getKonfigData() {
  // Goes past THT_Temp16's version, which would add an editable sensor count.
  TSerialInterface::getKonfigData();
  SetPinEditorPorts();
  if (StandaloneMode || RuntimeMode) return;
  AddKonfigRow(Fields(), "SensorCount").SetEnabled(false);  // the sensor's two values
}
