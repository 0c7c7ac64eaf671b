#pragma once
// The fischertechnik Intelligent Interface on a serial line, alone or with its extension
// module: every 21 ms, answered or not, a short command carries the motor states, and the
// answer brings the digital inputs and one of the analog inputs EX and EY, the two taking turns.
// The analog port runs the exchange; its answer sets the digital inputs too.
#include <cstdint>

#include "comm/Io_srial.h"
#include "drivers/meters/Mm_srial.h"

class TFT_Intelligent;

// Eight pins, two a motor (left, right); pin k is bit k of the motor byte.
class TFT_IntelligentDOutPort : public TSerialPort {
public:
  // first: the number of the first motor (1, or 5 on the extension).
  explicit TFT_IntelligentDOutPort(int first = 1);
  uint8_t Command = 0xC5;  // the command byte sent last
  uint8_t MotorByte() const { return uint8_t(GetPinBits16() & 0xFF); }
  // Flips the command between the pair: the command with the motor byte.
  virtual std::string NextCommand();
};

class TFT_IntelligentDInPort : public TSerialPort {
public:
  explicit TFT_IntelligentDInPort(int first = 1);
};

class TFT_IntelligentAInPort : public TExchangePort {
public:
  TFT_IntelligentAInPort(TFT_Intelligent& device, const TExchangeRow& row);

protected:
  std::string BuildRequest() override;
  // The inputs to the digital ports; the reading to EY after the commands C5 and CA, to EX
  // otherwise.
  TFrameValues Decode(std::string_view answer) const override;

private:
  TFT_Intelligent& interface_;
};

class TFT_IntelligentExtensionDInPort : public TFT_IntelligentDInPort {
public:
  TFT_IntelligentExtensionDInPort();
};

class TFT_IntelligentExtensionDOutPort : public TFT_IntelligentDOutPort {
public:
  TFT_IntelligentExtensionDOutPort();
  uint8_t BaseMotors = 0;
  std::string NextCommand() override;
};

class TFT_Intelligent : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TFT_Intelligent();

  void InitComm() override;
  void SimStart() override;
  void MachEsJetzt() override;

  TFT_IntelligentDOutPort& MotorPort() { return static_cast<TFT_IntelligentDOutPort&>(*Ports[0]); }
  TFT_IntelligentDInPort& InputPort() { return static_cast<TFT_IntelligentDInPort&>(*Ports[1]); }
  virtual TFT_IntelligentAInPort& AnalogPort() {
    return static_cast<TFT_IntelligentAInPort&>(*Ports[2]);
  }

  // The command of one poll.
  virtual std::string Command() { return MotorPort().NextCommand(); }
  // The answer's input bytes as pin values of the digital ports.
  virtual TFrameValues Inputs(std::string_view answer);
  virtual uint8_t AnalogCommand() { return MotorPort().Command; }

protected:
  TFT_Intelligent(const TDeviceClass& row, const TExchangeRow& exchange);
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

  std::string Command() override;
  TFrameValues Inputs(std::string_view answer) override;
  uint8_t AnalogCommand() override { return ExtensionMotorPort().Command; }
};
