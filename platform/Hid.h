#pragma once
// USB human-interface devices: listing without opening, opening by path, reports in and out.
//
// Reports are normalised so byte 0 is always the report ID (0 for devices without numbered
// reports), both ways, whatever the back end delivers. Handles are small integers, -1 for none.
// The real back end uses hidapi on hidraw; tests install `FakeHid`.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScopedBackend.h"

namespace hid {

struct DeviceEntry {
  std::string Path;  // device node, e.g. "/dev/hidraw3"
  uint16_t VendorId = 0;
  uint16_t ProductId = 0;
  std::string Description;  // what the system calls the device (its maker); Windows-1252
  std::string Product;      // the product string; Windows-1252
};

class Backend {
public:
  virtual ~Backend() = default;
  // The HID library is usable (loaded at program start).
  virtual bool Init() = 0;
  virtual void Exit() = 0;
  virtual bool Available() const = 0;
  // Present devices, in a stable order, without opening any.
  virtual std::vector<DeviceEntry> Enumerate() = 0;
  // -1 on failure, with a reason in `error` (permission problems say so).
  virtual int Open(const std::string& path, std::string* error) = 0;
  virtual void Close(int handle) = 0;
  // One input report into buf (byte 0 the report ID): its length, 0 when none came within
  // timeoutMs (negative: wait), -1 on error.
  virtual int Read(int handle, uint8_t* buf, size_t size, int timeoutMs) = 0;
  // An output or feature report, byte 0 the report ID: bytes written or -1.
  virtual int Write(int handle, const uint8_t* data, size_t size) = 0;
  virtual int SetFeature(int handle, const uint8_t* data, size_t size) = 0;
  // Drops the input reports waiting.
  virtual void FlushQueue(int handle) = 0;
};

// The back end in use (hidapi unless a test installed another).
Backend& Current();
// Where the back end in use is kept; a ScopedBackend puts a test's there for its scope.
Backend*& BackendSlot();
using ScopedBackend = TScopedBackend<Backend, &BackendSlot>;

// The text a user needs when a device may not be opened: the udev rule that grants access.
std::string PermissionHint(uint16_t vendorId, uint16_t productId);

// Devices in memory: each has its queue of input reports and logs what was written to it.
class FakeHid : public Backend {
public:
  struct Device {
    DeviceEntry Entry;
    bool Permitted = true;
    std::deque<std::vector<uint8_t>> Input;  // byte 0 the report ID
    std::vector<std::vector<uint8_t>> Written, Features;
    int Opens = 0;
    bool IsOpen = false;
  };
  bool Loaded = true;
  std::vector<Device> Devices;

  Device& Add(uint16_t vendor, uint16_t product, std::string description, std::string productName);
  Device* ByHandle(int handle);

  bool Init() override { return Loaded; }
  void Exit() override {}
  bool Available() const override { return Loaded; }
  std::vector<DeviceEntry> Enumerate() override;
  int Open(const std::string& path, std::string* error) override;
  void Close(int handle) override;
  int Read(int handle, uint8_t* buf, size_t size, int timeoutMs) override;
  int Write(int handle, const uint8_t* data, size_t size) override;
  int SetFeature(int handle, const uint8_t* data, size_t size) override;
  void FlushQueue(int handle) override;

private:
  std::map<int, size_t> open_;
  int next_ = 1;
};

}  // namespace hid
