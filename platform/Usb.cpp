/*
 * Turns a driver's device name into an open link, either to a simulated model or to a device of
 * the back end held in Slot(). OpenDriverDevice looks the name up in the overrides, falls back to
 * the driver's own IDs, then walks the back end's list and opens the chosen entry by its path.
 * Overrides and models must therefore be in place before a device is opened. A mutex guards the
 * model registry; the override map and the back end slot have none and belong to one thread.
 */
#include "platform/Usb.h"

#include <libusb.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "platform/LineSim.h"  // ParseSimPath, ParamInt

namespace usb {
namespace {

// Bus 1, address 12 gives "001.012". The padding to three digits makes the text order of paths
// equal to their numeric order, which the sort in Enumerate relies on.
std::string PathOf(uint8_t bus, uint8_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%03u.%03u", unsigned(bus), unsigned(address));
  return text;
}

// Owns an open handle on which interface 0 is already claimed; the destructor gives back both, the
// interface first because releasing it needs the open handle.
class LibusbLink : public Link {
public:
  LibusbLink(libusb_device_handle* h, std::map<uint8_t, uint8_t> kinds)
      : handle_(h), kinds_(std::move(kinds)) {}
  ~LibusbLink() override {
    libusb_release_interface(handle_, 0);
    libusb_close(handle_);
  }
  int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length, unsigned timeoutMs) override {
    return libusb_control_transfer(handle_, requestType, request, value, index, data, length,
                                   timeoutMs);
  }
  int Transfer(uint8_t endpoint, uint8_t* data, int length, unsigned timeoutMs) override {
    int moved = 0;
    // libusb has separate calls for the two kinds, so the type recorded at opening decides. An
    // endpoint that is not in the map is treated as bulk.
    auto it = kinds_.find(endpoint);
    bool interrupt = it != kinds_.end() && it->second == LIBUSB_TRANSFER_TYPE_INTERRUPT;
    int rc = interrupt
                 ? libusb_interrupt_transfer(handle_, endpoint, data, length, &moved, timeoutMs)
                 : libusb_bulk_transfer(handle_, endpoint, data, length, &moved, timeoutMs);
    // A time-out after part of the data still moved that part.
    return rc == 0 || (rc == LIBUSB_ERROR_TIMEOUT && moved > 0) ? moved : rc;
  }

private:
  libusb_device_handle* handle_;
  std::map<uint8_t, uint8_t> kinds_;  // endpoint address -> transfer type
};

class LibusbBackend : public Backend {
public:
  ~LibusbBackend() override {
    if (ctx_) libusb_exit(ctx_);
  }
  // Initialises libusb on first use and remembers the outcome, so a failed start is not tried
  // again for the life of this object.
  bool Available() override {
    if (!tried_) {
      tried_ = true;
      if (libusb_init(&ctx_) != 0) ctx_ = nullptr;
    }
    return ctx_ != nullptr;
  }
  std::vector<DeviceEntry> Enumerate() override {
    std::vector<DeviceEntry> out;
    if (!Available()) return out;
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(ctx_, &list);
    // On failure n is negative, so the loop does not run and the result stays empty. A device
    // whose descriptor cannot be read is skipped.
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor d{};
      if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
      out.push_back({PathOf(libusb_get_bus_number(list[i]), libusb_get_device_address(list[i])),
                     d.idVendor, d.idProduct});
    }
    // The 1 also drops the list's reference on each device; only the copied paths and IDs are used
    // afterwards.
    if (list) libusb_free_device_list(list, 1);
    std::sort(out.begin(), out.end(),
              [](const DeviceEntry& a, const DeviceEntry& b) { return a.Path < b.Path; });
    return out;
  }
  // Lists the devices afresh and compares paths, so a device unplugged since Enumerate is reported
  // as missing. Each way out must give back what was acquired up to then: list, device reference,
  // handle.
  std::unique_ptr<Link> Open(const std::string& path, std::string* error) override {
    auto fail = [error](const std::string& why) {
      if (error) *error = why;
      return nullptr;
    };
    if (!Available()) return fail("USB library not available");
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(ctx_, &list);
    libusb_device* dev = nullptr;
    for (ssize_t i = 0; i < n; ++i)
      if (PathOf(libusb_get_bus_number(list[i]), libusb_get_device_address(list[i])) == path)
        dev = libusb_ref_device(list[i]);
    if (list) libusb_free_device_list(list, 1);
    if (!dev) return fail("no USB device " + path);
    // Notes the transfer type of each endpoint in the active configuration. emplace keeps the
    // first entry, so when alternate settings share an endpoint address, the earliest one listed
    // decides. Without a readable configuration the map stays empty and Transfer uses bulk calls.
    std::map<uint8_t, uint8_t> kinds;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(dev, &config) == 0) {
      for (int k = 0; k < config->bNumInterfaces; ++k)
        for (int a = 0; a < config->interface[k].num_altsetting; ++a) {
          const libusb_interface_descriptor& alt = config->interface[k].altsetting[a];
          for (int e = 0; e < alt.bNumEndpoints; ++e)
            kinds.emplace(alt.endpoint[e].bEndpointAddress,
                          alt.endpoint[e].bmAttributes & LIBUSB_TRANSFER_TYPE_MASK);
        }
      libusb_free_config_descriptor(config);
    }
    libusb_device_handle* h = nullptr;
    int rc = libusb_open(dev, &h);
    libusb_unref_device(dev);
    if (rc != 0) return fail(rc == LIBUSB_ERROR_ACCESS ? "permission denied" : libusb_strerror(rc));
    // Must come before the claim: libusb then detaches a kernel driver while claiming and attaches
    // it again on release. The result is ignored because some platforms do not support this; the
    // claim itself shows whether the interface can be had.
    libusb_set_auto_detach_kernel_driver(h, 1);
    rc = libusb_claim_interface(h, 0);
    if (rc != 0) {
      libusb_close(h);
      return fail(std::string("interface 0 is busy: ") + libusb_strerror(rc));
    }
    return std::make_unique<LibusbLink>(h, std::move(kinds));
  }

