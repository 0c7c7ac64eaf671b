/*
 * Turns the telegrams of the shared weather receiver into pin values for the one sensor a device
 * stands for. A sensor code holds kind and address together: eight codes in a row make a kind and
 * the low three bits are the address, with 127 set apart for the remote control. Dialog and record
 * both end in the port's SetSensorCode, which rebuilds the pins for the kind. Decode then drops
 * telegrams of other codes and passes the rest to DecodeWeatherFrame, whose values must come in
 * the order in which the pins were added.
 */
#include "drivers/serial/IO_Wettersensor.h"

#include <algorithm>

#include "services/FieldBinding.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {

// Kind indexes run from 0 to 12 and select from the first codes, both name tables and the two
// switches below, so a further kind has to be entered in all of them and in WeatherSensorKind.
constexpr int kKindCount = 13;
// Indexed by kind. Codes 80 to 87 and 96 to 103 belong to no kind, so the last two steps are 16
// wide instead of 8.
constexpr int kFirstCodes[kKindCount] = {127, 0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 88, 104};

// Kind first, then German, English, French, the order ByLanguage takes; kKindItems below is
// indexed the other way round, language first.
const char* const kPortNames[kKindCount][3] = {
    {"Fernbedienung", "Remote control", "Commandes"},
    {"Aussensensor V1.1", "Outdoor sensor V1.1", "Capteur ext\xE9rieur V1.1"},
    {"Aussensensor V1.2", "Outdoor sensor V1.2", "Capteur ext\xE9rieur V1.2"},
    {"Aussensensor V1.1 mit Feuchte", "Outdoor sensor V1.1 with humidity",
     "Capteur ext\xE9rieur V1.1 avec humidit\xE9"},
    {"Aussensensor V1.2 mit Feuchte", "Outdoor sensor V1.2 with humidity",
     "Capteur ext\xE9rieur V1.2 avec humidit\xE9"},
    {"Regensensor V1.1", "Rain sensor V1.1", "Capteur de pluie V1.1"},
    {"Regensensor V1.2", "Rain sensor V1.2", "Capteur de pluie V1.2"},
    {"Windsensor V1.1", "Wind sensor V1.1", "An\xE9mom\xE8tre V1.1"},
    {"Windsensor V1.2", "Wind sensor V1.2", "An\xE9mom\xE8tre V1.2"},
    {"Innensensor V1.1", "Indoor sensor V1.1", "Capteur int\xE9rieur V1.1"},
    {"Innensensor V1.2", "Indoor sensor V1.2", "Capteur int\xE9rieur V1.2"},
    {"Helligkeitssensor V1.2", "Luminocity sensor V1.2", "Luxm\xE8tre V1.2"},
    {"Pyranometer V1.2", "Pyranometer V1.2", "Pyranom\xE8tre V1.2"},
};

// The entries of the sensor row, by language.
const char* const kKindItems[3][kKindCount] = {
    {"Fernbedienung", "Aussensensor I   V1.1", "Aussensensor I   V1.2", "Aussensensor II  V1.1",
     "Aussensensor II  V1.2", "Regensensor V1.1", "Regensensor V1.2", "Windsensor V1.1",
     "Windsensor V1.2", "Innensensor V1.1", "Innensensor V1.2", "Helligkeitssensor V1.2",
     "Pyranometer V1.2"},
    {"Remote control", "Outdoor sensor I  V1.1", "Outdoor sensor I  V1.2", "Outdoor sensor II V1.1",
     "Outdoor sensor II V1.2", "Rain sensor V1.1", "Rain sensor V1.2", "Wind sensor V1.1",
     "Wind sensor V1.2", "Indoor sensor V1.1", "Indoor sensor V1.2", "Luminocity sensor V1.2",
     "Pyranometer V1.2"},
    {"Commande", "Capteur ext\xE9rieur I  V1.1", "Capteur ext\xE9rieur I  V1.2",
     "Capteur ext\xE9rieur II V1.1", "Capteur ext\xE9rieur II V1.2", "Capteur de pluie V1.1",
     "Capteur de pluie V1.2", "An\xE9mom\xE8tre V1.1", "An\xE9mom\xE8tre V1.2",
     "Capteur int\xE9rieur V1.1", "Capteur int\xE9rieur V1.2", "Capteur de luminosit\xE9 V1.2",
     "Pyranom\xE8tre V1.2"},
};

