#pragma once
// The Toradex Oak USB sensors: HID devices of vendor 0x1B67, one product ID per sensor type. One
// base builds the name and the port of its type; each type is a class that only sets its
// product ID. Values come from input reports (16-bit little-endian words from byte 3 on),
// outputs go out as output reports, the report mode and the digital I/O directions as feature
// reports.
#include <string>
#include <vector>

#include "drivers/meters/IO_HID.h"
#include "hardware/DeviceClass.h"

// The values of one input report of a sensor type (nil for the types that do not read so).
enum class TOakKind : uint8_t {
  None,
  Humidity,
  Pressure,
  Lux,
  Distance,
  Motion,
  Current420,
  Tilt,
  Acc,
  MagR,
  Relais,
  Volt10,
  OptoIn,
  DIO
};
// The values a report gives a type's pins (an empty list for a report too short for them).
std::vector<Extended> DecodeOakReport(TOakKind kind, const uint8_t* report, size_t length);

class THID_OAK_Port : public THIDPort {
public:
  THID_OAK_Port(TOakKind kind);
  void MachEsJetzt() override;
  TOakKind Kind;
  uint64_t Mark = 0;  // tick count of the last read
  // Reads one report: its length, 0 when none came.
  int ReadOakReport(uint8_t* report, size_t size);
};

class TOAK_DIOPort : public THID_OAK_Port {
public:
  explicit TOAK_DIOPort(char letter);
  void SimStart() override;
  char Letter;
  // The port's direction register (2..4) and output-mode register (5..7).
  int Index() const { return Letter - 'A'; }
};

class THID_OAK : public THIDInterface {
public:
  static const TDeviceClass Row;
  explicit THID_OAK(Word productId = 0, const TDeviceClass& row = Row);

  Word VendorFilter = 0x1B67;
  Word ProductId = 0;
  TOakKind Kind = TOakKind::None;
  std::string DeviceName;  // "Toradex Oak", CR, the type; the library caption too
  std::string BiboName() override;

  void getKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<THID_OAK>& Fields();
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void ResetPins() override {}
  // A feature report setting one register.
  void SendFeature(uint8_t reg, uint8_t value);
  void SetReportMode(uint8_t mode) { SendFeature(1, mode); }
  void ConfigurePin(TPin& pin);
};

#define QD_OAK_TYPE(Class)         \
  class Class : public THID_OAK {  \
  public:                          \
    static const TDeviceClass Row; \
    Class();                       \
  };
QD_OAK_TYPE(TOak_Feuchte)
QD_OAK_TYPE(TOak_Pressure)
QD_OAK_TYPE(TOak_Lux)
QD_OAK_TYPE(TOak_Distance)
QD_OAK_TYPE(TOak_Motion)
QD_OAK_TYPE(TOak_420mA)
QD_OAK_TYPE(TOak_Tilt)
QD_OAK_TYPE(TOak_Acc)
QD_OAK_TYPE(TOak_MagR)
QD_OAK_TYPE(TOak_Relais)
QD_OAK_TYPE(TOak_10V)
QD_OAK_TYPE(TOak_OptoIn)
QD_OAK_TYPE(TOak_DIO)
#undef QD_OAK_TYPE

// Every Oak row, the base first.
std::span<const TDeviceClass* const> OakDeviceRows();
