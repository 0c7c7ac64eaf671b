#pragma once
// The meter device: the user picks a meter by name and the COM port it hangs on; the name
// chooses the meter type and with it the protocol parser, whose channels (plus "Error") become
// the block's outputs. The parser holds its own line; the shared port object of the COM number
// is never opened for a meter. The line is open only while the simulation runs.
#include <memory>
#include <string>
#include <vector>

#include "comm/Io_srial.h"
#include "drivers/meters/MeterChoice.h"
#include "drivers/meters/Mm_srial.h"

class TDMMInPort : public TMeterInPort<TSerialPort, TSerialMultimeter> {};

class TDMMInterface : public TMeterDevice<TSerialInterface, TDMMInPort> {
public:
  static const TDeviceClass Row;
  TDMMInterface();
  ~TDMMInterface() override;
  // The configuration dialog's caption.
  virtual std::string DialogCaption() { return BiboName(); }

  std::vector<std::string> SortedNames;

  int DeviceTypeOfName(const std::string& name) override;
  std::unique_ptr<TSerialMultimeter> CreateMeterParser(int type) override;
  void FillDeviceNames(std::vector<std::string>& list) override;

  void getKonfigData() override;
  void setKonfigData() override;
  // The record's meter type and COM number, and the meter row.
  static const TFieldTable<TDMMInterface>& Fields();
  const TDriverFields* ClassFields() const override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void PropagateBaseAddress() override;

protected:
  // For the variants: they fill their own list and pick their own meter once constructed.
  explicit TDMMInterface(const TDeviceClass& row);
  void BecomeVariant(std::string name, std::string portName, int type);
  // The old parser lets go of its line before the new one is made.
  void ReleaseParser(TDMMInPort& port) override;

private:
  std::unique_ptr<TFieldRows<TDMMInterface>> meterRows_;
};

// Meter devices with a list of their own; the meter device's behaviour otherwise.
class TSartoriusInterface : public TDMMInterface {
public:
  static const TDeviceClass Row;
  TSartoriusInterface();
  std::string DialogCaption() override { return "Sartorius"; }
  int DeviceTypeOfName(const std::string& name) override;
  void FillDeviceNames(std::vector<std::string>& list) override;
};

class THygrotecInterface : public TDMMInterface {
public:
  static const TDeviceClass Row;
  THygrotecInterface();
  std::string DialogCaption() override { return "Hygrosens"; }
  int DeviceTypeOfName(const std::string& name) override;
  void FillDeviceNames(std::vector<std::string>& list) override;
};

class TTrumeter : public TDMMInterface {
public:
  static const TDeviceClass Row;
  TTrumeter();
  std::string DialogCaption() override { return "Trumeter"; }
  int DeviceTypeOfName(const std::string& name) override;
  void FillDeviceNames(std::vector<std::string>& list) override;
};

// The meter names of the device in list order, with their types.
std::span<const TMeterName> DmmMeterNames();
std::span<const TMeterName> HygrotecMeterNames();

void RegisterMeterDrivers(TDeviceClassRegistry& registry);
