#pragma once
// Phidgets USB modules through "phidget20.dll": interface kit, accelerometer, temperature
// sensor, RFID reader, servo controller and encoder, one base class with the kind as a type
// number. A module is chosen by its serial number (BaseAddress; 0 = any). The pins follow the
// connected module: whenever the record or the settings file is read, or the dialog confirmed,
// the module is opened briefly, asked for its channel counts and the ports are rebuilt.
#include <memory>
#include <string>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TPhidgets_Port : public TIOPort {
public:
  void* PhidgetHandle = nullptr;
  uint8_t PhidgetType = 0;
  virtual void BuildPins(int count) = 0;

protected:
  // The type's read, then the pause in which the board keeps stepping.
  void ReadAndWait();
};

class TPhidgets_DOutPort : public TPhidgets_Port {
public:
  void BuildPins(int count) override;
  void SimStart() override;
  void MachEsJetzt() override;
};

class TPhidgets_DInPort : public TPhidgets_Port {
public:
  void BuildPins(int count) override;
  void MachEsJetzt() override;
};

class TPhidgets_Sensors : public TPhidgets_Port {
public:
  void BuildPins(int count) override;
  void MachEsJetzt() override;
};

class TPhidgets : public TIOInterface {
public:
  uint8_t PhidgetType = 0;
  void* PhidgetHandle = nullptr;

  void RecordFields(TRecordFields& f) override;
  void getKonfigData() override;
  void setKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
  // Opens the module briefly, asks for its channel counts and rebuilds the ports.
  void ProbeDevice();
  // The dialog's serial number (BaseAddress), with the module's channels.
  void SetSerialNumber(int64_t serial);
  static const TFieldTable<TPhidgets>& Fields();

  TPhidgets_DOutPort* OutPort = nullptr;
  TPhidgets_DInPort* InPort = nullptr;
  TPhidgets_Sensors* SensorPort = nullptr;

protected:
  TPhidgets(const TDeviceClass& row, uint8_t type);

private:
  std::unique_ptr<TFieldRows<TPhidgets>> rows_;  // its own rows: a refused number is named
};

class TPhidgets_IFK : public TPhidgets {
public:
  static const TDeviceClass Row;
  TPhidgets_IFK() : TPhidgets(Row, 0) {}
};
class TPhidgets_ACCEL : public TPhidgets {
public:
  static const TDeviceClass Row;
  TPhidgets_ACCEL() : TPhidgets(Row, 1) {}
};
class TPhidgets_TEMP : public TPhidgets {
public:
  static const TDeviceClass Row;
  TPhidgets_TEMP() : TPhidgets(Row, 2) {}
};
class TPhidgets_RFID : public TPhidgets {
public:
  static const TDeviceClass Row;
  TPhidgets_RFID() : TPhidgets(Row, 3) {}
};
class TPhidgets_Servo : public TPhidgets {
public:
  static const TDeviceClass Row;
  TPhidgets_Servo() : TPhidgets(Row, 4) {}
};
class TPhidgets_Encoder : public TPhidgets {
public:
  static const TDeviceClass Row;
  TPhidgets_Encoder() : TPhidgets(Row, 5) {}
};
