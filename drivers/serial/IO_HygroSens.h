#pragma once
// HygroSens sensor systems that send their readings unasked as text lines ending in CR, hex
// fields at fixed positions: a weather station, a temperature system of up to 64 addressable
// sensors (an identification line names the sensor of the value lines that follow) and a
// humidity/temperature sensor. Each step takes in what arrived and decodes one whole line.
#include <string>

#include "drivers/serial/SerialDevice.h"

// Longest text kept while no CR comes: a line never gets near it, so the rest of an endless
// line is dropped up to its CR.
constexpr size_t kHygroLineCap = 1000;

// The value of the hex digits at positions a..b of a line (from 1; a character that is no hex
// digit counts 0; positions past the end count as nothing).
unsigned HygroHex(const std::string& line, int a, int b);

// The port base: collects the received text and cuts off one line a step.
class THygroSensPort : public TSerialPort {
public:
  std::string LineBuffer;
  void MachEsJetzt() override;
  // One line (without its CR, at most 50 characters).
  virtual void DecodeLine(const std::string& line) = 0;

private:
  bool dropping_ = false;  // the rest of an over-long line is thrown away up to its CR
};

class THT_WetterAInPort : public THygroSensPort {
public:
  THT_WetterAInPort();
  void DecodeLine(const std::string& line) override;
};

class THT_Wetter : public TSerialInterface {
public:
  static const TDeviceClass Row;
  THT_Wetter();
  void InitComm() override;
};

class THT_Temp16AInPort : public THygroSensPort {
public:
  THT_Temp16AInPort();
  int CurrentSensor = -1;
  // Appends sensor pins up to n, or frees them from the end down to n.
  void SetSensorCount(int n);
  void SimStart() override;
  void DecodeLine(const std::string& line) override;
};

class THT_Temp16 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  THT_Temp16();
  THT_Temp16AInPort& InPort() { return static_cast<THT_Temp16AInPort&>(*Ports[0]); }
  // The sensors: the port's pins (1..64).
  int SensorCount() const;
  void SetSensorCount(int n);
  static const TFieldTable<THT_Temp16>& Fields();
  void InitComm() override;
  void getKonfigData() override;

protected:
  explicit THT_Temp16(const TDeviceClass& row);
};

class THT_FeuchteAInPort : public THT_Temp16AInPort {
public:
  THT_FeuchteAInPort();
  void DecodeLine(const std::string& line) override;
};

class THT_Feuchte : public THT_Temp16 {
public:
  static const TDeviceClass Row;
  THT_Feuchte();
  void getKonfigData() override;
};
