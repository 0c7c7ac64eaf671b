/*
 * Turns pin values into text commands for two laboratory supplies and, for the second one, reads
 * measurements back into pins. Each control port remembers what it last sent and sends a command
 * only when a pin differs, followed by a Delay so that the supply can keep up. A start sets those
 * memories to values that match no normal pin state and runs one step at once, so the supply
 * receives the complete set of values. The second device steps its control and status ports in
 * turn, and the status port stays on one query until a usable answer has been parsed.
 */
#include "drivers/serial/IO_PowerSupply.h"

#include <algorithm>

#include "core/Geometry.h"  // RoundHalfEven
#include "services/DecimalText.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// Far above the largest maximum given to a pin here (35), so the first comparison after a start
// finds a difference and the value is sent.
constexpr Extended kUnsent = 2147483647.0L;

// The two lists run in parallel: the n-th maximum belongs to the n-th name, so both must have the
// same length.
void AddPins(TIOPort& port, std::initializer_list<std::array<const char*, 4>> names,
             std::initializer_list<Extended> maxima) {
  auto m = maxima.begin();
  for (const auto& n : names) port.AddPin(ByLanguage(n[0], n[1], n[2]), n[3], 0, *m++, false);
}
}  // namespace

std::string Digi35Number(Extended value) {
  long long n = (long long)RoundHalfEven(value * 10);
  // The sign is set aside before the padding, so that the zeros fall between the minus and the
  // digits: -0.5 gives n = -5, then "005", then "-005".
  std::string s = std::to_string(n < 0 ? -n : n);
  while (s.size() < 3) s.insert(s.begin(), '0');
  return n < 0 ? "-" + s : s;
}

std::string MotechNumber(Extended value) {
  std::string s = GeneralText(value, 15, 0);
  // The command needs a decimal point whatever separator the text carries: "12,5" goes out as
  // "12.5".
  std::replace(s.begin(), s.end(), ',', '.');
  if (s.find_first_of("EeIN") != std::string::npos) return std::string();
  return s;
}

// ---- Voltcraft DIGI 35 CPU ----------------------------------------------------------------

const TDeviceClass TVoltcraft_Digi35CPU::Row{
    .Name = "TVoltcraft_Digi35CPU",
    .TypeName = {"Voltcraft\rDIGI 35 CPU"},
    .LibraryPage = "Conrad.bib",
    .Prefix = "PS",
    .Label = {"DIGI 35"},
    .DeviceName = {"Voltcraft DIGI 35 CPU"},
    .Create = &ConstructDevice<TVoltcraft_Digi35CPU>,
    .ComField = TComField::Byte,
};

TVoltcraft_Digi35CPUStatusPort::TVoltcraft_Digi35CPUStatusPort() {
  Name = ByLanguage("Steuerport", "Control port", "Contr\xF4le port");
  AddPins(*this,
          {{"Ausgangsspannung", "Output voltage", "Tension sortie", "U"},
           {"Strombegrenzung", "Current control", "Contr\xF4le amp\xE9rage", "I"},
           {"Tastaturentriegelung", "Keyboard enable", "Clavier actif", "EN"}},
          {35, 2.5L, 5});
  SetIsInput(false);
}

void TVoltcraft_Digi35CPUStatusPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TCate& c = *Comm;
  Extended u = Pins[0]->GetValue();
  if (u != LastVoltage) {
    // Only the text is clamped; the memory keeps the raw pin value. A pin at 40 sends "V350" and
    // stores 40, so a further move to 50 sends "V350" once more.
    SendText(c, "V" + Digi35Number(std::clamp(u, 0.0L, 35.0L)) + "\r\n");
    LastVoltage = u;
    Delay(75);
  }
  Extended i = Pins[1]->GetValue();
  if (i != LastCurrent) {
    // The current goes out in hundredths: it is clamped in pin units, multiplied by 10 here and by
    // 10 again in Digi35Number, so 1.25 becomes 12.5 and then "C125".
    SendText(c, "C" + Digi35Number(std::clamp(i, 0.0L, 2.5L) * 10) + "\r\n");
    LastCurrent = i;
    Delay(75);
  }
  int enabled = Pins[2]->GetBool() ? 1 : 0;
  if (enabled != LastKeyboard) {
    LastKeyboard = enabled;
    SendText(c, enabled ? "E\r" : "L\r");
    Delay(75);
  }
}

