#pragma once
// Multimeters on a USB human-interface device: the user picks the meter model by name and the
// HID device from the list; the name chooses the parser, whose channels (plus "Error") become
// the block's outputs. The parser polls the open device every 200 ms from the device's step.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "drivers/meters/IO_HID.h"
#include "drivers/meters/MeterChoice.h"
#include "drivers/meters/Mm_HIDmulti.h"
#include "services/FieldBinding.h"

class THIDDMMInPort : public TMeterInPort<THIDPort, THIDMultimeter> {
public:
  void SetHandle(int handle) override;
};

class THID_DMM : public THIDInterface {
public:
  static const TDeviceClass Row;
  THID_DMM();
  ~THID_DMM() override;

  int MeterType = 0;
  std::vector<std::string> DeviceNames, DriverNames;

  virtual std::unique_ptr<THIDMultimeter> CreateMeterParser(int type);
  virtual int DeviceTypeOfName(const std::string& name);
  virtual void FillDeviceNames(std::vector<std::string>& list);
  void SetMeterType(int type);

  THIDDMMInPort& InPort() { return static_cast<THIDDMMInPort&>(*Ports.at(0)); }
  THIDMultimeter& Parser() { return *InPort().Parser; }

  bool ReadsStoredName() const override { return true; }
  void getKonfigData() override;
  void setKonfigData() override;
  // The device IDs of the record, the meter row and the device row.
  static const TFieldTable<THID_DMM>& Fields();
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void PropagateBaseAddress() override;
  void ResetPins() override {}

protected:
  bool SteppedWithoutDevice() const override { return true; }
};

// The meter names in list order, with their HID meter types.
std::span<const TMeterName> HidMeterNames();
