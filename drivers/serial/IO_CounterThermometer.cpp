/*
 * Describes two polled instruments as exchange rows and turns their answer lines into pin values.
 * Each port hands its row to TExchangePort, which does the sending and collecting; the row names
 * the request, the end of the answer and the decoding function. A decoder returns pairs of pin
 * index and value, and an empty result for a line it does not accept. The pin indexes in the
 * decoders rely on the order in which the port constructors add their pins.
 */
#include "drivers/serial/IO_CounterThermometer.h"

#include <cmath>

#include "services/Formats.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

// ---- Voltcraft MXG-9810A ------------------------------------------------------------------

const TDeviceClass TVoltcraft_MXG9810A::Row{
    .Name = "TVoltcraft_MXG9810A",
    .TypeName = {"Voltcraft\rMXG-9810A"},
    .LibraryPage = "Conrad.bib",
    .Prefix = "MXG",
    .Label = {"MXG-9810A"},
    .DeviceName = {"Voltcraft MXG-9810A"},
    .Create = &ConstructDevice<TVoltcraft_MXG9810A>,
    .ComField = TComField::Byte,
};

namespace {
// "D" asks; the line is read at most every 200 ms; lines of another length answer nothing.
constexpr TExchangeRow kMxgExchange{
    .Request = "D",
    .Frame = {.EndBytes = "\r", .Skip = '\n', .Cap = 1000, .AnswerLength = 24},
    .ReadMax = 1000,
    .ReadWithRequest = true,
    .ReadEveryMs = 200,
    .OnlyAnswers = true,
    .Decode = &Mxg9810aPins};
}  // namespace

// Mxg9810aPins addresses these pins by position, 0 for the frequency to 4 for the attenuator, so a
// pin added or moved here must be matched there.
TVoltcraft_MXG9810AStatusPort::TVoltcraft_MXG9810AStatusPort() : TExchangePort(kMxgExchange) {
  Name = "Status";
  AddPin(ByLanguage("Frequenz", "Frequency", "Fr\xE9quence"), "FRQ", 0, 0, false);
  AddPin(ByLanguage("Torzeit", "Gate time", "Gate time"), "GT", 0, 10, false);
  AddPin(ByLanguage("Kanal A/B", "Channel A/B", "Canal A/B"), "A/B", 0, 5, false);
  AddPin(ByLanguage("Halten", "Hold", "Hold"), "HLD", 0, 5, false);
  AddPin(ByLanguage("Abschw\xE4"
                    "cher",
                    "Attenuator", "Att\xE9nuateur"),
         "ATT", 0, 5, false);
  SetIsInput(true);
}

// Reads fixed columns: 0 to 9 the value, 10 the unit prefix, 13 the channel, 15 and 16 the gate
// time, 17 to 19 the mode, 20 hold, 21 and 22 the attenuator.
TFrameValues Mxg9810aPins(std::string_view frame, size_t) {
  std::string line(frame.substr(0, frame.size() - 1));
  // The length is tested first, as substr(17, 3) would throw on a shorter line and the column
  // accesses below need all 23 characters. Modes other than "FRQ" give no reading.
  if (line.size() != 23 || line.substr(17, 3) != "FRQ") return {};
  long double value = 0, gate = 0;
  // A value or gate time that is no number is garbage, never a reading.
  if (!ParseDecimal(line.substr(0, 10), value) || !ParseDecimal(line.substr(15, 2), gate))
    return {};
  int e = 0;
  // Scales the value to the unit without prefix: 12.5 with 'M' becomes 12.5 * 10^6 = 12500000. A
  // blank or another character leaves it unscaled.
  switch (line[10]) {
    case 'G': e = 9; break;
    case 'K': e = 3; break;
    case 'M': e = 6; break;
    default: e = 0;
  }
  auto flag = [](bool b) { return b ? 5.0L : 0.0L; };
  // The flags become 5 V or 0 V. Channel A gives 5 V and any other letter 0 V; the attenuator pin
  // is high when either channel's letter is present.
  return {{0, value * std::pow(10.0L, (long double)e)},
          {1, gate},
          {2, flag(line[13] == 'A')},
          {3, flag(line[20] == 'H')},
          {4, flag(line[21] == 'A' || line[22] == 'B')}};
}

TVoltcraft_MXG9810A::TVoltcraft_MXG9810A() : TSerialInterface(Row) {
  AddPort<TVoltcraft_MXG9810AStatusPort>();
}

void TVoltcraft_MXG9810A::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b9600, .Multimeter = true});
}

// ---- Dostmann P500 ------------------------------------------------------------------------

const TDeviceClass TP500::Row{
    .Name = "TP500",
    .TypeName = {"Dostmann\rThermometer", "Dostmann\rthermometer", "Thermom\xE8tre\rDostmann"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "TMP-",
    .Label = {"TMP"},
    .DeviceName = {"Dostmann Thermometer", "Dostmann thermometer", "Thermom\xE8tre Dostmann"},
    .Create = &ConstructDevice<TP500>,
    .ComField = TComField::Byte,
};

TFrameValues P500Pins(std::string_view frame, size_t) {
  long double t = 0;
  // A line that is no temperature changes nothing.
  if (frame.ends_with('\n')) frame.remove_suffix(1);
  // The exchange has already dropped the CR, so "23.4" and its LF arrive here and set pin 0 to
  // 23.4. An overlong line has no LF to remove, which is why the removal above is conditional.
  if (!ParseDecimal(std::string(frame), t)) return {};
  return {{0, t}};
}

namespace {
// "A" once a second, answered or not; the answer line is taken one byte per step (CR dropped,
// at most 100 characters kept).
constexpr TExchangeRow kP500Exchange{
    .Request = "A",
    .Frame = {.EndBytes = "\n", .Skip = '\r', .Cap = 100, .Overflow = TFrameOverflow::KeepHead},
    .ReadMax = 1,
    .RequestEveryMs = 1000,
    .Decode = &P500Pins};
}  // namespace

// One pin only, index 0, which is where P500Pins puts the temperature.
TP500InPort::TP500InPort() : TExchangePort(kP500Exchange) {
  Name = ByLanguage("Temperaturf\xFChler", "Temperature sensors", "Capteurs de temp\xE9rature");
  AddPin(ByLanguage("Temperatur 1", "Temperature 1", "Temp\xE9rature 1"), "T1", 0, 5, false);
  SetIsInput(true);
}

TP500::TP500() : TSerialInterface(Row) { AddPort<TP500InPort>(); }

void TP500::InitComm() { ApplyLine(CommOf(), {.Baud = TBaudRate::b2400, .Stop = TStopBits::_2}); }

void TP500::SimStart() {
  TSerialInterface::SimStart();
  // The two lines are set after the base start and only when the port has a COM, so CommOf() is
  // not used for them without one. RTS stays on and DTR off from here.
  if (!HasCom(InPort())) return;
  CommOf().SetRTS(true);
  CommOf().SetDTR(false);
}