void TVoltcraft_Digi35CPUStatusPort::SimStart() {
  TSerialPort::SimStart();
  if (!HasCom(*this)) return;
  Comm->SetRTS(false);
  Comm->SetDTR(false);
  // Must come before the step below, which then finds all three settings changed and sends them.
  LastVoltage = LastCurrent = kUnsent;
  LastKeyboard = -1;
  MachEsJetzt();
}

// The unlock goes out whatever the keyboard pin last asked for, and ahead of the base class's own
// stop.
void TVoltcraft_Digi35CPUStatusPort::SimStop() {
  // The keyboard is given back to the user.
  if (HasCom(*this)) SendText(*Comm, "E\r");
  TSerialPort::SimStop();
}

TVoltcraft_Digi35CPU::TVoltcraft_Digi35CPU() : TSerialInterface(Row) {
  BaseAddress = 0;
  AddPort<TVoltcraft_Digi35CPUStatusPort>();
}

void TVoltcraft_Digi35CPU::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b9600, .Stop = TStopBits::_1});
  CommOf().SetFlowControl(TFlowControl::fcNone);
}

// ---- MOTECH LPS-300 -----------------------------------------------------------------------

const TDeviceClass TMotech_LPS305::Row{
    .Name = "TMotech_LPS305",
    .TypeName = {"MOTECH LPS\r300 Serie", "MOTECH LPS\r300 Series", "S\xE9rie 300\rMOTECH LPS"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "LPS",
    .Label = {"MOTECH LPS-300 Serie", "MOTECH LPS-300 Series", "S\xE9rie MOTECH LPS-300"},
    .DeviceName = {"MOTECH LPS-300 Serie", "MOTECH LPS-300 Series", "S\xE9rie MOTECH LPS-300"},
    .Create = &ConstructDevice<TMotech_LPS305>,
    .ComField = TComField::Byte,
};

TMotech_LPS305ControlPort::TMotech_LPS305ControlPort() {
  Name = ByLanguage("Steuerregister", "Control register", "Registre cont\xF4le");
  // The voltage maximum is chosen once, when the port is built. The status port makes the same
  // choice, so set value and measured value share one scale.
  Extended v = ProgramSettings().CurrentLanguage == 0 ? 30 : 32;
  AddPins(*this,
          {{"Spannung V1(+)", "Voltage V1(+)", "Tension V1(+)", "V1+"},
           {"Spannung V2(-)", "Voltage V2(-)", "Tension V2(-)", "V2-"},
           {"Ausg\xE4nge ein/aus", "Output Enable",
            "Sortie activ\xE9"
            "e",
            "OE"},
           {"Strom I1", "Current I1", "Courant I1", "I1+"},
           {"Strom I2", "Current I2", "Courant I2", "I2-"},
           {"Tracking K1", "Tracking CH1", "Tracking CH1", "TR1"},
           {"Tracking K2", "Tracking CH2", "Tracking CH2", "TR2"},
           {"Digitalausgang 3.3 V", "Digital voltage 3.3 V", "Tension digitale 3.3 V", "VD3"},
           {"Digitalausgang 5 V", "Digital voltage 5 V", "Tension digitale 5 V", "VD5"},
           {"Signalton ein/aus", "Beeper enable", "Bip activ\xE9", "BPE"},
           {"CC Kompens. ein/aus", "CC output compensation", "Compensation sortie CC", "LOW"}},
          {v, v, 5, 2.5L, 2.5L, 5, 5, 5, 5, 5, 5});
  SetIsInput(false);
}

void TMotech_LPS305ControlPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TCate& c = *Comm;
  // Sends one numeric setting if its pin moved, for example "VSET1 12.5" and CR. The pin value is
  // not clamped here, unlike in the DIGI 35 port.
  auto value = [&](int pin, Extended& last, const char* command) {
    Extended x = Pins[(size_t)pin]->GetValue();
    if (x == last) return;
    last = x;
    SendText(c, std::string(command) + " " + MotechNumber(x) + "\r");
    Delay(100);
  };
  // Sends one switch setting if its code changed. The codes below run from 0 to 3, so the -1 set
  // at start differs from each of them.
  auto state = [&](int code, int& last, const char* text) {
    if (code == last) return false;
    last = code;
    SendText(c, std::string(text) + "\r");
    Delay(80);
    return true;
  };
  value(0, LastV1, "VSET1");
  value(1, LastV2, "VSET2");
  int oe = Pins[2]->GetBool() ? 1 : 0;
  // Has to be worked out before state() overwrites LastOutput. After a start LastOutput is -1, so
  // outputs that are on from the beginning count as switched on too.
  bool switchedOn = oe != LastOutput && oe == 1;
  state(oe, LastOutput, oe ? "OUT1" : "OUT0");
  value(3, LastI1, "ISET1");
  value(4, LastI2, "ISET2");
  // The two pins form a code from 0 to 3. Both on give 3, which sends TRACK0 like 0 does but is
  // remembered as a state of its own, so going from 3 to 0 sends TRACK0 again.
  int track = (Pins[5]->GetBool() ? 1 : 0) + (Pins[6]->GetBool() ? 2 : 0);
  state(track, LastTracking, track == 1 ? "TRACK1" : track == 2 ? "TRACK2" : "TRACK0");
  // Coded like the tracking pins: 1 selects 3.3 V, 2 selects 5 V, and 0 or 3 sends VDD0.
  int vdd = (Pins[7]->GetBool() ? 1 : 0) + (Pins[8]->GetBool() ? 2 : 0);
  // The supply forgets its digital output when the outputs go on.
  if (switchedOn) LastDigital = -1;
  state(vdd, LastDigital, vdd == 1 ? "VDD3" : vdd == 2 ? "VDD5" : "VDD0");
  int beep = Pins[9]->GetBool() ? 1 : 0;
  state(beep, LastBeeper, beep ? "BEEP1" : "BEEP0");
  int low = Pins[10]->GetBool() ? 1 : 0;
  state(low, LastLow, low ? "LOWA1" : "LOWA0");
}

