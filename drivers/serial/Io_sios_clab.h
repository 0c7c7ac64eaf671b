#pragma once
// Two school interfaces with a one-byte command set on a COM port: SIOS (8 digital outputs,
// 2 analog outputs, 8 digital inputs, 4 analog inputs) and CompuLAB on RS232 (8 digital
// outputs, 8 digital inputs, 2 analog inputs). Each step sends the outputs while the line is
// idle, keeps one input request outstanding and takes one answer byte once it has come,
// alternating between the digital and the analog inputs.
#include "drivers/serial/SerialDevice.h"

// One digital or analog output port: the command it sends every time it runs.
class TSchoolOutPort : public TSerialPort {
public:
  virtual void Send(TCate& c) = 0;
};
// One input port: its read command and what its answer byte sets.
class TSchoolInPort : public TSerialPort {
public:
  bool RequestOutstanding = false;
  virtual uint8_t ReadCommand() = 0;
  virtual void TakeAnswer(uint8_t b) = 0;
};

class TSiosDOutPort : public TSchoolOutPort {
public:
  TSiosDOutPort();
  void Send(TCate& c) override;
  void ResetPins() override;
};
class TSiosAOutPort : public TSchoolOutPort {
public:
  TSiosAOutPort();
  bool NextIsA = false;  // B goes first
  void Send(TCate& c) override;
  void ResetPins() override;
};
class TSiosDInPort : public TSchoolInPort {
public:
  TSiosDInPort();
  uint8_t ReadCommand() override { return 0x20; }
  void TakeAnswer(uint8_t b) override;
};
class TSiosAInPort : public TSchoolInPort {
public:
  TSiosAInPort();
  int Channel = 0;  // A..D
  uint8_t ReadCommand() override { return uint8_t('0' + Channel); }
  void TakeAnswer(uint8_t b) override;
  void ResetPins() override;
};
class TCompuLabDOutPort : public TSchoolOutPort {
public:
  TCompuLabDOutPort();
  void Send(TCate& c) override;
};
class TCompuLabDInPort : public TSchoolInPort {
public:
  TCompuLabDInPort();
  uint8_t ReadCommand() override { return 0x40; }
  void TakeAnswer(uint8_t b) override;
};
class TCompuLabAInPort : public TSchoolInPort {
public:
  TCompuLabAInPort();
  bool AskB = true;  // ":" (its answer sets B), then "<" (A)
  uint8_t ReadCommand() override { return AskB ? ':' : '<'; }
  void TakeAnswer(uint8_t b) override;
};

class TSchoolInterface : public TSerialInterface {
public:
  int Phase = 0;     // index of the input port asked now
  int Selector = 0;  // SIOS: output port run next (0 digital, 1 analog)
  void InitComm() override;
  void SimStart() override;
  void ResetPins() override;
  void MachEsJetzt() override;
  void RecordFields(TRecordFields& f) override;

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
