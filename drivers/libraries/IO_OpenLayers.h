#pragma once
// Data Translation boards through the Open Layers library "Oldaapi32.dll": one device drives
// one subsystem (digital input, digital output, counter/timer, D/A, A/D) of one board, named by
// the board's name as the library lists it. The board is initialised and the subsystem set up
// at every start, released and terminated at every stop.
#include <cstdint>
#include <string>
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TPinEdit;
class TVendorLibrary;

namespace openlayers {
TVendorLibrary& Library();
// Translate("Kein"), then every board the library lists, in its order.
std::vector<std::string>& BoardList();
void EnumerateBoards();
}  // namespace openlayers

// What the enumeration hands back per board.
struct TBoardRec {
  std::string BoardName, DriverName;
};

class TOpenLayerPort : public TIOPort {
public:
  TOpenLayerPort();
  // Adds pins cloned from the template, or frees them from the end.
  void SetPinCount(int n);
  TPin Template;  // short-name stem, long-name stem, range, editable flag, direction, option 2
};

class TOpenLayerDevice : public TIOInterface {
public:
  explicit TOpenLayerDevice(const TDeviceClass& row);
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TOpenLayerDevice>& Fields();
  void getKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  // Gets and sets up the subsystem once the board has a handle.
  virtual void ConfigureSubsystem() {}
  // The subclass's own dialog rows.
  virtual void AddSubsystemRows() {}
  // Replaces the port (subclasses construct their own).
  void UsePort(std::unique_ptr<TOpenLayerPort> port);
  TOpenLayerPort& Port() { return *port_; }

  std::string BoardName;
  int SubsystemNumber = 0;
  void* BoardHandle = nullptr;
  void* SubsystemHandle = nullptr;
  int Reserved[3] = {};

protected:
  // "Subsystem #" and the channel spin of the subclass rows.
  void AddSubsystemSpin();
  void AddChannelSpin(int maxChannels);
  // olDaGetDASS of that kind; olDaSetDataFlow 801; olDaConfig.
  void GetSubsystem(int kind);
  TOpenLayerPort* port_ = nullptr;
};

class TOpenLayer_DIN : public TOpenLayerDevice {
public:
  static const TDeviceClass Row;
  TOpenLayer_DIN();
  static const TFieldTable<TOpenLayer_DIN>& Fields();
  const TDriverFields* ClassFields() const override { return DriverFields<TOpenLayer_DIN>(); }
  void AddSubsystemRows() override;
  void ConfigureSubsystem() override;
  void MachEsJetzt() override;
  int PortChoice = 0;
};

class TOpenLayer_DOUT : public TOpenLayerDevice {
public:
  static const TDeviceClass Row;
  TOpenLayer_DOUT();
  static const TFieldTable<TOpenLayer_DOUT>& Fields();
  const TDriverFields* ClassFields() const override { return DriverFields<TOpenLayer_DOUT>(); }
  void AddSubsystemRows() override;
  void ConfigureSubsystem() override;
  void MachEsJetzt() override;
  int PortChoice = 0;
  Word OutputWord = 0, LastSent = 0;
};

class TOpenLayer_CT : public TOpenLayerDevice {
public:
  static const TDeviceClass Row;
  TOpenLayer_CT();
  static const TFieldTable<TOpenLayer_CT>& Fields();
  const TDriverFields* ClassFields() const override { return DriverFields<TOpenLayer_CT>(); }
  void AddSubsystemRows() override;
  void ConfigureSubsystem() override;
  void SimStop() override;
  void MachEsJetzt() override;
  // Combo indexes: mode, clock source, gate type, cascade, pulse type, start edge, stop edge.
  int Settings[7] = {};
};

// The analogue subsystems: range, gain and encoding per pin.
class TOpenLayerAnalog : public TOpenLayerDevice {
public:
  TOpenLayerAnalog(const TDeviceClass& row, bool input);
  static const TFieldTable<TOpenLayerAnalog>& Fields();
  void AddSubsystemRows() override;
  void ConfigureSubsystem() override;
  void MachEsJetzt() override;
  // The pin's range and gain dialog; mrOk or mrCancel.
  int ConfigureAnalogPin(TPin& pin);
  // Between the library's code and the pin's offset-binary raw value (either way).
  Word Convert(const TPin& pin, int32_t code) const;
  bool Input;
  int Resolution = 0;
  int Encoding = 0;  // 200 straight binary, else two's complement
};

class TOpenLayer_DA : public TOpenLayerAnalog {
public:
  static const TDeviceClass Row;
  TOpenLayer_DA();
};

class TOpenLayer_AD : public TOpenLayerAnalog {
public:
  static const TDeviceClass Row;
  TOpenLayer_AD();
};