// A 13-bit value of two bytes, negative when bit 6 of the first is set, in tenths.
Extended Tenths(uint8_t a, uint8_t b) {
  // Six value bits and the sign come from the first byte, seven from the second: 1 and 72 make
  // 200, so 20.0, while 0x7F and 0x7F make 8191 - 8192 = -1, so -0.1.
  int v = (a & 0x3F) * 128 + b;
  if (a & 0x40) v -= 8192;
  return v / 10.0L;
}

}  // namespace

// Built at the first call and the same object for every caller, so the bytes one device reads
// continue the frame another has begun.
TWeatherFrame& WeatherFrame() {
  static TWeatherFrame frame;
  return frame;
}

int WeatherSensorKind(int code) {
  if (code == 127) return 0;
  if (code < 0 || code > 111) return -1;
  if ((code >= 80 && code <= 87) || (code >= 96 && code <= 103)) return -1;
  if (code >= 104) return 12;
  if (code >= 88) return 11;
  // Only codes 0 to 79 get here, where each run of eight is one kind: 75 / 8 + 1 gives kind 10 at
  // address 3.
  return code / 8 + 1;
}

int WeatherKindFirstCode(int kind) {
  // A kind outside the table, such as the -1 of WeatherSensorKind, falls back to kind 1 and so to
  // code 0.
  return kFirstCodes[kind >= 0 && kind < kKindCount ? kind : 1];
}

// Low bytes are added without a mask, so the caller must pass values below 128, as Decode does; a
// set top bit would spill into the high part.
std::vector<Extended> DecodeWeatherFrame(int code, const std::array<uint8_t, 5>& d) {
  int kind = WeatherSensorKind(code);
  switch (kind) {
    case 0:
      return {(Extended)(d[0] & 7), (Extended)(d[1] & 7), (Extended)(d[2] & 7),
              (Extended)(d[3] & 7), (Extended)(d[4] & 7)};
    case 1:
    case 2: return {Tenths(d[0], d[1])};
    case 3:
    case 4: return {Tenths(d[0], d[1]), (Extended)d[2]};
    case 5:
    case 6: return {(Extended)((d[0] & 0x0F) * 128 + d[1])};
    case 7:
    case 8:
      // Pin order is speed, direction, variation, so the third byte's two bits go last although
      // they arrive before the direction.
      return {Tenths(d[0], d[1]), (Extended)((d[3] & 0x7F) * 128 + d[4]), (Extended)(d[2] & 3)};
    case 9:
    case 10: {
      // Same 13-bit signed form as in Tenths, but in whole units, hence not divided by ten.
      int p = (d[3] & 0x3F) * 128 + d[4];
      if (d[3] & 0x40) p -= 8192;
      return {Tenths(d[0], d[1]), (Extended)d[2], (Extended)p};
    }
    case 11:
    case 12: {
      // The low two bits of the third byte pick the multiplier: data bytes 1, 2, 2 give 130 * 100
      // = 13000.
      static constexpr int kFactor[4] = {1, 10, 100, 1000};
      return {(Extended)((d[0] & 0x7F) * 128 + d[1]) * kFactor[d[2] & 3]};
    }
    default: return {};
  }
}

// ---- the port ---------------------------------------------------------------------------

namespace {
// Any byte after a whole frame ends it for every listener, so bytes between frames are never
// read with the last frame's data.
constexpr TExchangeRow kWeatherExchange{
    .Frame = {.Length = 8, .StartBytes = "\x02"}, .ReadMax = 1, .Receiver = &WeatherFrame};
}  // namespace

TWettersensorInPort::TWettersensorInPort() : TExchangePort(kWeatherExchange) {
  SetIsInput(true);
  // SetSensorCode returns at once for an unchanged code, so the field must differ from 0 here or
  // the new port would get neither name nor pins.
  SensorCode = 1;
  SetSensorCode(0);
}

