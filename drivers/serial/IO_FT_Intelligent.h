#pragma once
// The fischertechnik Intelligent Interface on a serial line, alone or with its extension
// module: at most every 21 ms a short command carries the motor states, and the answer brings
// the digital inputs and one of the analog inputs EX and EY, the two taking turns.
#include <cstdint>

#include "comm/Io_srial.h"

// Eight pins, two a motor (left, right); pin k is bit k of the motor byte.
class TFT_IntelligentDOutPort : public TSerialPort {
public:
  // first: the number of the first motor (1, or 5 on the extension).
  explicit TFT_IntelligentDOutPort(int first = 1);
  uint8_t Command = 0xC5;  // the command byte sent last
  uint8_t MotorByte() const { return uint8_t(GetPinBits16() & 0xFF); }
  // Flips the command between the pair and writes the command with the motor byte.
  virtual void SendCommand(TCate& c);
};

class TFT_IntelligentDInPort : public TSerialPort {
public:
  explicit TFT_IntelligentDInPort(int first = 1);
};

class TFT_IntelligentAInPort : public TSerialPort {
public:
  TFT_IntelligentAInPort();
  uint8_t Command = 0;
  Word Reading = 0;
  // The reading goes to EY after the commands C5 and CA, to EX otherwise.
  void Take(uint8_t command, Word reading);
};

class TFT_IntelligentExtensionDInPort : public TFT_IntelligentDInPort {
public:
  TFT_IntelligentExtensionDInPort();
};

class TFT_IntelligentExtensionDOutPort : public TFT_IntelligentDOutPort {
public:
  TFT_IntelligentExtensionDOutPort();
  uint8_t BaseMotors = 0;
  void SendCommand(TCate& c) override;
};

class TFT_Intelligent : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TFT_Intelligent();
  uint32_t LastPoll = 0;

  void InitComm() override;
  void SimStart() override;
  void MachEsJetzt() override;
  void RecordFields(TRecordFields& f) override;

  TFT_IntelligentDOutPort& MotorPort() { return static_cast<TFT_IntelligentDOutPort&>(*Ports[0]); }
  TFT_IntelligentDInPort& InputPort() { return static_cast<TFT_IntelligentDInPort&>(*Ports[1]); }
  virtual TFT_IntelligentAInPort& AnalogPort() {
    return static_cast<TFT_IntelligentAInPort&>(*Ports[2]);
  }

protected:
  explicit TFT_Intelligent(const TDeviceClass& row);
  // Command bytes and answer bytes of one poll.
  virtual void Send(TCate& c);
  virtual int AnswerSize() const { return 3; }
  // The answer's input bytes to the pins; the reading.
  virtual Word TakeAnswer(const uint8_t* answer);
  virtual uint8_t AnalogCommand() { return MotorPort().Command; }
};

class TFT_IntelligentExtension : public TFT_Intelligent {
public:
  static const TDeviceClass Row;
  TFT_IntelligentExtension();

  TFT_IntelligentExtensionDInPort& ExtensionInputPort() {
    return static_cast<TFT_IntelligentExtensionDInPort&>(*Ports[2]);
  }
  TFT_IntelligentExtensionDOutPort& ExtensionMotorPort() {
    return static_cast<TFT_IntelligentExtensionDOutPort&>(*Ports[3]);
  }
  TFT_IntelligentAInPort& AnalogPort() override {
    return static_cast<TFT_IntelligentAInPort&>(*Ports[4]);
  }

protected:
  void Send(TCate& c) override;
  int AnswerSize() const override { return 4; }
  Word TakeAnswer(const uint8_t* answer) override;
  uint8_t AnalogCommand() override { return ExtensionMotorPort().Command; }
};
