#pragma once
// A radio receiver for weather sensors on a serial line: it passes on every telegram it hears
// as one eight-byte frame (STX, sensor code, five data bytes, ETX). Each device stands for one
// sensor (a kind and an address 0..7) and shows that sensor's quantities; several devices on
// the same COM number share the receiver and one frame assembler, each reading one byte a step.
// A frame is eight bytes from an STX on; only an ETX in position eight makes it a telegram.
#include <array>
#include <cstdint>
#include <vector>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

// The receiver shared by every weather sensor device of the program.
using TWeatherFrame = TSharedReceiver;
TWeatherFrame& WeatherFrame();

// The kind index (0 remote control .. 12 pyranometer) of a sensor code; -1 for codes of no kind.
int WeatherSensorKind(int code);
// The first code of a kind (127 for the remote control).
int WeatherKindFirstCode(int kind);
// The pin values a frame's data bytes d1..d5 give a sensor of `code`, pin by pin (none for codes
// of no kind).
std::vector<Extended> DecodeWeatherFrame(int code, const std::array<uint8_t, 5>& data);

class TWettersensorInPort : public TExchangePort {
public:
  TWettersensorInPort();
  uint8_t SensorCode = 1;
  // A new code makes the port anew: its name and the pins of its kind.
  void SetSensorCode(int code);

protected:
  // The values of a telegram of this sensor's code (bytes taken without their top bit).
  TFrameValues Decode(std::string_view frame) const override;
};

class TWettersensor : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TWettersensor();

  TWettersensorInPort& InPort() { return static_cast<TWettersensorInPort&>(*Ports[0]); }
  int SensorCode() const { return static_cast<const TWettersensorInPort&>(*Ports[0]).SensorCode; }
  // As the record reads it: 255 stands for the remote control.
  void LoadSensorCode(int code);
  // The code as the dialog shows it: the sensor kind (0 for a code of no kind) and the address.
  int SensorKind() const;
  int SensorAddress() const { return SensorCode() & 7; }
  void SetSensorKind(int kind);
  void SetSensorAddress(int address);
  // The code of a kind (its first code) and an address, with the pins of its kind.
  void SetSensorCode(int firstCode, int address);
  // The code of the kind and address chosen in the open dialog.
  void ApplySensorSelection();
  static const TFieldTable<TWettersensor>& Fields();

  void InitComm() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void RecordFields(TRecordFields& f) override;

private:
  TComboProp* kindRow_ = nullptr;
  TSpinProp* addressRow_ = nullptr;
};