void TMotech_LPS305ControlPort::SimStart() {
  TSerialPort::SimStart();
  if (!HasCom(*this)) return;
  LastV1 = LastV2 = LastI1 = LastI2 = kUnsent;
  LastOutput = LastTracking = LastDigital = LastBeeper = LastLow = -1;
  MachEsJetzt();
}

TMotech_LPS305StatusPort::TMotech_LPS305StatusPort() {
  Name = ByLanguage("Statusregister", "Status register", "Registre \xE9tat");
  Extended v = ProgramSettings().CurrentLanguage == 0 ? 30 : 32;
  AddPins(*this,
          {{"Spannung V1(+)", "Voltage V1(+)", "Tension V1(+)", "V1+"},
           {"Spannung V2(-)", "Voltage V2(-)", "Tension V2(-)", "V2-"},
           {"CC/CV Modus K1", "CC/CV Mode CH1", "CC/CV Mode CH1", "CC1"},
           {"CC/CV Modus K2", "CC/CV Mode CH2", "CC/CV Mode CH2", "CC2"},
           {"Tracking K1", "Tracking CH1", "Tracking CH1", "TR1"},
           {"Tracking K2", "Tracking CH2", "Tracking CH2", "TR2"},
           {"Digitalausgang ein/aus", "Digital output enabled",
            "Sortie digital activ\xE9"
            "e",
            "VDE"},
           {"Digitalausgang 3.3 V/5 V", "Digital voltage 3.3 V/5 V", "Tension digitale 3.3 V/5 V",
            "VD3"},
           {"Ausgang ein/aus", "Output enabled",
            "Sortie activ\xE9"
            "e",
            "OE"},
           {"Digital \xDC"
            "berlast",
            "Digital overload", "Surcharge digitale", "DOL"},
           {"L\xFC"
            "fter ein/aus",
            "Fan on/off", "Ventilateur on/off", "FAN"},
           {"Signalton ein/aus", "Beeper enabled", "Bip activ\xE9", "BPE"},
           {"CC Kompens. ein/aus", "CC output compensation", "Compensation sortie CC", "CCC"}},
          {v, v, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5});
  SetIsInput(true);
}

