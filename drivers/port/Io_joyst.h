#pragma once
// Game controllers as input-only devices (platform/Joystick.h): `TJoystick` with three axes and
// four buttons, `TGamePad` with six axes, the hat and the whole button word. BaseAddress is the
// controller number: 0 none, n the joystick numbered n - 1. Each port polls the controller
// itself, at most every 25 ms; a controller that is not there at the start leaves the ports idle
// for the run (their pins keep their values), with no message.
#include <string>
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "platform/Joystick.h"

// What every controller port shares: the start's presence check and the 25 ms poll.
class TJoystickPoll {
public:
  bool JoystickAbsent = true;
  uint32_t PollMark = 0;
  joystick::TJoyState State;  // the last poll that answered

protected:
  void Start(Word number);
  // True when a poll is due; the state is then the controller's (or the last one's when the
  // poll failed).
  bool Due(Word number, bool guardBackwards);
};

class TJoystickAInPort : public TAInPort, public TJoystickPoll {
public:
  TJoystickAInPort();
  void SimStart() override;
  void MachEsJetzt() override;
};

class TJoystickDInPort : public TDInPort, public TJoystickPoll {
public:
  TJoystickDInPort();
  void SimStart() override;
  void MachEsJetzt() override;
};

class TGamePadAchsenPort : public TAInPort, public TJoystickPoll {
public:
  TGamePadAchsenPort();
  void SimStart() override;
  void MachEsJetzt() override;
};

class TGamePadSteuerPort : public TDInPort, public TJoystickPoll {
public:
  TGamePadSteuerPort();
  void SimStart() override;
  void MachEsJetzt() override;
};

class TGamePadButtonPort : public TDInPort, public TJoystickPoll {
public:
  TGamePadButtonPort();
  void SimStart() override;
  void MachEsJetzt() override;
};

// The dialog and settings of both.
class TJoystickBase : public TIOInterface {
public:
  explicit TJoystickBase(const TDeviceClass& row);
  // "Kein", then "Joystick #n" for every controller that answered at the first dialog (and the
  // stored one, answering or not). Built once.
  std::vector<std::string> JoystickList;
  // The controller number of each entry (0 for "Kein").
  std::vector<Word> JoystickNumbers;
  void getKonfigData() override;
  static const TFieldTable<TJoystickBase>& Fields();
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
};

class TJoystick : public TJoystickBase {
public:
  static const TDeviceClass Row;
  TJoystick();
};

class TGamePad : public TJoystickBase {
public:
  static const TDeviceClass Row;
  TGamePad();
};
