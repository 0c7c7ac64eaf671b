#pragma once
// Two programmable laboratory power supplies on a COM port. The circuit drives the set values;
// a changed value goes out as a text command, followed by a busy wait in which the board keeps
// stepping while the supply digests it.
//  - Voltcraft DIGI 35 CPU: voltage, current limit, keyboard lock ("V123" CR LF, "C050" CR LF,
//    "E"/"L" CR).
//  - MOTECH LPS-300: two tracking outputs and their switches; it also reports its output
//    voltages and status word, asked for in turn ("VOUT1", "VOUT2", "STATUS").
#include "drivers/serial/SerialDevice.h"

class TVoltcraft_Digi35CPUStatusPort : public TSerialPort {
public:
  TVoltcraft_Digi35CPUStatusPort();
  Extended LastVoltage = 0, LastCurrent = 0;
  int LastKeyboard = -1;  // -1 after start: differs from either state
  void MachEsJetzt() override;
  void SimStart() override;
  void SimStop() override;
};

class TVoltcraft_Digi35CPU : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TVoltcraft_Digi35CPU();
  void InitComm() override;
};

class TMotech_LPS305ControlPort : public TSerialPort {
public:
  TMotech_LPS305ControlPort();
  Extended LastV1 = 0, LastV2 = 0, LastI1 = 0, LastI2 = 0;
  int LastOutput = -1, LastTracking = -1, LastDigital = -1, LastBeeper = -1, LastLow = -1;
  void MachEsJetzt() override;
  void SimStart() override;
};

class TMotech_LPS305StatusPort : public TSerialPort {
public:
  TMotech_LPS305StatusPort();
  bool AnswerPending = false;
  int Phase = 0;  // 0 VOUT1, 1 VOUT2, 2 STATUS
  std::string Received;
  void MachEsJetzt() override;
  void SimStart() override;

private:
  void HandleLine(const std::string& line);
};

class TMotech_LPS305 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TMotech_LPS305();
  int Turn = 0;  // the port stepped next: 0 control, 1 status
  void InitComm() override;
  void MachEsJetzt() override;
};

// The DIGI 35's number: value x 10, rounded half to even, at least three digits ("123").
std::string Digi35Number(Extended value);
// The MOTECH's number: the shortest decimal text, "" when that would need an exponent.
std::string MotechNumber(Extended value);