private:
  bool tried_ = false;
  libusb_context* ctx_ = nullptr;
};

// Returned by reference so that another back end can be put in its place. The libusb object is
// built on first use, but the library starts only when Available() is asked.
Backend*& Slot() {
  static LibusbBackend real;
  static Backend* current = &real;
  return current;
}

// Keys are stored in lower case, so each lookup has to pass through Lower() as well.
std::map<std::string, std::string>& Overrides() {
  static std::map<std::string, std::string> map;
  return map;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower((unsigned char)c));
  return s;
}

struct Model {
  SimFactory Factory;
  std::string Help;
};
// Hold this mutex for each access to Models(). The map is a function-local static so that models
// can be registered during program start, whatever order the source files are initialised in.
std::mutex registryMutex;
std::map<std::string, Model>& Models() {
  static std::map<std::string, Model> models;
  return models;
}

// Forwards to a fake device's shared model.
class SharedLink : public Link {
public:
  explicit SharedLink(std::shared_ptr<Link> m) : m_(std::move(m)) {}
  int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
              uint16_t length, unsigned timeoutMs) override {
    return m_->Control(requestType, request, value, index, data, length, timeoutMs);
  }
  int Transfer(uint8_t endpoint, uint8_t* data, int length, unsigned timeoutMs) override {
    return m_->Transfer(endpoint, data, length, timeoutMs);
  }

private:
  std::shared_ptr<Link> m_;
};

std::string IdText(const std::pair<uint16_t, uint16_t>& id) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x:%04x", id.first, id.second);
  return text;
}

}  // namespace

Backend& Current() { return *Slot(); }
Backend*& BackendSlot() { return Slot(); }

// Works backwards from the end: "ezusb-2" gives "ezusb" and 2, "ezusb" gives "ezusb" and 0. A
// separator is dropped only when digits followed it, so "ezusb-" stays whole.
std::string NameFamily(const std::string& name, int* index) {
  size_t end = name.size();
  while (end > 0 && std::isdigit((unsigned char)name[end - 1])) --end;
  if (index) {
    *index = 0;
    // A number too long for an index names no device.
    if (end < name.size()) *index = name.size() - end > 6 ? -1 : std::stoi(name.substr(end));
  }
  if (end < name.size() && end > 0 && (name[end - 1] == '-' || name[end - 1] == '_')) --end;
  return name.substr(0, end);
}

void SetNameOverride(const std::string& key, const std::string& value) {
  if (value.empty()) Overrides().erase(Lower(key));
  else Overrides()[Lower(key)] = value;
}

void ClearNameOverrides() { Overrides().clear(); }

// Leading zeros may be left out: "547:2131" gives 0547 and 2131. Text without any pair is refused
// too. On failure ids may still hold the pairs read before the bad part.
bool ParseIds(const std::string& text, std::vector<std::pair<uint16_t, uint16_t>>& ids) {
  ids.clear();
  size_t i = 0;
  auto hex4 = [&](uint16_t& v) {
    unsigned value = 0;
    int digits = 0;
    // Reading goes on to a fifth digit so that an overlong number is recognised and refused,
    // instead of its first four digits being taken as an ID.
    while (i < text.size() && std::isxdigit((unsigned char)text[i]) && digits < 5) {
      char c = char(std::tolower((unsigned char)text[i++]));
      value = value * 16 + unsigned(c <= '9' ? c - '0' : c - 'a' + 10);
      ++digits;
    }
    v = uint16_t(value);
    return digits >= 1 && digits <= 4;
  };
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == ',') {
      ++i;
      continue;
    }
    std::pair<uint16_t, uint16_t> id;
    if (!hex4(id.first) || i >= text.size() || text[i] != ':') return false;
    ++i;
    if (!hex4(id.second)) return false;
    if (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != ',') return false;
    ids.push_back(id);
  }
  return !ids.empty();
}

