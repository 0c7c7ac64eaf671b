/*
 * Polls the interface by request and answer. Each poll of the analog port asks the device for a
 * command, which flips the motor port's command byte and adds the motor bits, and the answer goes
 * back through the device to be split into input bits and one analog reading. The command byte
 * sent last is the state both halves share: it tells which analog input the answer belongs to, so
 * an answer must be decoded before the next command is built. The extension device overrides the
 * command, input and port lookups, so the same analog port serves both devices.
 */
#include "drivers/serial/IO_FT_Intelligent.h"

#include "drivers/serial/SerialDevice.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
// A poll in the first step and then every 21 ms, answered or not (a command waits while the line
// still sends); the line is read with the poll, a whole answer only.
constexpr TExchangeRow kPoll{.BuildsRequest = true,
                             .Frame = {.Length = 3},
                             .ReadMax = 3,
                             .ReadEveryMs = 21,
                             .RequestEveryMs = 21,
                             .WaitWhole = true,
                             .SendWhenIdle = true,
                             .RequestAtStart = true};
// One byte longer than the plain poll: two bytes of digital inputs and then the two of the analog
// reading, where the plain answer has one and two.
constexpr TExchangeRow kExtensionPoll{.BuildsRequest = true,
                                      .Frame = {.Length = 4},
                                      .ReadMax = 4,
                                      .ReadEveryMs = 21,
                                      .RequestEveryMs = 21,
                                      .WaitWhole = true,
                                      .SendWhenIdle = true,
                                      .RequestAtStart = true};
}  // namespace

// ---- ports ----------------------------------------------------------------------------------

TFT_IntelligentDOutPort::TFT_IntelligentDOutPort(int first) {
  bool extension = first > 1;
  Name = extension ? ByLanguage("Motorausg\xE4nge (Extension)", "Motor outputs (Extension)",
                                "Sorties moteurs (Extension)")
                   : ByLanguage("Motorausg\xE4nge", "Motor outputs", "Sorties moteurs");
  ClearPins();
  // The order of the AddPin calls sets the motor bits: motor n has its left pin at bit 2 * (n -
  // first) and its right pin one above. With first = 1, M2R is pin 3 and so 0x08 in the motor
  // byte.
  for (int n = first; n < first + 4; ++n) {
    std::string m = std::to_string(n);
    std::string motor = ByLanguage("Motor ", "Motor ", extension ? "Moteur " : "Motor ") + m;
    std::string left = motor + ByLanguage(" links", " left", extension ? " left" : " gauche");
    std::string right = motor + ByLanguage(" rechts", " right", extension ? " right" : " droite");
    AddPin(left, "M" + m + "L", 0, 5.0L, false);
    AddPin(right, "M" + m + "R", 0, 5.0L, false);
  }
  SetIsInput(false);
}

std::string TFT_IntelligentDOutPort::NextCommand() {
  // The flip comes before the send, so Command afterwards holds the byte that went out, which
  // Decode needs. From the initial C5 the first poll sends C9; with just M1L on, that is C9 01.
  Command = Command == 0xC5 ? 0xC9 : 0xC5;
  return {(char)Command, (char)MotorByte()};
}