void TWettersensorInPort::SetSensorCode(int code) {
  if (code == SensorCode) return;
  SensorCode = (uint8_t)code;
  // The old pins go before the kind is tested: a code of no kind leaves the port without pins and
  // under its former name.
  ClearPins();
  int kind = WeatherSensorKind(code);
  if (kind < 0) return;
  Name = ByLanguage(kPortNames[kind][0], kPortNames[kind][1], kPortNames[kind][2]);
  auto temperature = [this] {
    AddPin(ByLanguage("Temperatur", "Temperature", "Temp\xE9rature"), "T", -30, 70, false);
  };
  auto humidity = [this] {
    AddPin(ByLanguage("Feuchte", "Humidity", "Humidit\xE9"), ByLanguage("F", "H", "H"), 0, 100,
           false);
  };
  switch (kind) {
    case 0:
      AddPin(ByLanguage("Hauscode", "ID", "ID"), ByLanguage("C", "I", "I"), 0, 7, false);
      AddPin(ByLanguage("Typ", "Type", "Type"), "T", 0, 7, false);
      AddPin(ByLanguage("Gruppe", "Group", "Groupe"), "G", 0, 7, false);
      AddPin(ByLanguage("Adresse", "Address", "Addresse"), "A", 0, 7, false);
      AddPin(ByLanguage("Befehl", "Command", "Commande"), ByLanguage("B", "C", "C"), 0, 7, false);
      break;
    case 1:
    case 2: temperature(); break;
    case 3:
    case 4:
      temperature();
      humidity();
      break;
    case 5:
    case 6: AddPin(ByLanguage("Z\xE4hlerstand", "Counter", "Compteur"), "Z", 0, 4095, false); break;
    case 7:
    case 8:
      AddPin(ByLanguage("Geschwindigkeit", "Velocity", "V\xE9locit\xE9"), "V", 0, 500, false);
      AddPin(ByLanguage("Richtung", "Direction", "Direction"), ByLanguage("W", "D", "D"), 0, 360,
             false);
      AddPin(ByLanguage("Schwankungsbreite", "Variation", "Variation"), ByLanguage("D", "R", "R"),
             0, 3, false);
      break;
    case 9:
    case 10:
      temperature();
      humidity();
      AddPin(ByLanguage("Luftdruck", "Pressure", "Pression"), "P", 0, 0, false);
      break;
    case 11:
      AddPin(ByLanguage("Helligkeit", "Luminocity", "Luminosit\xE9"), ByLanguage("H", "L", "L"), 0,
             0, false);
      break;
    case 12:
      AddPin(ByLanguage("Strahlungsleistung", "Radiation", "Radiation"), "P", 0, 0, false);
      break;
  }
  SetIsInput(true);
}

TFrameValues TWettersensorInPort::Decode(std::string_view frame) const {
  auto byte = [&](size_t i) { return uint8_t(frame[i] & 0x7F); };
  // The end byte is compared with all eight bits, code and data with seven. An empty result means
  // that the telegram has nothing for this port, be it malformed or from another sensor.
  if (frame.size() != 8 || (uint8_t)frame[7] != 0x03 || byte(1) != SensorCode) return {};
  return InPinOrder(DecodeWeatherFrame(SensorCode, {byte(2), byte(3), byte(4), byte(5), byte(6)}));
}

// ---- the device -------------------------------------------------------------------------

const TDeviceClass TWettersensor::Row{
    .Name = "TWettersensor",
    .TypeName = {"ELV\rWettersensor", "ELV\rWeather sensor", "ELV\rCapteur m\xE9t\xE9o"},
    .LibraryPage = "elv.bib",
    .Prefix = "W-",
    .Label = {"W"},
    .DeviceName = {"ELV-Wettersensor", "ELV weather sensor", "Capteur m\xE9t\xE9o ELV"},
    .Create = &ConstructDevice<TWettersensor>,
    .ComField = TComField::Byte,
};

TWettersensor::TWettersensor() : TSerialInterface(Row) { AddPort<TWettersensorInPort>(); }

// Decode compares seven-bit codes, so a stored 255 could not match a telegram; 127 is the value
// the remote control sends.
void TWettersensor::LoadSensorCode(int code) { InPort().SetSensorCode(code == 255 ? 127 : code); }

void TWettersensor::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b19200, .Parity = TParity::Odd, .Stop = TStopBits::_2});
}

