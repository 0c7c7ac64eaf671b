/*
 * Shows game controllers as input ports, for a joystick and for a gamepad with more axes and a
 * direction pad. BaseAddress holds no I/O address here but the controller's number, counted from
 * 1, with 0 for none. Each port calls Start when a run begins and asks Due in each pass, which
 * refreshes State no more than once per kPollMs; the pins change only when Due returns true. The
 * dialog offers the controllers found and turns the chosen entry into that number.
 */
#include "drivers/port/Io_joyst.h"

#include <algorithm>

#include "hardware/HardwareClock.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr uint32_t kPollMs = 25;

// Cut to 32 bits; the unsigned subtraction in Due still gives the right interval when the count
// wraps.
uint32_t Tick() { return uint32_t(hwclock::TickCount()); }

void AddAxis(TIOPort& port, const std::string& name, const std::string& shortName) {
  TPin& p = port.AddPin(name, shortName, -100.0L, 100.0L, true);
  // The raw range 0..65535 spans -100 to 100, so a centred axis shows about 0.
  p.RawMax = 65535;
}

// Raw axis values as the pins show them; Y grows upwards.
void SetAxes(TIOPort& port, const joystick::TJoyState& s,
             std::initializer_list<joystick::TAxis> axes) {
  // Pins are filled in the order of the list, so the port needs at least as many pins as axes,
  // added in the same order.
  size_t i = 0;
  for (joystick::TAxis a : axes) port.Pins[i++]->SetRaw(Word(s.Axes[size_t(a)] & 0xFFFF));
  // Pin 1 has to be the Y axis. Raw 0 first gives -100 and is then turned into 100.
  port.Pins[1]->SetValue(-port.Pins[1]->Value);
}
}  // namespace

// ---- polling ----

void TJoystickPoll::Start(Word number) {
  // The order of the tests matters: number 0 must be caught before number - 1 is formed. The poll
  // at the end also fills State with a first position. The result holds for the whole run, so a
  // controller that is absent now is not looked for again until the next Start.
  JoystickAbsent =
      number == 0 || joystick::DeviceCount() < number || !joystick::Poll(number - 1, State);
  PollMark = Tick();
}

bool TJoystickPoll::Due(Word number, bool guardBackwards) {
  if (JoystickAbsent) return false;
  uint32_t now = Tick();
  // If the clock steps back from 1000 to 990, the plain difference is close to 2^32 and the poll
  // is due at once. With the guard the mark moves to 990 and the next poll comes 25 ms later.
  if (guardBackwards && now < PollMark) PollMark = now;
  if (uint32_t(now - PollMark) < kPollMs) return false;
  PollMark = now;
  joystick::Poll(number - 1, State);  // a failed poll keeps the last position
  return true;
}

// ---- joystick ports ----

TJoystickAInPort::TJoystickAInPort() {
  Name = ByLanguage("Joystick-Achsen", "Joystick axes", "Axes joystick");
  AddAxis(*this, ByLanguage("X-Achse", "x-axis", "Axe-x"), "X");
  AddAxis(*this, ByLanguage("Y-Achse", "y-axis", "Axe-y"), "Y");
  AddAxis(*this, ByLanguage("Z-Achse", "z-axis", "Axe-Z"), "Z");
  SetIsInput(true);
}
void TJoystickAInPort::SimStart() {
  TAInPort::SimStart();
  // Runs after the base class start and decides whether Due will poll at all in this run.
  Start(BaseAddress);
}
void TJoystickAInPort::MachEsJetzt() {
  if (Due(BaseAddress, false)) SetAxes(*this, State, {joystick::axX, joystick::axY, joystick::axZ});
}

TJoystickDInPort::TJoystickDInPort() {
  Name = ByLanguage("Joystick-Buttons", "Joystick buttons", "Boutons joystick");
  ClearPins();
  for (int i = 0; i < 4; ++i)
    AddPin("Button " + std::to_string(i + 1), "B" + std::to_string(i), 0, 5.0L, false);
  SetIsInput(true);
}
void TJoystickDInPort::SimStart() {
  TDInPort::SimStart();
  Start(BaseAddress);
}
void TJoystickDInPort::MachEsJetzt() {
  if (!Due(BaseAddress, false)) return;
  for (size_t i = 0; i < 4; ++i) Pins[i]->SetBool((State.Buttons >> i) & 1);
}

// ---- gamepad ports ----

TGamePadAchsenPort::TGamePadAchsenPort() {
  Name = Translate("Achsen");
  // The same order as the axis list in MachEsJetzt, with Y second because SetAxes negates pin 1.
  for (const char* a : {"X", "Y", "Z", "U", "V", "R"}) AddAxis(*this, a, a);
  SetIsInput(true);
}
void TGamePadAchsenPort::SimStart() {
  TAInPort::SimStart();
  Start(BaseAddress);
}
void TGamePadAchsenPort::MachEsJetzt() {
  using namespace joystick;
  if (Due(BaseAddress, true)) SetAxes(*this, State, {axX, axY, axZ, axU, axV, axR});
}

