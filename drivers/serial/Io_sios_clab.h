#pragma once
// Two school interfaces with a one-byte command set on a COM port: SIOS (8 digital outputs,
// 2 analog outputs, 8 digital inputs, 4 analog inputs) and CompuLAB on RS232 (8 digital
// outputs, 8 digital inputs, 2 analog inputs). Each input port is an exchange: while the line
// is idle and nothing is outstanding it sends the outputs of the step's output port with its
// read command, and takes one answer byte once it has come; the device turns between the
// digital and the analog inputs on every answer.
#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

// One digital or analog output port: the command it sends every time it runs.
class TSchoolOutPort : public TSerialPort {
public:
  virtual std::string Command() = 0;
};
// One input port: its read command after the outputs, and what its answer byte sets.
class TSchoolInPort : public TExchangePort {
public:
  TSchoolInPort();
  TSchoolOutPort* Output = nullptr;  // whose outputs go out with the next request
  virtual uint8_t ReadCommand() = 0;

protected:
  std::string BuildRequest() override;
};

class TSiosDOutPort : public TSchoolOutPort {
public:
  TSiosDOutPort();
  std::string Command() override;
  void ResetPins() override;
};
class TSiosAOutPort : public TSchoolOutPort {
public:
  TSiosAOutPort();
  bool NextIsA = false;  // B goes first
  std::string Command() override;
  void ResetPins() override;
};
class TSiosDInPort : public TSchoolInPort {
public:
  TSiosDInPort();
  uint8_t ReadCommand() override { return 0x20; }
  TFrameValues Decode(std::string_view answer) const override;
};
class TSiosAInPort : public TSchoolInPort {
public:
  TSiosAInPort();
  int Channel = 0;  // A..D
  uint8_t ReadCommand() override { return uint8_t('0' + Channel); }
  TFrameValues Decode(std::string_view answer) const override;
  void FrameTaken() override { Channel = (Channel + 1) % 4; }
  void ResetPins() override;
};
class TCompuLabDOutPort : public TSchoolOutPort {
public:
  TCompuLabDOutPort();
  std::string Command() override;
};
class TCompuLabDInPort : public TSchoolInPort {
public:
  TCompuLabDInPort();
  uint8_t ReadCommand() override { return 0x40; }
  TFrameValues Decode(std::string_view answer) const override;
};
class TCompuLabAInPort : public TSchoolInPort {
public:
  TCompuLabAInPort();
  bool AskB = true;  // ":" (its answer sets B), then "<" (A)
  uint8_t ReadCommand() override { return AskB ? ':' : '<'; }
  TFrameValues Decode(std::string_view answer) const override;
  void FrameTaken() override { AskB = !AskB; }
};

class TSchoolInterface : public TSerialInterface {
public:
  int Phase = 0;     // index of the input port asked now
  int Selector = 0;  // SIOS: output port run next (0 digital, 1 analog)
  void InitComm() override;
  void SimStart() override;
  void ResetPins() override;
  void MachEsJetzt() override;

protected:
  using TSerialInterface::TSerialInterface;
  virtual int DigitalInPort() const = 0;
  virtual int AnalogInPort() const = 0;
  virtual int OutputPortOfStep() = 0;
};

class TSios : public TSchoolInterface {
public:
  static const TDeviceClass Row;
  TSios();

protected:
  int DigitalInPort() const override { return 2; }
  int AnalogInPort() const override { return 3; }
  int OutputPortOfStep() override;
};

class TCompuLab : public TSchoolInterface {
public:
  static const TDeviceClass Row;
  TCompuLab();

protected:
  int DigitalInPort() const override { return 1; }
  int AnalogInPort() const override { return 2; }
  int OutputPortOfStep() override { return 0; }
};