void TWettersensor::ApplySensorSelection() {
  // Without both rows there is no choice to apply; this also covers changes reported while the
  // dialog is being built or taken down.
  if (!kindRow_ || !addressRow_) return;
  int code = WeatherKindFirstCode(kindRow_->ItemIndex());
  SetSensorCode(code, addressRow_->Value());
  SetPinEditorPorts();
  // The remote control has the single code 127, so an address would have no effect.
  addressRow_->SetEnabled(code != 127);
}

// The result is used as a row index, so the -1 for a code of no kind is raised to 0.
int TWettersensor::SensorKind() const {
  int code = SensorCode();
  return code == 127 ? 0 : std::max(WeatherSensorKind(code), 0);
}

void TWettersensor::SetSensorKind(int kind) {
  // Keeps the address while the kind changes: from code 75 to kind 1 gives 0 + 3. Coming from the
  // remote control the address is 7, as 127 & 7 is 7.
  SetSensorCode(WeatherKindFirstCode(kind), SensorAddress());
}

void TWettersensor::SetSensorAddress(int address) {
  SetSensorCode(WeatherKindFirstCode(SensorKind()), address);
}

void TWettersensor::SetSensorCode(int firstCode, int address) {
  TWettersensorInPort& port = InPort();
  port.SetSensorCode(firstCode);
  // The mask keeps the sum within the kind's eight codes: 72 with address 3 gives 75, and address
  // 9 counts as 1. With address 0 the second call finds the code unchanged and does nothing.
  if (firstCode != 127) port.SetSensorCode(firstCode + (address & 7));
}

// The code is shown as the kind and the address it stands for; the pins follow both at once.
const TFieldTable<TWettersensor>& TWettersensor::Fields() {
  using F = TFieldOf<TWettersensor>;
  using T = TWettersensor;
  static const TFieldTable<T> table{
      F::Integer("SensorCode", &T::SensorCode, &T::LoadSensorCode),
      F::DialogOnly("SensorKind", &T::SensorKind, &T::SetSensorKind)
          .ComboRow(
              "Sensor",
              [] {
                // There are three language columns; a higher language number gets the German one.
                int lang =
                    ProgramSettings().CurrentLanguage <= 2 ? ProgramSettings().CurrentLanguage : 0;
                return std::vector<std::string>(kKindItems[lang], kKindItems[lang] + kKindCount);
              },
              0)
          .CaptionFrom([] { return std::string(ByLanguage("Sensor", "Sensor", "Sonde")); }),
      F::DialogOnly("SensorAddress", &T::SensorAddress, &T::SetSensorAddress)
          .SpinRow("Adresse", 0, 7, 50),
  };
  return table;
}

void TWettersensor::getKonfigData() {
  TSerialInterface::getKonfigData();
  SetPinEditorPorts();
  // Cleared before the early return, so that no pointers to rows of an earlier dialog remain when
  // this one gets none.
  kindRow_ = nullptr;
  addressRow_ = nullptr;
  if (StandaloneMode || RuntimeMode) return;
  kindRow_ = &static_cast<TComboProp&>(AddKonfigRow(Fields(), "SensorKind"));
  addressRow_ = &static_cast<TSpinProp&>(AddKonfigRow(Fields(), "SensorAddress"));
  // Either row recomputes the whole code from both, so the handlers are set only once both rows
  // exist.
  kindRow_->OnChange = [this](TProp&) { ApplySensorSelection(); };
  addressRow_->OnChange = [this](TProp&) { ApplySensorSelection(); };
  // Run once by hand to bring pins and the enabled state of the address row in line with the rows
  // before the first change.
  ApplySensorSelection();
}

void TWettersensor::setKonfigData() {
  // Dropped before the base class takes over, so a change reported from then on ends at the null
  // test in ApplySensorSelection.
  kindRow_ = nullptr;
  addressRow_ = nullptr;
  TSerialInterface::setKonfigData();
}

void TWettersensor::RecordFields(TRecordFields& f) {
  // The sensor code stands ahead of the serial base's fields; reading and writing both go through
  // this order.
  f.Fields(*this, Fields());
  TSerialInterface::RecordFields(f);
}
