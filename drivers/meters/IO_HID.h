#pragma once
// The base of devices on USB human-interface devices: the list of HID devices present, the
// choice of one by vendor ID, product ID and a 1-based index among equal devices, opening it at
// start and closing it at stop, and the handle handed to every port. Reading and writing
// reports is done by the drivers on that handle (through platform/Hid).
//
// The configured device is kept by vendor, product and index, not by path, so it is found again
// after re-plugging as long as the order among equal devices stays.
#include <memory>
#include <string>
#include <vector>

#include "hardware/Io_ports.h"

class TDeviceInfo {
public:
  Word VendorID = 0;
  Word ProductID = 0;
  std::string Path;         // empty for the "none" entry
  std::string DisplayName;  // shown in the device list
  Word Index = 0;           // for the configured device: which of the equal devices, from 1

  // Copies DisplayName, Path, VendorID and ProductID (not Index).
  void Assign(const TDeviceInfo& source);
};

class THIDPort : public TIOPort {
public:
  int Handle = -1;
  // Takes the device handle (-1 when closed); drivers pass it on.
  virtual void SetHandle(int handle) { Handle = handle; }
  // One input report (byte 0 the report ID): its length, 0 when none came in time, -1 when the
  // port has no device or the read failed.
  int ReadReport(uint8_t* buf, size_t size, int timeoutMs);
  int WriteReport(const uint8_t* data, size_t size);
  int SendFeature(const uint8_t* data, size_t size);
};

class THIDInterface : public TIOInterface {
public:
  explicit THIDInterface(const TDeviceClass& row);
  ~THIDInterface() override;

  int Handle = -1;
  std::vector<std::unique_ptr<TDeviceInfo>> Devices;  // entry 0 is always "none"
  TDeviceInfo Device;                                 // the configured device

  // Rebuilds `list`: the "none" entry, then every present device the filters let through.
  static void EnumerateHidDevices(std::vector<std::unique_ptr<TDeviceInfo>>& list,
                                  Word vendorFilter, Word productFilter);
  // Position in Devices of the info.Index-th device with info's vendor and product ID; 0 when
  // there is none.
  int FindDeviceIndex(const TDeviceInfo& info) const;
  // The configured device's entry in Devices (0, "none", when it is not there), and the choice
  // of an entry: its IDs, and which of the equal devices it is, counted up to it (an entry
  // outside the list changes nothing).
  int DeviceEntry() const { return FindDeviceIndex(Device); }
  void ChooseDeviceEntry(int entry);
  // A configured device's ID as the record keeps it: two raw bytes, little-endian, read as a
  // signed 16-bit number.
  template <class D>
  static TField<D> DeviceIdField(std::string_view name, Word TDeviceInfo::*id) {
    return TFieldOf<D>::RawInt16(
        name, [id](const D& d) { return (int)int16_t(d.Device.*id); },
        [id](D& d, int v) { d.Device.*id = Word(v); });
  }
  // The dialog row of the device list; the driver gives it the entries it listed.
  template <class D>
  static TField<D> DeviceEntryField(std::string_view caption, int width) {
    return TFieldOf<D>::DialogOnly("HidDevice", &THIDInterface::DeviceEntry,
                                   &THIDInterface::ChooseDeviceEntry)
        .ComboRow(caption, std::vector<std::string_view>{}, width);
  }
  // Opens the path unless a device is open already. Returns false (with the reason) when it
  // could not be opened.
  bool OpenHidDevice(const std::string& path, std::string* error = nullptr);
  void CloseHidDevice();
  // Read from the list, without opening the device.
  static std::string ReadProductString(const std::string& path);
  static Word ReadVendorId(const std::string& path);
  static Word ReadProductId(const std::string& path);
  void SetDeviceHandle(int handle);

  void PrepareHardware() override;
  void SimStart() override;
  void SimStop() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

protected:
  // A device whose pins show that no data comes (a meter's "Error") keeps being stepped when its
  // HID device is missing; the others stay idle.
  virtual bool SteppedWithoutDevice() const { return false; }
};