// An entry for the full name wins over one for the family, and that over defaultIds. With
// "ezusb=0547:2131", the name "ezusb-1" opens the second present device with these IDs.
std::unique_ptr<Link> OpenDriverDevice(const std::string& name, const std::string& defaultIds,
                                       std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  int index = 0;
  std::string family = NameFamily(name, &index);
  std::string value = defaultIds;
  auto& map = Overrides();
  if (auto it = map.find(Lower(name)); it != map.end()) {
    value = it->second;
    // An entry for one name already singles out its device, so the number in the name no longer
    // counts: with "ezusb-1=04b4:1002" the first match is opened, not the second.
    index = 0;
  } else if (auto fit = map.find(Lower(family)); fit != map.end()) {
    value = fit->second;
  }
  // Handled before the index and library checks, so simulated devices work without libusb and with
  // any number in the name.
  if (value.rfind("sim:", 0) == 0) {
    std::string model;
    serial::LineParams params;
    if (!serial::ParseSimPath(value, model, params)) return fail("bad simulated device: " + value);
    auto dev = MakeSimDevice(model, params);
    if (!dev) return fail("unknown simulated USB device: " + model);
    return dev;
  }
  if (value.empty()) return fail("no USB IDs set for " + name + " (QUANDREL.INI, section [USB])");
  std::vector<std::pair<uint16_t, uint16_t>> ids;
  if (!ParseIds(value, ids)) return fail("bad USB IDs for " + name + ": " + value);
  // Checked only here because an entry for the full name has by now reset the index to 0.
  if (index < 0) return fail("no USB device " + name);
  if (!Current().Available()) return fail("USB library not available");
  // Counts matches in the order of Enumerate, across all IDs of the list together. For index 1 the
  // first match is passed over and the second opened; if that open fails, no further device is
  // tried.
  int seen = 0;
  for (const DeviceEntry& e : Current().Enumerate()) {
    bool match = std::any_of(ids.begin(), ids.end(), [&](auto& id) {
      return id.first == e.VendorId && id.second == e.ProductId;
    });
    if (!match) continue;
    if (seen++ == index) return Current().Open(e.Path, error);
  }
  std::string list;
  for (auto& id : ids) list += (list.empty() ? "" : " ") + IdText(id);
  return fail("no USB device " + name + " (" + list + ")");
}

// ---- simulated devices ----

void SimDevice::Note(const std::string& line) {
  Trace.push_back(line);
  if (!TraceFile.empty()) {
    std::ofstream out(TraceFile, std::ios::app);
    out << line << '\n';
  }
}

void RegisterSimModel(const std::string& name, SimFactory factory, std::string help) {
  std::lock_guard lock(registryMutex);
  Models()[name] = Model{std::move(factory), std::move(help)};
}

std::vector<std::string> SimModelNames() {
  std::lock_guard lock(registryMutex);
  std::vector<std::string> names;
  for (auto& [name, m] : Models()) names.push_back(name);
  return names;
}

std::string SimModelHelp() {
  std::lock_guard lock(registryMutex);
  std::string text;
  for (auto& [name, m] : Models())
    if (!m.Help.empty()) text += name + ": " + m.Help + "\n";
  return text;
}

// The factory is copied under the lock and called after it is released, so a factory may itself
// use the registry without blocking on the mutex.
std::unique_ptr<SimDevice> MakeSimDevice(const std::string& model, const SimParams& params) {
  SimFactory factory;
  {
    std::lock_guard lock(registryMutex);
    auto it = Models().find(model);
    if (it == Models().end()) return nullptr;
    factory = it->second.Factory;
  }
  auto dev = factory(params);
  if (dev) {
    // Set after construction, so notes a model makes in its constructor reach Trace but not the
    // file.
    auto t = params.find("trace");
    if (t != params.end()) dev->TraceFile = t->second;
  }
  return dev;
}

// ---- fake ----

FakeUsb::Device& FakeUsb::Add(uint16_t vendor, uint16_t product, std::shared_ptr<Link> model) {
  Device d;
  d.Entry = {PathOf(1, uint8_t(Devices.size() + 2)), vendor, product};
  d.Model = std::move(model);
  Devices.push_back(std::move(d));
  return Devices.back();
}

std::vector<DeviceEntry> FakeUsb::Enumerate() {
  std::vector<DeviceEntry> out;
  if (!Loaded) return out;
  for (const Device& d : Devices) out.push_back(d.Entry);
  return out;
}

std::unique_ptr<Link> FakeUsb::Open(const std::string& path, std::string* error) {
  for (Device& d : Devices) {
    if (d.Entry.Path != path) continue;
    if (!d.Permitted) {
      if (error) *error = "permission denied";
      return nullptr;
    }
    // Only a successful open is counted and logged; a refused one leaves both records unchanged.
    // Closing the link leaves the shared model alive, so its state carries over to the next open.
    ++d.Opens;
    Opened.push_back(path);
    return std::make_unique<SharedLink>(d.Model);
  }
  if (error) *error = "no USB device " + path;
  return nullptr;
}

}  // namespace usb
