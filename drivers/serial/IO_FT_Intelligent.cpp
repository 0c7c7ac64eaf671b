#include "drivers/serial/IO_FT_Intelligent.h"

#include "drivers/serial/SerialDevice.h"
#include "hardware/HardwareClock.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr uint32_t kPollGapMs = 20;  // polls need more than this between them
}

// ---- ports ----------------------------------------------------------------------------------

TFT_IntelligentDOutPort::TFT_IntelligentDOutPort(int first) {
  bool extension = first > 1;
  Name = extension ? ByLanguage("Motorausg\xE4nge (Extension)", "Motor outputs (Extension)",
                                "Sorties moteurs (Extension)")
                   : ByLanguage("Motorausg\xE4nge", "Motor outputs", "Sorties moteurs");
  ClearPins();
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

void TFT_IntelligentDOutPort::SendCommand(TCate& c) {
  Command = Command == 0xC5 ? 0xC9 : 0xC5;
  uint8_t bytes[2] = {Command, MotorByte()};
  c.SendBytes(bytes, 2);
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

TFT_IntelligentExtensionDInPort::TFT_IntelligentExtensionDInPort() : TFT_IntelligentDInPort(9) {}

TFT_IntelligentExtensionDOutPort::TFT_IntelligentExtensionDOutPort() : TFT_IntelligentDOutPort(5) {
  Command = 0xC6;
}

void TFT_IntelligentExtensionDOutPort::SendCommand(TCate& c) {
  Command = Command == 0xC6 ? 0xCA : 0xC6;
  uint8_t bytes[3] = {Command, BaseMotors, MotorByte()};
  c.SendBytes(bytes, 3);
}

TFT_IntelligentAInPort::TFT_IntelligentAInPort() {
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

void TFT_IntelligentAInPort::Take(uint8_t command, Word reading) {
  Command = command;
  Reading = reading;
  if (Pins.size() < 2) return;
  Pins[command == 0xC5 || command == 0xCA ? 1 : 0]->SetRaw(reading);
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
};

TFT_Intelligent::TFT_Intelligent(const TDeviceClass& row) : TSerialInterface(row) {
  AddPort<TFT_IntelligentDOutPort>();
  AddPort<TFT_IntelligentDInPort>();
  AddPort<TFT_IntelligentAInPort>();
}

TFT_Intelligent::TFT_Intelligent() : TFT_Intelligent(Row) {
  OutputCount = 8;
  RebuildPinList();
  BaseAddress = 0;
  PropagateBaseAddress();
}

TFT_IntelligentExtension::TFT_IntelligentExtension() : TFT_Intelligent(Row) {
  AddPort<TFT_IntelligentExtensionDOutPort>();
  AddPort<TFT_IntelligentExtensionDInPort>();
  std::swap(Ports[2], Ports[4]);
  OutputCount = 16;
  RebuildPinList();
  BaseAddress = 0;
  PropagateBaseAddress();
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
  ResetPins();
  TSerialInterface::SimStart();
}

void TFT_Intelligent::Send(TCate& c) { MotorPort().SendCommand(c); }

Word TFT_Intelligent::TakeAnswer(const uint8_t* a) {
  InputPort().SetPinsFromBits16(a[0]);
  return Word(a[1] * 256 + a[2]);
}

void TFT_IntelligentExtension::Send(TCate& c) {
  ExtensionMotorPort().BaseMotors = MotorPort().MotorByte();
  ExtensionMotorPort().SendCommand(c);
}

Word TFT_IntelligentExtension::TakeAnswer(const uint8_t* a) {
  InputPort().SetPinsFromBits16(a[0]);
  ExtensionInputPort().SetPinsFromBits16(a[1]);
  return Word(a[2] * 256 + a[3]);
}

void TFT_Intelligent::MachEsJetzt() {
  TCate& c = CommOf();
  if (c.Port() == NoPort || !c.IsOpen()) return;
  uint32_t now = (uint32_t)hwclock::TickCount();
  if (now - LastPoll <= kPollGapMs) return;
  LastPoll = now;
  if (c.PendingOutput() == 0) Send(c);
  int size = AnswerSize();
  if (c.PendingInput() <= size - 1) return;
  uint8_t answer[4] = {};
  if (c.ReceiveBytes(answer, size) < size) return;
  // Only a poll that read an answer moves EX or EY: in silence both keep their values.
  AnalogPort().Take(AnalogCommand(), TakeAnswer(answer));
}

void TFT_Intelligent::RecordFields(TRecordFields& f) {
  TSerialInterface::RecordFields(f);
  ComByteField(*this, f);
}
