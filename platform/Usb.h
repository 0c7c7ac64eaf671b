#pragma once
// USB devices that a driver talks to itself: vendor requests on the control pipe, bulk and
// interrupt endpoints. The real back end is libusb-1.0; tests install `FakeUsb` or name a
// simulated device.
//
// Drivers find their device by the name its kernel driver gives it elsewhere: a family followed
// by an index ("ezusb-2", "CompuLABusb_0"). `OpenDriverDevice` resolves the name through the
// names set from "Settings/QUANDREL.INI" section [USB] (`SetNameOverride`):
//   ezusb=0547:2131          the family's devices: the index-th present device with these IDs
//   ezusb-1=04b4:1002        one name: the first present device with these IDs
//   CompuLABusb_0=sim:compulab,in=0x5A   one name: a new simulated device of that model
// and otherwise through the IDs the driver gives. The family of a name is the name without its
// trailing digits and without a "-" or "_" before them. Several IDs are separated by blanks.
//
// Everything here runs on the GUI thread; transfers are synchronous with a timeout.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScopedBackend.h"

namespace usb {

struct DeviceEntry {
  std::string Path;  // "BBB.AAA": bus and address, as the system numbers them now
  uint16_t VendorId = 0;
  uint16_t ProductId = 0;
};

// One open device.
class Link {
public:
  virtual ~Link() = default;
  // A control transfer (bit 7 of requestType set: device to host). Bytes moved, or negative on
  // failure.
  virtual int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                      uint8_t* data, uint16_t length, unsigned timeoutMs) = 0;
  // A transfer on a bulk or interrupt endpoint (the endpoint's own kind; bit 7 set: IN). Bytes
  // moved, or negative on failure.
  virtual int Transfer(uint8_t endpoint, uint8_t* data, int length, unsigned timeoutMs) = 0;
};

class Backend {
public:
  virtual ~Backend() = default;
  // The library could be initialised (false: no device is ever found).
  virtual bool Available() = 0;
  // Present devices, in a stable order (bus, then address), without opening any.
  virtual std::vector<DeviceEntry> Enumerate() = 0;
  // Opens the device at `path` and claims its interface 0; null with a reason in `error`.
  virtual std::unique_ptr<Link> Open(const std::string& path, std::string* error) = 0;
};

// The back end in use (libusb unless a test installed another).
Backend& Current();
// Where the back end in use is kept; a ScopedBackend puts a test's there for its scope.
Backend*& BackendSlot();
using ScopedBackend = TScopedBackend<Backend, &BackendSlot>;

// ---- device names ----

// The family of a driver name ("ezusb-2" -> "ezusb") and its index (2; 0 without digits).
std::string NameFamily(const std::string& name, int* index = nullptr);
// What the settings say for `key` (a name or a family); an empty value removes the entry.
void SetNameOverride(const std::string& key, const std::string& value);
void ClearNameOverrides();
// "VVVV:PPPP VVVV:PPPP" into ID pairs; false when a part is not of that form.
bool ParseIds(const std::string& text, std::vector<std::pair<uint16_t, uint16_t>>& ids);
// Opens the device behind a driver name (see above); `defaultIds` is the family's own list.
// Null when there is none, with the reason in `error`.
std::unique_ptr<Link> OpenDriverDevice(const std::string& name, const std::string& defaultIds,
                                       std::string* error);

// ---- simulated devices ----

using SimParams = std::map<std::string, std::string>;

// A device model behind "sim:MODEL,KEY=VALUE,...". Every transfer is noted in its trace; with
// the parameter trace=FILE the notes are appended to FILE as well, one a line.
class SimDevice : public Link {
public:
  std::vector<std::string> Trace;
  std::string TraceFile;
  void Note(const std::string& line);
};

using SimFactory = std::function<std::unique_ptr<SimDevice>(const SimParams& params)>;
// Adds (or replaces) a model; the drivers register theirs at program start.
void RegisterSimModel(const std::string& name, SimFactory factory, std::string help = {});
std::vector<std::string> SimModelNames();
// "MODEL: text" for every model that has a help text, one a line.
std::string SimModelHelp();
// A new model with its parameters (trace= already applied); null for an unknown name.
std::unique_ptr<SimDevice> MakeSimDevice(const std::string& model, const SimParams& params);

// Devices in memory for tests: each entry is served by a shared model, every open is counted.
class FakeUsb : public Backend {
public:
  struct Device {
    DeviceEntry Entry;
    std::shared_ptr<Link> Model;
    bool Permitted = true;
    int Opens = 0;
  };
  bool Loaded = true;
  std::vector<Device> Devices;
  std::vector<std::string> Opened;  // paths, in the order opened

  Device& Add(uint16_t vendor, uint16_t product, std::shared_ptr<Link> model);
  bool Available() override { return Loaded; }
  std::vector<DeviceEntry> Enumerate() override;
  std::unique_ptr<Link> Open(const std::string& path, std::string* error) override;
};

}  // namespace usb