TGamePadSteuerPort::TGamePadSteuerPort() {
  Name = ByLanguage("Steuerkreuz", "Point of view", "Position");
  ClearPins();
  AddPin(Translate("Links"), "PL", 0, 5.0L, false);
  AddPin(Translate("Rechts"), "PR", 0, 5.0L, false);
  AddPin(Translate("Auf"), "PU", 0, 5.0L, false);
  AddPin(Translate("Ab"), "PD", 0, 5.0L, false);
  AddPin("Point of view", "POV", 0, 5.0L, false);
  SetIsInput(true);
}
void TGamePadSteuerPort::SimStart() {
  TDInPort::SimStart();
  Start(BaseAddress);
}
void TGamePadSteuerPort::MachEsJetzt() {
  if (!Due(BaseAddress, true)) return;
  // The angle comes in hundredths of a degree, clockwise from up. Only the four exact directions
  // switch a pin: at 4500, between up and right, all four are off and only the last pin tells the
  // position, as 45.
  uint32_t pov = State.Pov;
  Pins[0]->SetBool(pov == 27000);
  Pins[1]->SetBool(pov == 9000);
  Pins[2]->SetBool(pov == 0);
  Pins[3]->SetBool(pov == 18000);
  Pins[4]->SetValue((Extended)pov / 100);
}

TGamePadButtonPort::TGamePadButtonPort() {
  Name = Translate("Kn\xF6pfe");
  ClearPins();
  AddPin(Translate("Kn\xF6pfe"), "BTN", 0, 5.0L, false);
  SetIsInput(true);
}
void TGamePadButtonPort::SimStart() {
  TDInPort::SimStart();
  Start(BaseAddress);
}
void TGamePadButtonPort::MachEsJetzt() {
  // One pin carries the whole button mask as a number: the first and third button together give 1
  // + 4 = 5.
  if (Due(BaseAddress, true)) Pins[0]->SetValue((Extended)State.Buttons);
}

// ---- the devices ----

TJoystickBase::TJoystickBase(const TDeviceClass& row) : TIOInterface(row) {}

void TJoystickBase::getKonfigData() {
  TIOInterface::getKonfigData();
  // Searched for only once, as a filled list is used again. Both lists grow together, so an index
  // into one fits the other; entry 0 stands for no controller.
  if (JoystickList.empty()) {
    JoystickList.push_back(Translate("Kein"));
    JoystickNumbers.push_back(0);
    std::vector<int> ids = joystick::ReadableJoysticks();
    // The stored controller stays choosable even when it does not answer now.
    if (BaseAddress > 0 && std::find(ids.begin(), ids.end(), BaseAddress - 1) == ids.end()) {
      // The ids count from 0, the stored number from 1. With number 3 stored and only id 0
      // answering, the ids become 0 and 2, and the list offers none, #1 and #3.
      ids.push_back(BaseAddress - 1);
      std::sort(ids.begin(), ids.end());
    }
    for (int id : ids) {
      JoystickList.push_back("Joystick #" + std::to_string(id + 1));
      JoystickNumbers.push_back(Word(id + 1));
    }
  }
  SetPinEditorPorts();
  // The entries are handed over here because the table is shared by all devices and has an empty
  // list.
  AddKonfigRow(Fields(), "Joystick", JoystickList);
}

// The row shows the controller's entry in the list; the entry stands for its controller number,
// not its position: the list holds only the controllers that answered, so the two differ when a
// lower number is missing.
const TFieldTable<TJoystickBase>& TJoystickBase::Fields() {
  using T = TJoystickBase;
  static const TFieldTable<T> table{
      TFieldOf<T>::DialogOnly(
          "Joystick",
          [](const T& d) {
            auto it = std::find(d.JoystickNumbers.begin(), d.JoystickNumbers.end(), d.BaseAddress);
            // A number that is not in the list shows as entry 0, no controller.
            return it == d.JoystickNumbers.end() ? 0 : int(it - d.JoystickNumbers.begin());
          },
          [](T& d, int entry) {
            // An entry outside the list, such as -1, leaves the stored number unchanged.
            if (entry >= 0 && entry < (int)d.JoystickNumbers.size())
              d.BaseAddress = d.JoystickNumbers[(size_t)entry];
          })
          .ComboRow("Joystick", std::vector<std::string_view>{}, 130)
          .Verbatim(),
  };
  return table;
}

void TJoystickBase::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, "Joystick#", BaseAddress);
}

void TJoystickBase::ReadIni(TIniFile& ini, const std::string& section) {
  // A missing key gives 0, no controller. The clamp comes before the cast, so 70000 becomes 65535
  // and does not wrap to 4464.
  SetAddress(Word(std::clamp(ini.ReadInteger(section, "Joystick#", 0), 0, 0xFFFF)));
}

const TDeviceClass TJoystick::Row{
    .Name = "TJoystick",
    .TypeName = {"Joystick"},
    .LibraryPage = "ports.bib",
    .Prefix = "JS",
    .DeviceName = {"Joystick-Interface", "Joystick interface", "Interface joystick"},
    .HelpContext = 18775,
    .Create = &ConstructDevice<TJoystick>,
    .LibraryOrder = 8,
};

TJoystick::TJoystick() : TJoystickBase(Row) {
  AddPort<TJoystickAInPort>();
  AddPort<TJoystickDInPort>();
  // Both devices have input ports only.
  OutputCount = 0;
}

const TDeviceClass TGamePad::Row{
    .Name = "TGamePad",
    .TypeName = {"GamePad"},
    .LibraryPage = "ports.bib",
    .Prefix = "JS",
    .HelpContext = 18776,
    .Create = &ConstructDevice<TGamePad>,
    .LibraryOrder = 9,
};

TGamePad::TGamePad() : TJoystickBase(Row) {
  AddPort<TGamePadAchsenPort>();
  AddPort<TGamePadSteuerPort>();
  AddPort<TGamePadButtonPort>();
  OutputCount = 0;
}