TFT_IntelligentDInPort::TFT_IntelligentDInPort(int first) {
  Name = first > 1 ? ByLanguage("Digitaleing\xE4nge (Extension)", "Digital inputs (Extension)",
                                "Entr\xE9"
                                "es digitales (Extension)")
                   : ByLanguage("Digital-Eing\xE4nge", "Digital inputs",
                                "Entr\xE9"
                                "es digitales");
  ClearPins();
  for (int n = first; n < first + 8; ++n)
    AddPin(ByLanguage("Digitaleingang E", "Digital input E",
                      "Entr\xE9"
                      "e digitale E") +
               std::to_string(n),
           "E" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

// Inputs E9 to E16, numbered on from the eight of the interface.
TFT_IntelligentExtensionDInPort::TFT_IntelligentExtensionDInPort() : TFT_IntelligentDInPort(9) {}

TFT_IntelligentExtensionDOutPort::TFT_IntelligentExtensionDOutPort() : TFT_IntelligentDOutPort(5) {
  // Starts on this port's own pair of command bytes, so the first flip gives CA; from the
  // inherited C5 it would give C6.
  Command = 0xC6;
}

std::string TFT_IntelligentExtensionDOutPort::NextCommand() {
  // The motor byte of the interface goes before that of the extension. BaseMotors must be filled
  // in before this call, as TFT_IntelligentExtension::Command does.
  Command = Command == 0xC6 ? 0xCA : 0xC6;
  return {(char)Command, (char)BaseMotors, (char)MotorByte()};
}

// The device is still under construction when it creates this port, so the reference is just
// stored here and used from the first poll on.
TFT_IntelligentAInPort::TFT_IntelligentAInPort(TFT_Intelligent& device, const TExchangeRow& row)
    : TExchangePort(row), interface_(device) {
  Name = ByLanguage("Analog-Eing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
  ClearPins();
  TPin& ex = AddPin(ByLanguage("Analog EX [%]", "Analogue EX [%]", "Analogique EX [%]"), "EX", 0,
                    100, true);
  ex.RawMax = 1024;
  TPin& ey = AddPin(ByLanguage("Analog EY [%]", "Analogue EY [%]", "Analogique EY [%]"), "EY", 0,
                    100, true);
  ey.RawMax = 1024;
  SetIsInput(true);
}

// Each call flips the command byte, so it may run just once for a request that is really sent.
std::string TFT_IntelligentAInPort::BuildRequest() { return interface_.Command(); }

TFrameValues TFT_IntelligentAInPort::Decode(std::string_view a) const {
  TFrameValues values = interface_.Inputs(a);
  uint8_t command = interface_.AnalogCommand();
  // The reading is the last two bytes, high byte first. Counting from the end fits the 3-byte and
  // the 4-byte answer alike: an end of 02 00 gives 512. The row's WaitWhole keeps shorter answers
  // away from this indexing.
  Word reading = Word((uint8_t)a[a.size() - 2] * 256 + (uint8_t)a[a.size() - 1]);
  // Pin 1 is EY and pin 0 is EX, in the order the constructor added them; C9 and C6 lead to EX.
  values.push_back({command == 0xC5 || command == 0xCA ? 1u : 0u, (Extended)reading, true});
  return values;
}

// ---- devices --------------------------------------------------------------------------------

const TDeviceClass TFT_Intelligent::Row{
    .Name = "TFT_Intelligent",
    .TypeName = {"fischertechnik\rInterface 30402", "fischertechnik\rInterface 30402",
                 "fischertechnik\rInterface 30402"},
    .LibraryPage = "fischertechnik.bib",
    .Prefix = "FTI",
    .Label = {"fischertechnik 30402", "fischertechnik 30402", "fischertechnik 30402"},
    .DeviceName = {"ft-Intelligent Interface", "ft-Intelligent Interface",
                   "ft-Intelligent Interface"},
    .Create = &ConstructDevice<TFT_Intelligent>,
    .ComField = TComField::Byte,
};

const TDeviceClass TFT_IntelligentExtension::Row{
    .Name = "TFT_IntelligentExtension",
    .TypeName = {"fischertechnik\r30402 + 16554", "fischertechnik\r30402 + 16554",
                 "fischertechnik\r30402 + 16554"},
    .LibraryPage = "fischertechnik.bib",
    .Prefix = "FTIE",
    .Label = {"fischertechnik 30402 + 16554", "fischertechnik 30402 + 16554",
              "fischertechnik 30402 + 16554"},
    .DeviceName = {"ft-Interface + Extension", "ft-Interface + Extension",
                   "ft-Interface + Extension"},
    .Create = &ConstructDevice<TFT_IntelligentExtension>,
    .ComField = TComField::Byte,
};

TFT_Intelligent::TFT_Intelligent(const TDeviceClass& row, const TExchangeRow& exchange)
    : TSerialInterface(row) {
  // The accessors cast Ports[0], Ports[1] and Ports[2] to fixed types, so this order must stay as
  // it is.
  AddPort<TFT_IntelligentDOutPort>();
  AddPort<TFT_IntelligentDInPort>();
  AddPort<TFT_IntelligentAInPort>(*this, exchange);
}

TFT_Intelligent::TFT_Intelligent() : TFT_Intelligent(Row, kPoll) {}

TFT_IntelligentExtension::TFT_IntelligentExtension() : TFT_Intelligent(Row, kExtensionPoll) {
  AddPort<TFT_IntelligentExtensionDOutPort>();
  AddPort<TFT_IntelligentExtensionDInPort>();
  // The base constructor left the analog port at index 2, with the extension's outputs at 3 and
  // its inputs at 4. The swap puts the inputs at 2 and the analog port at 4, where this class's
  // accessors cast them; without it both casts would hit the wrong type.
  std::swap(Ports[2], Ports[4]);
}

void TFT_Intelligent::InitComm() {
  TCate& c = CommOf();
  c.SetBaudRate(TBaudRate::b9600);
  c.SetDatabits(TDataBits::_8);
  c.Multimeter = false;
  c.SetParity(TParity::None);
  c.SetStopbits(TStopBits::_1);
}

void TFT_Intelligent::SimStart() {
  // The reset comes before the base start, so the first poll takes its motor bits from reset pins.
  ResetPins();
  TSerialInterface::SimStart();
}

TFrameValues TFT_Intelligent::Inputs(std::string_view a) {
  return BitsToPins((uint8_t)a[0], InputPort().Pins.size(), &InputPort());
}

std::string TFT_IntelligentExtension::Command() {
  // Copies the interface's motor bits afresh for each poll. With M1L and M5R on, the first command
  // is CA 01 02. The interface's own motor port is never asked for a command here, so its Command
  // stays unchanged and AnalogCommand reads the extension port's instead.
  ExtensionMotorPort().BaseMotors = MotorPort().MotorByte();
  return ExtensionMotorPort().NextCommand();
}

TFrameValues TFT_IntelligentExtension::Inputs(std::string_view a) {
  // Byte 0 is decoded as on the plain interface and byte 1 holds E9 to E16; both sets carry their
  // target port, as one analog port delivers them all.
  TFrameValues values = TFT_Intelligent::Inputs(a);
  TFrameValues more =
      BitsToPins((uint8_t)a[1], ExtensionInputPort().Pins.size(), &ExtensionInputPort());
  values.insert(values.end(), more.begin(), more.end());
  return values;
}

void TFT_Intelligent::MachEsJetzt() {
  TCate& c = CommOf();
  // Just the analog port is stepped: its poll carries the motor bits out and brings the digital
  // inputs in, so the other ports need no step of their own.
  if (c.Port() == NoPort || !c.IsOpen()) return;
  // Only a poll that read an answer moves EX or EY: in silence both keep their values.
  AnalogPort().MachEsJetzt();
}
