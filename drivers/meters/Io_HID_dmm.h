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

class THID_DMM : public TMeterDevice<THIDInterface, THIDDMMInPort> {
public:
  static const TDeviceClass Row;
  THID_DMM();
  ~THID_DMM() override;

  std::vector<std::string> DriverNames;

  std::unique_ptr<THIDMultimeter> CreateMeterParser(int type) override;
  int DeviceTypeOfName(const std::string& name) override;
  void FillDeviceNames(std::vector<std::string>& list) override;

  void getKonfigData() override;
  void setKonfigData() override;
  // The device IDs of the record, the meter row and the device row.
  static const TFieldTable<THID_DMM>& Fields();
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void PropagateBaseAddress() override;

protected:
  bool SteppedWithoutDevice() const override { return true; }
  // The new parser reads the open device.
  void AdoptParser(THIDMultimeter& p) override { p.Handle = Handle; }
};

// The meter names in list order, with their HID meter types.
std::span<const TMeterName> HidMeterNames();