void TMotech_LPS305StatusPort::SimStart() {
  TSerialPort::SimStart();
  // Text left from an earlier run must not be taken for the answer to the first new query. Phase
  // keeps its value, so the polling goes on where it stood.
  AnswerPending = false;
  Received.clear();
}

// One query per call, then a fixed wait, then whatever has arrived is cut into lines. An
// incomplete line stays in Received and is finished by a later call.
void TMotech_LPS305StatusPort::MachEsJetzt() {
  if (!HasCom(*this)) return;
  TCate& c = *Comm;
  static const char* const kQueries[] = {"VOUT1\r", "VOUT2\r", "STATUS\r"};
  SendText(c, kQueries[Phase]);
  Delay(150);
  AnswerPending = true;
  Received += ReadWaiting(c);
  std::string line;
  while (TakeLine(Received, line)) HandleLine(line);
  // A supply that never ends its line cannot fill the memory.
  if (Received.size() > 1000) Received.erase(0, Received.size() - 1000);
}

void TMotech_LPS305StatusPort::HandleLine(const std::string& line) {
  // The first line after a query uses up the flag, whatever it holds; further lines of the same
  // batch are dropped until the next query sets it again.
  bool pending = AnswerPending;
  AnswerPending = false;
  if (!pending || line.empty() || line.find("ERROR") != std::string::npos ||
      line.find("OK") != std::string::npos)
    return;
  // A line that is no number is garbage: the same query goes out again.
  if (Phase < 2) {
    long double v = 0;
    if (!ParseDecimal(line, v)) return;
    // Phase serves as query number and pin index alike: VOUT1 fills pin 0 and VOUT2 fills pin 1.
    Pins[(size_t)Phase]->SetValue(v);
    ++Phase;
    return;
  }
  long word = 0;
  if (!ParseInteger(line, word)) return;
  // Pairs of status bit and pin. Bits 2 and 3 are left out because they form one number, decoded
  // below. The word 73 has bits 0, 3 and 6 set: pins 2 and 8 go on, and the tracking number is 2,
  // which sets pin 4.
  static const int kBitPins[][2] = {{0, 2}, {1, 3},  {4, 6},  {5, 7},  {6, 8},
                                    {7, 9}, {8, 10}, {9, 11}, {10, 12}};
  for (const auto& bp : kBitPins) Pins[(size_t)bp[1]]->SetBool(((word >> bp[0]) & 1) != 0);
  int track = (int)((word >> 2) & 3);
  Pins[4]->SetBool(track == 2);
  Pins[5]->SetBool(track == 3);
  Phase = 0;
}

TMotech_LPS305::TMotech_LPS305() : TSerialInterface(Row) {
  BaseAddress = 0;
  // The order of the two ports is what Turn counts on: index 0 is the control port, index 1 the
  // status port.
  AddPort<TMotech_LPS305ControlPort>();
  AddPort<TMotech_LPS305StatusPort>();
}

void TMotech_LPS305::InitComm() { ApplyLine(CommOf(), {.Baud = TBaudRate::b2400}); }

void TMotech_LPS305::MachEsJetzt() {
  TIOPort& port = *Ports[(size_t)Turn];
  // A busy port keeps its turn. Turn flips only after a port's step has returned, so set commands
  // and queries alternate on the shared line.
  if (port.Busy) return;
  port.MachEsJetzt();
  Turn = 1 - Turn;
}
